/*
 * Starts the player: it opens the publication, sets up Qt, wires the services into a Platform,
 * runs the start sequence and then the event loop. The order carries much of the meaning:
 * environment changes come before threads, and the session bus is settled before anything is
 * shown. Services are locals that the Platform only points to, so the windows are deleted by hand
 * at the end, while those services still exist.
 */
#include "AllocatorSetup.h"
#include "AppState.h"
#include "ApplicationSetup.h"
#include "BrowserEngineLoader.h"
#include "CommandLine.h"
#include "GraphicsSetup.h"
#include "MainMenuWindow.h"
#include "MessageService.h"
#include "Platform.h"
#include "ProcessControl.h"
#include "ProgramArguments.h"
#include "PublicationOpener.h"
#include "PublicationStart.h"
#include "RuntimeCopies.h"
#include "ScreenContext.h"
#include "SessionBusSetup.h"
#include "ShellService.h"
#include "SoundClientSetup.h"
#include "SoundModuleLoader.h"
#include "StartSequence.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

int main(int argc, char* argv[])
{
    // Taken first, so earlier work uses up the patience: if setup takes 300 ms, the bus gets at
    // most 500 ms more.
    const auto started = SessionBusProbe::Clock::now();
    fixAllocatorThresholds();
    const StartRequest request = readCommandLine(argc, argv);
    if (request.exitCode)
        return *request.exitCode;
    // Must stay ahead of the bus probe, whose thread could otherwise read the environment while it
    // is being changed.
    keepSoundClientFromWriting();
    const SessionBusProbe sessionBus = SessionBusProbe::start();
    OpenedPublication opened = openPublication(request.publication);
    reportPublicationProblem(opened);
    // Copies a crashed run handed to the desktop; this run's own are removed when the publication goes.
    RuntimeCopies::removeLeftovers();
    prepareGraphics(opened.publication.get(), opened.roots);
    // QApplication keeps referring to argc and argv, so their holder is declared first and
    // outlives it.
    ProgramNameOnly qtArguments(argc, argv);
    QApplication application(qtArguments.argc(), qtArguments.argv());
    settleSessionBus(sessionBus, started + SessionBusPatience);
    prepareApplication();

    const QString programFolder = QCoreApplication::applicationDirPath();

    QtMessageService messages;
    std::optional<OpenedPublication> chosen = chooseRoot(std::move(opened));
    if (!chosen)
        return 0;
    opened = std::move(*chosen);
    if (endsAtOnce(opened))
        return refusePublication(opened, messages);
    DesktopShellService shell(messages, opened.publication.get());
    LazySoundServices sound;
    LazyBrowserEngine browser;
    QtProcessControl process;

    Platform platform;
    platform.publication = opened.publication.get();
    platform.settings = PlayerSettings::load(programFolder + u"/player.ini");
    platform.messages = &messages;
    platform.shell = &shell;
    platform.media = &sound;
    platform.volume = &sound;
    platform.browser = &browser;
    platform.process = &process;
    // Asked anew at each call, so a changed screen is noticed; 800 x 600 stands in when there is
    // no screen.
    platform.screenSize = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().size() : QSize(800, 600);
    };

    AppState state;
    ScreenContext context{state, platform, nullptr};
    sound.loadAfterFirstPaint();
    QPointer<MainMenuWindow> mainMenu = loadStartWindow(context);
    if (mainMenu && !process.hasEnded())
        QApplication::exec();
    sound.musicStop();
    // Windows go while the services they use still exist.
    QList<QPointer<QWidget>> windows;
    // Deleting one window can delete others it owns. Their QPointers then turn null, and deleting
    // null does nothing.
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    state.release();
    return 0;
}
