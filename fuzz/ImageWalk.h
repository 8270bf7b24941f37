#pragma once

#include "ImageFile.h"
#include "ImageReader.h"
#include "OutcomeCounters.h"

#include <QByteArray>

#include <sys/mman.h>
#include <unistd.h>

// The fuzz input as an image file: a memory file the readers open by descriptor, as they open a real one.
inline ImageFile memoryImage(const unsigned char* data, std::size_t size)
{
    const int fd = memfd_create("image", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size)) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    return ImageFile(fd, qint64(size), QByteArray("/proc/self/fd/").append(QByteArray::number(fd)));
}

// What the publication does with an opened image: lists folders three deep, reads a few files whole and
// reads one through a stream at scattered offsets.
inline void walkImage(const OpenedImage& opened)
{
    noteOutcome(0, std::uint64_t(opened.problem));
    if (!opened.reader)
        return;
    const ImageReader& reader = *opened.reader;
    QList<QByteArray> folders = {QByteArray()};
    int filesRead = 0;
    for (int depth = 0; depth < 3 && !folders.isEmpty(); ++depth) {
        QList<QByteArray> next;
        for (const QByteArray& folder : folders) {
            const ImageListing listing = reader.list(folder);
            noteOutcome(1, std::uint64_t(listing.problem) << 8 | magnitude(std::uint64_t(listing.entries.size())));
            for (const ImageEntry& entry : listing.entries.mid(0, 64)) {
                const QByteArray path = folder.isEmpty() ? entry.storedName : folder + '/' + entry.storedName;
                if (entry.kind == ImageEntry::Folder) {
                    next.append(path);
                    continue;
                }
                if (filesRead++ >= 4)
                    continue;
                ImageProblem problem = ImageProblem::None;
                const QByteArray bytes = reader.read(path, 1024 * 1024, &problem);
                noteOutcome(2, std::uint64_t(problem) << 8 | magnitude(std::uint64_t(bytes.size())));
                std::unique_ptr<ResourceStream> stream = reader.stream(path, &problem);
                if (!stream)
                    continue;
                char buffer[4096];
                for (const qint64 offset : {stream->size() / 2, qint64(0), stream->size() - 1, stream->size() + 7})
                    noteOutcome(3, magnitude(std::uint64_t(stream->readAt(offset, buffer, sizeof buffer) + 1)));
            }
        }
        folders = next.mid(0, 16);
    }
}
