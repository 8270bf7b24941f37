// folio-make-sample <output folder>: writes the sample publication that the player can open.

#include "ProgramArguments.h"
#include "SampleWriter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>

// Exits with 0 on success, 1 when the sample cannot be written and 2 for a wrong command line.
int main(int argc, char* argv[])
{
    // Drawing needs a GUI application for its fonts, but never a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramNameOnly qtArguments(argc, argv);
    // The platform is chosen while this object is constructed, so the variable has to be set
    // before it; a value from the caller's environment is kept.
    QGuiApplication app(qtArguments.argc(), qtArguments.argv());
    QTextStream err(stderr);
    const QStringList arguments = programArguments(argc, argv);
    // Two arguments are the program name and the folder. A leading hyphen is refused so that
    // "--help" prints the usage instead of creating a folder of that name.
    if (arguments.size() != 2 || arguments.at(1).startsWith(QLatin1Char('-'))) {
        err << "usage: folio-make-sample <output folder>\n";
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    SampleWriter writer(arguments.at(1));
    if (!writer.run()) {
        err << "folio-make-sample: " << writer.error() << '\n';
        return 1;
    }
    QTextStream(stdout) << "sample publication: " << writer.fileCount() << " files, "
                        << QString::number(writer.byteCount() / 1048576.0, 'f', 1) << " MB in "
                        << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s ("
                        << writer.timings().join(QStringLiteral(", ")) << ")\n";
    return 0;
}
