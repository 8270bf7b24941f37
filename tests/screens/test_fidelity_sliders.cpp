/*
 * Drives the content page's progress and volume sliders with simulated drags and presses, then
 * compares the knob's new place and the exact calls to the player and the system volume. The rows
 * run on the design's geometry or on a moved one, which shows which limits follow the publication
 * and which are fixed numbers. Each gesture starts from a knob put in place by hand and an emptied
 * call log. Further tests cover places far outside the window, dragging without music, and that
 * opening a page changes no volume.
 */
#include "ContentPageFixture.h"
#include "PictureButton.h"

#include <QTest>

namespace {

// Places an element of the page from "左,顶,宽,高".
void place(TestPublication& publication, const QString& node, QRect place)
{
    publication.setAttribute(node, QStringLiteral("左"), QString::number(place.left()));
    publication.setAttribute(node, QStringLiteral("顶"), QString::number(place.top()));
    publication.setAttribute(node, QStringLiteral("宽"), QString::number(place.width()));
    publication.setAttribute(node, QStringLiteral("高"), QString::number(place.height()));
}

// Sliders off their design: the progress track further left, a wider volume track further left with a wider
// knob. The fixed numbers of the drag rules stay those of the design.
void moveTheSliders(TestPublication& publication)
{
    place(publication, QStringLiteral("内容页/播放进度底图"), QRect(10, 535, 300, 39));
    place(publication, QStringLiteral("内容页/音量底图"), QRect(200, 534, 150, 30));
    place(publication, QStringLiteral("内容页/音量调节"), QRect(250, 534, 20, 30));
}

// A press on the knob at x = 6, one mouse move to x (relative to the knob, which holds the capture), and the
// release there: what a reader's drag delivers.
void drag(PictureButton* knob, int x)
{
    QTest::mousePress(knob, Qt::LeftButton, {}, QPoint(6, 10));
    // Built by hand so that the event carries what Qt gives a move with a held button: no button
    // for the event itself, the left one among those held. It goes straight to the knob, so x may
    // lie outside it, as under a mouse capture.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), knob->mapToGlobal(QPointF(x, 10)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(knob, &move);
    // The release uses the same x, although the knob may have moved by a pixel in between; x is
    // relative to the knob each time.
    QTest::mouseRelease(knob, Qt::LeftButton, {}, QPoint(x, 10));
}

} // namespace

class TestFidelitySliders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gestures_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("knob");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("newLeft");
        QTest::addColumn<QStringList>("calls");
        // A volume change is expected as open, set and close in this order. The value is the
        // knob's distance from the track's left times 963.75, rounded: (475 - 416) * 963.75 =
        // 56861.25 gives 56861. It is not clipped to the track, so negative values occur below.
        const auto volume = [](int value) {
            return QStringList{u"volumeOpen 4"_qs, QStringLiteral("volumeSet %1 %1").arg(value), u"volumeClose 2"_qs};
        };
        // Design geometry: T = 53, W = 300, K = 13; VT = 416, VW = 100, VK = 10.
        QTest::newRow("progress drag to 53 does not step right")
            << false << u"progress"_qs << 100 << u"drag"_qs << 53 << 100 << QStringList{u"mp3Play {music} 15"_qs};
        QTest::newRow("progress drag to 54 steps right")
            << false << u"progress"_qs << 100 << u"drag"_qs << 54 << 101 << QStringList{u"mp3Play {music} 16"_qs};
        // A press nearer than the knob's width, 13, goes to the track's left, 53. From 13 on the
        // knob goes to 53 + x, so 13 gives 66.
        QTest::newRow("progress press at 12 goes to the track's left")
            << false << u"progress"_qs << 200 << u"press"_qs << 12 << 53 << QStringList{u"mp3Play {music} 0"_qs};
        QTest::newRow("progress press at 13 goes to 66")
            << false << u"progress"_qs << 200 << u"press"_qs << 13 << 66 << QStringList{u"mp3Play {music} 4"_qs};
        // The right-end place is 53 + 300 - 13 = 340, yet x = 299 lands on 53 + 299 = 352.
        QTest::newRow("progress press at the right end passes the cap")
            << false << u"progress"_qs << 200 << u"press"_qs << 299 << 352 << QStringList{u"mp3Play {music} 99"_qs};
        QTest::newRow("knob at 352 dragged right stays")
            << false << u"progress"_qs << 352 << u"drag"_qs << 60 << 352 << QStringList{u"mp3Play {music} 99"_qs};
        QTest::newRow("knob at 352 dragged left steps back")
            << false << u"progress"_qs << 352 << u"drag"_qs << 2 << 351 << QStringList{u"mp3Play {music} 99"_qs};
        // Below 70 the knob's right edge goes to the press: 416 + 69 - 10 = 475. From 70 on the
        // knob jumps to the right end, 416 + 100 - 10 = 506.
        QTest::newRow("volume press at 69")
            << false << u"volume"_qs << 464 << u"press"_qs << 69 << 475 << volume(56861);
        QTest::newRow("volume press at 70")
            << false << u"volume"_qs << 464 << u"press"_qs << 70 << 506 << volume(86738);

        // Moved geometry: T = 10, M = 297; VT = 200, VW = 150, VK = 20, MV = 330.
        QTest::newRow("progress press reaches the right-end cap")
            << true << u"progress"_qs << 100 << u"press"_qs << 297 << 297 << QStringList{u"mp3Play {music} 95"_qs};
        QTest::newRow("progress press short of the cap lands beyond it")
            << true << u"progress"_qs << 100 << u"press"_qs << 296 << 306 << QStringList{u"mp3Play {music} 98"_qs};
        QTest::newRow("progress drag stops at the design's 51")
            << true << u"progress"_qs << 51 << u"drag"_qs << 2 << 51 << QStringList{u"mp3Play {music} 13"_qs};
        QTest::newRow("progress drag passes M - 1 up to the design's 339")
            << true << u"progress"_qs << 300 << u"drag"_qs << 60 << 301 << QStringList{u"mp3Play {music} 97"_qs};
        // At x = 15 the mouse is still inside the 20 pixel wide knob, but the step right depends
        // on the fixed 10 and not on the knob's width.
        QTest::newRow("volume drag right past the fixed 10, inside the knob")
            << true << u"volume"_qs << 300 << u"drag"_qs << 15 << 301 << volume(97339);
        QTest::newRow("volume drag stops at VT - 2")
            << true << u"volume"_qs << 199 << u"drag"_qs << 2 << 198 << volume(-1928);
        QTest::newRow("volume drag stops at MV - 1")
            << true << u"volume"_qs << 329 << u"drag"_qs << 15 << 329 << volume(124324);
        // An empty list means that not even volumeOpen may be called.
        QTest::newRow("volume drag at MV does nothing")
            << true << u"volume"_qs << 300 << u"drag"_qs << 330 << 300 << QStringList();
        // The limit of 70 stays although the track is wider: 69 gives 200 + 69 - 20 = 249, and 70
        // gives MV, 330.
        QTest::newRow("volume press at 69") << true << u"volume"_qs << 250 << u"press"_qs << 69 << 249 << volume(47224);
        QTest::newRow("volume press at 70 goes to MV")
            << true << u"volume"_qs << 250 << u"press"_qs << 70 << 330 << volume(125288);
    }

    void gestures()
    {
        QFETCH(bool, moved);
        QFETCH(QString, knob);
        QFETCH(int, left);
        QFETCH(QString, gesture);
        QFETCH(int, x);
        QFETCH(int, newLeft);
        QFETCH(QStringList, calls);
        TestPublication publication;
        if (moved)
            moveTheSliders(publication);
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QVERIFY(fixture.test.messages.messages.isEmpty());
        const bool progress = knob == u"progress";
        auto* knobButton = page->findChild<PictureButton*>(progress ? u"播放进度调节"_qs : u"音量调节"_qs);
        auto* track = page->findChild<PictureButton*>(progress ? u"播放进度底图"_qs : u"音量底图"_qs);
        // Puts the knob at the row's start without a gesture, so no slider rule applies to it.
        knobButton->move(left, knobButton->y());
        // Opening the page has already asked for music; that call must not count towards the
        // gesture.
        fixture.test.log.clear();

        if (gesture == u"drag")
            drag(knobButton, x);
        else
            QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(x, 2));
        QCOMPARE(knobButton->x(), newLeft);
        calls.replaceInStrings(u"{music}"_qs, u"mp3/03-02-1.mp3"_qs);
        QCOMPARE(fixture.test.log.calls, calls);
        // A gesture must end completely: a flag or a mouse grab left behind would affect whatever
        // the reader does next.
        QVERIFY(!fixture.test.state.sliderDragging);
        QVERIFY(!QWidget::mouseGrabber());
    }

    void placesBeyondTheWindowKeepTheirValue_data()
    {
        QTest::addColumn<QString>("knobLeft");
        QTest::addColumn<int>("startPercent");
        QTest::addColumn<int>("shownLeft");
        // T = 53, W = 300: the music starts at trunc((L - 53) / 300 / 100) percent.
        QTest::newRow("2000000 starts at 66 %") << u"2000000"_qs << 66 << (1 << 20);
        QTest::newRow("-2000000 starts at -66 %") << u"-2000000"_qs << -66 << -(1 << 20);
        // The place is held at 2147483647, and (2147483647 - 53) / 300 / 100 gives 71582. Only the
        // shown place is limited further.
        QTest::newRow("beyond int, held at its end") << u"99999999999"_qs << 71582 << (1 << 20);
        // 353 is the track's right edge, one full width from 53, and 1 / 100 is cut to 0.
        QTest::newRow("on the track") << u"353"_qs << 0 << 353;
    }

    void placesBeyondTheWindowKeepTheirValue()
    {
        // The formulas work with the place start.sml gives; only the window shows it within its bounds.
        QFETCH(QString, knobLeft);
        QFETCH(int, startPercent);
        QFETCH(int, shownLeft);
        TestPublication publication;
        publication.setAttribute(QStringLiteral("内容页/播放进度调节"), QStringLiteral("左"), knobLeft);
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QVERIFY(fixture.test.messages.messages.isEmpty());
        QCOMPARE(fixture.test.log.only(u"mp3Play"_qs),
                 QStringList{QStringLiteral("mp3Play mp3/03-02-1.mp3 %1").arg(startPercent)});
        QCOMPARE(page->findChild<PictureButton*>(u"播放进度调节"_qs)->x(), shownLeft);
    }

    void progressDragWithoutMusic()
    {
        TestPublication publication;
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        auto* knob = page->findChild<PictureButton*>(u"播放进度调节"_qs);
        knob->move(100, knob->y());
        // Cleared only after opening, so the page is set up as usual and just the drag finds no
        // music file.
        fixture.test.state.currentMusicFile.clear();
        fixture.test.log.clear();
        // The knob still follows the mouse, one pixel back to 99 and one forward to 100, but
        // nothing is played.
        drag(knob, 2);
        QCOMPARE(knob->x(), 99);
        drag(knob, 60);
        QCOMPARE(knob->x(), 100);
        QCOMPARE(fixture.test.log.calls, QStringList());
    }

    void openingAPageLeavesTheSystemVolumeAlone()
    {
        TestPublication publication;
        moveTheSliders(publication);
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        // The reports of the music and a column change touch no volume either.
        fixture.test.media.report(40);
        QTest::mouseClick(page->findChild<PictureButton*>(u"栏目2"_qs), Qt::LeftButton);
        // One request comes from opening the page and one from the change of column; the report of
        // 40 must not add a third.
        QCOMPARE(fixture.test.log.only(u"mp3Play"_qs).size(), 2);
        QCOMPARE(fixture.test.log.only(u"volume"_qs), QStringList());
        // The volume knob stays where the publication put it, so neither the report nor the new
        // column moved it.
        QCOMPARE(page->findChild<PictureButton*>(u"音量调节"_qs)->x(), 250);
    }
};

QTEST_MAIN(TestFidelitySliders)
#include "test_fidelity_sliders.moc"
