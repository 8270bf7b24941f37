/*
 * Checks the footer of a Nero image in memory before libcdio parses it. The trailer at the file's
 * end tells where the footer starts; the footer is read whole and walked chunk by chunk up to its
 * end mark. A Layout travels with the walk and gathers counts, so the order of chunks matters:
 * disc information is measured against the tracks counted before it. The first chunk that fails
 * refuses the image.
 */
#include "NeroLayout.h"

#include "ImageStreams.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <limits>

namespace {

// libcdio reads no more than this of the footer, trailer included.
constexpr qint64 MaxFooterBytes = 4096;
constexpr int MaxTracks = 99;

// Shifts in count bytes, highest first: 00 00 01 2C gives 300. The caller must have checked that
// at + count lies inside bytes, and count may be 8 at most.
quint64 bigEndian(QByteArrayView bytes, qsizetype at, int count)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// What the chunks have said so far.
struct Layout {
    quint64 footerStart = 0;
    int trackTables = 0;
    int tracks = 0;
    int discInformation = 0;
    int sessionInformation = 0;
    int mediaType = 0;
};

// A cue table: pairs of index entries of 8 bytes, the first pair before track 1 (CUEX, version 2, starts at
// -150), one pair per track.
bool cueTableHolds(QByteArrayView data, bool version2, Layout& layout)
{
    constexpr qsizetype EntryBytes = 8;
    const qsizetype entries = data.size() / EntryBytes;
    // Four entries are the least: the leading pair and one track. The most is 200, for 99 tracks.
    if (data.size() % EntryBytes || entries % 2 || entries < 4 || entries > 2 * (MaxTracks + 1))
        return false;
    const auto track = [data](qsizetype entry) { return quint8(data[entry * EntryBytes + 1]); };
    // The value is signed: FFFFFF6A becomes -150.
    const auto lsn = [data](qsizetype entry) { return qint32(quint32(bigEndian(data, entry * EntryBytes + 4, 4))); };
    if (version2) {
        if (lsn(0) != -150)
            return false;
        // Version 2 is checked by pairs (2,3), (4,5) and so on: the two must differ in track, and
        // the second may not start before the first.
        for (qsizetype entry = 2; entry + 1 < entries; entry += 2) {
            if (quint8(data[entry * EntryBytes + 2]) >> 4 > 1 || track(entry) == track(entry + 1) ||
                lsn(entry) < -150 || lsn(entry + 1) < lsn(entry))
                return false;
        }
    } else {
        // Version 1 pairs are shifted by one, (1,2), (3,4), and must share their track. With 6
        // entries, entry 5 stands alone and is not compared.
        for (qsizetype entry = 1; entry + 2 < entries; entry += 2) {
            if (track(entry) != track(entry + 1))
                return false;
        }
    }
    layout.tracks = int(entries / 2 - 1);
    return true;
}

// A table of tracks written at once: 20 bytes a track (ETNF) or 32 (ETN2, version 2).
bool trackTableHolds(QByteArrayView data, bool version2, Layout& layout)
{
    const qsizetype entryBytes = version2 ? 32 : 20;
    const qsizetype entries = data.size() / entryBytes;
    if (data.size() % entryBytes || entries < 1 || entries > MaxTracks)
        return false;
    for (qsizetype entry = 0; entry < entries; ++entry) {
        const qsizetype at = entry * entryBytes;
        // Fields follow one another, so the width sets their places: mode is at byte 8 in version
        // 1 and at byte 16 in version 2.
        const int width = version2 ? 8 : 4;
        const quint64 start = bigEndian(data, at, width);
        const quint64 length = bigEndian(data, at + width, width);
        const quint64 mode = bigEndian(data, at + 2 * width, 4);
        const quint64 startBlock = bigEndian(data, at + 2 * width + 4, 4);
        // The start is tested first, so the subtraction cannot wrap; start + length could, with
        // 64-bit values.
        if (start > layout.footerStart || length > layout.footerStart - start)
            return false;
        if (version2) {
            // libcdio keeps 32 bits of these.
            if (start > std::numeric_limits<quint32>::max() || length > std::numeric_limits<quint32>::max() ||
                !(mode == 0 || mode == 2 || mode == 3 || mode == 7))
                return false;
            continue;
        }
        // Stays 0 for an unknown mode, which is refused below before the modulo could divide by
        // zero.
        quint64 blockBytes = 0;
        if (mode == 0 || mode == 2)
            blockBytes = 2048;
        else if (mode == 3 || mode == 6 || mode == 0x20)
            blockBytes = 2336;
        else if (mode == 7)
            blockBytes = 2352;
        // The block number must lead back to the byte offset in 32 bits: mode 0 at block 10 must
        // start at 20480.
        if (!blockBytes || length % blockBytes || quint32(startBlock * blockBytes) != start)
            return false;
    }
    layout.tracks = int(entries);
    return true;
}

// Each counter is raised before it is compared, so a second chunk of the same sort fails. The four
// table ids share one counter.
bool chunkHolds(QByteArrayView id, QByteArrayView data, Layout& layout)
{
    if (id == "CUEX" || id == "CUES")
        return ++layout.trackTables == 1 && cueTableHolds(data, id == "CUEX", layout);
    if (id == "ETN2" || id == "ETNF")
        return ++layout.trackTables == 1 && trackTableHolds(data, id == "ETN2", layout);
    if (id == "DAOX" || id == "DAOI") {
        // A 22-byte head, then one entry per track libcdio has met so far; it reads two bytes of the first
        // entry even when there is none.
        const qsizetype entryBytes = id == "DAOX" ? 42 : 30;
        // For two tracks DAOX needs 22 + 2 * 42 = 106 bytes, DAOI 82.
        return ++layout.discInformation == 1 && data.size() >= 22 + std::max(layout.tracks, 1) * entryBytes;
    }
    if (id == "SINF")
        return ++layout.sessionInformation == 1 && data.size() == 4;
    if (id == "MTYP")
        return ++layout.mediaType == 1 && data.size() == 4;
    // CD-Text that libcdio refuses is freed twice; a data disc needs none.
    if (id == "CDTX" || id == "NERO" || id == "NER5")
        return false;
    return true;
}

} // namespace

bool neroLayoutHolds(const ImageFile& image)
{
    char tail[12];
    // 20 bytes hold the longer trailer (12) and one chunk head (8), which also keeps end - 8 below
    // from wrapping.
    if (image.size() < 20 || !preadFully(image.fd(), image.size() - 12, tail, sizeof tail))
        return false;
    const QByteArrayView trailer(tail, sizeof tail);
    Layout layout;
    qint64 trailerBytes = 0;
    // In libcdio's order: the first version's trailer, then the second's.
    if (trailer.sliced(4, 4) == "NERO") {
        layout.footerStart = bigEndian(trailer, 8, 4);
        trailerBytes = 8;
    } else if (trailer.first(4) == "NER5") {
        layout.footerStart = bigEndian(trailer, 4, 8);
        trailerBytes = 12;
    } else {
        return false;
    }
    const quint64 end = quint64(image.size() - trailerBytes);
    if (layout.footerStart > end - 8 || quint64(image.size()) - layout.footerStart > MaxFooterBytes)
        return false;
    QByteArray footer(qsizetype(end - layout.footerStart), Qt::Uninitialized);
    if (!preadFully(image.fd(), qint64(layout.footerStart), footer.data(), footer.size()))
        return false;
    for (qsizetype at = 0; at + 8 <= footer.size();) {
        const QByteArrayView id = QByteArrayView(footer).sliced(at, 4);
        const quint64 length = bigEndian(footer, at + 4, 4);
        // Compared with what is left after the head, so the slice below stays inside the footer.
        if (length > quint64(footer.size() - at - 8))
            return false;
        // Reaching the end mark is the one way to succeed, and only after a track table. Bytes
        // behind it are not looked at.
        if (id == "END!")
            return layout.trackTables == 1;
        if (!chunkHolds(id, QByteArrayView(footer).sliced(at + 8, qsizetype(length)), layout))
            return false;
        // An empty chunk still moves on by its 8-byte head, so the walk ends.
        at += 8 + qsizetype(length);
    }
    return false;
}
