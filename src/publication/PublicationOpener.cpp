/*
 * Turns the argument into an opened publication, or into a problem worded for messages.
 * openPublication sends a folder to FolderPublication and a file with an image's suffix to
 * openImage, which searches it for roots. A single root goes straight on to openPublicationRoot;
 * with several, the caller picks one and calls that itself. A problem does not always mean a null
 * publication: one that merely lacks start.sml is handed over together with its problem.
 */
#include "PublicationOpener.h"

#include "FolderPublication.h"
#include "ImagePublication.h"
#include "PublicationFinder.h"
#include "SubPublication.h"
#include "XmlDocument.h"

#include <sys/stat.h>

namespace {

// stat follows links, so a link to a folder counts as a folder; a path that cannot be looked up
// does not.
bool isFolder(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "x/start.sml" (any case) names the folder x.
QByteArray folderOf(const QByteArray& argument)
{
    QByteArray path = argument;
    // "x/start.sml/" is treated like "x/start.sml"; the size check keeps "/" itself from becoming
    // empty.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray last = path.mid(slash + 1);
    // The folder test comes first, so a folder that is itself called start.sml is opened and not
    // its parent.
    if (isFolder(path) || last.compare("start.sml", Qt::CaseInsensitive) != 0)
        return argument;
    // A bare "start.sml" lies in the current folder, and "/start.sml" in the root, where cutting
    // at the slash would leave an empty path.
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// Named like one of the images and archives ImageReader opens; a .bin is opened through its cue sheet.
bool isImageName(const QByteArray& path)
{
    const qsizetype dot = path.lastIndexOf('.');
    // The dot must belong to the last part: "x.iso/readme" is no image name, "x/disc.ISO" is one.
    if (dot < 0 || dot < path.lastIndexOf('/'))
        return false;
    static const QByteArrayList suffixes{"iso", "cue", "bin", "nrg", "zip", "7z"};
    return suffixes.contains(path.mid(dot + 1).toLower());
}

PublicationProblem problem(PublicationProblem::Kind kind, const QByteArray& folder, const QString& why)
{
    // Both values go into one arg call, so a "%2" inside a folder's name is not taken for a place
    // to fill.
    return {kind, QStringLiteral("cannot open the publication in %1: %2").arg(nameForMessages(folder), why)};
}

QString withDetail(const QString& why, const QString& detail)
{
    // simplified turns line breaks and runs of blanks in the detail into single spaces, which
    // keeps the message on one line.
    return detail.isEmpty() ? why : QStringLiteral("%1 (%2)").arg(why, detail.simplified());
}

PublicationProblem imageProblem(ImageProblem found, const QByteArray& image, const QString& detail)
{
    switch (found) {
    case ImageProblem::None:
        return {};
    case ImageProblem::NotFound:
        // The image is there (it was looked at before): what is missing is the other file of a .bin/.cue pair.
        return problem(PublicationProblem::MissingPart, image, QStringLiteral("%1 is missing").arg(detail));
    case ImageProblem::NotAFile:
        return problem(PublicationProblem::NotAPublication, image, QStringLiteral("not a regular file"));
    case ImageProblem::Encrypted:
        return problem(PublicationProblem::Encrypted, image, QStringLiteral("it is encrypted"));
    case ImageProblem::Unsupported:
        return problem(PublicationProblem::NotAPublication, image,
                       withDetail(QStringLiteral("not a disc image or archive it can read"), detail));
    case ImageProblem::Damaged:
    case ImageProblem::TooLarge:
    case ImageProblem::ReadError:
        break;
    }
    return problem(PublicationProblem::Damaged, image, withDetail(QStringLiteral("it is damaged"), detail));
}

// A start.sml that is there but cannot be read makes the whole publication unusable.
PublicationProblem startFileProblem(const Publication& publication)
{
    ReadProblem why = ReadProblem::None;
    publication.read(PublicationPath::fromResourceName(QStringLiteral("start.sml")), XmlDocument::MaxFileBytes, &why);
    // Other outcomes, Missing among them, leave the problem at None.
    if (why == ReadProblem::Encrypted)
        return imageProblem(ImageProblem::Encrypted, publication.origin(), {});
    if (why == ReadProblem::Damaged || why == ReadProblem::ReadError)
        return imageProblem(ImageProblem::Damaged, publication.origin(), {});
    return {};
}

OpenedPublication openImage(const QByteArray& image)
{
    OpenedPublication opened;
    OpenedImage reader = ImageReader::open(image);
    // A null reader is the sign of failure; problem and detail then say why.
    if (!reader.reader) {
        opened.problem = imageProblem(reader.problem, image, reader.detail);
        return opened;
    }
    auto publication = std::make_unique<ImagePublication>(image, std::move(reader.reader));
    bool cutShort = false;
    opened.roots = findPublicationRoots(*publication, &cutShort);
    opened.publication = std::move(publication);
    // The publication was stored before this check, so the caller gets it along with the problem.
    if (opened.roots.isEmpty()) {
        opened.problem = problem(PublicationProblem::MissingPart, image,
                                 cutShort ? QStringLiteral("the search for its start.sml was cut short: it holds too "
                                                           "many folders")
                                          : QStringLiteral("it has no start.sml"));
        return opened;
    }
    if (opened.roots.size() == 1) {
        // Copied because openPublicationRoot clears opened.roots, which would leave a reference
        // into that list dangling.
        const PublicationRoot only = opened.roots.constFirst();
        return openPublicationRoot(std::move(opened), only);
    }
    return opened;
}

} // namespace

OpenedPublication openPublication(const QByteArray& argument)
{
    OpenedPublication opened;
    const QByteArray folder = folderOf(argument);
    // A path that exists but is no folder goes by its suffix; one that does not exist gets a
    // message that speaks of a file or a folder by the same suffix.
    if (!isFolder(folder)) {
        struct stat info {};
        const bool exists = ::stat(folder.constData(), &info) == 0;
        if (exists && isImageName(folder))
            return openImage(folder);
        if (exists)
            opened.problem = problem(PublicationProblem::NotAPublication, folder, QStringLiteral("not a folder"));
        else if (isImageName(folder))
            opened.problem = problem(PublicationProblem::NotFound, folder, QStringLiteral("no such file"));
        else
            opened.problem = problem(PublicationProblem::NotFound, folder, QStringLiteral("no such folder"));
        return opened;
    }
    std::unique_ptr<FolderPublication> publication = FolderPublication::open(folder);
    // Having passed stat does not mean the folder can be opened.
    if (!publication) {
        opened.problem = problem(PublicationProblem::NotFound, folder, QStringLiteral("cannot be read"));
        return opened;
    }
    const Resource start = publication->find(PublicationPath::fromResourceName(QStringLiteral("start.sml")));
    // Unlike an image, a folder is not searched below its top, so roots stays empty.
    if (start.kind != ResourceKind::File)
        opened.problem = problem(PublicationProblem::MissingPart, folder, QStringLiteral("it has no start.sml"));
    opened.publication = std::move(publication);
    return opened;
}

OpenedPublication openPublicationRoot(OpenedPublication opened, const PublicationRoot& root)
{
    // root must not refer into opened.roots: this line destroys those elements, and root is still
    // used below.
    opened.roots.clear();
    if (!opened.publication)
        return opened;
    if (!root.folder.parts().isEmpty()) {
        // Moving leaves opened.publication null until the sub-publication takes its place; top
        // stays held here, so its origin can still be named when that fails.
        std::shared_ptr<Publication> top = std::move(opened.publication);
        opened.publication = SubPublication::open(top, top->find(root.folder));
        if (!opened.publication) {
            opened.problem = problem(PublicationProblem::MissingPart, top->origin(),
                                     QStringLiteral("no folder %1").arg(root.folder.text()));
            return opened;
        }
    }
    // Read from the publication now in place, so "start.sml" means the one in root's folder. If it
    // is unreadable the publication is given up and the problem alone goes back.
    opened.problem = startFileProblem(*opened.publication);
    if (opened.problem.kind != PublicationProblem::None)
        opened.publication.reset();
    return opened;
}
