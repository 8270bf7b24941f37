#pragma once

class MainMenuWindow;
struct ScreenContext;

// Loads the start window: creates MainMenuWindow, runs the start sequence inside its creation and shows it
// unless the sequence hid it or the process has ended. Returns null when start.sml could not be loaded.
MainMenuWindow* loadStartWindow(ScreenContext& context);

// The start sequence proper; false when start.sml could not be loaded (the process has been ended).
bool runStartSequence(ScreenContext& context, MainMenuWindow& mainMenu);
