// A 650 MB ISO image (the sample plus 640 MB of other files in folders, as on a full disc) and a zip of the
// same tree, made with genisoimage and zip in a temporary folder. Figures: the time to open an image and read
// its start.sml; the median time for one of 20 random sample files, through the image readers (a per-folder
// index, then pread) and through libarchive's stream (open, walk the headers to the entry, read it); a seek
// to 90 % of a 3 MB file at the image's end by each; the bytes each reads from the image for all that. Each
// once with the image dropped from the page cache first, then again warm.

#include "BenchFigure.h"
#include "FillFiles.h"
#include "ImageReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 MaxBytes = 64 * 1024 * 1024;

// Bytes this process has read through read(2) and pread(2) so far.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

bool makeTree(const QString& tree)
{
    if (!fill::runTool(QDir::tempPath(), QStringLiteral("cp"),
                       {QStringLiteral("-r"), QStringLiteral(FOLIO_SAMPLE_DIR), tree}))
        return false;
    return fill::addFiles(tree);
}

// Stored paths of the sample's files, chosen at random once for every reader.
QList<QByteArray> sampleFiles(int count)
{
    QList<QByteArray> files;
    QDirIterator it(QStringLiteral(FOLIO_SAMPLE_DIR), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(QStringLiteral(FOLIO_SAMPLE_DIR)).relativeFilePath(it.next()).toUtf8();
    std::sort(files.begin(), files.end());
    QRandomGenerator random(20);
    QList<QByteArray> chosen;
    for (int i = 0; i < count; ++i)
        chosen << files[random.bounded(qsizetype(files.size()))];
    return chosen;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// Drops the image's pages from the page cache (and only its), so the next read comes from the disk.
void evict(const QByteArray& image)
{
    const int fd = ::open(image.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// libarchive's way to one entry: open, walk the headers, read it (up to stopAt bytes, then 4 KiB more).
qint64 libarchiveRead(const QByteArray& image, const QByteArray& path, qint64 stopAt = -1)
{
    archive* reader = archive_read_new();
    archive_read_support_format_all(reader);
    qint64 got = -1;
    if (archive_read_open_filename(reader, image.constData(), 64 * 1024) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            QByteArray name(archive_entry_pathname(entry));
            if (name.startsWith("./"))
                name = name.mid(2);
            if (name != path)
                continue;
            QByteArray bytes(stopAt < 0 ? archive_entry_size(entry) : stopAt + 4096, Qt::Uninitialized);
            got = 0;
            while (got < bytes.size()) {
                const la_ssize_t part = archive_read_data(reader, bytes.data() + got, size_t(bytes.size() - got));
                if (part <= 0)
                    break;
                got += part;
            }
            break;
        }
    }
    archive_read_free(reader);
    return got;
}

struct Figures {
    double openMs = 0;
    double readMedianMs = 0;
    double seekMs = 0;
    qint64 bytes = 0;
};

Figures throughReaders(const QByteArray& image, const QList<QByteArray>& files, const QByteArray& lastTrack)
{
    Figures figures;
    const qint64 before = bytesRead();
    QElapsedTimer timer;
    timer.start();
    OpenedImage opened = ImageReader::open(image);
    if (!opened.reader || opened.reader->read("start.sml", MaxBytes).isEmpty()) {
        std::fprintf(stderr, "bench_images: %s does not open\n", image.constData());
        return figures;
    }
    figures.openMs = msSince(timer);
    QList<double> times;
    for (const QByteArray& file : files) {
        timer.restart();
        if (opened.reader->read(file, MaxBytes).isEmpty())
            std::fprintf(stderr, "bench_images: %s has no %s\n", image.constData(), file.constData());
        times << msSince(timer);
    }
    figures.readMedianMs = median(times);
    timer.restart();
    std::unique_ptr<ResourceStream> stream = opened.reader->stream(lastTrack);
    char buffer[4096];
    if (!stream || stream->readAt(stream->size() * 9 / 10, buffer, sizeof buffer) != sizeof buffer)
        std::fprintf(stderr, "bench_images: no seek in %s\n", lastTrack.constData());
    figures.seekMs = msSince(timer);
    figures.bytes = bytesRead() - before;
    return figures;
}

Figures throughLibarchive(const QByteArray& image, const QList<QByteArray>& files, const QByteArray& lastTrack)
{
    Figures figures;
    const qint64 before = bytesRead();
    QElapsedTimer timer;
    timer.start();
    if (libarchiveRead(image, "start.sml") <= 0)
        std::fprintf(stderr, "bench_images: libarchive finds no start.sml in %s\n", image.constData());
    figures.openMs = msSince(timer);
    QList<double> times;
    for (const QByteArray& file : files) {
        timer.restart();
        if (libarchiveRead(image, file) < 0)
            std::fprintf(stderr, "bench_images: libarchive finds no %s\n", file.constData());
        times << msSince(timer);
    }
    figures.readMedianMs = median(times);
    timer.restart();
    libarchiveRead(image, lastTrack, fill::FileBytes * 9 / 10);
    figures.seekMs = msSince(timer);
    figures.bytes = bytesRead() - before;
    return figures;
}

void print(const QByteArray& prefix, const Figures& figures)
{
    auto figure = [&prefix](const char* name) { return QByteArray(prefix).append(name); };
    printFigure(figure(".open_ms").constData(), figures.openMs, "ms");
    printFigure(figure(".file_median_ms").constData(), figures.readMedianMs, "ms");
    printFigure(figure(".seek90_ms").constData(), figures.seekMs, "ms");
    printFigure(figure(".read_MB").constData(), double(figures.bytes) / 1e6, "MB");
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString tree = dir.path() + QStringLiteral("/tree");
    if (!dir.isValid() || !makeTree(tree)) {
        std::fprintf(stderr, "bench_images: cannot make the publication tree in %s\n", qPrintable(dir.path()));
        return 1;
    }
    const QString iso = dir.path() + QStringLiteral("/big.iso");
    const QString zip = dir.path() + QStringLiteral("/big.zip");
    if (!fill::makeIsoAndZip(tree, iso, zip)) {
        std::fprintf(stderr, "bench_images: genisoimage or zip failed\n");
        return 1;
    }
    printFigure("images.iso_MB", double(QFileInfo(iso).size()) / 1e6, "MB");
    const QList<QByteArray> files = sampleFiles(20);
    const QByteArray lastTrack =
        QStringLiteral("fill%1/track%2.mp3").arg(fill::Folders - 1).arg(fill::FilesPerFolder - 1).toUtf8();
    // Cold (the image just dropped from the page cache, as on a first start from a disc) and warm.
    for (const QString& path : {iso, zip}) {
        const QByteArray image = QFile::encodeName(path);
        const QByteArray kind = path == iso ? "images.iso_" : "images.zip_";
        evict(image);
        print(kind + "readers_cold", throughReaders(image, files, lastTrack));
        print(kind + "readers", throughReaders(image, files, lastTrack));
        evict(image);
        print(kind + "libarchive_cold", throughLibarchive(image, files, lastTrack));
        print(kind + "libarchive", throughLibarchive(image, files, lastTrack));
    }
    return 0;
}
