#include "CommandLine.h"

#include "Files.h"
#include "ProgramArguments.h"
#include "PublicationChooser.h"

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

// The path tried goes to standard error; the reader still gets the fatal message of the start sequence.
void reportMissingPublication(const QString& folder)
{
    const QString why =
        QFileInfo(folder).isDir() ? QStringLiteral("it has no start.sml") : QStringLiteral("no such folder");
    print(stderr, QStringLiteral("folio: cannot open the publication in %1: %2\n").arg(folder, why));
}

} // namespace

QString publicationFolderFromArgument(const QString& argument)
{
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

bool hasStartFile(const QString& folder)
{
    return QFileInfo(resolveResourcePath(folder, QStringLiteral("\\start.sml"))).isFile();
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

    const bool parsed = parser.parse(arguments);
    if (!parsed || parser.positionalArguments().size() > 1) {
        const QString error = parsed ? QStringLiteral("one publication at most") : parser.errorText();
        print(stderr, u"folio: " + error + u"\n\n" + helpText(parser, program));
        return {{}, UsageError};
    }
    if (parser.isSet(help)) {
        print(stdout, helpText(parser, program));
        return {{}, 0};
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("folio %1\n").arg(QStringLiteral(FOLIO_VERSION)));
        return {{}, 0};
    }

    if (!parser.positionalArguments().isEmpty()) {
        const QString folder = publicationFolderFromArgument(parser.positionalArguments().constFirst());
        if (!hasStartFile(folder))
            reportMissingPublication(folder);
        return {folder, std::nullopt};
    }
    const QString beside = QFileInfo(programFile()).absolutePath();
    if (hasStartFile(beside))
        return {beside, std::nullopt};
    return {{}, choosePublicationAndReopen(argc, argv)};
}
