// folio-swf-writer: writes a small SWF animation (a filled rectangle sliding across the stage).
#include "SwfWriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

namespace {

// Splits on a lowercase x, so "640x480" gives 640 by 480, while "640X480" or "1x2x3" fails the
// two-part check. Zero and negative numbers pass here; validateSwfAnimation rejects them later.
bool parseSize(const QString& text, QSize& size)
{
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2)
        return false;
    bool okW = false, okH = false;
    size = QSize(parts[0].toInt(&okW), parts[1].toInt(&okH));
    return okW && okH;
}

// Accepts the digits with or without one leading #, so "#102040" and "102040" both give 0x102040.
bool parseRgb(const QString& text, quint32& rgb)
{
    QString hex = text;
    if (hex.startsWith(u'#'))
        hex.remove(0, 1);
    bool ok = false;
    rgb = hex.toUInt(&ok, 16);
    // The length test turns down shorthand such as "f00", which would otherwise read as 0x000f00,
    // and keeps the value within 24 bits.
    return ok && hex.size() == 6;
}

// Returns the exit code so that main can report and leave in one statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "folio-swf-writer: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a SWF movie of a filled rectangle moving across the stage."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("out.swf"), QStringLiteral("File to write."));
    const SwfAnimation defaults;
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Stage size in pixels."),
                                  QStringLiteral("WxH"),
                                  QStringLiteral("%1x%2").arg(defaults.stage.width()).arg(defaults.stage.height()));
    const QCommandLineOption shape(QStringLiteral("shape-size"), QStringLiteral("Rectangle size in pixels."),
                                   QStringLiteral("WxH"),
                                   QStringLiteral("%1x%2").arg(defaults.shape.width()).arg(defaults.shape.height()));
    const QCommandLineOption frames(QStringLiteral("frames"), QStringLiteral("Number of frames."), QStringLiteral("N"),
                                    QString::number(defaults.frames));
    const QCommandLineOption fps(QStringLiteral("fps"), QStringLiteral("Frames per second."), QStringLiteral("F"),
                                 QString::number(defaults.framesPerSecond));
    // The colour defaults are literals, unlike the others, which come from defaults. Keep them in
    // step with SwfAnimation, because parser.value overrides the struct's own colours even when
    // the option is absent.
    const QCommandLineOption color(QStringLiteral("color"), QStringLiteral("Fill colour."), QStringLiteral("RRGGBB"),
                                   QStringLiteral("ff0000"));
    const QCommandLineOption background(QStringLiteral("background"), QStringLiteral("Stage colour."),
                                        QStringLiteral("RRGGBB"), QStringLiteral("102040"));
    parser.addOptions({size, shape, frames, fps, color, background});
    // Prints help or reports an unknown option and exits by itself, so the code below sees only
    // parsed options.
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return fail(QStringLiteral("expected one output file (see --help)"));

    SwfAnimation animation;
    bool ok = false;
    if (!parseSize(parser.value(size), animation.stage))
        return fail(QStringLiteral("--size takes WxH"));
    if (!parseSize(parser.value(shape), animation.shape))
        return fail(QStringLiteral("--shape-size takes WxH"));
    animation.frames = parser.value(frames).toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("--frames takes a whole number"));
    // "nan" and "inf" convert successfully; the range test in validateSwfAnimation rejects them.
    animation.framesPerSecond = parser.value(fps).toDouble(&ok);
    if (!ok)
        return fail(QStringLiteral("--fps takes a number"));
    if (!parseRgb(parser.value(color), animation.fillRgb) ||
        !parseRgb(parser.value(background), animation.backgroundRgb))
        return fail(QStringLiteral("colours take six hex digits, RRGGBB"));
    // Must come before the write: writeSwf returns no bytes for an invalid animation, and writing
    // zero bytes counts as success, so an empty file would be committed.
    if (const QString why = validateSwfAnimation(animation); !why.isEmpty())
        return fail(why);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile out(positional.first());
    if (!out.open(QIODevice::WriteOnly) || out.write(writeSwf(animation)) < 0 || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(positional.first(), out.errorString()));
    return 0;
}
