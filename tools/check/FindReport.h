#pragma once

#include <QString>

#include <optional>

struct PlayerSettings;

// Every hit of text in the pages a reader can reach, one line each: "03-02-1: …context【hit】context…". Empty, with
// problem set, when the folder cannot be read as a publication. unopened tells how many pages did not open.
std::optional<QString> findReport(const QString& folder, const PlayerSettings& settings, const QString& text, int& hits,
                                  int& unopened, QString& problem);
