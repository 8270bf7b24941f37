/*
 * Drives the music player of a content page, with its play, stop and mute buttons and its progress
 * and volume knobs, against scripted media and volume that log their calls. Each test builds a
 * fresh Fixture, puts knobs, tags or media state where it needs them, then acts by mouse, by
 * direct Sliders calls or by a media report. It compares the logged calls in order, the knob
 * positions, the status text and the pictures shown. The play button's tag carries the player's
 * state from one click to the next: 1 pauses, 2 resumes, 3 starts from the beginning. Music lookup
 * in the publication is tested on its own, without a page.
 */
#include "ContentWindow.h"
#include "FeedbackLabel.h"
#include "MusicPlayer.h"
#include "PictureButton.h"
#include "PublicationMusic.h"
#include "ResourceStream.h"
#include "Sliders.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each play/stop picture is one solid colour, so a test can tell which one a button shows.
const char* const PictureNames[] = {"播放按钮1", "播放按钮2", "播放按钮3", "停止按钮1", "停止按钮2"};
// Runs parallel to PictureNames, so both need the same length and order. Any two of these colours
// differ by at least 255 summed over the channels, far beyond the tolerance used when matching.
const QColor PictureColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};

// A content page on the design geometry, music started, with the scripted media and volume.
struct Fixture {
    // The publication is declared before the platform because its path is needed to construct it.
    // Pictures and page numbers must be in place before the page loads, and the page must be
    // activated before its music runs. The log is cleared last, so tests see only the calls they
    // cause themselves.
    Fixture() : test(publication.path())
    {
        for (int i = 0; i < 5; ++i)
            publication.addPicture(u"jpg/"_qs + QString::fromUtf8(PictureNames[i]) + u".jpg"_qs, PictureColours[i]);
        publication.loadInto(test.state);
        test.state.currentMainNo = QStringLiteral("01");
        test.state.currentSubNo = QStringLiteral("01");
        page = ContentWindow::load(test.context, nullptr);
        // Kept as a flag because a failed check inside a constructor would not stop the calling
        // test. Each test therefore verifies it first.
        ready = activated(page) != nullptr;
        play = control(u"播放按钮"_qs);
        stop = control(u"停止按钮"_qs);
        progressKnob = control(u"播放进度调节"_qs);
        volumeKnob = control(u"音量调节"_qs);
        status = page->findChild<FeedbackLabel*>(u"标签1"_qs);
        test.log.clear();
    }
    PictureButton* control(const QString& name) const { return page->findChild<PictureButton*>(name); }
    // Which of the pictures above a button shows now.
    static QString pictureOf(const PictureButton* button)
    {
        // The pictures are stored as jpg, which can shift colours slightly, so a summed channel
        // difference below 30 counts as a match. The normal picture is read, not the current one,
        // so a mouse resting on the button does not change the answer. No match gives an empty
        // string.
        const QColor seen = button->normalPicture().toImage().pixelColor(0, 0);
        for (int i = 0; i < 5; ++i) {
            const QColor& colour = PictureColours[i];
            if (qAbs(seen.red() - colour.red()) + qAbs(seen.green() - colour.green()) +
                    qAbs(seen.blue() - colour.blue()) <
                30)
                return QString::fromUtf8(PictureNames[i]);
        }
        return QString();
    }
    // Follows from main number 01 and sub number 01 set in the constructor.
    QString music() const { return QStringLiteral("mp3/01-01-1.mp3"); }

    TestPublication publication;
    TestPlatform test;
    ContentWindow* page = nullptr;
    // True once the page was activated; the pointers below are looked up by object name and belong
    // to the page.
    bool ready = false;
    PictureButton* play = nullptr;
    PictureButton* stop = nullptr;
    PictureButton* progressKnob = nullptr;
    PictureButton* volumeKnob = nullptr;
    FeedbackLabel* status = nullptr;
};

} // namespace

class TestMusicPlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The music is read from the publication by the path text the hidden edit holds; what the publication does
    // not hold as a file opens to nothing, so nothing plays, as for a missing file.
    void musicFromThePublication_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("size"); // -1: opens to nothing
        QTest::newRow("a file") << u"mp3/01-01-1.mp3"_qs << qint64(5);
        // The path differs from the stored file only in case and must still find its five bytes.
        QTest::newRow("another case") << u"MP3/01-01-1.MP3"_qs << qint64(5);
        QTest::newRow("missing") << u"mp3/01-01-2.mp3"_qs << qint64(-1);
        QTest::newRow("a folder") << u"mp3"_qs << qint64(-1);
        // The link itself lies inside the publication, but its target does not, so it must open to
        // nothing.
        QTest::newRow("a link leading out") << u"mp3/outside.mp3"_qs << qint64(-1);
        QTest::newRow("climbing out") << u"../outside.mp3"_qs << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
    }
    void musicFromThePublication()
    {
        QFETCH(QString, text);
        QFETCH(qint64, size);
        TestPublication publication;
        publication.writeRaw(u"mp3/01-01-1.mp3"_qs, "abcde");
        QTemporaryDir outside;
        const QString target = outside.filePath(u"outside.mp3"_qs);
        // Creates an empty target for the link. If the link were followed, the size would be 0,
        // which the expected -1 tells apart.
        QFile(target).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(target, publication.file(u"mp3/outside.mp3"_qs)));
        TestPlatform test(publication.path());

        const MediaSource source = publicationMusic(test.platform, text);
        // The key keeps the requested text unchanged, even for paths that open to nothing.
        QCOMPARE(source.key, text);
        const std::unique_ptr<ResourceStream> stream = source.open();
        QCOMPARE(stream ? stream->size() : -1, size);
    }

    void playButtonTransitions_data()
    {
        // The tag decides what a click does, while stateBefore is what the scripted media reports.
        // In these rows 1 goes with playing, -1 with paused and 0 with nothing playing. The two
        // are set separately so that they can also disagree.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("stateBefore");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("playPicture");
        QTest::addColumn<QString>("stopPicture");
        QTest::addColumn<QString>("newTag");
        QTest::newRow("1 pauses") << u"1"_qs << 1 << QStringList{u"mp3Pause"_qs} << u"暂停播放..."_qs << u"播放按钮3"_qs
                                  << u"停止按钮2"_qs << u"2"_qs;
        QTest::newRow("2 resumes") << u"2"_qs << -1 << QStringList{u"mp3Resume"_qs} << u"正在播放..."_qs
                                   << u"播放按钮2"_qs << u"停止按钮2"_qs << u"1"_qs;
        QTest::newRow("3 starts from the beginning")
            << u"3"_qs << 0 << QStringList{u"mp3Play {music} 0"_qs} << u"正在播放..."_qs << u"播放按钮2"_qs
            << u"停止按钮2"_qs << u"1"_qs;
        // Tag and media disagree here. The pause is still sent and the tag still moves on to 2,
        // but the status shows waiting and the progress knob goes back to its rest position.
        QTest::newRow("1 while nothing plays") << u"1"_qs << 0 << QStringList{u"mp3Pause"_qs} << u"等待播放..."_qs
                                               << u"播放按钮3"_qs << u"停止按钮2"_qs << u"2"_qs;
        // A tag outside 1 to 3 must leave everything alone, including the pictures from page
        // start.
        QTest::newRow("other tag does nothing")
            << u"4"_qs << 1 << QStringList() << u"unchanged"_qs << u"播放按钮1"_qs << u"停止按钮1"_qs << u"4"_qs;
    }

    void playButtonTransitions()
    {
        QFETCH(QString, tag);
        QFETCH(int, stateBefore);
        QFETCH(QStringList, calls);
        QFETCH(QString, status);
        QFETCH(QString, playPicture);
        QFETCH(QString, stopPicture);
        QFETCH(QString, newTag);
        Fixture fixture;
        QVERIFY(fixture.ready);
        fixture.play->setTag(tag);
        fixture.test.media.state = stateBefore;
        fixture.status->setText(QStringLiteral("unchanged"));
        // Puts the knob in the middle of the track, so a reset to 52 is visible and an unwanted
        // move is too.
        fixture.progressKnob->move(150, fixture.progressKnob->y());

        QTest::mouseClick(fixture.play, Qt::LeftButton);
        // Data rows are built before any fixture exists, so they hold a placeholder that is filled
        // in here.
        calls.replaceInStrings(u"{music}"_qs, fixture.music());
        QCOMPARE(fixture.test.log.calls, calls);
        QCOMPARE(fixture.status->text(), status);
        QCOMPARE(Fixture::pictureOf(fixture.play), playPicture);
        QCOMPARE(Fixture::pictureOf(fixture.stop), stopPicture);
        QCOMPARE(fixture.play->tag(), newTag);
        // Nothing playing puts the knob one pixel left of the track.
        QCOMPARE(fixture.progressKnob->x(), status == u"等待播放..." ? 52 : 150);
    }

    void stopAndPlayAgain()
    {
        Fixture fixture;
        QVERIFY(fixture.ready);
        // Starts well away from 52, so that the reset by the stop button shows.
        fixture.progressKnob->move(200, fixture.progressKnob->y());
        QTest::mouseClick(fixture.stop, Qt::LeftButton);
        QCOMPARE(fixture.test.log.calls, QStringList{u"musicStop"_qs});
        QCOMPARE(fixture.progressKnob->x(), 52);
        QCOMPARE(fixture.status->text(), u"等待播放..."_qs);
        // Tag 3 makes the next play click start from position 0 instead of resuming, which the
        // second half of this test confirms.
        QCOMPARE(fixture.play->tag(), u"3"_qs);
        QCOMPARE(Fixture::pictureOf(fixture.play), u"播放按钮1"_qs);
        QCOMPARE(Fixture::pictureOf(fixture.stop), u"停止按钮1"_qs);

        QTest::mouseClick(fixture.play, Qt::LeftButton);
        QCOMPARE(fixture.test.log.calls.last(), u"mp3Play "_qs + fixture.music() + u" 0"_qs);
        QCOMPARE(fixture.play->tag(), u"1"_qs);
        QCOMPARE(fixture.status->text(), u"正在播放..."_qs);
    }

    void progressReports()
    {
        Fixture fixture;
        QVERIFY(fixture.ready);
        // The knob stands at 53 plus 3 pixels per percent: 50 gives 53 + 150 = 203, and 99 gives
        // 53 + 297 = 350.
        fixture.test.media.report(50);
        QCOMPARE(fixture.progressKnob->x(), 203);
        QCOMPARE(fixture.status->text(), u"正在播放..."_qs);
        fixture.test.media.report(99);
        QCOMPARE(fixture.progressKnob->x(), 350);
        // Progress reports only move the knob; they must not send a seek back to the player.
        QVERIFY(fixture.test.log.calls.isEmpty());

        // The end restarts the music without touching the look of the player.
        fixture.status->setText(QStringLiteral("unchanged"));
        fixture.play->setTag(QStringLiteral("2"));
        // The path is changed after page start to show that the restart reads the edit again and
        // stores what it finds in currentMusicFile, instead of replaying the earlier file.
        fixture.page->findChild<QLineEdit*>(u"音乐文件编辑框"_qs)->setText(QStringLiteral("/elsewhere.mp3"));
        fixture.test.media.report(100);
        QCOMPARE(fixture.test.log.calls, QStringList{u"mp3Play /elsewhere.mp3 0"_qs});
        QCOMPARE(fixture.test.state.currentMusicFile, u"/elsewhere.mp3"_qs);
        // A report of 100 leaves the knob where 99 put it; the formula would otherwise give 353.
        QCOMPARE(fixture.progressKnob->x(), 350);
        QCOMPARE(fixture.status->text(), u"unchanged"_qs);
        QCOMPARE(fixture.play->tag(), u"2"_qs);
    }

    void mute()
    {
        Fixture fixture;
        QVERIFY(fixture.ready);
        PictureButton* mute = fixture.control(u"静音按钮"_qs);
        // Checked means the sound is on, so the first click unchecks the button and mutes, and the
        // second checks it and unmutes. Each click opens and closes the volume around its single
        // change.
        QVERIFY(mute->isChecked());
        QTest::mouseClick(mute, Qt::LeftButton);
        QTest::mouseClick(mute, Qt::LeftButton);
        QCOMPARE(fixture.test.log.calls, (QStringList{u"volumeOpen 4"_qs, u"volumeMute on"_qs, u"volumeClose 2"_qs,
                                                      u"volumeOpen 4"_qs, u"volumeMute off"_qs, u"volumeClose 2"_qs}));

        // From here opening the volume fails. Both clicks must show the message, neither may reach
        // volumeMute, and after the pair the button is checked again.
        fixture.test.volume.openResult = 0;
        fixture.test.log.clear();
        QTest::mouseClick(mute, Qt::LeftButton);
        QTest::mouseClick(mute, Qt::LeftButton);
        QCOMPARE(fixture.test.log.calls.count(u"message 系统音量打开失败!,您可能听不到声音!"_qs), 2);
        QVERIFY(fixture.test.log.only(u"volumeMute"_qs).isEmpty());
        QCOMPARE(fixture.test.messages.messages.last().style, 48);
        QVERIFY(mute->isChecked());
    }

    void sliderSteps_data()
    {
        // left is the knob's position before the action and newLeft the one after it. x is the
        // mouse position handed to the step or jump: inside the knob for a drag, along the track
        // for a jump.
        QTest::addColumn<QString>("knob");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("newLeft");
        QTest::addColumn<QStringList>("calls");
        const QStringList none;
        // The expected seeks fit (knob - 53) / 3 with the fraction dropped, taken after the move.
        // Here the knob goes from 100 to 99, and 46 / 3 gives 15. The mouse is 4 pixels left of
        // the grab point, yet a step moves the knob by only one.
        QTest::newRow("drag left") << u"progress"_qs << 100 << u"drag from 6"_qs << 2 << 99
                                   << QStringList{u"mp3Play {music} 15"_qs};
        // At 50 the mouse is right of the grab point but not far enough to move the knob. The step
        // still seeks to the current position, 47 / 3 = 15.
        QTest::newRow("drag short of 53 still seeks")
            << u"progress"_qs << 100 << u"drag from 6"_qs << 50 << 100 << QStringList{u"mp3Play {music} 15"_qs};
        QTest::newRow("drag right") << u"progress"_qs << 100 << u"drag from 6"_qs << 54 << 101
                                    << QStringList{u"mp3Play {music} 16"_qs};
        QTest::newRow("drag at 340 does nothing") << u"progress"_qs << 100 << u"drag from 6"_qs << 340 << 100 << none;
        // The knob may go two pixels left of the track start at 53. The result is then slightly
        // negative, -2 / 3, and becomes 0.
        QTest::newRow("left limit 51") << u"progress"_qs << 51 << u"drag from 6"_qs << 2 << 51
                                       << QStringList{u"mp3Play {music} 0"_qs};
        QTest::newRow("from 52 to 51") << u"progress"_qs << 52 << u"drag from 6"_qs << 2 << 51
                                       << QStringList{u"mp3Play {music} 0"_qs};
        // Dragging stops at 339, so it reaches at most 286 / 3 = 95 percent; a jump can go
        // further.
        QTest::newRow("right limit 339") << u"progress"_qs << 339 << u"drag from 6"_qs << 300 << 339
                                         << QStringList{u"mp3Play {music} 95"_qs};
        // Without startDrag a drag step is ignored, so merely moving the mouse over the knob
        // changes nothing.
        QTest::newRow("move without press") << u"progress"_qs << 100 << u"move"_qs << 2 << 100 << none;
        // Close to the start the jump snaps to 53 instead of landing at 53 + 5.
        QTest::newRow("jump near start") << u"progress"_qs << 200 << u"jump"_qs << 5 << 53
                                         << QStringList{u"mp3Play {music} 0"_qs};
        QTest::newRow("jump at 100") << u"progress"_qs << 200 << u"jump"_qs << 100 << 153
                                     << QStringList{u"mp3Play {music} 33"_qs};
        // 53 + 299 = 352, and 299 / 3 gives 99, so even the far end of this row stays below 100.
        QTest::newRow("jump at the right end")
            << u"progress"_qs << 200 << u"jump"_qs << 299 << 352 << QStringList{u"mp3Play {music} 99"_qs};
        const QStringList open{u"volumeOpen 4"_qs};
        // The volume values fit (knob - 416) * 963.75, rounded to the nearest whole number, with
        // the same value for both channels. Position 416 is therefore silence, and a jump to 12
        // lands there.
        QTest::newRow("volume jump 12") << u"volume"_qs << 464 << u"jump"_qs << 12 << 416
                                        << (open + QStringList{u"volumeSet 0 0"_qs, u"volumeClose 2"_qs});
        // One pixel further the jump follows the mouse: 406 + 13 = 419, and 3 * 963.75 = 2891.25
        // gives 2891.
        QTest::newRow("volume jump 13") << u"volume"_qs << 464 << u"jump"_qs << 13 << 419
                                        << (open + QStringList{u"volumeSet 2891 2891"_qs, u"volumeClose 2"_qs});
        // Near the right end the jump snaps to 506 instead of 406 + 70 = 476, and 90 * 963.75
        // gives 86738.
        QTest::newRow("volume jump 70") << u"volume"_qs << 464 << u"jump"_qs << 70 << 506
                                        << (open + QStringList{u"volumeSet 86738 86738"_qs, u"volumeClose 2"_qs});
        // Dragging reaches 414, left of the zero point, so the value turns negative: -2 * 963.75 =
        // -1927.5, expected as -1928. It is passed on without being clamped to 0.
        QTest::newRow("volume drag left limit")
            << u"volume"_qs << 415 << u"drag from 6"_qs << 2 << 414
            << (open + QStringList{u"volumeSet -1928 -1928"_qs, u"volumeClose 2"_qs});
        QTest::newRow("volume stops at 414") << u"volume"_qs << 414 << u"drag from 6"_qs << 2 << 414
                                             << (open + QStringList{u"volumeSet -1928 -1928"_qs, u"volumeClose 2"_qs});
        QTest::newRow("volume drag right") << u"volume"_qs << 500 << u"drag from 6"_qs << 11 << 501
                                           << (open + QStringList{u"volumeSet 81919 81919"_qs, u"volumeClose 2"_qs});
        // A drag stops at 505, one pixel short of where a jump can put the knob. The volume is
        // still set on a step that moves nothing.
        QTest::newRow("volume right limit") << u"volume"_qs << 505 << u"drag from 6"_qs << 11 << 505
                                            << (open + QStringList{u"volumeSet 85774 85774"_qs, u"volumeClose 2"_qs});
        // Moving right needs x above 10; at 10 the knob stays at 450, but the volume is set again
        // from there, 34 * 963.75 giving 32768.
        QTest::newRow("volume x 10 is not enough")
            << u"volume"_qs << 450 << u"drag from 6"_qs << 10 << 450
            << (open + QStringList{u"volumeSet 32768 32768"_qs, u"volumeClose 2"_qs});
        QTest::newRow("volume x at MV does nothing") << u"volume"_qs << 450 << u"drag from 6"_qs << 506 << 450 << none;
    }

    void sliderSteps()
    {
        QFETCH(QString, knob);
        QFETCH(int, left);
        QFETCH(QString, action);
        QFETCH(int, x);
        QFETCH(int, newLeft);
        QFETCH(QStringList, calls);
        Fixture fixture;
        QVERIFY(fixture.ready);
        Sliders* sliders = fixture.page->sliders();
        PictureButton* moved = knob == u"progress" ? fixture.progressKnob : fixture.volumeKnob;
        moved->move(left, moved->y());
        // The grab point is 6 pixels into the knob. Steps below it move left, while the rows show
        // that moving right needs a larger x, different for each knob.
        if (action == u"drag from 6")
            sliders->startDrag(moved, 6);
        // Starting a drag must not touch music or volume by itself.
        QVERIFY(fixture.test.log.calls.isEmpty());
        if (action == u"jump")
            knob == u"progress" ? sliders->progressJump(x) : sliders->volumeJump(x);
        else
            knob == u"progress" ? sliders->progressDragStep(x) : sliders->volumeDragStep(x);
        // Runs for every action, also when no drag was started, and may not add calls to the log.
        sliders->endDrag();
        QCOMPARE(moved->x(), newLeft);
        calls.replaceInStrings(u"{music}"_qs, fixture.music());
        QCOMPARE(fixture.test.log.calls, calls);
        // A volume jump also writes the raw mouse position, not the volume, into this edit.
        if (knob == u"volume" && action == u"jump")
            QCOMPARE(fixture.page->findChild<QLineEdit*>(u"问2"_qs)->text(), QString::number(x));
    }

    void seekWithoutTrackWidthGivesZero()
    {
        Fixture fixture;
        QVERIFY(fixture.ready);
        // The width is held as text. With 99 the seek is expected to be 0, although 60 pixels
        // would be over half of such a track; at 3 pixels per percent the same jump would give 20.
        fixture.test.state.progressTrackWidth = QStringLiteral("99");
        fixture.page->sliders()->progressJump(60);
        QCOMPARE(fixture.test.log.calls, QStringList{u"mp3Play "_qs + fixture.music() + u" 0"_qs});
    }

    void noPageMusicMovesTheKnobOnly()
    {
        Fixture fixture;
        QVERIFY(fixture.ready);
        // The knob still follows the jump, 53 + 100 = 153, but with no current file there is
        // nothing to seek in.
        fixture.test.state.currentMusicFile.clear();
        fixture.page->sliders()->progressJump(100);
        QCOMPARE(fixture.progressKnob->x(), 153);
        QVERIFY(fixture.test.log.calls.isEmpty());
    }

    void pendingReportsRunInsideADragStep()
    {
        Fixture fixture;
        QVERIFY(fixture.ready);
        Sliders* sliders = fixture.page->sliders();
        fixture.progressKnob->move(100, fixture.progressKnob->y());
        sliders->startDrag(fixture.progressKnob, 6);
        // Queued, so the report waits in the event loop and can only run if the drag step itself
        // processes pending events. Without that, the step would seek from 100, giving 47 / 3 = 15
        // instead of 50.
        QMetaObject::invokeMethod(fixture.status, "raiseFeedback", Qt::QueuedConnection, Q_ARG(int, 50), Q_ARG(int, 0));
        sliders->progressDragStep(50);
        // The report moved the knob to 203 before the seek read it.
        QCOMPARE(fixture.test.log.calls.last(), u"mp3Play "_qs + fixture.music() + u" 50"_qs);
        sliders->endDrag();
    }

    void volumeMessageOnEveryStep()
    {
        Fixture fixture;
        QVERIFY(fixture.ready);
        fixture.test.volume.openResult = 0;
        Sliders* sliders = fixture.page->sliders();
        sliders->startDrag(fixture.volumeKnob, 6);
        // Two drag steps and one jump each try to open the volume, so three messages are expected,
        // not one per drag.
        sliders->volumeDragStep(2);
        sliders->volumeDragStep(1);
        sliders->endDrag();
        sliders->volumeJump(40);
        QCOMPARE(fixture.test.messages.messages.size(), 3);
        // The knob moves even though the volume cannot be opened: 406 + 40 = 446.
        QCOMPARE(fixture.volumeKnob->x(), 446);
        QVERIFY(fixture.test.log.only(u"volumeSet"_qs).isEmpty());
    }

    void releaseWithoutPress()
    {
        Fixture fixture;
        QVERIFY(fixture.ready);
        // Sets the flag by hand, as if a press had happened whose drag was never finished. The
        // release must clear it, and ending the drag again afterwards must leave it cleared.
        fixture.test.state.sliderDragging = true;
        QTest::mouseRelease(fixture.volumeKnob, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!fixture.test.state.sliderDragging);
        fixture.page->sliders()->endDrag();
        QVERIFY(!fixture.test.state.sliderDragging);
    }

    void realMouseDrag()
    {
        Fixture fixture;
        QVERIFY(fixture.ready);
        fixture.progressKnob->move(100, fixture.progressKnob->y());
        QTest::mousePress(fixture.progressKnob, Qt::LeftButton, {}, QPoint(6, 10));
        QVERIFY(fixture.test.state.sliderDragging);
        QCOMPARE(fixture.test.state.dragStartX, 6);
        // The press grabs the mouse, so moves keep reaching the knob when the pointer leaves it.
        // The grab has to be gone after the release, or other widgets would get no mouse input.
        QCOMPARE(QWidget::mouseGrabber(), fixture.progressKnob);
        // Press alone neither seeks nor changes the volume.
        QVERIFY(fixture.test.log.calls.isEmpty());
        // Built by hand so that the left button counts as held during the move. The position is
        // relative to the knob, 4 pixels left of the press.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 10), fixture.progressKnob->mapToGlobal(QPointF(2, 10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fixture.progressKnob, &move);
        QCOMPARE(fixture.progressKnob->x(), 99);
        QTest::mouseRelease(fixture.progressKnob, Qt::LeftButton, {}, QPoint(2, 10));
        QVERIFY(!fixture.test.state.sliderDragging);
        QVERIFY(!QWidget::mouseGrabber());
        // Exactly one seek is expected, from the move; neither press nor release adds another.
        QCOMPARE(fixture.test.log.calls, QStringList{u"mp3Play "_qs + fixture.music() + u" 15"_qs});

        // A click on the track picture takes the jump path: 406 + 13 = 419, as in the row for
        // volume jump 13.
        QTest::mouseClick(fixture.control(u"音量底图"_qs), Qt::LeftButton, {}, QPoint(13, 5));
        QCOMPARE(fixture.volumeKnob->x(), 419);
    }
};

// Widgets need a full QApplication, which this main creates. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMusicPlayer)
#include "test_music_player.moc"
