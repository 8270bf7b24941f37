/*
 * Tests three widgets: which picture a PictureButton shows and what it reports to accessibility,
 * when a DesignWindow runs its first-activation hook, and how PageTextBox cuts or gathers
 * paragraphs. Enter, leave and some activation events are built by hand and sent straight to the
 * widget, so the results do not hang on a real pointer. The accessibility interfaces are installed
 * once, before the first test, because the button test queries them. Each test builds its own
 * widgets, so no widget state passes between tests.
 */
#include "DesignWindow.h"
#include "PageTextBox.h"
#include "PictureButton.h"
#include "SpokenInterfaces.h"

#include <QAccessible>

#include <QBuffer>
#include <QImage>
#include <QTest>

namespace {

// The bytes of a one-colour BMP file.
QByteArray pictureBytes(QColor colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // A failed save gives an empty array, the same value a test below passes on purpose to take
    // the hot picture away.
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "BMP") ? bytes : QByteArray();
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
    void initTestCase() { installSpokenInterfaces(); }

    void pictureFollowsMouseAndCheckedState()
    {
        PictureButton button(QStringLiteral("静音按钮"), nullptr);
        button.setSpokenName(QStringLiteral("静音"));
        // QAccessible keeps ownership of the interface, so it is not deleted here. The same
        // pointer is asked again after each change, which shows that role and state are read from
        // the button and not fixed at the query.
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&button);
        QCOMPARE(spoken->text(QAccessible::Name), u"静音"_qs);
        QCOMPARE(spoken->role(), QAccessible::Button);
        button.setCheckable(true);
        QCOMPARE(spoken->role(), QAccessible::CheckBox);
        button.setNormalPicture(pictureBytes(Qt::red));
        button.setHotPicture(pictureBytes(Qt::green));
        button.setCheckedPicture(pictureBytes(Qt::blue));
        auto shown = [&] { return button.currentPicture().toImage().pixelColor(0, 0); };
        QCOMPARE(shown(), QColor(Qt::red));
        QVERIFY(spoken->state().checkable && !spoken->state().checked);
        button.setChecked(true);
        QCOMPARE(shown(), QColor(Qt::blue));
        QVERIFY(spoken->state().checked);
        // The button is still checked here: hover outranks the checked picture, and leaving brings
        // the checked one back.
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
        // The second show and this hand-made event give the hook two more chances to run. The wait
        // below lets queued calls arrive before the count is read again.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window, &activate);
        QTest::qWait(20);
        QCOMPARE(window.activations, 1);
    }

    void hiddenWindowActivatesWhenShown()
    {
        CountingWindow window;
        // Lets the event loop run, so that a hook queued by the constructor would be counted while
        // the window is still hidden.
        QTest::qWait(20);
        QCOMPARE(window.activations, 0);
        window.show();
        QTRY_COMPARE(window.activations, 1);
    }

    // A page's text as its box holds it, with small bounds so the cases stay readable.
    void pageTextParagraphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("most");
        QTest::addColumn<QString>("held");
        QTest::newRow("a run that may break anywhere stays whole")
            << u"汉字汉字汉字汉字汉字"_qs << 4 << 10 << u"汉字汉字汉字汉字汉字"_qs;
        QTest::newRow("words longer than a paragraph stay whole")
            << u"ab cd ef gh ij"_qs << 4 << 10 << u"ab cd ef gh ij"_qs;
        QTest::newRow("a run without a break is cut") << u"AAAAAAAAAA"_qs << 4 << 10 << u"AAAA\nAAAA\nAA"_qs;
        // Only the unbreakable run is measured against the limit of 4: "cdefgh" is cut after
        // "cdef", though the paragraph "ab cdef" has 7 characters.
        QTest::newRow("only the run without a break is cut") << u"ab cdefgh kl"_qs << 4 << 10 << u"ab cdef\ngh kl"_qs;
        // In UTF-16 the text is 1 + 2 + 2 units. A cut after 4 would split the second pair, so it
        // falls after 3.
        QTest::newRow("a cut keeps a surrogate pair whole")
            << u"a\U0001D400\U0001D400"_qs << 4 << 10 << u"a\U0001D400\n\U0001D400"_qs;
        QTest::newRow("a cut keeps the line ends as they are")
            << u"AAAAAA\r\nb\rc"_qs << 4 << 10 << u"AAAA\nAA\r\nb\rc"_qs;
        QTest::newRow("each line ending stays") << u"a\r\nb\rc\u2029d\n"_qs << 4 << 10 << u"a\r\nb\rc\u2029d\n"_qs;
        // Five lines exceed the limit of 4, so neighbours are joined by U+2028 as long as they fit
        // the length: "a", separator and "b" make exactly 3.
        QTest::newRow("lines beyond the most are gathered")
            << u"a\nb\r\nc\nd\ne"_qs << 3 << 4 << u"a\u2028b\nc\u2028d\ne"_qs;
        QTest::newRow("a gathered run without a break is cut")
            << u"a\nAAAAAA\nb\nc"_qs << 4 << 2 << u"a\nAAAA\nAA\u2028b\nc"_qs;
    }

    void pageTextParagraphs()
    {
        QFETCH(QString, text);
        QFETCH(int, longest);
        QFETCH(int, most);
        QFETCH(QString, held);
        QCOMPARE(PageTextBox::withBoundedParagraphs(text, longest, most), held);
    }
};

QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
