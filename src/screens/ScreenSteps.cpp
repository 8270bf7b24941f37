#include "ScreenSteps.h"

#include "AppState.h"
#include "ErrorReport.h"
#include "Platform.h"
#include "ScreenContext.h"
#include "Skin.h"
#include "TextNumber.h"

bool readNodeText(ScreenContext& context, const QString& path, QString& target, const QString& code)
{
    if (context.state.document.getText(path, target))
        return true;
    if (!code.isEmpty())
        errorReport(context.platform, code);
    return false;
}

QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

bool isSafeRunExtension(const QString& extension)
{
    return !extension.contains(QLatin1Char('/')) && !extension.contains(QLatin1Char('\\')) &&
           !extension.contains(QStringLiteral(".."));
}

QString runFilePath(const ScreenContext& context, const QString& column)
{
    const AppState& state = context.state;
    if (!isSafeRunExtension(state.runExtension))
        return {};
    return resourcePath(context.platform, u"\\avi\\" + state.currentMainNo + u'-' + state.currentSubNo + u'-' +
                                              column + u'.' + state.runExtension);
}

int periodFromSeconds(const QString& seconds)
{
    return qMax(0, truncToInt(textToNumber(seconds) * 1000));
}
