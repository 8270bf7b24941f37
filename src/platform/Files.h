#pragma once

#include <QByteArray>
#include <QString>

// Reads a whole file; empty for a missing or unreadable file, a directory, or a file over maxBytes.
QByteArray readWholeFile(const QString& path, qint64 maxBytes = 256 * 1024 * 1024);

// Maps a resource path such as "\jpg\a-1.jpg" below runDirectory. The name is looked up exactly first,
// then case-insensitively per component (publications copied from Windows media). When nothing matches
// the exact path is returned, so the caller still gets a path that simply does not exist.
QString resolveResourcePath(const QString& runDirectory, const QString& relative);
