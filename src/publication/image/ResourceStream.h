#pragma once

#include <QtGlobal>

// Random access to one resource's bytes, whatever holds them. Header only: the sound module uses it without
// linking program code.
class ResourceStream {
public:
    virtual ~ResourceStream() = default;
    virtual qint64 size() const = 0;
    // Like pread(2): bytes read at offset, 0 at the end, -1 on a read error. One caller thread per stream.
    virtual qint64 readAt(qint64 offset, void* out, qint64 length) = 0;
};
