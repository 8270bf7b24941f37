// Page music and background music against the PulseAudio server named by PULSE_SERVER (scripts/with-pulse.sh).

#include "AudioFixtures.h"
#include "FeedbackLabel.h"
#include "PulseServices.h"
#include "ReportRecorder.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using namespace audiotest;
using Report = ReportRecorder::Report;

// Plays short generated MP3 files through the services from createPulseServices() and checks them
// from two sides: the percent reports that reach a recorder's label, and the streams the server
// itself lists. initTestCase() makes the files once, init() gives a test new services, and
// cleanup() drops them and waits until the server lists no stream, so that stream counts in the
// next test start from zero. Waiting is done with qWait() and the QTRY macros, which keep the
// event loop running while music plays.
class TestPulseMedia : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void progressRunsToExactlyOneHundred();
    void startsAtPercent_data();
    void startsAtPercent();
    void pauseHoldsPositionAndState();
    void seekWhilePausedPlaysOnTheSameStream();
    void dragSeeksWithoutNewStream();
    void restartAfterTheEndReusesTheStream();
    void newFileReplacesPageMusic();
    void backgroundMusicLoopsUntilMusicStop();
    void backgroundMusicOnceEnds();
    void badFilesPlayNothing_data();
    void badFilesPlayNothing();
    void receiverDestroyedWhilePlaying();
    void destroyedWhilePlaying();

private:
    QTemporaryDir m_dir;
    QString m_threeSeconds;   // stereo 44.1 kHz
    QString m_twoSecondsMono; // mono 22.05 kHz, VBR
    QString m_oneSecond;
    PulseServices m_services;
};

void TestPulseMedia::initTestCase()
{
    // A skip in initTestCase() skips the whole class, so the tests themselves need not ask for the
    // server again.
    if (!serverAnswers())
        QSKIP("no PulseAudio server: PULSE_SERVER is unset or does not answer (run under scripts/with-pulse.sh)");
    soundingSink();
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    m_threeSeconds = makeMp3(dir, QStringLiteral("three.mp3"), 3.0);
    // With -V 5 lame writes a variable bit rate, so file size divided by one frame's bit rate
    // would not give the true length. newFileReplacesPageMusic() depends on this when it checks
    // the time of the end.
    m_twoSecondsMono =
        makeMp3(dir, QStringLiteral("two mono.mp3"), 2.0, 22050, 1, {QStringLiteral("-V"), QStringLiteral("5")});
    m_oneSecond = makeMp3(dir, QStringLiteral("one.mp3"), 1.0);
    QVERIFY2(!m_threeSeconds.isEmpty() && !m_twoSecondsMono.isEmpty() && !m_oneSecond.isEmpty(), "lame failed");
}

void TestPulseMedia::init()
{
    m_services = createPulseServices();
}

void TestPulseMedia::cleanup()
{
    // Lets go of the services even when the test failed halfway. The server may drop their streams
    // a moment later, hence the wait instead of a single look.
    m_services = PulseServices();
    QTRY_VERIFY_WITH_TIMEOUT(sinkInputs().isEmpty(), 3000);
}

void TestPulseMedia::progressRunsToExactlyOneHundred()
{
    // The sums below take atMs as the time since playing began, so the recorder is made right
    // before mp3Play().
    ReportRecorder recorder;
    m_services.media->mp3Play(fileSource(m_threeSeconds), 0, &recorder.label);
    // The state is 1 while page music plays, -1 while it is paused and 0 when there is none. It
    // must be right as soon as mp3Play() returns, before the event loop has run.
    QCOMPARE(m_services.media->mp3State(), 1);
    QCOMPARE(sinkInputs().size(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 8000);
    const qint64 endedAt = recorder.reports.last().atMs;
    // Leaves time for a second 100 or a stray late report to arrive, which the counts below would
    // then show.
    QTest::qWait(400);

    QCOMPARE(recorder.count(100), 1);
    QCOMPARE(recorder.last(), 100);
    QVERIFY(recorder.secondsAllZero());
    QCOMPARE(m_services.media->mp3State(), 0);
    QVERIFY2(endedAt >= 2700, qPrintable(QStringLiteral("ended after %1 ms of a 3 s file").arg(endedAt)));
    QVERIFY2(recorder.reports.size() >= 8, "a few reports a second");

    // Each report matches the time played, the stream latency (over 10 % of this file) taken off.
    int checked = 0;
    for (const Report& report : recorder.reports) {
        // Compares the middle of the file only, leaving out the start and the last 600 ms.
        if (report.atMs < 600 || report.atMs > 2400)
            continue;
        ++checked;
        const qint64 expected = report.atMs * 100 / 3000;
        // At 1500 ms the expected value is 1500 * 100 / 3000 = 50, so 44 to 56 passes. The margin
        // of 6 points is 180 ms, smaller than the latency, so progress that ignored the latency
        // would fail.
        QVERIFY2(std::abs(report.percent - expected) <= 6,
                 qPrintable(QStringLiteral("%1 % at %2 ms").arg(report.percent).arg(report.atMs)));
    }
    // Without this the loop would pass unchecked if no report fell inside the window.
    QVERIFY(checked >= 5);
    for (qsizetype i = 1; i < recorder.reports.size(); ++i)
        QVERIFY(recorder.reports[i].percent >= recorder.reports[i - 1].percent);
}

// A firstReport below 100 is the lower bound for the first report; 100 marks the rows that must
// run straight into the end.
void TestPulseMedia::startsAtPercent_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("firstReport");
    QTest::newRow("start") << 0 << 0;
    QTest::newRow("40 %") << 40 << 40;
    QTest::newRow("75 %") << 75 << 75;
    QTest::newRow("below 0 starts at 0") << -20 << 0;
    QTest::newRow("the end ends at once") << 100 << 100;
    QTest::newRow("past the end ends at once") << 250 << 100;
}

void TestPulseMedia::startsAtPercent()
{
    QFETCH(int, percent);
    QFETCH(int, firstReport);
    ReportRecorder recorder;
    m_services.media->mp3Play(fileSource(m_threeSeconds), percent, &recorder.label);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.reports.isEmpty(), 2000);
    const int first = recorder.reports.first().percent;
    if (firstReport < 100) {
        // Four points are 120 ms of this file, the room left for the first report to come: a start
        // at 40 may report 40 to 44.
        QVERIFY2(first >= firstReport && first <= firstReport + 4, qPrintable(QString::number(first)));
        return;
    }
    // At the end: perhaps a 99 before the drain is done, then the one 100.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 1000);
    // Gives a repeated 100 the time to show up before the reports are counted.
    QTest::qWait(300);
    QVERIFY(first >= 99);
    QVERIFY(recorder.reports.size() <= 2);
    QCOMPARE(recorder.count(100), 1);
    QCOMPARE(recorder.last(), 100);
    QCOMPARE(m_services.media->mp3State(), 0);
}

void TestPulseMedia::pauseHoldsPositionAndState()
{
    ReportRecorder recorder;
    m_services.media->mp3Play(fileSource(m_threeSeconds), 0, &recorder.label);
    QTest::qWait(1000);
    m_services.media->mp3Pause();
    const qint64 pausedAt = recorder.clock.elapsed();
    QCOMPARE(m_services.media->mp3State(), -1);
    // The second of playing before the pause has to bring at least one report, since last() needs
    // a list that is not empty.
    const Report held = recorder.reports.last();
    const qsizetype reportsAtPause = recorder.reports.size();
    const QList<int> streams = sinkInputs();
    QCOMPARE(streams.size(), 1);
    // Corked is PulseAudio's word for a paused stream: it stays on the server, keeps its index and
    // takes no more data to play.
    QCOMPARE(sinkInputCorked(streams.first()), QStringLiteral("yes"));

    QTest::qWait(800);
    QCOMPARE(m_services.media->mp3State(), -1);
    QCOMPARE(recorder.reports.size(), reportsAtPause);
    // Pausing twice must not toggle back to playing.
    m_services.media->mp3Pause();
    QCOMPARE(m_services.media->mp3State(), -1);

    // Taken before mp3Resume(), so it covers the pause and the checks made during it, but no
    // playing time.
    const qint64 pausedMs = recorder.clock.elapsed() - pausedAt;
    m_services.media->mp3Resume();
    QCOMPARE(m_services.media->mp3State(), 1);
    QCOMPARE(sinkInputCorked(streams.first()), QStringLiteral("no"));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.reports.size() > reportsAtPause, 1000);
    // Between the last report before the pause and the first after it, only the time not paused counts
    // (the pause alone is 27 % of the file).
    const Report resumed = recorder.reports[reportsAtPause];
    // If 30 % was held at 1000 ms and the next report comes at 2000 ms after a pause of 850 ms,
    // 150 ms were played: 30 + 150 * 100 / 3000 = 35. Counting the pause as played would give 63,
    // far outside the margin of 10.
    const qint64 expected = held.percent + (resumed.atMs - held.atMs - pausedMs) * 100 / 3000;
    QVERIFY2(resumed.percent >= held.percent && std::abs(resumed.percent - expected) <= 10,
             qPrintable(QStringLiteral("%1 %, expected %2 %").arg(resumed.percent).arg(expected)));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 5000);
    QCOMPARE(recorder.count(100), 1);
    // The end came no earlier than 3 s of playing plus the pause.
    QVERIFY(recorder.reports.last().atMs >= 2700 + pausedMs);
}

void TestPulseMedia::seekWhilePausedPlaysOnTheSameStream()
{
    ReportRecorder recorder;
    m_services.media->mp3Play(fileSource(m_threeSeconds), 0, &recorder.label);
    QTest::qWait(500);
    m_services.media->mp3Pause();
    const QList<int> before = sinkInputs();
    QCOMPARE(before.size(), 1);

    // The number of reports so far is also the index of the first one after the seek.
    const qsizetype reportsBefore = recorder.reports.size();
    m_services.media->mp3Play(fileSource(m_threeSeconds), 70, &recorder.label);
    // mp3Play() with the file already loaded is both seek and resume: no mp3Resume() is called
    // here, yet the state must go from -1 to 1.
    QCOMPARE(m_services.media->mp3State(), 1);
    // Equal lists mean that the stream was kept, as the server gives a new stream a new index.
    QCOMPARE(sinkInputs(), before);
    QCOMPARE(sinkInputCorked(before.first()), QStringLiteral("no"));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.reports.size() > reportsBefore, 1000);
    const int first = recorder.reports[reportsBefore].percent;
    QVERIFY2(first >= 70 && first <= 74, qPrintable(QString::number(first)));
    // What sounds is the file from 70 % on: the tone rises from 300 Hz to 900 Hz over the file, so 70-90 %
    // is 720-840 Hz, while the paused place (about 17 %) would be near 400 Hz.
    const double frequency = playedFrequency(600, 250);
    // The limits leave 40 Hz on either side of the expected 720 to 840 Hz. This catches old audio
    // left in the stream's buffer, which the percent reports alone would not reveal.
    QVERIFY2(frequency > 680 && frequency < 880, qPrintable(QString::number(frequency)));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 3000);
    QCOMPARE(recorder.count(100), 1);
}

void TestPulseMedia::dragSeeksWithoutNewStream()
{
    ReportRecorder recorder;
    m_services.media->mp3Play(fileSource(m_threeSeconds), 5, &recorder.label);
    const QList<int> before = sinkInputs();
    QCOMPARE(before.size(), 1);
    // Eleven seeks, 20 ms apart, stand for a mouse drag. Between them the event loop runs, so
    // reports can arrive in the middle of the drag.
    for (int percent = 10; percent <= 60; percent += 5) {
        m_services.media->mp3Play(fileSource(m_threeSeconds), percent, &recorder.label);
        QCOMPARE(m_services.media->mp3State(), 1);
        QTest::qWait(20);
    }
    // Dragged back: the progress follows backwards too.
    m_services.media->mp3Play(fileSource(m_threeSeconds), 20, &recorder.label);
    // Counted after the jump back, so that the reports of the drag itself are left out of the
    // range check below.
    const qsizetype afterDrag = recorder.reports.size();
    QCOMPARE(sinkInputs(), before);
    // Asks for at least three new reports, so that the range check has something to work on.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.reports.size() > afterDrag + 2, 2000);
    // A report above 50 would be a leftover from the drag to 60 %. From 20 % the music needs 900
    // ms to reach 50 %, well after the third report is due.
    for (qsizetype i = afterDrag; i < recorder.reports.size(); ++i)
        QVERIFY2(recorder.reports[i].percent >= 20 && recorder.reports[i].percent <= 50,
                 qPrintable(QString::number(recorder.reports[i].percent)));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 4000);
    QCOMPARE(recorder.count(100), 1);
}

void TestPulseMedia::restartAfterTheEndReusesTheStream()
{
    ReportRecorder recorder;
    m_services.media->mp3Play(fileSource(m_oneSecond), 0, &recorder.label);
    const QList<int> streams = sinkInputs();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 4000);
    QCOMPARE(m_services.media->mp3State(), 0);

    // The stream outlives the end of the file: playing the same file again must take up the old
    // one, not open another.
    m_services.media->mp3Play(fileSource(m_oneSecond), 50, &recorder.label);
    QCOMPARE(m_services.media->mp3State(), 1);
    QCOMPARE(sinkInputs(), streams);
    // The recorder serves both plays, so the second end makes it two. A count still at one would
    // mean that the restarted stream never reported its end.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(100), 2, 3000);
    QCOMPARE(recorder.last(), 100);
}

void TestPulseMedia::newFileReplacesPageMusic()
{
    ReportRecorder first;
    ReportRecorder second;
    m_services.media->mp3Play(fileSource(m_threeSeconds), 0, &first.label);
    const QList<int> before = sinkInputs();
    QCOMPARE(before.size(), 1);
    QTest::qWait(300);

    m_services.media->mp3Play(fileSource(m_twoSecondsMono), 0, &second.label);
    // Reports up to the change of file are allowed; from here on the first label must hear nothing
    // more, not even a 100.
    const qsizetype firstCount = first.reports.size();
    QCOMPARE(m_services.media->mp3State(), 1);
    const QList<int> after = sinkInputs();
    QCOMPARE(after.size(), 1);
    // One stream before and one after, but with another index: a different file gets a stream of
    // its own, and the old one is already gone when mp3Play() returns.
    QVERIFY(after != before);
    QTRY_VERIFY_WITH_TIMEOUT(second.ended(), 4000);
    QCOMPARE(second.count(100), 1);
    QVERIFY(second.reports.size() >= 5);
    QCOMPARE(first.reports.size(), firstCount);
    // The 2 s file ended after about 2 s: its exact length came from the scan, not a guess.
    QVERIFY(second.reports.last().atMs >= 1700);
}

void TestPulseMedia::backgroundMusicLoopsUntilMusicStop()
{
    // A first argument of -1 repeats the music until musicStop(); backgroundMusicOnceEnds() passes
    // 0 for a single run.
    m_services.media->musicPlay(-1, fileSource(m_oneSecond));
    const QList<int> music = sinkInputs();
    QCOMPARE(music.size(), 1);
    QTest::qWait(1500);
    // Asked again for the same music, it plays on.
    m_services.media->musicPlay(-1, fileSource(m_oneSecond));
    QCOMPARE(sinkInputs(), music);
    // Brings the time played to at least 2.2 s, past the second end of the 1 s file, so that the
    // sound measured next can only come from looping.
    QTest::qWait(700);
    QCOMPARE(sinkInputCorked(music.first()), QStringLiteral("no"));
    QVERIFY2(loudestSample(300) > 3000, "still sounding after twice the file's length");
    // Background music does not count in mp3State(), which speaks for page music alone.
    QCOMPARE(m_services.media->mp3State(), 0);

    ReportRecorder recorder;
    m_services.media->mp3Play(fileSource(m_threeSeconds), 0, &recorder.label);
    QCOMPARE(sinkInputs().size(), 2);
    // musicStop() ends page music as well as background music, and the state is 0 at once although
    // the streams may take a moment to go.
    m_services.media->musicStop();
    QCOMPARE(m_services.media->mp3State(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(sinkInputs().isEmpty(), 2000);
    QVERIFY(loudestSample(300) == 0);
    const qsizetype reports = recorder.reports.size();
    QTest::qWait(400);
    QCOMPARE(recorder.reports.size(), reports);
    // Being stopped is not reaching the end, so no 100 may be reported.
    QCOMPARE(recorder.count(100), 0);
}

void TestPulseMedia::backgroundMusicOnceEnds()
{
    m_services.media->musicPlay(0, fileSource(m_oneSecond));
    const QList<int> music = sinkInputs();
    QCOMPARE(music.size(), 1);
    QCOMPARE(sinkInputCorked(music.first()), QStringLiteral("no"));
    // After its single run the stream is not removed but corked, which is how the end can be seen
    // from outside.
    QTRY_COMPARE_WITH_TIMEOUT(sinkInputCorked(music.first()), QStringLiteral("yes"), 4000);
    QCOMPARE(loudestSample(200), 0);
}

void TestPulseMedia::badFilesPlayNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("empty") << QStringLiteral("empty");
    QTest::newRow("truncated") << QStringLiteral("truncated");
    QTest::newRow("random bytes") << QStringLiteral("random");
    QTest::newRow("directory") << QStringLiteral("directory");
    QTest::newRow("fifo") << QStringLiteral("fifo");
}

// The kind "missing" has no branch below, so its path names nothing.
void TestPulseMedia::badFilesPlayNothing()
{
    QFETCH(QString, kind);
    const QString path = m_dir.filePath(kind + QStringLiteral(".mp3"));
    if (kind == QStringLiteral("empty")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == QStringLiteral("truncated")) {
        QFile good(m_threeSeconds);
        QVERIFY(good.open(QIODevice::ReadOnly));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(good.read(300));
    } else if (kind == QStringLiteral("random")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same bytes on every run with the same C library, so that a
        // failure can be repeated.
        std::srand(7);
        for (char& byte : bytes)
            byte = char(std::rand());
        file.write(bytes);
    } else if (kind == QStringLiteral("directory")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QStringLiteral("fifo")) {
        // Opening a FIFO for reading blocks until someone writes to it, so a player that simply
        // opened the path would hang here.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }

    ReportRecorder before;
    ReportRecorder recorder;
    // Good music is already playing when the bad file is asked for: a failed mp3Play() must still
    // end the old music, not leave it running.
    m_services.media->mp3Play(fileSource(m_threeSeconds), 0, &before.label);
    m_services.media->mp3Play(fileSource(path), 0, &recorder.label);
    QCOMPARE(m_services.media->mp3State(), 0);
    m_services.media->musicPlay(-1, fileSource(path));
    QTest::qWait(400);
    QVERIFY(recorder.reports.isEmpty());
    QCOMPARE(m_services.media->mp3State(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(sinkInputs().isEmpty(), 2000);
}

void TestPulseMedia::receiverDestroyedWhilePlaying()
{
    auto recorder = std::make_unique<ReportRecorder>();
    m_services.media->mp3Play(fileSource(m_oneSecond), 0, &recorder->label);
    QTest::qWait(300);
    // Destroys the label in the middle of playing. The music goes on without a receiver, and the
    // state must still fall to 0 when the file ends.
    recorder.reset();
    QTRY_COMPARE_WITH_TIMEOUT(m_services.media->mp3State(), 0, 3000);
    // The end still comes and goes nowhere; a new receiver gets only its own reports.
    ReportRecorder next;
    m_services.media->mp3Play(fileSource(m_oneSecond), 80, &next.label);
    QTRY_VERIFY_WITH_TIMEOUT(next.ended(), 3000);
    QCOMPARE(next.count(100), 1);
}

void TestPulseMedia::destroyedWhilePlaying()
{
    ReportRecorder recorder;
    // The services die at the end of each turn, at starts from 0 to 80 % and after waits from 0 to
    // 240 ms, to hit different moments of starting and playing. The recorder is declared outside
    // the loop, so it outlives them and can notice a late report.
    for (int i = 0; i < 5; ++i) {
        PulseServices services = createPulseServices();
        services.media->mp3Play(fileSource(m_oneSecond), i * 20, &recorder.label);
        services.media->musicPlay(-1, fileSource(m_twoSecondsMono));
        QTest::qWait(i * 60);
    }
    QTRY_VERIFY_WITH_TIMEOUT(sinkInputs().isEmpty(), 3000);
    // Nothing queued by a destroyed service reaches the receiver later.
    const qsizetype reports = recorder.reports.size();
    QTest::qWait(300);
    QCOMPARE(recorder.reports.size(), reports);
}

QTEST_MAIN(TestPulseMedia)
#include "test_pulse_media.moc"
