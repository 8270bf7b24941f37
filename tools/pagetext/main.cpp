// folio-pagetext: makes and opens protected page text files (.cug) for authors.

#include "PageText.h"
#include "PlayerSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// UsageError is for a command line that cannot be acted on, including an empty password; Failure
// is for files that cannot be read, opened or written.
enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

// Messages go to standard error, so with "-" as the output of decrypt standard output carries
// nothing but the page's bytes.
void complain(const QString& message)
{
    std::fprintf(stderr, "folio-pagetext: %s\n", qPrintable(message));
}

int encrypt(const QString& inPath, const QString& outPath, const QString& password)
{
    const QFileInfo in(inPath);
    if (!in.isFile()) {
        complain(u"cannot read %1: no such file"_qs.arg(inPath));
        return Failure;
    }
    if (in.size() > MaxPageTextBytes) {
        complain(u"cannot encrypt %1: larger than the 1 MiB limit of a page"_qs.arg(inPath));
        return Failure;
    }
    const QFileInfo out(outPath);
    // Canonical paths resolve links and "..", so another spelling of the input path is caught too.
    // An output that does not exist yet has no canonical path and cannot be the input.
    if (out.exists() && out.canonicalFilePath() == in.canonicalFilePath()) {
        complain(u"refusing to write over the input %1"_qs.arg(inPath));
        return Failure;
    }
    QFile file(inPath);
    if (!file.open(QIODevice::ReadOnly)) {
        complain(u"cannot read %1: %2"_qs.arg(inPath, file.errorString()));
        return Failure;
    }
    // Asks for one byte more than expected, because the file may have grown since the size check.
    // If it is now over the limit, the read returns limit + 1 bytes and the next test refuses it
    // rather than encrypting a cut text. A steady 100-byte file is asked for 101 bytes and gives
    // 100.
    const QByteArray bytes = file.read(qMin<qint64>(MaxPageTextBytes, file.size()) + 1);
    if (bytes.size() > MaxPageTextBytes) {
        complain(u"cannot encrypt %1: larger than the 1 MiB limit of a page"_qs.arg(inPath));
        return Failure;
    }
    // The entry keeps the input's name, as 7-Zip does.
    if (!writePageFile(outPath, bytes, password, in.fileName())) {
        complain(u"cannot write %1"_qs.arg(outPath));
        return Failure;
    }
    return Success;
}

int decrypt(const QString& inPath, const QString& outPath, const QString& password)
{
    // Starts with a value other than Ok, so success has to be reported by readPageEntry().
    PageFileStatus status = PageFileStatus::Missing;
    const QByteArray bytes = readPageEntry(inPath, password, status);
    if (status != PageFileStatus::Ok) {
        complain(u"cannot decrypt %1: %2"_qs.arg(inPath, pageFileStatusText(status)));
        return Failure;
    }
    if (outPath == u"-"_qs) {
        QFile standardOutput;
        // The flush is part of the check: write() may only fill a buffer, and a full disk or
        // closed pipe can show up as late as here.
        if (!standardOutput.open(stdout, QIODevice::WriteOnly) || standardOutput.write(bytes) != bytes.size() ||
            !standardOutput.flush()) {
            complain(u"cannot write to standard output"_qs);
            return Failure;
        }
        return Success;
    }
    // The output appears under its name only at commit(), so a failed write keeps an earlier file.
    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        complain(u"cannot write %1: %2"_qs.arg(outPath, file.errorString()));
        return Failure;
    }
    return Success;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"folio-pagetext"_qs);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Encrypts a page text into a protected page file (.cug), or decrypts one back to its raw bytes.\n"
        "The password comes from --password, else from PageTextPassword in the --ini file, else the "
        "player's default."_qs);
    parser.addHelpOption();
    parser.addPositionalArgument(u"command"_qs, u"encrypt or decrypt"_qs);
    parser.addPositionalArgument(u"input"_qs, u"encrypt: the text file; decrypt: the .cug file"_qs);
    parser.addPositionalArgument(u"output"_qs, u"encrypt: the .cug file; decrypt: the text file, or - for "
                                               "standard output"_qs);
    const QCommandLineOption passwordOption(u"password"_qs, u"The page-text password."_qs, u"password"_qs);
    const QCommandLineOption iniOption(u"ini"_qs, u"A player.ini to take PageTextPassword from."_qs, u"file"_qs);
    parser.addOption(passwordOption);
    parser.addOption(iniOption);
    // parse() returns on a bad option, where process() would end the program itself, so the error
    // keeps this tool's prefix and exit code.
    if (!parser.parse(QCoreApplication::arguments())) {
        complain(parser.errorText());
        return UsageError;
    }
    // Tested before the arguments are counted, so that "--help" works alone.
    if (parser.isSet(u"help"_qs)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Success;
    }

    const QStringList args = parser.positionalArguments();
    // value(0) gives an empty string for an empty list, so a call without arguments reaches the
    // usage message.
    const QString command = args.value(0);
    if (args.size() != 3 || (command != u"encrypt"_qs && command != u"decrypt"_qs)) {
        complain(u"usage: folio-pagetext encrypt|decrypt <input> <output> [--password P | --ini player.ini]"_qs);
        return UsageError;
    }
    if (parser.isSet(passwordOption) && parser.isSet(iniOption)) {
        complain(u"give either --password or --ini, not both"_qs);
        return UsageError;
    }

    // Starts from the player's default; one of the two options may replace it. They exclude each
    // other above, so the order of the branches decides nothing.
    QString password = PlayerSettings().pageTextPassword;
    if (parser.isSet(passwordOption)) {
        password = parser.value(passwordOption);
    } else if (parser.isSet(iniOption)) {
        const QString ini = parser.value(iniOption);
        // Catches a mistyped path here, before load() is asked to read settings from it.
        if (!QFileInfo(ini).isFile()) {
            complain(u"cannot read %1: no such file"_qs.arg(ini));
            return Failure;
        }
        password = PlayerSettings::load(ini).pageTextPassword;
    }
    // Covers all three sources, for example --password "" or an empty entry in the ini file.
    if (password.isEmpty()) {
        complain(u"the password is empty"_qs);
        return UsageError;
    }

    return command == u"encrypt"_qs ? encrypt(args[1], args[2], password) : decrypt(args[1], args[2], password);
}
