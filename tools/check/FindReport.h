#pragma once

#include <QString>

#include <optional>

class Publication;
struct PlayerSettings;

// Every hit of text in the pages a reader can reach, one line each: "03-02-1: …context【hit】context…". Empty, with
// problem set, when its start.sml does not load. unopened tells how many pages did not open.
std::optional<QString> findReport(const Publication& publication, const PlayerSettings& settings, const QString& text,
                                  int& hits, int& unopened, QString& problem);
