#pragma once

#include "Finding.h"

#include <optional>

struct PlayerSettings;

// Walks the publication in folder the way the player would and lists what it would stumble on. Empty, with
// problem set, when the folder cannot be read as a publication at all. Needs a QApplication; writes nothing.
std::optional<CheckResult> checkPublication(const QString& folder, const PlayerSettings& settings, QString& problem);
