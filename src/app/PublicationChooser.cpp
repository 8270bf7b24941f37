#include "PublicationChooser.h"

#include "ApplicationSetup.h"
#include "CommandLine.h"
#include "FolderPublication.h"
#include "MessageService.h"
#include "ProgramArguments.h"
#include "PublicationOpener.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ChooserTitle = QStringLiteral("选择作品");
const QString ChooserFilter = QStringLiteral("作品 (start.sml START.SML *.iso *.cue *.bin *.nrg *.zip *.7z)");

bool exists(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

// The one name in folder that decodes to name; empty when none or several do.
QByteArray storedName(const QByteArray& folder, const QString& name)
{
    DIR* listing = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!listing)
        return {};
    QByteArray found;
    int matches = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (QFile::decodeName(entry->d_name) == name) {
            found = entry->d_name;
            ++matches;
        }
    }
    ::closedir(listing);
    return matches == 1 ? found : QByteArray();
}

// What the publication lacks, in the reader's words; empty when it is one.
QString missingPart(const QByteArray& chosen)
{
    const OpenedPublication opened = openPublication(chosen);
    if (opened.problem.kind == PublicationProblem::None)
        return {};
    // A folder without start.sml is told in the reader's words; an image's problem names the image.
    if (opened.problem.kind != PublicationProblem::MissingPart ||
        !dynamic_cast<const FolderPublication*>(opened.publication.get()))
        return opened.problem.text;
    const QString folder = QDir::toNativeSeparators(nameForMessages(opened.publication->origin()));
    const Resource start = opened.publication->find(PublicationPath::fromText(QStringLiteral("start.sml")));
    if (start.kind == ResourceKind::Missing)
        return QStringLiteral("文件夹“%1”里没有作品的描述文件 start.sml。").arg(folder);
    return QStringLiteral("文件夹“%1”里的 start.sml 无法读取。").arg(folder);
}

} // namespace

QByteArray chosenPath(const QUrl& url)
{
    const QByteArray asGiven = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (asGiven.isEmpty() || exists(asGiven))
        return asGiven;
    QByteArray path;
    for (const QString& part : url.path().split(u'/', Qt::SkipEmptyParts)) {
        QByteArray name = QFile::encodeName(part);
        if (!exists(path + '/' + name))
            name = storedName(path, part);
        if (name.isEmpty())
            return asGiven;
        path += '/' + name;
    }
    return path;
}

QByteArray choosePublication(const std::function<QByteArray()>& ask, MessageService& messages)
{
    for (;;) {
        const QByteArray chosen = ask();
        if (chosen.isEmpty())
            return {};
        const QString missing = missingPart(chosen);
        if (missing.isEmpty())
            return chosen;
        messages.showMessage(missing + u"\n请选择作品文件夹里的 start.sml，或者作品的光盘映像、压缩包。", 48,
                             QStringLiteral("不是作品"));
    }
}

int choosePublicationAndReopen(int argc, char* argv[])
{
    QByteArray chosen;
    {
        // Gone before the exec: its display connection must not leak into the new image.
        ProgramNameOnly qtArguments(argc, argv);
        QApplication application(qtArguments.argc(), qtArguments.argv());
        prepareApplication();
        // The dialog keeps its history in Qt's own settings file; the player writes no file, so that file
        // gets a place where it cannot be made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
        QtMessageService messages;
        QUrl start = QUrl::fromLocalFile(QDir::homePath());
        chosen = choosePublication(
            [&start] {
                const QUrl url = QFileDialog::getOpenFileUrl(nullptr, ChooserTitle, start, ChooserFilter);
                if (!url.isEmpty())
                    start = url.adjusted(QUrl::RemoveFilename);
                return url.isEmpty() ? QByteArray() : chosenPath(url);
            },
            messages);
    }
    if (chosen.isEmpty())
        return 0;

    // The program's own file, not /proc/self/exe: the new process takes its name from the path it is run by.
    const QByteArray program = QFile::encodeName(programFile());
    char endOfOptions[] = "--";
    char* arguments[] = {argv[0], endOfOptions, chosen.data(), nullptr};
    ::execv(program.constData(), arguments);
    std::fprintf(stderr, "folio: cannot start again on %s: %s\n", chosen.constData(), std::strerror(errno));
    return 1;
}
