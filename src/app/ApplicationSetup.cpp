#include "ApplicationSetup.h"

#include "SpokenInterfaces.h"

#include <QApplication>
#include <QFont>

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("folio"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Publications name the Song face by its Windows name.
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    installSpokenInterfaces();
}
