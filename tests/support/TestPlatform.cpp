#include "TestPlatform.h"

#include <QApplication>
#include <QRegularExpression>
#include <QWidget>

QStringList RecordingMessages::codes() const
{
    static const QRegularExpression code(QStringLiteral("出错代码：(.+)$"));
    QStringList found;
    for (const RecordedMessage& message : messages) {
        const QRegularExpressionMatch match = code.match(message.text);
        if (match.hasMatch())
            found.append(match.captured(1));
    }
    return found;
}

TestPlatform::TestPlatform(const QString& runDirectory)
{
    platform.runDirectory = runDirectory;
    platform.messages = &messages;
    platform.shell = &shell;
    platform.media = &media;
    platform.volume = &volume;
    platform.process = &process;
    platform.screenSize = [] { return QSize(1280, 1024); };
}

TestPlatform::~TestPlatform()
{
    // Windows the screens left behind belong to this run only.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

DesignWindow* TestPlatform::standInMainMenu()
{
    auto* window = new DesignWindow(QStringLiteral("MainMenuWindow"), nullptr);
    context.mainMenuWindow = window;
    return window;
}
