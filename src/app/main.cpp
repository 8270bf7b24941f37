#include "AppState.h"
#include "MainMenuWindow.h"
#include "MediaService.h"
#include "MessageService.h"
#include "Platform.h"
#include "ProcessControl.h"
#include "ScreenContext.h"
#include "ShellService.h"
#include "StartSequence.h"
#include "VolumeService.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPointer>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("folio"));
    // Publications name the Song face by its Windows name.
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));

    const QString programFolder = QCoreApplication::applicationDirPath();
    const QStringList arguments = QCoreApplication::arguments();

    QtMessageService messages;
    DesktopShellService shell;
    SilentMediaService media;
    NoVolumeService volume;
    QtProcessControl process;

    Platform platform;
    platform.runDirectory = arguments.size() > 1 ? QDir(arguments.at(1)).absolutePath() : programFolder;
    platform.settings = PlayerSettings::load(programFolder + u"/player.ini");
    platform.messages = &messages;
    platform.shell = &shell;
    platform.media = &media;
    platform.volume = &volume;
    platform.process = &process;
    platform.screenSize = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().size() : QSize(800, 600);
    };

    AppState state;
    ScreenContext context{state, platform, nullptr};
    QPointer<MainMenuWindow> mainMenu = loadStartWindow(context);
    int code = 0;
    if (mainMenu && !process.hasEnded())
        code = QApplication::exec();
    media.musicStop();
    delete mainMenu.data();
    state.release();
    return code == 0 ? 0 : code;
}
