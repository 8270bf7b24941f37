#include "DesignWindow.h"
#include "PictureButton.h"

#include <QBuffer>
#include <QImage>
#include <QSet>
#include <QTest>

#include <cmath>

// Runs at the device pixel ratio QT_SCALE_FACTOR gives (CTest runs it at 1, 1.5 and 2): sizes stay logical,
// pictures are held at device size and drawn smoothly, and at ratio 1 nothing differs from before.
namespace {

QByteArray pictureBytes(QSize size)
{
    // Two colours in a checkerboard of 1-pixel squares: any scaling that blends shows new colours.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, (x + y) % 2 ? Qt::red : Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "BMP") ? bytes : QByteArray();
}

int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

QSize deviceSize(QSize logical, qreal ratio)
{
    return QSize(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
}

} // namespace

class TestHighDensity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowKeepsItsDesignSizeAndHoldsADeviceSizedBackground()
    {
        DesignWindow window(QStringLiteral("MainMenuWindow"), nullptr);
        window.show();
        const qreal ratio = window.devicePixelRatioF();
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_qs).toDouble());
        QCOMPARE(window.size(), QSize(800, 600));
        QCOMPARE(window.pos(), QPoint(50, 50));
        window.setBackgroundPicture(pictureBytes(QSize(1600, 1200)));
        QCOMPARE(window.backgroundPicture().size(), deviceSize(QSize(800, 600), ratio));
        const QImage drawn = window.grab().toImage();
        QCOMPARE(drawn.size(), deviceSize(QSize(800, 600), ratio));
    }

    void buttonHoldsItsPictureAtDeviceSize()
    {
        QWidget window;
        PictureButton button(QStringLiteral("主目录1"), &window);
        button.setGeometry(10, 10, 100, 40);
        window.show();
        button.setNormalPicture(pictureBytes(QSize(400, 160)));
        QCOMPARE(button.normalPicture().size(), deviceSize(QSize(100, 40), button.devicePixelRatioF()));
        // Placed larger, it is decoded again for the new device size.
        button.resize(150, 60);
        QCOMPARE(button.normalPicture().size(), deviceSize(QSize(150, 60), button.devicePixelRatioF()));
    }

    void smallPictureIsStretchedSmoothlyOnlyOnADenseScreen()
    {
        QWidget window;
        PictureButton button(QStringLiteral("播放按钮"), &window);
        button.setGeometry(0, 0, 30, 30);
        window.show();
        button.setNormalPicture(pictureBytes(QSize(4, 4)));
        const QImage drawn = button.grab().toImage();
        QCOMPARE(drawn.size(), deviceSize(QSize(30, 30), button.devicePixelRatioF()));
        if (button.devicePixelRatioF() == 1.0)
            QCOMPARE(colours(drawn), 2); // as a mouse reader has always seen it
        else
            QVERIFY2(colours(drawn) > 2, "a picture stretched on a dense screen is blended, not blocky");
    }
};

QTEST_MAIN(TestHighDensity)
#include "test_high_density.moc"
