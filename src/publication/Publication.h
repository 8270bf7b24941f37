#pragma once

#include "PublicationPath.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class ResourceStream;

// Bytes of a stored name decoded for messages: UTF-8, else GBK.
QString nameForMessages(const QByteArray& name);

// How a resource name was found; the later kinds work here but not on every system.
enum class ResourceMatch { Exact, IgnoringCase, GbkBytes, Missing };
// NotAFile: a FIFO, a device or a socket, which is never read.
enum class ResourceKind { File, Folder, Missing, NotAFile };
enum class ReadProblem { None, Missing, NotAFile, TooLarge, ReadError, Encrypted, Damaged };

// One resource as found, not yet read.
struct Resource {
    PublicationPath path; // as asked
    ResourceKind kind = ResourceKind::Missing;
    ResourceMatch match = ResourceMatch::Missing;
    QByteArray storedPath; // the found parts' bytes as stored, '/'-joined
    qint64 size = -1;
    bool executable = false;
    QDateTime modified;
    quint64 handle = 0; // the implementation's own
    // storedPath decoded for messages: UTF-8, else GBK.
    QString foundText() const;
};

// One row of a folder's listing.
struct Entry {
    QByteArray storedName;
    ResourceKind kind = ResourceKind::Missing; // a link's: where it leads, Missing when that is outside
    qint64 size = -1;
    bool link = false; // a link stored in an image; a folder's links are only followed
    // Where the publication can tell: the same number for one folder however it is reached (a disc image's
    // folder by its extent); 0 where it cannot.
    quint64 identity = 0;
};

// A real file the desktop can open.
struct LocalFile {
    QByteArray nativePath;
    QUrl url;
};

// Why a publication cannot be opened, in the reader's words, naming the file; Kind None: nothing wrong.
struct PublicationProblem {
    enum Kind { None, NotFound, NotAPublication, Damaged, Encrypted, MissingPart };
    Kind kind = None;
    QString text;
};

// A start.sml found below the top of what was opened.
struct PublicationRoot {
    PublicationPath folder;
    QString title;
};

enum class LocalFileUse {
    Program, // its folder comes along
    Document // the file alone
};

// Where a publication's bytes come from: a folder, a disc image or an archive. Resources are named by their
// publication path and read as bytes; nothing outside the publication is ever reached through it.
class Publication {
public:
    virtual ~Publication() = default;

    // The folder or image as given, bytes.
    virtual QByteArray origin() const = 0;
    // "folder", "ISO 9660 image", … for messages.
    virtual QString kindName() const = 0;
    // Exact, then ignoring case, then GBK bytes, per part. Anything whose real place leaves the publication
    // (a link out, "..") is Missing. Thread-safe.
    virtual Resource find(const PublicationPath& path) const = 0;
    // The whole resource in one read; nothing and TooLarge beyond maxBytes. Thread-safe.
    virtual QByteArray read(const Resource& resource, qint64 maxBytes, ReadProblem* problem = nullptr) const = 0;
    QByteArray read(const PublicationPath& path, qint64 maxBytes, ReadProblem* problem = nullptr) const;
    // The first bytes only.
    virtual QByteArray readHead(const Resource& resource, qint64 bytes) const = 0;
    // Random access for the music; a new stream per call, usable on another thread. Null when it cannot be read.
    virtual std::unique_ptr<ResourceStream> stream(const Resource& resource) const = 0;
    // A real file for the desktop.
    virtual std::optional<LocalFile> localFile(const Resource& resource, LocalFileUse use) = 0;
    // Why the last localFile() of an existing file gave none, in the reader's words; empty when nothing went wrong.
    virtual QString localFileProblem() const { return {}; }
    // The entries of a folder, names as stored.
    virtual QList<Entry> list(const PublicationPath& folder) const = 0;
};
