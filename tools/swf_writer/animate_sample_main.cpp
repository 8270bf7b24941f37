// folio-animate-sample <sample> <out>: a copy of a publication whose intro and outro play SWF animations.
#include "AnimatedSample.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: folio-animate-sample <sample-folder> <output-folder>\n");
        return 2;
    }
    QString error;
    if (!makeAnimatedSample(args[1], args[2], error)) {
        std::fprintf(stderr, "folio-animate-sample: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
