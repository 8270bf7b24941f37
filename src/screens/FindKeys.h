#pragma once

class DesignWindow;
class ScreenKeys;
struct ScreenContext;

// Ctrl+F and F3 open the find window over screen, and so does "查找…" on a right-click on its background.
void addFindKeys(ScreenKeys& keys, DesignWindow* screen, ScreenContext& context);

// The find window over screen; a hit chosen there is opened by the reader's own road (FoundPageRoad).
void openFindWindow(DesignWindow* screen, ScreenContext& context);
