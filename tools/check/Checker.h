#pragma once

#include "Finding.h"

#include <functional>
#include <optional>

class ContentWindow;
struct AppState;
struct PlayerSettings;

// Hears each column of each page as the walk brings it on screen, while the page stands.
using ColumnShown = std::function<void(const ContentWindow& page, const AppState& state)>;

// The folder must be one the player could run: a readable folder with a readable start.sml.
bool readablePublication(const QString& folder, QString& problem);

// Walks the publication in folder the way the player would and lists what it would stumble on. Empty, with
// problem set, when the folder cannot be read as a publication at all. Needs a QApplication; writes nothing.
std::optional<CheckResult> checkPublication(const QString& folder, const PlayerSettings& settings, QString& problem,
                                            const ColumnShown& columnShown = {});
