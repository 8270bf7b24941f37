#pragma once

#include <QByteArray>

#include <cstddef>

// A fuzz input as an ordinary, owning QByteArray, the way a file read gives it: its end is where ASan
// watches, and the terminating zero Qt promises is there.
inline QByteArray inputBytes(const unsigned char* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
