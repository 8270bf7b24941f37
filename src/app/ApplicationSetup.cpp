#include "ApplicationSetup.h"

#include "SpokenInterfaces.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
    // The interface is Chinese whatever the desktop's language: standard buttons read "确定", not "OK".
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
