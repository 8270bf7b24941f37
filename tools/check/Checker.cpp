/*
 * Checks a publication by walking its screens without a player's own platform and gathers the
 * findings in a CheckResult. An argument is first turned into an open Publication, or into a
 * problem text that says why it can't be one. The check then ties one Inspector to the document's
 * query observer, the recording platform and the road walker, so all three report to the same
 * place. The walk must end and its windows must be gone before the inspector finishes.
 */
#include "Checker.h"

#include "AppState.h"
#include "CommandLine.h"
#include "FolderPublication.h"
#include "Inspector.h"
#include "PublicationOpener.h"
#include "RecordingPlatform.h"
#include "RoadWalker.h"
#include "ScreenContext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

// The tests run from coarse to fine, so problem names the first cause met; on success it is left
// untouched.
bool readablePublication(const QString& folder, QString& problem)
{
    const QFileInfo info(folder);
    if (!info.exists()) {
        problem = folder + u": no such folder";
        return false;
    }
    if (!info.isDir()) {
        problem = folder + u": not a folder";
        return false;
    }
    if (!QDir(folder).isReadable()) {
        problem = folder + u": the folder cannot be read";
        return false;
    }
    const std::unique_ptr<FolderPublication> publication = FolderPublication::open(QFile::encodeName(folder));
    const Resource start =
        publication ? publication->find(PublicationPath::fromResourceName(u"start.sml"_qs)) : Resource();
    if (start.kind == ResourceKind::Missing) {
        problem = folder + u": no start.sml, so this is not a publication folder";
        return false;
    }
    // An empty start.sml passes, because no byte can be asked of it; with a size of 20, one byte
    // must come back.
    if (start.kind != ResourceKind::File || (start.size > 0 && publication->readHead(start, 1).isEmpty())) {
        problem = folder + u": start.sml cannot be read";
        return false;
    }
    return true;
}

std::unique_ptr<Publication> openCheckedPublication(const QString& argument, QString& problem)
{
    const QFileInfo given(argument);
    // A folder, or its start.sml, keeps the folder's own messages.
    if (!given.exists() || given.isDir() || given.fileName().compare(u"start.sml", Qt::CaseInsensitive) == 0) {
        const QString folder = publicationFolderFromArgument(argument);
        if (!readablePublication(folder, problem))
            return nullptr;
        return FolderPublication::open(QFile::encodeName(folder));
    }
    OpenedPublication opened = openPublication(QFile::encodeName(argument));
    // Tested before the null check below, so that roots a and b give a message naming "a, b"
    // rather than the opener's own text.
    if (opened.roots.size() > 1) {
        QStringList folders;
        for (const PublicationRoot& root : std::as_const(opened.roots))
            folders.append(root.folder.text());
        problem =
            argument + u": holds several publications, in " + folders.join(u", ") + u"; check each from its own copy";
        return nullptr;
    }
    if (!opened.publication || opened.problem.kind != PublicationProblem::None) {
        problem = opened.problem.text;
        return nullptr;
    }
    // The move is needed: a member of a local is not moved implicitly on return, and a unique_ptr
    // can't be copied.
    return std::move(opened.publication);
}

namespace {

void closeAllWindows()
{
    // Deleting one window also deletes any top-level child it owns; the QPointer then turns null
    // and its delete does nothing.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget>& window : std::as_const(windows))
        delete window.data();
    // No event loop runs here, so objects left to deleteLater are destroyed now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

std::optional<CheckResult> checkPublication(const QString& folder, const PlayerSettings& settings, QString& problem,
                                            const ColumnShown& columnShown)
{
    if (!readablePublication(folder, problem))
        return std::nullopt;
    const std::unique_ptr<FolderPublication> publication = FolderPublication::open(QFile::encodeName(folder));
    return checkPublication(*publication, settings, columnShown);
}

CheckResult checkPublication(Publication& publication, const PlayerSettings& settings, const ColumnShown& columnShown)
{
    CheckResult result;
    result.folder = dynamic_cast<const FolderPublication*>(&publication)
                        ? QDir(QFile::decodeName(publication.origin())).absolutePath()
                        : nameForMessages(publication.origin());
    AppState state;
    Inspector inspector(publication, settings, state.document, result);
    // The observer holds inspector by reference, and state outlives it, being declared first: no
    // query may follow inspector's destruction.
    state.document.setQueryObserver([&inspector](const QString& path, const QString& attribute, bool found) {
        inspector.queried(path, attribute, found);
    });
    RecordingPlatform recording(publication, settings, inspector);
    ScreenContext context{state, recording.platform, nullptr};

    const int startFileRoad = inspector.beginRoad(QStringLiteral("start.sml"), QStringLiteral("start.sml"));
    RoadWalker walker(context, inspector);
    walker.setColumnShown(columnShown);
    walker.walk();
    closeAllWindows();
    inspector.finish();

    // The walk has opened roads of its own, so the start file's road is resumed before its reading
    // and encoding are noted.
    inspector.resumeRoad(startFileRoad);
    inspector.startFileRead(PublicationPath::fromResourceName(u"start.sml"_qs));
    inspector.judgeEncoding();
    state.release();
    return result;
}
