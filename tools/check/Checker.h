#pragma once

#include "Finding.h"

#include <functional>
#include <memory>
#include <optional>

class ContentWindow;
struct AppState;
struct PlayerSettings;

// Hears each column of each page as the walk brings it on screen, while the page stands.
using ColumnShown = std::function<void(const ContentWindow& page, const AppState& state)>;

class Publication;

// The folder must be one the player could run: a readable folder with a readable start.sml.
bool readablePublication(const QString& folder, QString& problem);

// What the checker was given, opened: a publication folder, its start.sml, or a disc image or archive holding
// one publication. Null, with problem set, when there is nothing to check.
std::unique_ptr<Publication> openCheckedPublication(const QString& argument, QString& problem);

// Walks the publication in folder the way the player would and lists what it would stumble on. Empty, with
// problem set, when the folder cannot be read as a publication at all. Needs a QApplication; writes nothing.
std::optional<CheckResult> checkPublication(const QString& folder, const PlayerSettings& settings, QString& problem,
                                            const ColumnShown& columnShown = {});
// The same over a publication already opened, which must have a readable start.sml.
CheckResult checkPublication(Publication& publication, const PlayerSettings& settings,
                             const ColumnShown& columnShown = {});
