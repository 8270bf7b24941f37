#include "ApplicationSetup.h"

#include "SpokenInterfaces.h"

#include <QApplication>
#include <QFont>

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("folio"));
    QApplication::setApplicationVersion(QStringLiteral(FOLIO_VERSION));
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(FOLIO_APP_ID));
    QApplication::setQuitOnLastWindowClosed(false);
    // Publications name the Song face by its Windows name.
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    installSpokenInterfaces();
}
