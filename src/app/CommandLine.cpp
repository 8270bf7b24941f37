/*
 * Turns the command line into a request before any application object exists: either a publication
 * to open or an exit code that ends the run. Options are parsed from decoded words, but the
 * publication's path is taken again from argv as raw bytes. Without an argument the folder of the
 * program's own file is tried, and then the chooser, which replaces the process when it succeeds.
 */
#include "CommandLine.h"

#include "ProgramArguments.h"
#include "PublicationChooser.h"
#include "PublicationOpener.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

constexpr int UsageError = 2;

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The parser's help names the program only once an application object exists.
QString helpText(const QCommandLineParser& parser, const QString& program)
{
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), program);
    return text;
}

} // namespace

QString publicationFolderFromArgument(const QString& argument)
{
    // The name is matched whatever its case, so /a/START.SML gives /a, while a directory that is
    // itself called start.sml is kept as the folder. Relative paths are resolved against the
    // current directory.
    const QFileInfo info(argument);
    if (!info.isDir() && info.fileName().compare(u"start.sml", Qt::CaseInsensitive) == 0)
        return QDir::cleanPath(info.absolutePath());
    return QDir::cleanPath(info.absoluteFilePath());
}

QString programFile()
{
    // applicationFilePath() needs the application object, which does not exist yet.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QByteArray publicationArgument(int argc, char* argv[])
{
    // For the words -- and -a the loop notes the first and returns -a; a lone - counts as a
    // publication too. This works because no option takes a value: such a value would be taken for
    // the publication.
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (!optionsEnded && word == "--")
            optionsEnded = true;
        else if (optionsEnded || !word.startsWith('-') || word == "-")
            return word;
    }
    return {};
}

bool hasStartFile(const QByteArray& folder)
{
    const OpenedPublication opened = openPublication(folder);
    return opened.publication && opened.problem.kind == PublicationProblem::None;
}

StartRequest readCommandLine(int argc, char* argv[])
{
    const QStringList arguments = programArguments(argc, argv);
    const QString program = arguments.isEmpty() ? QStringLiteral("folio") : QFileInfo(arguments[0]).fileName();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays a multimedia publication: a folder with a start.sml."));
    // Not addHelpOption(): its --help-all lists Qt's own options, which this early parse does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("publication"),
                                 QStringLiteral("The publication folder, or its start.sml. Without it: the "
                                                "publication beside the program, else a folder chooser."),
                                 QStringLiteral("[publication]"));

    // parse() just reports its verdict; process() would print and end the program itself,
    // bypassing the exit codes returned here.
    const bool parsed = parser.parse(arguments);
    if (!parsed || parser.positionalArguments().size() > 1) {
        const QString error = parsed ? QStringLiteral("one publication at most") : parser.errorText();
        print(stderr, u"folio: " + error + u"\n\n" + helpText(parser, program));
        return {{}, UsageError};
    }
    // Help is tested before the version, so giving both options shows the help.
    if (parser.isSet(help)) {
        print(stdout, helpText(parser, program));
        return {{}, 0};
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("folio %1\n").arg(QStringLiteral(FOLIO_VERSION)));
        return {{}, 0};
    }

    // The parser saw the words decoded; the publication is taken from the same place undecoded.
    if (!parser.positionalArguments().isEmpty())
        return {publicationArgument(argc, argv), std::nullopt};
    // programFile() follows links, so a program started through a link elsewhere still looks
    // beside its real file: /opt/x/folio looks in /opt/x.
    const QByteArray beside = QFile::encodeName(QFileInfo(programFile()).absolutePath());
    if (hasStartFile(beside))
        return {beside, std::nullopt};
    // The chooser returns only after a cancel (0) or a failed restart (1), so the exit code is
    // always set here.
    return {{}, choosePublicationAndReopen(argc, argv)};
}
