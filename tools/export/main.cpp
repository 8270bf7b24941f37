// folio-export: makes an EPUB 3 book of what a reader can reach in a publication, for any e-book reader.

#include "Book.h"
#include "Checker.h"
#include "CommandLine.h"
#include "EpubExport.h"
#include "PlayerSettings.h"
#include "ProgramArguments.h"
#include "Publication.h"
#include "ToolStart.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>

namespace {

// These become the process's exit status, which the help text spells out. LeftOut still means that
// a book was written.
enum ExitCode { Complete = 0, LeftOut = 1, CannotExport = 2 };

void complain(const QString& message)
{
    std::fprintf(stderr, "folio-export: %s\n", qPrintable(message));
}

// Every column's music stays open until the package is written: up to 400 files.
void allowManyOpenFiles()
{
    rlimit limit{};
    // Lifts the soft limit to the hard one, which a process may do without privileges. Failure is
    // ignored, and the export then goes on under the old limit.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The book must not land inside the publication, nor over the image holding it, which is never changed.
bool insideFolder(const QString& path, const QString& folder)
{
    // Catches a target that is the publication's own file, also when it is reached through a link.
    // canonicalFilePath() is empty for a missing file, so the exists() test keeps two empty
    // results from counting as the same file.
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(folder).canonicalFilePath() && QFileInfo(path).exists())
        return true;
    // The book itself may not exist yet and would have no canonical path, so its directory is
    // resolved instead.
    const QString directory = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString publication = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps neighbours apart: with the publication at /a/book, a target in
    // /a/book/x is inside, but one in /a/book2 is not.
    return !directory.isEmpty() && !publication.isEmpty() &&
           (directory == publication || directory.startsWith(publication + u'/'));
}

// The book is written beside the target and renamed over it: that would put a file in place of a device, a
// folder's link or anything else that stands there.
bool replaceableTarget(const QString& path, QString& problem)
{
    struct stat status {};
    // lstat() describes a link itself and not what it points to, so a symbolic link is refused
    // even when it leads to a regular file. If lstat() fails, for example because nothing is
    // there, the path is accepted.
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        problem =
            u"%1 exists and is not a regular file; the book is written only as a new file or over one"_qs.arg(path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    prepareOffscreenWalk();
    ProgramNameOnly qtArguments(argc, argv);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    QApplication::setApplicationName(u"folio-export"_qs);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Makes an EPUB 3 book of the publication in FOLDER or a disc image or archive: one page for each page a "
        u"reader can reach, with "
        "its columns' texts and music, a table of contents that follows the menus, and the main menu's "
        "background as the cover. What cannot go in is listed on standard error. The publication is not changed.\n"
        "Exit code 0: everything went in; 1: something was left out; 2: the folder cannot be read or the book "
        "cannot be written."_qs);
    parser.addHelpOption();
    parser.addPositionalArgument(u"FOLDER"_qs,
                                 u"The publication folder, its start.sml, or a disc image or archive."_qs);
    parser.addPositionalArgument(u"OUT.epub"_qs, u"The book to write."_qs);
    const SettingsOptions settingsOptions(parser);
    // parse() only reports an error, while process() would end the program with exit code 1, which
    // here means LeftOut.
    if (!parser.parse(programArguments(argc, argv))) {
        complain(parser.errorText());
        return CannotExport;
    }
    // Answered before the arguments are counted, so that --help works alone.
    if (parser.isSet(u"help"_qs)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Complete;
    }
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2) {
        complain(u"usage: folio-export [--password P | --ini player.ini] FOLDER OUT.epub"_qs);
        return CannotExport;
    }
    QString problem;
    const std::optional<PlayerSettings> settings = settingsOptions.read(parser, problem);
    if (!settings) {
        complain(problem);
        return CannotExport;
    }

    const QString out = args[1];
    std::shared_ptr<Publication> publication = openCheckedPublication(args[0], problem);
    if (!publication) {
        complain(problem);
        return CannotExport;
    }
    const QString origin = QFile::decodeName(publication->origin());
    // This test needs the opened publication's origin, and it has to pass before anything is
    // written.
    if (insideFolder(out, origin)) {
        complain(u"%1: the book would change the publication; write it outside %2"_qs.arg(out, origin));
        return CannotExport;
    }
    if (!replaceableTarget(out, problem)) {
        complain(problem);
        return CannotExport;
    }
    // Has to come before writeEpub(), which opens the music.
    allowManyOpenFiles();
    const Book book = readBook(std::move(publication), *settings);
    if (!book.unreadable.isEmpty()) {
        complain(book.unreadable);
        return CannotExport;
    }
    // Starts with what readBook() had to skip; writeEpub() appends the music it cannot read, so
    // both end up in one list.
    QStringList leftOut = book.leftOut;
    if (!writeEpub(book, out, leftOut, problem)) {
        complain(u"cannot write %1: %2"_qs.arg(out, problem));
        return CannotExport;
    }
    for (const QString& line : std::as_const(leftOut))
        complain(line);
    // Anything in the list turns the exit code into 1, although the book is in place by now.
    return leftOut.isEmpty() ? Complete : LeftOut;
}
