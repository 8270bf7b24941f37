#pragma once

#include "ImageReader.h"

#include <QHash>
#include <QSet>

// An archive's folders made from its flat list of names, as zip and 7z store them: a name's folders exist
// whether or not the archive has entries for them; the first entry of a name wins.
class ArchiveTree {
public:
    // name: the stored path, parts joined with "/", a folder's perhaps ending in "/"; empty and "." parts are
    // skipped. Names that are absolute or hold ".." are dropped. entry.storedName is set here.
    void add(QByteArray name, ImageEntry entry);
    ImageListing listing(const QByteArray& storedFolder) const;

private:
    void addTo(const QByteArray& folder, const ImageEntry& entry);

    QHash<QByteArray, QList<ImageEntry>> m_folders;
    QSet<QByteArray> m_paths;
};
