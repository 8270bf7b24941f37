#include "PublicationChooser.h"

#include "ApplicationSetup.h"
#include "CommandLine.h"
#include "Files.h"
#include "MessageService.h"
#include "ProgramArguments.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const QString ChooserTitle = QStringLiteral("选择作品文件夹");

// What the folder lacks to be a publication, in the reader's words; empty when it is one.
QString missingPart(const QString& folder)
{
    const QFileInfo start(resolveResourcePath(folder, QStringLiteral("\\start.sml")));
    if (!start.exists())
        return QStringLiteral("文件夹“%1”里没有作品的描述文件 start.sml。").arg(QDir::toNativeSeparators(folder));
    if (!start.isFile() || !start.isReadable())
        return QStringLiteral("文件夹“%1”里的 start.sml 无法读取。").arg(QDir::toNativeSeparators(folder));
    return {};
}

} // namespace

QString choosePublicationFolder(const std::function<QString()>& ask, MessageService& messages)
{
    for (;;) {
        const QString folder = ask();
        if (folder.isEmpty())
            return {};
        const QString missing = missingPart(folder);
        if (missing.isEmpty())
            return folder;
        messages.showMessage(missing + u"\n请选择放有 start.sml 的作品文件夹。", 48, QStringLiteral("不是作品文件夹"));
    }
}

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
        QtMessageService messages;
        QString start = QDir::homePath();
        folder = choosePublicationFolder(
            [&start] {
                const QString chosen = QFileDialog::getExistingDirectory(nullptr, ChooserTitle, start);
                if (!chosen.isEmpty())
                    start = chosen;
                return chosen;
            },
            messages);
    }
    if (folder.isEmpty())
        return 0;

    // The program's own file, not /proc/self/exe: the new process takes its name from the path it is run by.
    const QByteArray program = QFile::encodeName(programFile());
    const QByteArray path = QFile::encodeName(QDir::toNativeSeparators(folder));
    char* arguments[] = {argv[0], const_cast<char*>(path.constData()), nullptr};
    ::execv(program.constData(), arguments);
    std::fprintf(stderr, "folio: cannot start again on %s: %s\n", path.constData(), std::strerror(errno));
    return 1;
}
