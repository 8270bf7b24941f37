// The system volume against the PulseAudio server named by PULSE_SERVER (scripts/with-pulse.sh), read back
// with pactl.

#include "AudioFixtures.h"
#include "FeedbackLabel.h"
#include "PulseServices.h"

#include <QtTest>

using namespace audiotest;

namespace {

// Channel name to raw volume of the default sink, e.g. {"front-left": 65536, "front-right": 65536}.
QMap<QString, int> defaultSinkVolumes()
{
    QMap<QString, int> volumes;
    const QString text = pactl({QStringLiteral("get-sink-volume"), QStringLiteral("@DEFAULT_SINK@")});
    // Matches parts such as "front-left: 65536 /", taking the raw number before the first slash
    // and passing over the percentage and decibels behind it. If pactl prints nothing usable the
    // map stays empty, which no expected value equals.
    const QRegularExpression channel(QStringLiteral("([a-z0-9-]+): (\\d+) /"));
    for (auto it = channel.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        volumes.insert(match.captured(1), match.captured(2).toInt());
    }
    return volumes;
}

QString defaultSinkMute()
{
    return pactl({QStringLiteral("get-sink-mute"), QStringLiteral("@DEFAULT_SINK@")}).trimmed();
}

using Volumes = QMap<QString, int>;

} // namespace

// The tests change settings that live on the server and outlast the services, namely the default
// sink, its volume and its mute. m_defaultSink keeps the name found at the start, so that
// cleanup() can lead the server back to it after a test, passed or failed.
class TestPulseVolume : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void setReadsBack_data();
    void setReadsBack();
    void muteReadsBack();
    void mapsOntoTheDefaultSinksChannels_data();
    void mapsOntoTheDefaultSinksChannels();
    void oneConnectionForMusicAndVolume();

private:
    PulseServices m_services;
    QString m_defaultSink;
};

void TestPulseVolume::initTestCase()
{
    if (!serverAnswers())
        QSKIP("no PulseAudio server: PULSE_SERVER is unset or does not answer (run under scripts/with-pulse.sh)");
    // Read before any test loads a sink of its own and makes it the default.
    m_defaultSink = pactl({QStringLiteral("get-default-sink")}).trimmed();
    QVERIFY(!m_defaultSink.isEmpty());
}

void TestPulseVolume::init()
{
    m_services = createPulseServices();
    // volumeOpen() returns 1 on success, so the tests start with a working connection.
    QCOMPARE(m_services.volume->volumeOpen(0), 1);
}

void TestPulseVolume::cleanup()
{
    // The services go first, so that none is left to react to the changes below. The volume is
    // then set to 100 % and unmuted, not to the level found at the start.
    m_services = PulseServices();
    pactl({QStringLiteral("set-default-sink"), m_defaultSink});
    pactl({QStringLiteral("set-sink-volume"), m_defaultSink, QStringLiteral("65536")});
    pactl({QStringLiteral("set-sink-mute"), m_defaultSink, QStringLiteral("0")});
}

void TestPulseVolume::setReadsBack_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("leftRaw");
    QTest::addColumn<int>("rightRaw");
    // raw = (v * 65536 + 32767) / 65535, 65536 being 100 %.
    QTest::newRow("full") << 65535 << 65535 << 65536 << 65536;
    QTest::newRow("silent") << 0 << 0 << 0 << 0;
    // By the formula v stays as it is below 32768 and becomes v + 1 from there on: 32768 gives
    // 32769, 16384 stays 16384. At 32768 the product v * 65536 is 2147483648, already one too
    // large for a signed 32-bit int.
    QTest::newRow("half and a quarter") << 32768 << 16384 << 32769 << 16384;
    QTest::newRow("one step below full") << 65534 << 1 << 65535 << 1;
    // Values are limited to 0 to 65535 before the formula is applied: -1928 counts as 0, and 86738
    // as 65535, which gives 65536.
    QTest::newRow("clamped both ways") << -1928 << 86738 << 0 << 65536;
}

void TestPulseVolume::setReadsBack()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, leftRaw);
    QFETCH(int, rightRaw);
    // Close and open again, as a drag does on every step.
    m_services.volume->volumeSet(12345, 54321);
    // The pair just set occurs in no row, so a read-back that matches can only come from the
    // second volumeSet().
    m_services.volume->volumeClose(0);
    QCOMPARE(m_services.volume->volumeOpen(0), 1);
    m_services.volume->volumeSet(left, right);
    m_services.volume->volumeClose(0);
    const Volumes expected{{QStringLiteral("front-left"), leftRaw}, {QStringLiteral("front-right"), rightRaw}};
    QCOMPARE(defaultSinkVolumes(), expected);
}

void TestPulseVolume::muteReadsBack()
{
    m_services.volume->volumeMute(true);
    QCOMPARE(defaultSinkMute(), QStringLiteral("Mute: yes"));
    // Setting the volume while muted must not lift the mute, yet the new value has to be there
    // once the mute is taken off.
    m_services.volume->volumeSet(20000, 20000);
    QCOMPARE(defaultSinkMute(), QStringLiteral("Mute: yes"));
    m_services.volume->volumeMute(false);
    QCOMPARE(defaultSinkMute(), QStringLiteral("Mute: no"));
    // 20000 is below 32768, so the raw value is the same number.
    QCOMPARE(defaultSinkVolumes().value(QStringLiteral("front-left")), 20000);
}

void TestPulseVolume::mapsOntoTheDefaultSinksChannels_data()
{
    QTest::addColumn<QString>("channelMap");
    QTest::addColumn<Volumes>("expected");
    // left 65535 and right 16384; channels on neither side get their average 40959.
    QTest::newRow("mono") << QStringLiteral("mono") << Volumes{{QStringLiteral("mono"), 40960}};
    QTest::newRow("5.1") << QStringLiteral("front-left,front-right,rear-left,rear-right,front-center,lfe")
                         << Volumes{{QStringLiteral("front-left"), 65536},   {QStringLiteral("front-right"), 16384},
                                    {QStringLiteral("rear-left"), 65536},    {QStringLiteral("rear-right"), 16384},
                                    {QStringLiteral("front-center"), 40960}, {QStringLiteral("lfe"), 40960}};
    // The right side comes first here, so a mapping by position instead of by channel name would
    // fail.
    QTest::newRow("side and aux") << QStringLiteral("side-right,aux0,side-left")
                                  << Volumes{{QStringLiteral("side-right"), 16384},
                                             {QStringLiteral("aux0"), 40960},
                                             {QStringLiteral("side-left"), 65536}};
}

void TestPulseVolume::mapsOntoTheDefaultSinksChannels()
{
    QFETCH(QString, channelMap);
    QFETCH(Volumes, expected);
    // The channel count is the number of commas plus one, 6 for the 5.1 row, and has to agree with
    // the map. pactl prints the index of the loaded module, which is needed to unload it later.
    const QString module =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=mapped"),
               QStringLiteral("norewinds=1"), QStringLiteral("channels=%1").arg(channelMap.count(QLatin1Char(',')) + 1),
               QStringLiteral("channel_map=") + channelMap})
            .trimmed();
    QVERIFY(!module.isEmpty());
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("mapped")});

    // The service hears of the new default sink from the server, a moment after pactl returns.
    const auto setAndRead = [this] {
        // Opens and sets anew on each try, because an early try may still reach the old default
        // sink while the reading already comes from the new one.
        m_services.volume->volumeOpen(0);
        m_services.volume->volumeSet(65535, 16384);
        return defaultSinkVolumes();
    };
    QTRY_COMPARE_WITH_TIMEOUT(setAndRead(), expected, 3000);

    // Its sink gone, the service follows the server's next default.
    pactl({QStringLiteral("unload-module"), module});
    // Back on the usual stereo sink there are just two channels, so the whole map must change, not
    // only its values.
    const Volumes stereo{{QStringLiteral("front-left"), 65536}, {QStringLiteral("front-right"), 16384}};
    QTRY_COMPARE_WITH_TIMEOUT(setAndRead(), stereo, 3000);
}

void TestPulseVolume::oneConnectionForMusicAndVolume()
{
    QTemporaryDir dir;
    const QString mp3 = makeMp3(QDir(dir.path()), QStringLiteral("one.mp3"), 1.0);
    QVERIFY(!mp3.isEmpty());
    FeedbackLabel label(QStringLiteral("progress"), QString(), nullptr);
    m_services.media->mp3Play(fileSource(mp3), 0, &label);
    m_services.media->musicPlay(-1, fileSource(mp3));
    m_services.volume->volumeSet(30000, 30000);
    // Page music and background music are two streams at the same time.
    QCOMPARE(sinkInputs().size(), 2);
    // Earlier tests' connections may take the server a moment to forget.
    const auto folioClients = [] {
        // A connection is one client on the server, so counting this name counts the program's
        // connections. One is expected although media and volume are both in use.
        return pactl({QStringLiteral("list"), QStringLiteral("clients")})
            .count(QStringLiteral("application.name = \"folio\""));
    };
    QTRY_COMPARE_WITH_TIMEOUT(folioClients(), 1, 2000);
}

QTEST_MAIN(TestPulseVolume)
#include "test_pulse_volume.moc"
