// Pictures as authors' tools write them, made at test time with ImageMagick and shown on real buttons; and
// pictures that would cost memory or reading far beyond what a control can show.

#include "DesignWindow.h"
#include "FolderPublication.h"
#include "PictureButton.h"
#include "PictureDecoder.h"
#include "PublicationPicture.h"
#include "ThreadReads.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>
#include <memory>

namespace {

// The four quadrants of a test picture, left to right, top to bottom.
using Quadrants = QStringList;

// Runs ImageMagick's convert; true when it made the file.
bool convert(const QStringList& arguments, const QString& output)
{
    QProcess process;
    process.start(QStringLiteral("convert"), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "convert failed:" << arguments << process.readAllStandardError();
        return false;
    }
    return QFile::exists(output);
}

// A picture of four coloured quadrants, each quadrant size, written by convert as target ("BMP3:/x/a.bmp").
bool makeQuadrants(const Quadrants& colours, QSize quadrant, const QStringList& options, const QString& target,
                   const QString& output)
{
    const QString size = QStringLiteral("%1x%2").arg(quadrant.width()).arg(quadrant.height());
    QStringList arguments{QStringLiteral("-size"), size};
    for (int row = 0; row < 2; ++row)
        arguments << QStringLiteral("(") << u"xc:" + colours[2 * row] << u"xc:" + colours[2 * row + 1]
                  << QStringLiteral("+append") << QStringLiteral(")");
    arguments << QStringLiteral("-append") << options << target;
    return convert(arguments, output);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of the picture file at path, read as a screen reads a picture of its publication.
QByteArray pictureBytes(const QString& path)
{
    const QFileInfo info(path);
    const std::unique_ptr<FolderPublication> folder = FolderPublication::open(QFile::encodeName(info.path()));
    if (!folder)
        return {};
    return readPicture(*folder, folder->find(PublicationPath::fromResourceName(info.fileName())));
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

quint32 le32(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

quint16 le16(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// "header size/bits/compression" of a BMP file, to prove a row holds the kind it claims.
QString bmpKind(const QByteArray& bytes)
{
    if (bytes.size() < 34 || !bytes.startsWith("BM"))
        return QStringLiteral("no BMP");
    const quint32 headerSize = le32(bytes, 14);
    if (headerSize == 12)
        return QStringLiteral("12/%1/0").arg(le16(bytes, 24));
    return QStringLiteral("%1/%2/%3").arg(headerSize).arg(le16(bytes, 28)).arg(le32(bytes, 30));
}

// Rewrites a bottom-up BMP with a 40-byte header (as convert writes it) as top-down: negative height, rows
// reversed. No tool at hand writes top-down files, which some Windows programs do.
QByteArray topDown(const QByteArray& bottomUp)
{
    const int width = int(le32(bottomUp, 18));
    const int height = int(le32(bottomUp, 22));
    const int bits = le16(bottomUp, 28);
    const int offset = int(le32(bottomUp, 10));
    const int stride = (width * bits + 31) / 32 * 4;
    QByteArray out = bottomUp;
    qToLittleEndian<qint32>(-height, out.data() + 22);
    for (int row = 0; row < height; ++row)
        out.replace(offset + row * stride, stride, bottomUp.mid(offset + (height - 1 - row) * stride, stride));
    return out;
}

// Re-encodes a 4-bit BMP with RLE4 in encoded runs. ImageMagick writes RLE8 only; Windows tools of the time
// wrote RLE4 too.
QByteArray rle4(const QByteArray& plain)
{
    const int width = int(le32(plain, 18));
    const int height = int(le32(plain, 22));
    const int offset = int(le32(plain, 10));
    const int stride = (width * 4 + 31) / 32 * 4;
    auto pixel = [&](int x, int y) {
        const auto byte = quint8(plain[offset + y * stride + x / 2]);
        return x % 2 ? byte & 0x0F : byte >> 4;
    };
    QByteArray data;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            int run = 1;
            while (x + run < width && run < 254 && pixel(x + run, y) == pixel(x, y))
                ++run;
            data.append(char(run));
            data.append(char(pixel(x, y) << 4 | pixel(x, y)));
            x += run;
        }
        data.append('\0').append('\0');
    }
    data.append('\0').append('\1');
    QByteArray out = plain.left(offset) + data;
    qToLittleEndian<quint32>(quint32(out.size()), out.data() + 2);
    qToLittleEndian<quint32>(2, out.data() + 30);
    qToLittleEndian<quint32>(quint32(data.size()), out.data() + 34);
    return out;
}

bool near(QColor seen, QColor expected, int tolerance)
{
    return std::abs(seen.red() - expected.red()) <= tolerance &&
           std::abs(seen.green() - expected.green()) <= tolerance &&
           std::abs(seen.blue() - expected.blue()) <= tolerance;
}

// What the button draws at the centres of its four quadrants.
QList<QColor> drawnQuadrants(PictureButton& button)
{
    const QImage drawn = button.grab().toImage();
    const int w = drawn.width();
    const int h = drawn.height();
    return {drawn.pixelColor(w / 4, h / 4), drawn.pixelColor(3 * w / 4, h / 4), drawn.pixelColor(w / 4, 3 * h / 4),
            drawn.pixelColor(3 * w / 4, 3 * h / 4)};
}

// A screen whose first activation runs what the test gives it.
class PlacingWindow : public DesignWindow {
public:
    PlacingWindow() : DesignWindow(QStringLiteral("窗口"), nullptr) {}
    std::function<void()> firstActivation;

protected:
    void onFirstActivation() override
    {
        if (firstActivation)
            firstActivation();
    }
};

const Quadrants Colours{QStringLiteral("red"), QStringLiteral("lime"), QStringLiteral("blue"),
                        QStringLiteral("yellow")};

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void authorsPictures_data();
    void authorsPictures();

    void heldAtTheSizeDrawn_data();
    void heldAtTheSizeDrawn();
    void placedLargerDecodesAgainFromTheBytesRead();
    void hotAndCheckedPicturesReadAtLoadDecodedWhenFirstUsed();
    void hiddenButtonPlacedBeforeShownDrawsAtItsPlace();
    void backgroundHeldAtTheWindowSize();
    void largePictureDecodedOnceAtTheSizeDrawn_data();
    void largePictureDecodedOnceAtTheSizeDrawn();

    void badPictures_data();
    void badPictures();
    void hostilePictures_data();
    void hostilePictures();
    void decodingBytesAsTheButtonsDo_data();
    void decodingBytesAsTheButtonsDo();

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_huge; // 5600 x 5600 JPEG
};

void TestPictures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_huge = file(QStringLiteral("huge.jpg"));
    QVERIFY(makeQuadrants(Colours, QSize(2800, 2800), {QStringLiteral("-quality"), QStringLiteral("90")},
                          QStringLiteral("JPEG:") + m_huge, m_huge));
    // Load the image plugins now, so that the reading figures below count picture bytes only.
    PictureButton warm(QStringLiteral("warm"), nullptr);
    warm.resize(8, 8);
    warm.setNormalPicture(pictureBytes(m_huge));
    QVERIFY(!warm.normalPicture().isNull());
}

void TestPictures::authorsPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");      // convert's output format
    QTest::addColumn<QStringList>("options"); // convert's options after the quadrants
    QTest::addColumn<QString>("derive");      // "", "top-down" or "rle4"
    QTest::addColumn<Quadrants>("colours");
    QTest::addColumn<QByteArray>("kind"); // BMP header size/bits/compression, or bytes the file holds
    QTest::addColumn<int>("tolerance");

    const QStringList none;
    const QStringList palette = u"-type Palette -compress None"_qs.split(u' ');
    const QStringList alpha = u"-alpha on -define bmp3:alpha=true"_qs.split(u' ');
    // A grey ramp below the quadrants gives more than 16 colours, so that convert needs 8 bits.
    const QStringList ramp = u"-size 200x1 gradient:black-white -append"_qs.split(u' ');
    const Quadrants grey{u"black"_qs, u"white"_qs, u"#404040"_qs, u"#c0c0c0"_qs};
    const Quadrants bilevel{u"black"_qs, u"white"_qs, u"white"_qs, u"black"_qs};
    auto row = [&](const char* tag, const char* name, const char* target, const QStringList& options,
                   const Quadrants& colours, const QByteArray& kind, int tolerance, const char* derive = "") {
        QTest::newRow(tag) << QString::fromUtf8(name) << QString::fromUtf8(target) << options
                           << QString::fromUtf8(derive) << colours << kind << tolerance;
    };

    row("BMP 24-bit", "a.bmp", "BMP3", none, Colours, "40/24/0", 0);
    row("BMP 32-bit", "a.bmp", "BMP3", alpha, Colours, "40/32/0", 0);
    row("BMP 32-bit V5 bit fields", "a.bmp", "BMP", u"-alpha on"_qs.split(u' '), Colours, "124/32/3", 0);
    row("BMP 1-bit", "a.bmp", "BMP3", u"-type Bilevel"_qs.split(u' '), bilevel, "40/1/0", 0);
    row("BMP 4-bit palette", "a.bmp", "BMP3", palette, Colours, "40/4/0", 0);
    row("BMP 8-bit palette", "a.bmp", "BMP3", ramp + palette, Colours, "40/8/0", 0);
    row("BMP RLE8", "a.bmp", "BMP3", ramp + u"-type Palette -compress RLE"_qs.split(u' '), Colours, "40/8/1", 0);
    row("BMP RLE4", "a.bmp", "BMP3", palette, Colours, "40/4/2", 0, "rle4");
    row("BMP 16-bit 565", "a.bmp", "BMP", u"-define bmp:subtype=RGB565"_qs.split(u' '), Colours, "124/16/3", 8);
    row("BMP 16-bit 555", "a.bmp", "BMP", u"-define bmp:subtype=RGB555"_qs.split(u' '), Colours, "124/16/3", 8);
    row("BMP top-down", "a.bmp", "BMP3", none, Colours, "40/24/0", 0, "top-down");
    row("BMP OS/2 core header 24-bit", "a.bmp", "BMP2", none, Colours, "12/24/0", 0);
    row("BMP OS/2 core header palette", "a.bmp", "BMP2", palette, Colours, "12/4/0", 0);
    row("JPEG baseline", "a.jpg", "JPEG", none, Colours, "\xFF\xC0", 24);
    row("JPEG progressive", "a.jpg", "JPEG", u"-interlace Plane"_qs.split(u' '), Colours, "\xFF\xC2", 24);
    row("JPEG greyscale", "a.jpg", "JPEG", u"-colorspace Gray"_qs.split(u' '), grey, "\xFF\xC0", 16);
    row("JPEG CMYK (Adobe)", "a.jpg", "JPEG", u"-colorspace CMYK"_qs.split(u' '), Colours, "Adobe", 24);
    row("JPEG named .bmp", "a.bmp", "JPEG", none, Colours, "\xFF\xD8\xFF", 24);
    row("PNG named .jpg", "a.jpg", "PNG", none, Colours, "\x89PNG", 0);
    row("GIF named .jpg", "a.jpg", "GIF", none, Colours, "GIF8", 0);
}

void TestPictures::authorsPictures()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(QStringList, options);
    QFETCH(QString, derive);
    QFETCH(Quadrants, colours);
    QFETCH(QByteArray, kind);
    QFETCH(int, tolerance);

    const QString path = file(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('_')) +
                              QLatin1Char('-') + name);
    QVERIFY(makeQuadrants(colours, QSize(100, 40), options, target + QLatin1Char(':') + path, path));
    if (derive == QStringLiteral("top-down"))
        QVERIFY(writeAll(path, topDown(readAll(path))));
    else if (derive == QStringLiteral("rle4"))
        QVERIFY(writeAll(path, rle4(readAll(path))));
    const QByteArray bytes = readAll(path);
    if (bytes.startsWith("BM"))
        QCOMPARE(bmpKind(bytes).toLatin1(), kind);
    else
        QVERIFY2(bytes.contains(kind), "the file is not of the kind the row names");

    // Drawn at its own size and at half of it, where the decoder scales it down.
    for (const QSize size : {QSize(200, 80), QSize(100, 40)}) {
        PictureButton button(QStringLiteral("按钮"), nullptr);
        button.resize(size);
        button.setNormalPicture(pictureBytes(path));
        QVERIFY(!button.normalPicture().isNull());
        QCOMPARE(button.normalPicture().size(), size);
        const QList<QColor> drawn = drawnQuadrants(button);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(drawn[i], QColor(colours[i]), tolerance),
                     qPrintable(QStringLiteral("quadrant %1 at %2x%3: %4, expected %5")
                                    .arg(i)
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(drawn[i].name(), QColor(colours[i]).name())));
    }
}

void TestPictures::heldAtTheSizeDrawn_data()
{
    QTest::addColumn<QSize>("buttonSize");
    QTest::addColumn<QSize>("held");
    QTest::newRow("a small button holds its own size") << QSize(100, 40) << QSize(100, 40);
    QTest::newRow("a button the picture's size") << QSize(5600, 5600) << QSize(5600, 5600);
    QTest::newRow("a button larger than the picture holds the picture") << QSize(8000, 6000) << QSize(5600, 5600);
    QTest::newRow("a flat button") << QSize(800, 1) << QSize(800, 1);
    QTest::newRow("a button of no size") << QSize(0, 0) << QSize(1, 1);
}

void TestPictures::heldAtTheSizeDrawn()
{
    QFETCH(QSize, buttonSize);
    QFETCH(QSize, held);
    PictureButton button(QStringLiteral("按钮"), nullptr);
    button.resize(buttonSize);
    button.setHotPicture(pictureBytes(m_huge));
    QCOMPARE(button.hotPicture().size(), held);
    if (held.width() > 1 && held.height() > 1) {
        const QImage image = button.hotPicture().toImage();
        QVERIFY(near(image.pixelColor(held.width() / 4, held.height() / 4), Qt::red, 24));
        QVERIFY(near(image.pixelColor(3 * held.width() / 4, 3 * held.height() / 4), Qt::yellow, 24));
    }
}

void TestPictures::placedLargerDecodesAgainFromTheBytesRead()
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A copy of its own, to be taken away after it was given.
    const QString path = file(QStringLiteral("placed.jpg"));
    QFile::remove(path);
    QVERIFY(QFile::copy(m_huge, path));
    auto* button = new PictureButton(QStringLiteral("按钮"), &window);
    button->resize(100, 40);
    button->setNormalPicture(pictureBytes(path));
    button->show();
    QCOMPARE(button->normalPicture().size(), QSize(100, 40));
    QVERIFY(QFile::remove(path));

    // Placed larger: the larger of the two sizes, per side, from the bytes read when it was given.
    const ThreadReads before = ThreadReads::now();
    button->setGeometry(10, 10, 300, 20);
    QCOMPARE(button->normalPicture().size(), QSize(300, 40));
    button->resize(400, 160);
    QCOMPARE(button->normalPicture().size(), QSize(400, 160));
    QVERIFY(near(drawnQuadrants(*button)[3], Qt::yellow, 24));
    // Placed smaller: nothing is decoded again.
    button->resize(50, 10);
    QCOMPARE(button->normalPicture().size(), QSize(400, 160));
    QVERIFY(ThreadReads::now().since(before).bytes < 1024);

    // Once a screen has placed its controls, the bytes are let go: a later larger place stretches what is held.
    DesignWindow screen(QStringLiteral("窗口"), nullptr);
    auto* placed = new PictureButton(QStringLiteral("按钮"), &screen);
    placed->resize(100, 40);
    placed->setNormalPicture(pictureBytes(m_huge));
    screen.show();
    QVERIFY(QTest::qWaitFor([&] { return screen.firstActivationDone(); }));
    placed->resize(400, 160);
    QCOMPARE(placed->normalPicture().size(), QSize(100, 40));
}

void TestPictures::hotAndCheckedPicturesReadAtLoadDecodedWhenFirstUsed()
{
    const QString path = file(QStringLiteral("hot.jpg"));
    QFile::remove(path);
    QVERIFY(QFile::copy(m_huge, path));
    DesignWindow window(QStringLiteral("窗口"), nullptr);
    auto* button = new PictureButton(QStringLiteral("按钮"), &window);
    button->resize(100, 40);
    const ThreadReads before = ThreadReads::now();
    button->setHotPicture(pictureBytes(path));
    button->setCheckedPicture(pictureBytes(path));
    // Both read now, each once.
    const qint64 read = ThreadReads::now().since(before).bytes;
    QVERIFY2(read >= 2 * QFileInfo(path).size() && read < 2 * (QFileInfo(path).size() + 65536),
             qPrintable(QString::number(read)));
    // What the file holds later is not what was given.
    QVERIFY(QFile::remove(path));
    QVERIFY(
        makeQuadrants({u"blue"_qs, u"blue"_qs, u"blue"_qs, u"blue"_qs}, QSize(50, 20), {}, u"JPEG:"_qs + path, path));

    // Placed larger before anything was drawn: the first use decodes once, at the placed size, reading nothing.
    const ThreadReads shown = ThreadReads::now();
    button->setGeometry(10, 10, 300, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(15, 15));
    QCoreApplication::sendEvent(button, &enter);
    QCOMPARE(button->currentPicture().size(), QSize(300, 120));
    QVERIFY(near(drawnQuadrants(*button)[0], Qt::red, 24));
    QVERIFY(near(drawnQuadrants(*button)[3], Qt::yellow, 24));
    QCOMPARE(button->checkedSlot().naturalSize(), QSize(5600, 5600));
    QVERIFY(ThreadReads::now().since(shown).bytes < 1024);

    const QString missing = file(QStringLiteral("gone.jpg"));
    button->setHotPicture(pictureBytes(missing));
    QVERIFY(button->hotPicture().isNull());
    QVERIFY(button->currentPicture().isNull());
}

void TestPictures::hiddenButtonPlacedBeforeShownDrawsAtItsPlace()
{
    // As a screen does it: pictures at creation, hidden, placed at the first activation, shown by a count.
    PlacingWindow window;
    auto* button = new PictureButton(QStringLiteral("按钮"), &window);
    button->setGeometry(0, 0, 60, 20);
    button->setNormalPicture(pictureBytes(m_huge));
    button->hide();
    bool decodedWhileHidden = true;
    window.firstActivation = [&] {
        button->setGeometry(20, 20, 240, 120);
        decodedWhileHidden = button->normalSlot().isDecoded();
        button->show();
    };
    window.show();
    QVERIFY(QTest::qWaitFor([&] { return window.firstActivationDone(); }));
    // Never drawn at the size it was given at, so never decoded at it.
    QVERIFY(!decodedWhileHidden);
    QCOMPARE(button->normalPicture().size(), QSize(240, 120));
    const QImage drawn = window.grab().toImage();
    QVERIFY(near(drawn.pixelColor(20 + 60, 20 + 30), Qt::red, 24));
    QVERIFY(near(drawn.pixelColor(20 + 180, 20 + 90), Qt::yellow, 24));
}

void TestPictures::backgroundHeldAtTheWindowSize()
{
    const QString path = file(QStringLiteral("background.bmp"));
    QVERIFY(makeQuadrants(Colours, QSize(800, 600), {}, QStringLiteral("BMP3:") + path, path));
    DesignWindow window(QStringLiteral("窗口"), nullptr);
    window.setBackgroundPicture(pictureBytes(path));
    QCOMPARE(window.backgroundPicture().size(), QSize(800, 600));
    const QImage drawn = window.grab().toImage();
    QVERIFY(near(drawn.pixelColor(200, 150), Qt::red, 0));
    QVERIFY(near(drawn.pixelColor(600, 450), Qt::yellow, 0));
}

void TestPictures::largePictureDecodedOnceAtTheSizeDrawn_data()
{
    QTest::addColumn<QString>("target"); // convert's output format
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("BMP RLE8") << u"BMP3"_qs << u"-type Palette -compress RLE"_qs.split(u' ') << 0;
    QTest::newRow("BMP 24-bit") << u"BMP3"_qs << QStringList() << 0;
    QTest::newRow("PNG") << u"PNG"_qs << QStringList() << 0;
    QTest::newRow("GIF") << u"GIF"_qs << QStringList() << 0;
    QTest::newRow("JPEG") << u"JPEG"_qs << QStringList() << 24;
}

void TestPictures::largePictureDecodedOnceAtTheSizeDrawn()
{
    // Five times the size drawn, as a background made for a large screen.
    QFETCH(QString, target);
    QFETCH(QStringList, options);
    QFETCH(int, tolerance);
    const QString path = file(u"large-" + target);
    auto showsColours = [&](const PictureButton& button, const Quadrants& colours) {
        const QList<QColor> drawn = drawnQuadrants(const_cast<PictureButton&>(button));
        for (int i = 0; i < 4; ++i) {
            if (!near(drawn[i], QColor(colours[i]), tolerance)) {
                qWarning() << "quadrant" << i << drawn[i].name() << "expected" << colours[i];
                return false;
            }
        }
        return true;
    };
    QVERIFY(makeQuadrants(Colours, QSize(600, 500), options, target + u':' + path, path));
    PictureButton first(QStringLiteral("按钮"), nullptr);
    first.resize(240, 200);
    first.setNormalPicture(pictureBytes(path));
    QCOMPARE(first.normalPicture().size(), QSize(240, 200));
    QVERIFY(showsColours(first, Colours));
    // The next window's button with the same file gets the picture already decoded.
    PictureButton second(QStringLiteral("按钮"), nullptr);
    second.resize(240, 200);
    second.setNormalPicture(pictureBytes(path));
    QCOMPARE(second.normalPicture().cacheKey(), first.normalPicture().cacheKey());

    // The file changed, its size and format the same: decoded anew. Only the top left quadrant changes, which a
    // bottom-up BMP keeps at the end of the file.
    const Quadrants changed{QStringLiteral("white"), Colours[1], Colours[2], Colours[3]};
    QVERIFY(makeQuadrants(changed, QSize(600, 500), options, target + u':' + path, path));
    PictureButton third(QStringLiteral("按钮"), nullptr);
    third.resize(240, 200);
    third.setNormalPicture(pictureBytes(path));
    QVERIFY(third.normalPicture().cacheKey() != first.normalPicture().cacheKey());
    QVERIFY(showsColours(third, changed));
}

void TestPictures::badPictures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray bmp = [] {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        return bytes;
    }();
    auto withSize = [&](qint32 width, qint32 height) {
        QByteArray bytes = bmp;
        qToLittleEndian(width, bytes.data() + 18);
        qToLittleEndian(height, bytes.data() + 22);
        return bytes;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("random bytes") << QByteArray("\x13\x37not a picture at all", 22);
    QTest::newRow("truncated header") << bmp.left(30);
    QTest::newRow("60000 x 60000 in the header") << withSize(60000, 60000);
    QTest::newRow("over the pixel limit by one row") << withSize(40000, 1001);
    QTest::newRow("negative width") << withSize(-4, 4);
    QTest::newRow("zero height") << withSize(4, 0);
    // Found by fuzzing: tiny files whose headers claim millions of pixels took seconds and 100 MB each.
    QTest::newRow("a 4 x 4 file claiming 6192 x 4108") << withSize(6192, 4108);
    QTest::newRow("one row short") << bmp.left(bmp.size() - 16);
    QTest::newRow("a PNG text chunk claiming 2 GB") << [] {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.setText(QStringLiteral("Comment"), QStringLiteral("made by a test"));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const qsizetype text = bytes.indexOf("tEXt") - 4;
        qToBigEndian(quint32(2046820389), bytes.data() + text);
        return bytes;
    }();
    QTest::newRow("absurd width, height and depth") << [&] {
        QByteArray bytes = withSize(0x7fffffff, 0x7fffffff);
        qToLittleEndian(quint16(0xffff), bytes.data() + 28);
        return bytes;
    }();
    QTest::newRow("a format no skin uses (XPM)")
        << QByteArray("/* XPM */\nstatic char* x[] = {\"1 1 1 1\",\"a c #FF0000\",\"a\"};\n");
    QTest::newRow("a format no skin uses (PBM)") << QByteArray("P1\n1 1\n1\n");
}

void TestPictures::badPictures()
{
    QFETCH(QByteArray, bytes);
    const QString path = file(QStringLiteral("bad.bmp"));
    QVERIFY(writeAll(path, bytes));
    PictureButton button(QStringLiteral("按钮"), nullptr);
    button.resize(100, 40);
    button.setNormalPicture(pictureBytes(m_huge));
    button.setNormalPicture(pictureBytes(path));
    QVERIFY(button.normalPicture().isNull());
    button.resize(400, 160);
    QVERIFY(button.normalPicture().isNull());
    QVERIFY(button.grab().toImage().pixelColor(50, 20) != QColor(Qt::red));
}

void TestPictures::hostilePictures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("held"); // empty: no picture
    QTest::addColumn<qint64>("mostRead");
    // A 4K 32-bit BMP, the largest picture a real skin holds, padded after its pixels to the limit: shown, and
    // its pixels read, not the padding after them.
    QTest::newRow("a file at the size limit") << u"at limit"_qs << QSize(800, 600) << qint64(3840 * 2160 * 4 + 65536);
    QTest::newRow("a file one byte past the limit") << u"past limit"_qs << QSize() << qint64(4096);
    // 30 MiB of pixels behind a header that claims 60000 x 60000: the header alone decides.
    QTest::newRow("60000 x 60000 in the header of 30 MiB") << u"absurd"_qs << QSize() << qint64(65536);
    // Held at the button's size (a 5600 x 5600 picture is 120 MiB decoded), read once.
    QTest::newRow("a 5600 x 5600 JPEG on a button")
        << u"huge"_qs << QSize(800, 600) << QFileInfo(m_huge).size() + 65536;
}

void TestPictures::hostilePictures()
{
    QFETCH(QString, kind);
    QFETCH(QSize, held);
    QFETCH(qint64, mostRead);
    QString path = file(kind + u".bmp");
    if (kind == u"huge") {
        path = m_huge;
    } else if (kind == u"absurd") {
        QImage image(4, 4, QImage::Format_RGB888);
        image.fill(Qt::red);
        QVERIFY(image.save(path, "BMP"));
        QFile bmp(path);
        QVERIFY(bmp.open(QIODevice::ReadWrite));
        QByteArray header = bmp.read(54);
        qToLittleEndian<qint32>(60000, header.data() + 18);
        qToLittleEndian<qint32>(60000, header.data() + 22);
        bmp.seek(0);
        bmp.write(header);
        QVERIFY(bmp.resize(30 * 1024 * 1024));
    } else {
        QVERIFY(makeQuadrants(Colours, QSize(1920, 1080), u"-alpha on -define bmp3:alpha=true"_qs.split(u' '),
                              u"BMP3:" + path, path));
        QFile bmp(path);
        QVERIFY(bmp.size() <= MaxPictureFileBytes);
        QVERIFY(bmp.resize(kind == u"at limit" ? MaxPictureFileBytes : MaxPictureFileBytes + 1));
    }

    PictureButton button(QStringLiteral("按钮"), nullptr);
    button.resize(800, 600);
    const ThreadReads before = ThreadReads::now();
    button.setNormalPicture(pictureBytes(path));
    const qint64 read = ThreadReads::now().since(before).bytes;
    QVERIFY2(read < mostRead, qPrintable(QString::number(read)));
    if (held.isEmpty()) {
        QVERIFY(button.normalPicture().isNull());
        return;
    }
    QCOMPARE(button.normalPicture().size(), held);
    QVERIFY(near(drawnQuadrants(button)[1], Qt::green, 24));
}

void TestPictures::decodingBytesAsTheButtonsDo_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("BMP") << QStringLiteral("BMP");
    QTest::newRow("JPEG") << QStringLiteral("JPG");
    QTest::newRow("PNG") << QStringLiteral("PNG");
}

void TestPictures::decodingBytesAsTheButtonsDo()
{
    // The entry point for bytes that come from elsewhere (fuzzing): the same decoding, the same limits.
    QFETCH(QString, format);
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer out(&bytes);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(image.save(&out, format.toLatin1().constData()));
    QBuffer in(&bytes);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const DecodedPicture decoded = decodePicture(in, QSize(16, 8));
    QCOMPARE(decoded.naturalSize, QSize(64, 32));
    QCOMPARE(decoded.image.size(), QSize(16, 8));
    QVERIFY(near(decoded.image.pixelColor(8, 4), Qt::blue, 8));
}

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
