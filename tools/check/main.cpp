// folio-check: walks a publication the way the player would and lists what a reader would stumble on.

#include "Checker.h"
#include "CommandLine.h"
#include "FindReport.h"
#include "PlayerSettings.h"
#include "ProgramArguments.h"
#include "Publication.h"
#include "Report.h"
#include "ToolStart.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

// The exit codes scripts rely on; complain's messages go to stderr, so stdout carries nothing but
// the report or the help text.
enum ExitCode { Clean = 0, Found = 1, CannotCheck = 2 };

void complain(const QString& message)
{
    std::fprintf(stderr, "folio-check: %s\n", qPrintable(message));
}

void write(const QByteArray& bytes)
{
    // The length is passed along, so the bytes go out as they are, UTF-8 included, whatever the
    // locale.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int find(const Publication& publication, const PlayerSettings& settings, const QString& text)
{
    QString problem;
    int hits = 0;
    int unopened = 0;
    const std::optional<QString> report = findReport(publication, settings, text, hits, unopened, problem);
    // An empty result means the search could not run at all; a search without hits still has a
    // report and ends with 1.
    if (!report) {
        complain(problem);
        return CannotCheck;
    }
    write(report->toUtf8());
    // Flushed before the complaint below, so that on a shared terminal the report comes first.
    std::fflush(stdout);
    if (unopened > 0)
        complain(QStringLiteral("%1 page(s) did not open and were not searched").arg(unopened));
    // As grep answers: 0 when found, 1 when not.
    return hits > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // Must stay ahead of the QApplication, which reads the platform variable set here.
    prepareOffscreenWalk();
    ProgramNameOnly qtArguments(argc, argv);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    QApplication::setApplicationName(u"folio-check"_qs);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Walks every road a reader can take through the publication, with the player's own screens, "
        "and lists every error code, missing or unreadable file, page text, music and picture problem and "
        "fragile file name it meets. Shows no window and writes nothing.\n"
        "Exit code 0: nothing found; 1: something found (errors or only warnings); 2: nothing checked (no such "
        "folder or image, no readable start.sml, an image holding several publications, or a wrong option)."_qs);
    parser.addHelpOption();
    parser.addPositionalArgument(
        u"publication"_qs, u"The publication folder, its start.sml, or a disc image or archive, as folio takes it."_qs);
    const QCommandLineOption jsonOption(u"json"_qs, u"Write the findings as JSON, for tools."_qs);
    parser.addOption(jsonOption);
    const QCommandLineOption findOption(
        u"find"_qs,
        u"Instead of checking, print every place in the pages a reader can reach where TEXT stands, as "
        "main-sub-column: context. Exit code 0: found; 1: not found."_qs,
        u"TEXT"_qs);
    parser.addOption(findOption);
    // Adds --password and --ini to the parser, so it has to stand before parse.
    const SettingsOptions settingsOptions(parser);
    // parse is used and not process, because process would end the program itself with code 1 on a
    // wrong option, and 1 means findings here.
    if (!parser.parse(programArguments(argc, argv))) {
        complain(parser.errorText());
        return CannotCheck;
    }
    // parse does not act on --help, so it is answered by hand, before the argument count is
    // checked: --help alone is no usage error.
    if (parser.isSet(u"help"_qs)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Clean;
    }
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        complain(u"usage: folio-check [--json | --find TEXT] [--password P | --ini player.ini] FOLDER|IMAGE"_qs);
        return CannotCheck;
    }
    QString problem;
    const std::optional<PlayerSettings> settings = settingsOptions.read(parser, problem);
    if (!settings) {
        complain(problem);
        return CannotCheck;
    }
    const std::unique_ptr<Publication> publication = openCheckedPublication(args.first(), problem);
    if (!publication) {
        complain(problem);
        return CannotCheck;
    }
    // --find goes first, so --json has no effect beside it.
    if (parser.isSet(findOption))
        return find(*publication, *settings, parser.value(findOption));
    const CheckResult result = checkPublication(*publication, *settings);
    write(parser.isSet(jsonOption) ? jsonReport(result) : textReport(result).toUtf8());
    std::fflush(stdout);
    // Warnings count like errors: 0 errors and 1 warning give Found.
    return result.errors() + result.warnings() == 0 ? Clean : Found;
}
