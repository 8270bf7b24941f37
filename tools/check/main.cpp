// folio-check: walks a publication the way the player would and lists what a reader would stumble on.

#include "AllocatorSetup.h"
#include "Checker.h"
#include "CommandLine.h"
#include "PlayerSettings.h"
#include "ProgramArguments.h"
#include "Report.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace {

enum ExitCode { Clean = 0, Found = 1, CannotCheck = 2 };

void complain(const QString& message)
{
    std::fprintf(stderr, "folio-check: %s\n", qPrintable(message));
}

void write(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// The screens run on the offscreen platform; what Qt says about that is not for authors.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char* argv[])
{
    fixAllocatorThresholds(); // as the player does: the walk opens the same pages
    // Never a window on a real display, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    ProgramNameOnly qtArguments(argc, argv);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    QApplication::setApplicationName(u"folio-check"_qs);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Walks every road a reader can take through the publication, with the player's own screens, "
        "and lists every error code, missing or unreadable file, page text, music and picture problem and "
        "fragile file name it meets. Shows no window and writes nothing.\n"
        "Exit code 0: nothing found; 1: something found (errors or only warnings); 2: nothing checked (no such "
        "folder, no readable start.sml, or a wrong option)."_qs);
    parser.addHelpOption();
    parser.addPositionalArgument(u"publication"_qs, u"The publication folder, or its start.sml, as folio takes it."_qs);
    const QCommandLineOption jsonOption(u"json"_qs, u"Write the findings as JSON, for tools."_qs);
    const QCommandLineOption passwordOption(u"password"_qs, u"The page-text password."_qs, u"password"_qs);
    const QCommandLineOption iniOption(u"ini"_qs, u"A player.ini to take the player's settings from."_qs, u"file"_qs);
    parser.addOption(jsonOption);
    parser.addOption(passwordOption);
    parser.addOption(iniOption);
    if (!parser.parse(programArguments(argc, argv))) {
        complain(parser.errorText());
        return CannotCheck;
    }
    if (parser.isSet(u"help"_qs)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Clean;
    }
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        complain(u"usage: folio-check [--json] [--password P | --ini player.ini] FOLDER"_qs);
        return CannotCheck;
    }
    if (parser.isSet(passwordOption) && parser.isSet(iniOption)) {
        complain(u"give either --password or --ini, not both"_qs);
        return CannotCheck;
    }

    PlayerSettings settings;
    if (parser.isSet(passwordOption)) {
        settings.pageTextPassword = parser.value(passwordOption);
    } else if (parser.isSet(iniOption)) {
        const QString ini = parser.value(iniOption);
        if (!QFileInfo(ini).isFile()) {
            complain(u"cannot read %1: no such file"_qs.arg(ini));
            return CannotCheck;
        }
        settings = PlayerSettings::load(ini);
    }

    QString problem;
    const std::optional<CheckResult> result =
        checkPublication(publicationFolderFromArgument(args.first()), settings, problem);
    if (!result) {
        complain(problem);
        return CannotCheck;
    }
    write(parser.isSet(jsonOption) ? jsonReport(*result) : textReport(*result).toUtf8());
    std::fflush(stdout);
    return result->errors() + result->warnings() == 0 ? Clean : Found;
}
