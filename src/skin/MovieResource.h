#pragma once

#include "BrowserEngine.h"

#include <QString>

struct Platform;

// Largest animation read for a browser box; a larger one is shown as a missing one is.
inline constexpr qint64 MaxMovieBytes = 64 * 1024 * 1024;

// The animation such as "\swf\片头动画.swf" read whole from the publication for a browser box. Its name is the
// publication path ("swf/片头动画.swf"); its bytes are empty where it is missing, unreadable or too large.
BrowserMovie readMovie(const Platform& platform, const QString& relative);
