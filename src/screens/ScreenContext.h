#pragma once

#include "PublicationSearch.h"

#include <QPointer>
#include <QWidget>

#include <memory>

struct AppState;
struct Platform;

// What every screen shares: the application state, the platform services and the start window, which
// lives for the whole run and which other screens hide, show and own.
struct ScreenContext {
    AppState& state;
    Platform& platform;
    QPointer<QWidget> mainMenuWindow;
    // The publication's search, made when the reader first opens the find window and kept for the run.
    std::shared_ptr<PublicationSearch> search;
};
