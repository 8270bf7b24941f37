/*
 * Checks two widgets through what a user or screen reader would notice. PictureButton gets
 * solid-colour pictures, so the colour of one pixel tells which picture it shows as checked state
 * and mouse position change, while its accessible interface is read alongside. DesignWindow is
 * watched through a subclass that counts calls of its first-activation hook across show, hide and
 * repeated activation. The accessible interfaces are installed once, before the first test queries
 * one.
 */
#include "DesignWindow.h"
#include "PictureButton.h"
#include "SpokenInterfaces.h"

#include <QAccessible>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A one-colour picture file in dir.
QString pictureFile(const QTemporaryDir& dir, const QString& name, QColor colour)
{
    // BMP stores RGB32 pixels without loss, so later comparisons can demand the exact colour. A
    // failed save yields an empty path.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    return image.save(path, "BMP") ? path : QString();
}

// Overrides the hook only to count its calls, so a test can tell none, one and repeated activation
// apart.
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
    void initTestCase() { installSpokenInterfaces(); }

    void pictureFollowsMouseAndCheckedState()
    {
        QTemporaryDir dir;
        PictureButton button(QStringLiteral("静音按钮"), nullptr);
        button.setSpokenName(QStringLiteral("静音"));
        // Qt owns and caches this interface per object. The same pointer is read again after each
        // change, so role and state must be worked out live.
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&button);
        QCOMPARE(spoken->text(QAccessible::Name), u"静音"_qs);
        QCOMPARE(spoken->role(), QAccessible::Button);
        button.setCheckable(true);
        QCOMPARE(spoken->role(), QAccessible::CheckBox);
        button.setNormalPicture(pictureFile(dir, u"1.bmp"_qs, Qt::red));
        button.setHotPicture(pictureFile(dir, u"2.bmp"_qs, Qt::green));
        button.setCheckedPicture(pictureFile(dir, u"3.bmp"_qs, Qt::blue));
        auto shown = [&] { return button.currentPicture().toImage().pixelColor(0, 0); };
        QCOMPARE(shown(), QColor(Qt::red));
        QVERIFY(spoken->state().checkable && !spoken->state().checked);
        button.setChecked(true);
        QCOMPARE(shown(), QColor(Qt::blue));
        QVERIFY(spoken->state().checked);
        // Enter and leave are sent by hand, since the button is not shown and no real pointer
        // reaches it.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&button, &enter);
        // Hot wins over checked: green replaces blue under the mouse, and blue returns on leaving.
        QCOMPARE(shown(), QColor(Qt::green));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QCOMPARE(shown(), QColor(Qt::blue));
        // An empty hot picture leaves the normal look under the mouse.
        button.setChecked(false);
        button.setHotPicture(dir.filePath(u"missing.bmp"_qs));
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(shown(), QColor(Qt::red));
    }

    void firstActivationHappensOnce()
    {
        CountingWindow window;
        QCOMPARE(window.pos(), QPoint(50, 50));
        QCOMPARE(window.size(), QSize(800, 600));
        window.show();
        // Activation arrives through the event loop, so this polls instead of comparing at once.
        QTRY_COMPARE(window.activations, 1);
        window.hide();
        window.show();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window, &activate);
        // Gives a wrongly queued second call time to run before the count is read.
        QTest::qWait(20);
        QCOMPARE(window.activations, 1);
    }

    void hiddenWindowActivatesWhenShown()
    {
        CountingWindow window;
        // Running the event loop without showing the window must not trigger the hook.
        QTest::qWait(20);
        QCOMPARE(window.activations, 0);
        window.show();
        QTRY_COMPARE(window.activations, 1);
    }
};

QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
