#pragma once

#include "ResourceStream.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

// Why an image, a folder in it or an entry cannot be read.
enum class ImageProblem { None, NotFound, NotAFile, TooLarge, Damaged, Encrypted, ReadError, Unsupported };

struct ImageEntry {
    enum Kind { File, Folder, Link };
    QByteArray storedName; // the name's bytes as the image holds them (plain ISO 9660 names without ";1")
    Kind kind = File;
    qint64 size = 0;
    bool executable = false;
    bool encrypted = false; // readable only with a password, which the player never has
    QByteArray linkTarget;  // Rock Ridge links only; zip links are refused and carry none
    // False when the entry claims more than the image holds: reading or listing it is Damaged.
    bool intact = true;
    // The reader's own: sector, archive index.
    quint64 location = 0;
    // The name the reader's library knows the entry by, where it differs from storedName.
    QByteArray innerName;
};

struct ImageListing {
    QList<ImageEntry> entries;
    ImageProblem problem = ImageProblem::None;
};

class ImageReader;
struct OpenedImage {
    std::unique_ptr<ImageReader> reader;
    ImageProblem problem = ImageProblem::None;
    QString detail; // the library's words or the missing file's name, for the reader's message
};

// A disc image or archive opened by its byte path, read without unpacking it. Folders are listed on first use
// and kept; every function is thread-safe. Stored paths are stored names joined with "/", "" for the top.
class ImageReader {
public:
    // Entries' sizes are checked against the image; directories larger than this are Damaged, never listed.
    static constexpr qint64 MaxFolderBytes = 16 * 1024 * 1024;

    // By the file's suffix: .iso, .cue (its .bin beside it), .bin (through the .cue of the same name), .nrg,
    // .zip, .7z. Anything but a regular file is refused at once.
    static OpenedImage open(const QByteArray& path);
    virtual ~ImageReader() = default;

    virtual QString kindName() const = 0;

    // The entries of a folder, without "", ".", ".." or names holding "/".
    ImageListing list(const QByteArray& storedFolder) const;
    // One entry by its stored path; NotFound when any component is missing or not a folder.
    ImageEntry entry(const QByteArray& storedPath, ImageProblem* problem = nullptr) const;
    // The whole file; nothing and TooLarge when it holds more than maxBytes.
    QByteArray read(const QByteArray& storedPath, qint64 maxBytes, ImageProblem* problem = nullptr) const;
    // Random access for the music; a new stream per call, usable on another thread.
    std::unique_ptr<ResourceStream> stream(const QByteArray& storedPath, ImageProblem* problem = nullptr) const;

protected:
    // storedFolder's own entry is given for every folder but the top.
    virtual ImageListing listFolder(const QByteArray& storedFolder, const ImageEntry* folder) const = 0;
    virtual QByteArray readFile(const ImageEntry& file, qint64 maxBytes, ImageProblem* problem) const = 0;
    virtual std::unique_ptr<ResourceStream> streamFile(const ImageEntry& file, ImageProblem* problem) const = 0;

private:
    ImageEntry checkedFile(const QByteArray& storedPath, ImageProblem* problem) const;

    mutable QMutex m_listingsLock;
    mutable QHash<QByteArray, ImageListing> m_listings;
};

// The names no entry may carry: they would leave or repeat their folder.
bool isUsableStoredName(const QByteArray& name);
