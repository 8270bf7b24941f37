// The sound module loaded off the start path, against the PulseAudio server named by PULSE_SERVER
// (scripts/with-pulse.sh).

#include "AudioFixtures.h"
#include "DamagedModules.h"
#include "FeedbackLabel.h"
#include "SoundModuleLoader.h"

#include <QtTest>

using namespace audiotest;

// Drives LazySoundServices, which loads the sound module when it is needed, and checks both the
// moment of loading and what is left when the module cannot be used. Background music alone waits
// for the first paint of a window; page music, the volume or load() bring the module in at once.
// The tests of the module file itself run without a server, while those that look for streams skip
// themselves when m_server is false.
class TestSoundModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void unusableModuleLeavesTheProgramSilent_data();
    void unusableModuleLeavesTheProgramSilent();
    void checkedModuleLoadsFromAnyFolder();
    void backgroundMusicWaitsForTheFirstPaint();
    void musicStoppedBeforeTheModuleNeverPlays();
    void pageMusicAndVolumeLoadTheModuleAtOnce();

private:
    bool m_server = false;
    QTemporaryDir m_dir;
    QString m_threeSeconds;
};

void TestSoundModule::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = serverAnswers();
    // The file is made only when there is a server. The test of unusable modules still passes its
    // path, which does no harm as nothing gets to play it.
    if (m_server) {
        m_threeSeconds = makeMp3(QDir(m_dir.path()), QStringLiteral("three.mp3"), 3.0);
        QVERIFY2(!m_threeSeconds.isEmpty(), "lame failed");
    }
}

void TestSoundModule::cleanup()
{
    if (m_server)
        QTRY_VERIFY_WITH_TIMEOUT(sinkInputs().isEmpty(), 3000);
}

void TestSoundModule::unusableModuleLeavesTheProgramSilent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    for (const auto& [kind, reason] : DamagedModuleKinds)
        QTest::newRow(qPrintable(kind)) << kind << reason;
}

// No crash (a cut module mapped in would raise SIGBUS), no hang on a FIFO: one line on standard error, then
// silence.
void TestSoundModule::unusableModuleLeavesTheProgramSilent()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(placeModule(QStringLiteral(FOLIO_SOUND_MODULE_DIR "/libfolio_sound.so"), folder.path(), kind));
    LazySoundServices sound(folder.path());
    sound.loadAfterFirstPaint(); // as the program does: the check starts at once, on a thread of its own
    // Has to stand before the calls that need the module. The test fails if the warning never
    // comes, and reason is read as part of the regular expression.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^sound is off: .*/libfolio_sound\\.so "_qs + reason));
    FeedbackLabel label(QStringLiteral("标签1"), QString(), nullptr);
    sound.mp3Play(fileSource(m_dir.filePath(QStringLiteral("three.mp3"))), 0, &label);
    sound.musicPlay(-1, fileSource(m_dir.filePath(QStringLiteral("three.mp3"))));
    // From here on the calls must return 0 or do nothing, just as if there were no sound at all.
    QCOMPARE(sound.mp3State(), 0);
    QCOMPARE(sound.volumeOpen(4), 0);
    sound.volumeSet(100, 100);
    sound.volumeMute(true);
    sound.volumeClose(2);
    sound.musicStop();
    QVERIFY(!sound.load());
}

void TestSoundModule::checkedModuleLoadsFromAnyFolder()
{
    QTemporaryDir folder;
    // An intact copy in a temporary folder must be accepted, so the check cannot depend on the
    // folder the module was built in.
    QVERIFY(placeModule(QStringLiteral(FOLIO_SOUND_MODULE_DIR "/libfolio_sound.so"), folder.path(), u"good"_qs));
    LazySoundServices sound(folder.path());
    QVERIFY(sound.load());
}

void TestSoundModule::backgroundMusicWaitsForTheFirstPaint()
{
    if (!m_server)
        QSKIP("no PulseAudio server (run under scripts/with-pulse.sh)");
    LazySoundServices sound(QStringLiteral(FOLIO_SOUND_MODULE_DIR));
    sound.loadAfterFirstPaint();
    sound.musicPlay(-1, fileSource(m_threeSeconds));
    // The event loop runs for 200 ms without any window, so music that started by timer or on an
    // idle loop would show up here.
    QTest::qWait(200);
    QVERIFY(sinkInputs().isEmpty());

    QWidget window;
    window.resize(200, 100);
    // Showing the window brings the first paint, which releases the music asked for above.
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(sinkInputs().size(), 1, 3000);
    sound.musicStop();
}

void TestSoundModule::musicStoppedBeforeTheModuleNeverPlays()
{
    if (!m_server)
        QSKIP("no PulseAudio server (run under scripts/with-pulse.sh)");
    LazySoundServices sound(QStringLiteral(FOLIO_SOUND_MODULE_DIR));
    sound.loadAfterFirstPaint();
    sound.musicPlay(-1, fileSource(m_threeSeconds));
    sound.musicStop();
    // Loads the module without a paint. The request that musicStop() cancelled must not come back
    // to life now.
    QVERIFY(sound.load());
    QTest::qWait(500);
    QVERIFY(sinkInputs().isEmpty());

    // Once loaded, background music is no longer held back.
    sound.musicPlay(-1, fileSource(m_threeSeconds));
    // No window is shown in this test, so the music can start only because the module is already
    // loaded.
    QTRY_COMPARE_WITH_TIMEOUT(sinkInputs().size(), 1, 3000);
    sound.musicStop();
}

void TestSoundModule::pageMusicAndVolumeLoadTheModuleAtOnce()
{
    if (!m_server)
        QSKIP("no PulseAudio server (run under scripts/with-pulse.sh)");
    LazySoundServices sound(QStringLiteral(FOLIO_SOUND_MODULE_DIR));
    sound.loadAfterFirstPaint();
    FeedbackLabel label(QStringLiteral("标签1"), QString(), nullptr);
    QList<int> reports;
    connect(&label, &FeedbackLabel::feedback, this, [&reports](int percent, int) { reports.append(percent); });
    sound.mp3Play(fileSource(m_threeSeconds), 50, &label);
    // No window has been painted, so mp3Play() itself must have loaded the module before it
    // returned.
    QCOMPARE(sound.mp3State(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), 3000);
    // The limits are wide, but they rule out a start from the beginning of the file and an
    // immediate end.
    QVERIFY2(reports.first() >= 45 && reports.first() < 100, qPrintable(QString::number(reports.first())));
    QVERIFY(sound.volumeOpen(4) != 0);
    sound.volumeClose(2);
    sound.musicStop();
    QCOMPARE(sound.mp3State(), 0);
}

QTEST_MAIN(TestSoundModule)
#include "test_sound_module.moc"
