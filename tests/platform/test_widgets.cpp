#include "DesignWindow.h"
#include "PictureButton.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

namespace {

QByteArray pictureBytes(QColor colour, const char* format = "BMP")
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A BMP header that claims a picture far larger than any screen.
QByteArray hugeBmpHeader()
{
    QByteArray bytes = pictureBytes(Qt::red);
    auto put = [&](int offset, qint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
    };
    put(18, 60000);
    put(22, 60000);
    return bytes;
}

class CountingWindow : public DesignWindow {
public:
    CountingWindow() : DesignWindow(QStringLiteral("Counting"), nullptr) {}
    int activations = 0;

protected:
    void onFirstActivation() override { ++activations; }
};

} // namespace

class TestWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pictureDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("picture");
        QTest::newRow("bmp") << pictureBytes(Qt::red) << true;
        QTest::newRow("jpeg") << pictureBytes(Qt::red, "JPG") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("random bytes") << QByteArray("\x13\x37not a picture at all", 22) << false;
        QTest::newRow("truncated bmp") << pictureBytes(Qt::red).left(30) << false;
        QTest::newRow("absurd size in the header") << hugeBmpHeader() << false;
    }

    void pictureDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, picture);
        QCOMPARE(!pictureFromBytes(bytes).isNull(), picture);
    }

    void pictureFollowsMouseAndCheckedState()
    {
        PictureButton button(QStringLiteral("静音按钮"), nullptr);
        QCOMPARE(button.accessibleName(), u"静音按钮"_qs);
        button.setCheckable(true);
        button.setNormalPicture(pictureBytes(Qt::red));
        button.setHotPicture(pictureBytes(Qt::green));
        button.setCheckedPicture(pictureBytes(Qt::blue));
        auto shown = [&] { return button.currentPicture().toImage().pixelColor(0, 0); };
        QCOMPARE(shown(), QColor(Qt::red));
        button.setChecked(true);
        QCOMPARE(shown(), QColor(Qt::blue));
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(shown(), QColor(Qt::green));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QCOMPARE(shown(), QColor(Qt::blue));
        // An empty hot picture leaves the normal look under the mouse.
        button.setChecked(false);
        button.setHotPicture(QByteArray());
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(shown(), QColor(Qt::red));
    }

    void firstActivationHappensOnce()
    {
        CountingWindow window;
        QCOMPARE(window.pos(), QPoint(50, 50));
        QCOMPARE(window.size(), QSize(800, 600));
        window.show();
        QTRY_COMPARE(window.activations, 1);
        window.hide();
        window.show();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window, &activate);
        QTest::qWait(20);
        QCOMPARE(window.activations, 1);
    }

    void hiddenWindowActivatesWhenShown()
    {
        CountingWindow window;
        QTest::qWait(20);
        QCOMPARE(window.activations, 0);
        window.show();
        QTRY_COMPARE(window.activations, 1);
    }
};

QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
