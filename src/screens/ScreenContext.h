#pragma once

#include <QPointer>
#include <QWidget>

struct AppState;
struct Platform;

// What every screen shares: the application state, the platform services and the start window, which
// lives for the whole run and which other screens hide, show and own.
struct ScreenContext {
    AppState& state;
    Platform& platform;
    QPointer<QWidget> mainMenuWindow;
};
