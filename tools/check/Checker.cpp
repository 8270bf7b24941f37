#include "Checker.h"

#include "AppState.h"
#include "Files.h"
#include "Inspector.h"
#include "RecordingPlatform.h"
#include "RoadWalker.h"
#include "ScreenContext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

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
    const QString startFile = resolveResourcePath(folder, QStringLiteral("\\start.sml"));
    const QFileInfo start(startFile);
    if (!start.exists()) {
        problem = folder + u": no start.sml, so this is not a publication folder";
        return false;
    }
    QFile file(startFile);
    if (!start.isFile() || !file.open(QIODevice::ReadOnly)) {
        problem = folder + u": start.sml cannot be read";
        return false;
    }
    return true;
}

namespace {

void closeAllWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget>& window : std::as_const(windows))
        delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

std::optional<CheckResult> checkPublication(const QString& folder, const PlayerSettings& settings, QString& problem,
                                            const ColumnShown& columnShown)
{
    if (!readablePublication(folder, problem))
        return std::nullopt;

    CheckResult result;
    result.folder = QDir(folder).absolutePath();
    AppState state;
    Inspector inspector(settings, state.document, result);
    state.document.setQueryObserver([&inspector](const QString& path, const QString& attribute, bool found) {
        inspector.queried(path, attribute, found);
    });
    RecordingPlatform recording(result.folder, settings, inspector);
    ScreenContext context{state, recording.platform, nullptr};

    const int startFileRoad = inspector.beginRoad(QStringLiteral("start.sml"), QStringLiteral("start.sml"));
    RoadWalker walker(context, inspector);
    walker.setColumnShown(columnShown);
    walker.walk();
    closeAllWindows();
    inspector.finish();

    inspector.resumeRoad(startFileRoad);
    inspector.startFileRead(state.projectFilePath);
    inspector.judgeEncoding();
    state.release();
    return result;
}
