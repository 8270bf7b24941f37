#pragma once

#include "Publication.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QElapsedTimer>
#include <QSet>

#include <optional>

// Real files for the desktop made from a publication that has none (an image, an archive): the only files the
// player ever writes. They go into one private folder "folio-XXXXXX" of the user's runtime folder, made on the
// first copy and locked for the run, and removed when the object goes (unless a copy was just handed over, see
// Limits). Folders left by a run that ended without removing its own are found by their free lock and removed at
// the next start.
class RuntimeCopies {
public:
    struct Limits {
        qint64 bytes = qint64(1) << 30; // of all copies of a run, a program's folder included
        int entries = 10000;
        // A copy handed over this shortly before the end stays for the next start's sweep: the outro hands a
        // program to the desktop and ends at once, before the desktop has started it.
        qint64 startingMs = 10000;
    };

    // runtimeFolder: the user's private runtime folder ($XDG_RUNTIME_DIR); empty: none, every copy is refused.
    explicit RuntimeCopies(QByteArray runtimeFolder, Limits limits);
    explicit RuntimeCopies(QByteArray runtimeFolder = qgetenv("XDG_RUNTIME_DIR"));
    ~RuntimeCopies();
    RuntimeCopies(const RuntimeCopies&) = delete;
    RuntimeCopies& operator=(const RuntimeCopies&) = delete;

    // The file copied out of the publication, a program with everything in its folder; names as UTF-8, so the
    // desktop sees proper suffixes. A file copied before is not copied again. None, and problem() says why,
    // when it cannot be copied.
    std::optional<LocalFile> copy(const Publication& publication, const Resource& resource, LocalFileUse use);
    // Why the last copy of an existing file failed, in the reader's words; empty after one that worked.
    QString problem() const { return m_problem; }
    // The private folder; empty until the first copy.
    QByteArray folder() const { return m_folder; }

    // Removes the "folio-*" folders of runtimeFolder whose lock is free: their run is gone. Links planted in
    // them are removed, never followed.
    static void removeLeftovers(const QByteArray& runtimeFolder = qgetenv("XDG_RUNTIME_DIR"));

private:
    struct Planned {
        Resource resource;
        QByteArray target; // below the private folder, UTF-8
    };
    // What a plan has gathered: the files, their bytes not copied before, and the folders met.
    struct Plan {
        QList<Planned> files;
        qint64 newBytes = 0;
        int folders = 0;
        QSet<quint64> seenFolders; // by identity, where the publication tells it
    };
    bool plan(const Publication& publication, const Resource& resource, LocalFileUse use, Plan& planned);
    // decodedFolder: folder's stored path decoded, the copies' place.
    void planFolder(const Publication& publication, const PublicationPath& folder, const QByteArray& decodedFolder,
                    int depth, Plan& planned);
    bool overLimits(const Plan& planned) const;
    void add(Plan& planned, const Resource& resource, const QByteArray& target) const;
    bool makeFolder();
    bool write(const Publication& publication, const Planned& file);

    QByteArray m_runtimeFolder;
    Limits m_limits;
    QByteArray m_folder;
    int m_folderDescriptor = -1;
    int m_lock = -1;
    QString m_problem;
    QElapsedTimer m_lastCopy;
    QSet<QByteArray> m_copied; // targets written this run
    qint64 m_copiedBytes = 0;
};
