// The media and volume services without a usable server: none at all, a hung one, one that dies or comes late.
// These make their own servers (or none) and need no PULSE_SERVER from outside.

#include "AudioFixtures.h"
#include "FeedbackLabel.h"
#include "PulseServices.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace audiotest;

class TestPulseFailures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void missingServerPlaysNothing();
    void hungServerIsGivenUpQuickly();
    void serverDyingMidPlayStopsEverything();

private:
    QTemporaryDir m_dir;
    QString m_mp3;
};

void TestPulseFailures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_mp3 = makeMp3(QDir(m_dir.path()), QStringLiteral("two.mp3"), 2.0);
    QVERIFY2(!m_mp3.isEmpty(), "lame failed");
}

void TestPulseFailures::missingServerPlaysNothing()
{
    EnvironmentGuard server("PULSE_SERVER", "unix:" + QFile::encodeName(m_dir.filePath(QStringLiteral("none"))));
    FeedbackLabel label(QStringLiteral("progress"), QString(), nullptr);
    int reports = 0;
    connect(&label, &FeedbackLabel::feedback, &label, [&reports] { ++reports; });

    QElapsedTimer clock;
    clock.start();
    PulseServices services = createPulseServices();
    QCOMPARE(services.volume->volumeOpen(0), 0);
    services.volume->volumeSet(30000, 30000);
    services.volume->volumeMute(true);
    services.volume->volumeClose(0);
    services.media->mp3Play(fileSource(m_mp3), 0, &label);
    QCOMPARE(services.media->mp3State(), 0);
    services.media->mp3Pause();
    services.media->mp3Resume();
    QCOMPARE(services.media->mp3State(), 0);
    services.media->musicPlay(-1, fileSource(m_mp3));
    services.media->musicStop();
    // A refused connection fails at once; nothing may wait for libpulse's own 30 s timeout.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(300);
    QCOMPARE(reports, 0);
}

void TestPulseFailures::hungServerIsGivenUpQuickly()
{
    const QString socket = m_dir.filePath(QStringLiteral("hung"));
    HungServer hung(socket);
    QVERIFY(hung.listening());
    EnvironmentGuard server("PULSE_SERVER", "unix:" + QFile::encodeName(socket));

    QElapsedTimer clock;
    clock.start();
    PulseServices services = createPulseServices();
    QCOMPARE(services.volume->volumeOpen(0), 0);
    const qint64 firstAnswer = clock.elapsed();
    QVERIFY2(firstAnswer < 3000, qPrintable(QString::number(firstAnswer)));

    // A drag calls on every mouse move: within the back-off these give up at once.
    clock.restart();
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(services.volume->volumeOpen(0), 0);
        services.volume->volumeSet(i * 1000, i * 1000);
    }
    FeedbackLabel label(QStringLiteral("progress"), QString(), nullptr);
    services.media->mp3Play(fileSource(m_mp3), 0, &label);
    QCOMPARE(services.media->mp3State(), 0);
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
}

void TestPulseFailures::serverDyingMidPlayStopsEverything()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        QSKIP("pulseaudio is not installed");
    PrivateServer server(m_dir.filePath(QStringLiteral("private")));
    EnvironmentGuard address("PULSE_SERVER", server.address());

    // Not there yet when the services start...
    PulseServices services = createPulseServices();
    QCOMPARE(services.volume->volumeOpen(0), 0);
    QVERIFY(server.start());
    // ...and found once the back-off has passed.
    QTRY_COMPARE_WITH_TIMEOUT(services.volume->volumeOpen(0), 1, 8000);

    FeedbackLabel label(QStringLiteral("progress"), QString(), nullptr);
    QList<int> reports;
    connect(&label, &FeedbackLabel::feedback, &label, [&reports](int percent) { reports.append(percent); });
    services.media->mp3Play(fileSource(m_mp3), 0, &label);
    services.media->musicPlay(-1, fileSource(m_mp3));
    QCOMPARE(services.media->mp3State(), 1);
    QTest::qWait(300);

    server.kill();
    QTRY_COMPARE_WITH_TIMEOUT(services.media->mp3State(), 0, 3000);
    QCOMPARE(services.volume->volumeOpen(0), 0);
    QTest::qWait(2500);
    QVERIFY(!reports.contains(100));
    QCOMPARE(services.media->mp3State(), 0);

    // Back again: everything works on a new connection.
    QVERIFY(server.start());
    QTRY_COMPARE_WITH_TIMEOUT(services.volume->volumeOpen(0), 1, 8000);
    services.media->mp3Play(fileSource(m_mp3), 90, &label);
    QCOMPARE(services.media->mp3State(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(reports.contains(100), 3000);
    QCOMPARE(reports.count(100), 1);
}

QTEST_MAIN(TestPulseFailures)
#include "test_pulse_failures.moc"
