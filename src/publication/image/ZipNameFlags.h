#pragma once

#include <QList>

typedef struct zip_source zip_source_t;

// bsdtar in a UTF-8 locale, and other packers, mark GBK names as UTF-8. libzip refuses such an archive as
// inconsistent, while unzip, bsdtar and 7-Zip read it. These read it as though the mark were not there: the names
// are taken as stored bytes anyway.

// The offsets of the flags, in the central directory and in the local headers, of the entries whose names are
// marked UTF-8 and are not; empty where there are none or the directory cannot be read.
QList<qint64> falseUtf8Flags(int fd, qint64 size);

// A libzip source reading the file of fd (of size bytes) with those flags' UTF-8 mark clear. It reads its own
// copy of the descriptor; null when there is none.
zip_source_t* sourceWithoutFalseUtf8(int fd, qint64 size, QList<qint64> flags);
