#include "PublicationChooser.h"

#include "ApplicationSetup.h"
#include "ProgramArguments.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int choosePublicationAndReopen(int argc, char* argv[])
{
    QString folder;
    {
        // Gone before the exec: its display connection must not leak into the new image.
        ProgramNameOnly qtArguments(argc, argv);
        QApplication application(qtArguments.argc(), qtArguments.argv());
        prepareApplication();
        // The dialog keeps its history in Qt's own settings file; the player writes no file, so that file
        // gets a place where it cannot be made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
        folder = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("选择作品文件夹"), QDir::homePath());
    }
    if (folder.isEmpty())
        return 0;

    const QByteArray path = QDir::toNativeSeparators(folder).toLocal8Bit();
    char* arguments[] = {argv[0], const_cast<char*>(path.constData()), nullptr};
    ::execv("/proc/self/exe", arguments);
    std::fprintf(stderr, "folio: cannot start again on %s: %s\n", path.constData(), std::strerror(errno));
    return 1;
}
