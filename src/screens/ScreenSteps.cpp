/*
 * Small steps that several screens share: reading node texts and reporting missing ones, making
 * and naming picture buttons, building run file paths, and starting close timers and music. They
 * keep no state of their own; what they read comes from the context and what they find goes to the
 * caller's variables.
 */
#include "ScreenSteps.h"

#include "AppState.h"
#include "ErrorReport.h"
#include "MediaService.h"
#include "PictureButton.h"
#include "Platform.h"
#include "PublicationMusic.h"
#include "ReaderRoads.h"
#include "ScreenContext.h"
#include "Skin.h"
#include "TextNumber.h"

#include <QTimer>

bool readNodeText(ScreenContext& context, const QString& path, QString& target, const QString& code)
{
    if (context.state.document.getText(path, target))
        return true;
    if (!code.isEmpty())
        errorReport(context.platform, code);
    return false;
}

PictureButton* makePictureButton(const QString& name, QRect place, QWidget* parent, bool visible)
{
    auto* button = new PictureButton(name, parent);
    button->setGeometry(place);
    button->setVisible(visible);
    return button;
}

QString entrySpokenName(int number)
{
    return menuEntryName(number);
}

void nameFromElement(const ScreenContext& context, PictureButton* button, const QString& path)
{
    QString text;
    if (context.state.document.getText(path, text) && !text.trimmed().isEmpty())
        button->setSpokenName(text.trimmed());
}

QString twoDigits(int number)
{
    // Pads to two digits but does not cut: 3 gives "03" and 100 stays "100".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

bool isSafeRunExtension(const QString& extension)
{
    // Separators of both kinds and ".." are refused, as the extension becomes the end of a path:
    // "avi" passes, "x/../y" does not.
    return !extension.contains(QLatin1Char('/')) && !extension.contains(QLatin1Char('\\')) &&
           !extension.contains(QStringLiteral(".."));
}

PublicationPath runFilePath(const ScreenContext& context, const QString& column)
{
    const AppState& state = context.state;
    if (!isSafeRunExtension(state.runExtension))
        return {};
    // With entry "01", sub entry "02", column "3" and extension "avi" the name is
    // \avi\01-02-3.avi.
    return PublicationPath::fromResourceName(u"\\avi\\" + state.currentMainNo + u'-' + state.currentSubNo + u'-' +
                                             column + u'.' + state.runExtension);
}

int periodFromSeconds(const QString& seconds)
{
    // "2.5" gives 2500; "0.0004" truncates to 0 and "-1" is raised to 0.
    return qMax(0, truncToInt(textToNumber(seconds) * 1000));
}

void startCloseTimer(ScreenContext& context, const QString& path, QString& seconds, const QString& code, QTimer* timer)
{
    if (!readNodeText(context, path, seconds, code))
        return;
    const int period = periodFromSeconds(seconds);
    // A QTimer started with 0 would fire in the very next turn of the event loop and close the
    // screen at once.
    if (period > 0)
        timer->start(period);
}

void playMusicIfSwitchedOn(ScreenContext& context, const QString& path, const QString& musicFile)
{
    QString use;
    // Read without a code, so a missing switch is not reported and leaves use empty, which means
    // no music.
    readNodeText(context, path, use);
    if (use == u"1")
        context.platform.media->musicPlay(
            -1, publicationMusic(context.platform, musicPathText(context.platform, musicFile)));
}
