/*
 * Connects the recording doubles to a Platform and acts out modal message boxes. The TestPlatform
 * constructor opens the publication and points the platform at the doubles, which share one
 * CallLog. showMessage and askQuestion log first and then, if stayOpen or whileNextOpen asked for
 * it, run a nested event loop before they return.
 */
#include "TestPlatform.h"

#include "FolderPublication.h"
#include "NestedLoop.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

QStringList RecordingMessages::codes() const
{
    // The code is whatever follows the label up to the end of the text; messages without the label
    // add nothing.
    static const QRegularExpression code(QStringLiteral("出错代码：(.+)$"));
    QStringList found;
    for (const RecordedMessage& message : messages) {
        const QRegularExpressionMatch match = code.match(message.text);
        if (match.hasMatch())
            found.append(match.captured(1));
    }
    return found;
}

void RecordingMessages::showMessage(const QString& text, int style, const QString& title)
{
    messages.append({text, style, title});
    m_log.add(u"message " + text);
    if (m_openMilliseconds > 0 || m_whileOpen)
        runModalLoop();
}

bool RecordingMessages::askQuestion(const QString& text)
{
    m_log.add(u"question " + text);
    if (m_openMilliseconds > 0 || m_whileOpen)
        runModalLoop();
    // The answer is taken after the loop has ended, so an action run while the question is open
    // can still supply it.
    return !answers.isEmpty() && answers.takeFirst();
}

void RecordingMessages::runModalLoop()
{
    NestedLoop nested(NestedLoop::Kind::Message);
    ++open;
    // As the real box: the dragged knob loses the mouse.
    if (QWidget* holder = QWidget::mouseGrabber())
        holder->releaseMouse();
    QEventLoop loop;
    // The exchange empties m_whileOpen before the action runs, so a message that the action itself
    // opens does not run it again.
    if (std::function<void()> action = std::exchange(m_whileOpen, {})) {
        // Queued, so that the action runs inside loop.exec(); a quit() called before exec() would
        // have no effect and the loop would never end.
        QMetaObject::invokeMethod(
            &loop,
            [this, &loop, action] {
                action();
                if (m_openMilliseconds == 0)
                    loop.quit();
            },
            Qt::QueuedConnection);
    }
    QTimer closer;
    QTimer watcher;
    if (m_openMilliseconds > 0) {
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, &loop, &QEventLoop::quit);
        closer.start(m_openMilliseconds);
        // closeWhen is polled every millisecond and can only shorten the wait, as closer ends the
        // loop in any case.
        QObject::connect(&watcher, &QTimer::timeout, &loop, [this, &loop] {
            if (m_closeWhen && m_closeWhen())
                loop.quit();
        });
        watcher.start(1);
    }
    loop.exec();
    --open;
}

TestPlatform::TestPlatform(const QString& folder) : folder(folder)
{
    publication = FolderPublication::open(QFile::encodeName(folder));
    platform.publication = publication.get();
    platform.messages = &messages;
    platform.shell = &shell;
    platform.media = &media;
    platform.volume = &volume;
    platform.process = &process;
    platform.screenSize = [] { return QSize(1280, 1024); };
}

// This body runs before the members are destroyed, so the windows go while the state, context and
// doubles they may use still exist.
TestPlatform::~TestPlatform()
{
    // Windows the screens left behind belong to this run only.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    // Deleting one window can delete another that it owns. The QPointer is null by then, and
    // deleting null does nothing.
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

DesignWindow* TestPlatform::standInMainMenu()
{
    auto* window = new DesignWindow(QStringLiteral("MainMenuWindow"), nullptr);
    context.mainMenuWindow = window;
    return window;
}
