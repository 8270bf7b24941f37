/*
 * Builds a folder tree while names arrive in any order. add() tidies a name and passes each
 * leading folder, then the entry itself, to addTo(), which files it under its parent unless that
 * path is known. listing() then only looks the parent up; an unknown folder gives an empty
 * listing.
 */
#include "ArchiveTree.h"

#include <algorithm>

void ArchiveTree::add(QByteArray name, ImageEntry entry)
{
    if (name.endsWith('/')) {
        name.chop(1);
        entry.kind = ImageEntry::Folder;
        entry.executable = false;
    }
    if (name.startsWith('/'))
        return;
    // "./a" and "a//b" as tar-minded packers write them; ".." never.
    QList<QByteArray> parts = name.split('/');
    parts.removeIf([](const QByteArray& part) { return part.isEmpty() || part == "."; });
    if (parts.isEmpty() || !std::all_of(parts.begin(), parts.end(), isUsableStoredName))
        return;
    QByteArray folder;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        ImageEntry implied;
        implied.storedName = parts[i];
        implied.kind = ImageEntry::Folder;
        addTo(folder, implied);
        folder = folder.isEmpty() ? parts[i] : folder + '/' + parts[i];
    }
    entry.storedName = parts.last();
    addTo(folder, entry);
}

void ArchiveTree::addTo(const QByteArray& folder, const ImageEntry& entry)
{
    const QByteArray path = folder.isEmpty() ? entry.storedName : folder + '/' + entry.storedName;
    // After "a/b.txt" the folder "a" is already there as an implied entry, so a later "a/" changes
    // nothing, not even with details of its own.
    if (!m_paths.contains(path)) {
        m_paths.insert(path);
        m_folders[folder].append(entry);
    }
}

ImageListing ArchiveTree::listing(const QByteArray& storedFolder) const
{
    ImageListing listing;
    listing.entries = m_folders.value(storedFolder);
    return listing;
}
