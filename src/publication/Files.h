#pragma once

#include "NativeFile.h"
#include "Publication.h"

#include <QString>

// Maps a resource path such as "\jpg\a-1.jpg" below runDirectory. Each component is looked up exactly first,
// then case-insensitively (publications copied from Windows media), then as its GBK bytes (copied from old
// discs). A GBK name that is not valid UTF-8 comes back as a /proc/<pid>/fd/<n> link to a descriptor this
// process keeps open, as Qt cannot name it otherwise. When nothing matches the exact path is returned, so the
// caller still gets a path that simply does not exist.
QString resolveResourcePath(const QString& runDirectory, const QString& relative);

// The same lookup, also telling how the name matched.
QString resolveResourcePath(const QString& runDirectory, const QString& relative, ResourceMatch& match);
