#pragma once

#include "MediaService.h"

#include <QString>

struct Platform;

// The publication path text of a music file such as "\mp3\01-01-1.mp3", as the hidden edits hold it
// ("mp3/01-01-1.mp3"); the checker is told of the name as of any other resource.
QString musicPathText(const Platform& platform, const QString& relative);
// The music at that text for the media service: found and opened in the publication where the sound is made.
// One the publication does not hold opens to nothing, and nothing plays.
MediaSource publicationMusic(const Platform& platform, const QString& pathText);
