// The SWF writer and the tool that turns the sample publication's intro and outro into animations.
#include "AnimatedSample.h"
#include "SwfWriter.h"

#include <QDir>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

// Lets a SwfAnimation travel as a column of a QTest data table. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(SwfAnimation)

namespace {

// One record of a movie: the code comes from the upper ten bits of the record header, and body
// holds the bytes after that header.
struct Tag {
    int code;
    QByteArray body;
};

// Splits a movie after its header into tags; empty when a length runs past the end.
QList<Tag> tagsOf(const QByteArray& swf, int headerSize)
{
    QList<Tag> tags;
    qsizetype at = headerSize;
    // Reads two bytes, low byte first. The quint8 casts keep bytes from 0x80 up from turning
    // negative. There is no bounds check here, so callers first make sure that the bytes exist.
    auto u16 = [&](qsizetype i) { return quint8(swf[i]) | (quint8(swf[i + 1]) << 8); };
    while (at + 2 <= swf.size()) {
        const int codeAndLength = u16(at);
        at += 2;
        // The low six bits are the length: 0x0243 splits into code 9 and length 3.
        qint64 length = codeAndLength & 0x3f;
        // A length of 63 is only a mark that the real length follows in four bytes.
        if (length == 0x3f) {
            if (at + 4 > swf.size())
                return {};
            // The upper half is widened before the shift, so a huge length stays positive and is
            // caught by the check against the size below.
            length = u16(at) | (qint64(u16(at + 2)) << 16);
            at += 4;
        }
        if (at + length > swf.size())
            return {};
        tags.append({codeAndLength >> 6, swf.mid(at, length)});
        at += length;
    }
    // A stray last byte, or a movie shorter than its header, leaves at different from the size and
    // also gives an empty list.
    return at == swf.size() ? tags : QList<Tag>();
}

QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// The line ends, the attribute on 片尾类型 and the neighbouring elements are there to show that a
// rewrite of the two types leaves the rest alone.
const QString StartSml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<作品><说明>示例作品</说明>"
                                        "<设置><片头><片头类型>1</片头类型><片头时间>5</片头时间></片头>"
                                        "<片尾><片尾类型 备注=\"图片\">0</片尾类型></片尾></设置></作品>\r\n");

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure, so a test never goes on with half a file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so tests compare with real content or
// check existence separately.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Tests three layers: writeSwf called directly, the command line tool run as a child process, and
// the functions that rewrite or copy a whole sample. QTest calls a slot ending in _data first, to
// fill the rows for the slot of the same name.
class TestSwfWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 550x400 at 24 fps is Flash's default stage; these header bytes are found in countless movies.
    void headerMatchesFlashDefaults()
    {
        SwfAnimation a;
        a.stage = QSize(550, 400);
        a.framesPerSecond = 24;
        a.frames = 30;
        const QByteArray swf = writeSwf(a);
        QVERIFY(swf.startsWith("FWS"));
        // The stage rectangle, in twentieths of a pixel: 550 becomes 11000 and 400 becomes 8000.
        // Five bits hold the field width, 15, and four fields of 15 bits follow for left, right,
        // top and bottom. That makes 65 bits, padded to 9 bytes.
        QCOMPARE(swf.mid(8, 9).toHex(' '), QByteArray("78 00 05 5f 00 00 0f a0 00"));
        // The rate is 8.8 fixed point, low byte first: fraction 0, then 0x18 for 24.
        QCOMPARE(swf.mid(17, 2).toHex(' '), QByteArray("00 18"));
        QCOMPARE(swf.mid(19, 2).toHex(' '), QByteArray("1e 00"));
        // The length field counts the whole file, header included. The top byte is made unsigned
        // before the shift by 24, so that it cannot run into the sign bit of an int.
        const quint32 length =
            quint8(swf[4]) | quint8(swf[5]) << 8 | quint8(swf[6]) << 16 | quint32(quint8(swf[7])) << 24;
        QCOMPARE(qsizetype(length), swf.size());
    }

    void tagsPlaceTheShapeOncePerFrame_data()
    {
        QTest::addColumn<int>("frames");
        QTest::newRow("one frame") << 1;
        QTest::newRow("a few dozen") << 48;
        // 1000 is 0x3e8, so this row needs both bytes of the frame count, while the others fit in
        // the low one.
        QTest::newRow("long") << 1000;
    }

    void tagsPlaceTheShapeOncePerFrame()
    {
        QFETCH(int, frames);
        SwfAnimation a;
        a.frames = frames;
        const QByteArray swf = writeSwf(a);
        // The header takes 21 bytes: 8 for signature, version and length, 9 for the stage
        // rectangle, 2 for the rate and 2 for the frame count. A default stage that needed a
        // rectangle of another size would shift the start of the tags.
        const QList<Tag> tags = tagsOf(swf, 21);
        // Three tags come first, then a pair for each frame, then the end tag: 48 frames give 3 +
        // 96 + 1 = 100.
        QCOMPARE(tags.size(), 3 + 2 * frames + 1);
        QCOMPARE(tags[0].code, 69); // FileAttributes first, as version 8+ requires
        QCOMPARE(tags[1].code, 9);
        // The background colour as red, green and blue, one byte each. The test sets only the
        // frame count, so this pins the default.
        QCOMPARE(tags[1].body.toHex(), QByteArray("102040"));
        QCOMPARE(tags[2].code, 2);
        QCOMPARE(tags[2].body.mid(0, 2).toHex(), QByteArray("0100")); // shape id 1
        for (int f = 0; f < frames; ++f) {
            const Tag& place = tags[3 + 2 * f];
            // PlaceObject2. In the flags checked next, 0x04 says that a matrix follows, 0x02 that
            // a character is named and 0x01 that the object already on that depth is moved. The
            // first frame therefore has 0x06 and the later ones 0x05.
            QCOMPARE(place.code, 26);
            // First frame puts character 1 on depth 1; later ones move it.
            QCOMPARE(quint8(place.body[0]), f == 0 ? quint8(0x06) : quint8(0x05));
            // ShowFrame closes the frame, so it has to follow directly on the placement it
            // displays.
            QCOMPARE(tags[4 + 2 * f].code, 1);
        }
        QCOMPARE(tags.last().code, 0);
        QCOMPARE(quint8(swf[19]) | quint8(swf[20]) << 8, frames);
    }

    void rejectsWhatTheFormatCannotHold_data()
    {
        QTest::addColumn<SwfAnimation>("animation");
        SwfAnimation ok;
        // Each row changes a copy of the defaults in a single field, so a refusal can be put down
        // to that field.
        auto with = [&](auto change) {
            SwfAnimation a = ok;
            change(a);
            return a;
        };
        QTest::newRow("empty stage") << with([](SwfAnimation& a) { a.stage = QSize(0, 10); });
        QTest::newRow("stage too wide") << with([](SwfAnimation& a) { a.stage = QSize(SwfMaxStageSide + 1, 10); });
        QTest::newRow("shape wider than stage") << with([](SwfAnimation& a) { a.shape = QSize(700, 10); });
        QTest::newRow("empty shape") << with([](SwfAnimation& a) { a.shape = QSize(10, 0); });
        QTest::newRow("no frames") << with([](SwfAnimation& a) { a.frames = 0; });
        QTest::newRow("zero rate") << with([](SwfAnimation& a) { a.framesPerSecond = 0; });
        // In 8.8 fixed point this is 65535.744, which rounds to 65536 and no longer fits in 16
        // bits, although the rate itself is below 256.
        QTest::newRow("rate past 8.8") << with([](SwfAnimation& a) { a.framesPerSecond = 255.999; });
        // NaN makes every ordered comparison false, so a check that only asks for too low or too
        // high would let it through.
        QTest::newRow("NaN rate") << with([](SwfAnimation& a) { a.framesPerSecond = std::nan(""); });
        QTest::newRow("colour past 24 bits") << with([](SwfAnimation& a) { a.fillRgb = 0x1000000; });
    }

    void rejectsWhatTheFormatCannotHold()
    {
        QFETCH(SwfAnimation, animation);
        QVERIFY(!validateSwfAnimation(animation).isEmpty());
        // writeSwf has to refuse by itself as well, for callers that did not validate first.
        QVERIFY(writeSwf(animation).isEmpty());
    }

    void commandRejectsBadOptionsWithoutWriting_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("size not WxH") << QStringList{QStringLiteral("--size"), QStringLiteral("640")};
        QTest::newRow("colour not hex") << QStringList{QStringLiteral("--color"), QStringLiteral("red")};
        QTest::newRow("frames not a number") << QStringList{QStringLiteral("--frames"), QStringLiteral("many")};
        QTest::newRow("shape too large") << QStringList{QStringLiteral("--shape-size"), QStringLiteral("9999x10")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--loop")};
    }

    void commandRejectsBadOptionsWithoutWriting()
    {
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.swf"));
        QProcess writer;
        // FOLIO_SWF_WRITER is a string literal set by the build, the path of the tool. A tool that
        // cannot start makes waitForFinished return false, so the test fails there and not at the
        // exit code.
        writer.start(QStringLiteral(FOLIO_SWF_WRITER), QStringList{out} + options);
        QVERIFY(writer.waitForFinished(30000));
        QVERIFY(writer.exitCode() != 0);
        QVERIFY(!writer.readAllStandardError().isEmpty());
        // The whole folder is checked, not just out.swf, so a leftover under another name fails
        // the test too.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void commandWritesTheMovie()
    {
        QTemporaryDir dir;
        // The Chinese name also checks that the path survives the way through the process
        // arguments.
        const QString out = dir.filePath(QStringLiteral("片头动画.swf"));
        QProcess writer;
        writer.start(QStringLiteral(FOLIO_SWF_WRITER),
                     {out, QStringLiteral("--size"), QStringLiteral("320x240"), QStringLiteral("--frames"),
                      QStringLiteral("12"), QStringLiteral("--color"), QStringLiteral("#00ff00")});
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitCode(), 0);
        // Fields not given as options keep their struct defaults, so the comparison also demands
        // that the tool uses the same defaults.
        SwfAnimation expected;
        expected.stage = QSize(320, 240);
        expected.frames = 12;
        expected.fillRgb = 0x00ff00;
        QCOMPARE(readFile(out), writeSwf(expected));
    }

    void setsIntroAndOutroTypes()
    {
        QByteArray out;
        QString error;
        QVERIFY2(setIntroOutroTypes(gbk(StartSml), QStringLiteral("2"), out, error), qPrintable(error));
        QString expected = StartSml;
        expected.replace(QStringLiteral("<片头类型>1<"), QStringLiteral("<片头类型>2<"));
        // The pattern includes the end of the attribute, so the expected text changes the value 0
        // and keeps 备注 as it was.
        expected.replace(QStringLiteral("\"图片\">0<"), QStringLiteral("\"图片\">2<"));
        QCOMPARE(out, gbk(expected)); // everything else byte for byte
    }

    void typeRewriteRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected"); // empty: refused
        // One of the two types is not enough: with the outro missing, the rewrite must refuse as a
        // whole.
        QTest::newRow("no outro type") << gbk(QStringLiteral("<作品><片头类型>1</片头类型></作品>")) << QByteArray();
        // The byte 0xff starts no character in GBK or GB18030, so this input cannot be decoded.
        QTest::newRow("not GBK") << QByteArray("<a>\xff\xff</a>") << QByteArray();
        // Elements without a value are no refusal: the self-closed form and the empty pair both
        // come out holding the new type.
        QTest::newRow("empty elements") << gbk(QStringLiteral("<作品><片头类型/><片尾类型></片尾类型></作品>"))
                                        << gbk(QStringLiteral(
                                               "<作品><片头类型>2</片头类型><片尾类型>2</片尾类型></作品>"));
    }

    void typeRewriteRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QByteArray out;
        QString error;
        // The expected column decides both outcomes: an empty one demands false and an error text,
        // any other demands true and exactly those bytes.
        QCOMPARE(setIntroOutroTypes(bytes, QStringLiteral("2"), out, error), !expected.isEmpty());
        if (expected.isEmpty())
            QVERIFY(!error.isEmpty());
        else
            QCOMPARE(out, expected);
    }

    void makesAnimatedCopy()
    {
        QTemporaryDir dir;
        const QString sample = dir.filePath(QStringLiteral("sample"));
        const QString out = dir.filePath(QStringLiteral("sample-animated"));
        QVERIFY(writeFile(sample + QStringLiteral("/start.sml"), gbk(StartSml)));
        QVERIFY(writeFile(sample + QStringLiteral("/jpg/封面.jpg"), "picture"));
        // This movie lies in the folder that receives the two new ones and has to survive next to
        // them.
        QVERIFY(writeFile(sample + QStringLiteral("/swf/other.swf"), "kept"));

        QString error;
        QVERIFY2(makeAnimatedSample(sample, out, error), qPrintable(error));
        // The output folder exists now but holds a start.sml, so it is accepted, unlike the
        // foreign folder in animatedCopyRefusals.
        QVERIFY2(makeAnimatedSample(sample, out, error), qPrintable(error)); // again over its own result
        QCOMPARE(readFile(out + QStringLiteral("/jpg/封面.jpg")), QByteArray("picture"));
        QCOMPARE(readFile(out + QStringLiteral("/swf/other.swf")), QByteArray("kept"));
        QVERIFY(readFile(out + QStringLiteral("/start.sml")).contains(gbk(QStringLiteral("<片头类型>2</片头类型>"))));
        QCOMPARE(readFile(sample + QStringLiteral("/start.sml")), gbk(StartSml)); // the sample is untouched
        const QByteArray intro = readFile(out + QStringLiteral("/swf/片头动画.swf"));
        const QByteArray outro = readFile(out + QStringLiteral("/swf/片尾动画.swf"));
        QVERIFY(intro.startsWith("FWS") && outro.startsWith("FWS"));
        QVERIFY(intro != outro);
        // The working folder with this suffix must be gone after success, just as after a refusal.
        QVERIFY(!QFileInfo::exists(out + QStringLiteral(".partial")));
    }

    void animatedCopyRefusals()
    {
        QTemporaryDir dir;
        const QString sample = dir.filePath(QStringLiteral("sample"));
        QString error;
        // No publication yet (the sample target has not run).
        QVERIFY(!makeAnimatedSample(sample, dir.filePath(QStringLiteral("out")), error));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("out"))));

        // An output folder that is not a publication is someone else's: left alone.
        QVERIFY(writeFile(sample + QStringLiteral("/start.sml"), gbk(StartSml)));
        const QString foreign = dir.filePath(QStringLiteral("notes"));
        QVERIFY(writeFile(foreign + QStringLiteral("/todo.txt"), "mine"));
        QVERIFY(!makeAnimatedSample(sample, foreign, error));
        QCOMPARE(readFile(foreign + QStringLiteral("/todo.txt")), QByteArray("mine"));

        // A start.sml it cannot rewrite leaves no output behind.
        QVERIFY(writeFile(sample + QStringLiteral("/start.sml"), gbk(QStringLiteral("<作品/>"))));
        // The sample is now found, but its start.sml has neither type element. "out" can serve
        // again as the target because the first refusal did not create it.
        QVERIFY(!makeAnimatedSample(sample, dir.filePath(QStringLiteral("out")), error));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("out"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("out.partial"))));
    }
};

// Runs with a QCoreApplication, so these tests need no display. The generated moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSwfWriter)
#include "test_swf_writer.moc"
