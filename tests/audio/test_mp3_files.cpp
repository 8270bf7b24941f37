// MP3s as authors' tools make them, made at test time with lame, played against the PulseAudio server named
// by PULSE_SERVER (scripts/with-pulse.sh): the percent rules hold for each. And MP3s that would cost the UI
// thread a read of the whole file. And one MP3 read in place from a folder, a disc image and zip archives.

#include "AudioFixtures.h"
#include "Mp3Decoder.h"
#include "PulseServices.h"
#include "ReportRecorder.h"
#include "ThreadReads.h"

#include <QtEndian>
#include <QtTest>

using namespace audiotest;

namespace {

constexpr double Seconds = 4.0;
constexpr int DurationMs = int(Seconds * 1000);
// The percent rules' tolerance, in percent of the file.
constexpr int Tolerance = 3;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The MP3 inside a RIFF/WAVE file with format tag 0x55 (MPEGLAYER3WAVEFORMAT), as old Windows tools wrote them.
QByteArray riffWave(const QByteArray& mp3, int rate, int channels, int frames)
{
    auto le16 = [](int value) {
        QByteArray bytes(2, '\0');
        qToLittleEndian<quint16>(quint16(value), bytes.data());
        return bytes;
    };
    auto le32 = [](qint64 value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian<quint32>(quint32(value), bytes.data());
        return bytes;
    };
    const QByteArray format = le16(0x55) + le16(channels) + le32(rate) + le32(16000) + le16(1) + le16(0) + le16(12) +
                              le16(1) + le32(2) + le16(417) + le16(1) + le16(1393);
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(format.size()) + format + "fact" + le32(4) + le32(frames) +
                      "data" + le32(mp3.size()) + mp3;
    if (mp3.size() % 2)
        body.append('\0');
    const QByteArray info = "INFOISFT" + le32(6) + QByteArray("folio", 6);
    body += "LIST" + le32(info.size()) + info;
    return "RIFF" + le32(body.size()) + body;
}

// Decodes up to bytes of PCM from where the decoder stands.
QByteArray decodeSome(Mp3Decoder& decoder, qsizetype bytes)
{
    QByteArray pcm(bytes, '\0');
    bool atEnd = false;
    pcm.truncate(qsizetype(decoder.read(reinterpret_cast<unsigned char*>(pcm.data()), std::size_t(bytes), atEnd)));
    return pcm;
}

// The size of a leading ID3v2 tag, or 0.
qint64 id3v2Size(const QByteArray& bytes)
{
    if (bytes.size() < 10 || !bytes.startsWith("ID3"))
        return 0;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i)
        size = size << 7 | (quint8(bytes[i]) & 0x7F);
    return size + 10;
}

} // namespace

class TestMp3Files : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void percentRulesFromTheStart_data() { authorsFiles(); }
    void percentRulesFromTheStart();
    void percentRulesFromForty_data() { authorsFiles(); }
    void percentRulesFromForty();

    void hostileMp3s_data();
    void hostileMp3s();

    void readInPlace_data();
    void readInPlace();

private:
    void authorsFiles();
    QString make(const QString& name, int rate, int channels, const QStringList& options);

    QTemporaryDir m_dir;
    PulseServices m_services;
    QMap<QString, QString> m_files;      // row name -> path
    QString m_oneHour;                   // VBR without a seek table
    QString m_zerosBehind;               // 1 s of music and 30 MiB of zeros
    QMap<QString, MediaSource> m_copies; // of the VBR file, by where it is held
};

QString TestMp3Files::make(const QString& name, int rate, int channels, const QStringList& options)
{
    const QString file = QString(name).replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".mp3");
    const QString path = makeMp3(QDir(m_dir.path()), file, Seconds, rate, channels, options);
    m_files.insert(name, path);
    return path;
}

void TestMp3Files::initTestCase()
{
    if (!serverAnswers())
        QSKIP("no PulseAudio server: PULSE_SERVER is unset or does not answer (run under scripts/with-pulse.sh)");
    soundingSink();
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());

    const QString cbr = make(QStringLiteral("CBR 128 kbit/s"), 44100, 2, {QStringLiteral("-b"), QStringLiteral("128")});
    QVERIFY(readAll(cbr).contains("Info"));
    QVERIFY(readAll(make(QStringLiteral("VBR -V 2"), 44100, 2, {QStringLiteral("-V"), QStringLiteral("2")}))
                .contains("Xing"));
    const QString bare = make(QStringLiteral("VBR without seek table"), 44100, 2,
                              {QStringLiteral("-V"), QStringLiteral("2"), QStringLiteral("-t")});
    QVERIFY(!readAll(bare).contains("Xing") && !readAll(bare).contains("Info"));
    make(QStringLiteral("ABR 96 kbit/s"), 44100, 2, {QStringLiteral("--abr"), QStringLiteral("96")});
    make(QStringLiteral("MPEG-2 22.05 kHz"), 22050, 2, {QStringLiteral("-b"), QStringLiteral("64")});
    make(QStringLiteral("MPEG-2.5 11.025 kHz"), 11025, 2, {QStringLiteral("-b"), QStringLiteral("32")});
    make(QStringLiteral("mono"), 44100, 1,
         {QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("-b"), QStringLiteral("64")});

    // Noise compresses badly: a picture of 600 KB and more.
    const QString art = dir.filePath(QStringLiteral("cover.jpg"));
    QProcess convert;
    convert.start(QStringLiteral("convert"),
                  {QStringLiteral("-size"), QStringLiteral("700x700"), QStringLiteral("xc:"), QStringLiteral("+noise"),
                   QStringLiteral("Random"), QStringLiteral("-quality"), QStringLiteral("95"), art});
    QVERIFY(convert.waitForFinished(60000) && convert.exitCode() == 0);
    const QString tagged = make(QStringLiteral("ID3v2 with a large picture"), 44100, 2,
                                {QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("--ti"), art});
    QVERIFY2(id3v2Size(readAll(tagged)) >= 500 * 1024, qPrintable(QString::number(id3v2Size(readAll(tagged)))));
    const QString v1 = make(QStringLiteral("ID3v1"), 44100, 2,
                            {QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("--id3v1-only"),
                             QStringLiteral("--tt"), QStringLiteral("Title")});
    QVERIFY(readAll(v1).right(128).startsWith("TAG"));
    const QString riff = dir.filePath(QStringLiteral("RIFF.mp3"));
    QVERIFY(writeAll(riff, riffWave(readAll(cbr), 44100, 2, int(Seconds * 44100))));
    m_files.insert(QStringLiteral("RIFF/WAVE wrapper, tag 0x55, named .mp3"), riff);
    for (const QString& path : std::as_const(m_files))
        QVERIFY2(!path.isEmpty(), "lame failed");

    // An hour of VBR without a seek table: ten seconds from lame, repeated.
    const QString ten = makeMp3(dir, QStringLiteral("ten.mp3"), 10.0, 44100, 2,
                                {QStringLiteral("-V"), QStringLiteral("2"), QStringLiteral("-t")});
    QVERIFY(!ten.isEmpty());
    m_oneHour = dir.filePath(QStringLiteral("hour.mp3"));
    QVERIFY(writeAll(m_oneHour, readAll(ten).repeated(360)));
    const QString one = makeMp3(dir, QStringLiteral("one.mp3"), 1.0);
    m_zerosBehind = dir.filePath(QStringLiteral("zeros.mp3"));
    QVERIFY(writeAll(m_zerosBehind, readAll(one) + QByteArray(30 * 1024 * 1024, '\0')));

    QString problem;
    m_copies = publishedCopies(dir, m_files.value(QStringLiteral("VBR -V 2")), problem);
    QVERIFY2(!m_copies.isEmpty(), qPrintable(problem));
}

void TestMp3Files::init()
{
    m_services = createPulseServices();
}

void TestMp3Files::cleanup()
{
    m_services = PulseServices();
    QTRY_VERIFY_WITH_TIMEOUT(sinkInputs().isEmpty(), 3000);
}

void TestMp3Files::authorsFiles()
{
    QTest::addColumn<QString>("path");
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.value();
}

void TestMp3Files::percentRulesFromTheStart()
{
    QFETCH(QString, path);
    ReportRecorder recorder;
    m_services.media->mp3Play(fileSource(path), 0, &recorder.label);
    QCOMPARE(m_services.media->mp3State(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), DurationMs + 3000);
    const qint64 endedAt = recorder.reports.last().atMs;
    QTest::qWait(400);
    QCOMPARE(recorder.count(100), 1);
    QCOMPARE(recorder.last(), 100);

    // The whole file played, no more: its length is right.
    QVERIFY2(std::abs(endedAt - DurationMs) <= DurationMs * Tolerance / 100, qPrintable(QString::number(endedAt)));
    // About half at half the duration: the report nearest to it matches its time.
    const auto half =
        std::min_element(recorder.reports.begin(), recorder.reports.end() - 1, [](const auto& a, const auto& b) {
            return std::abs(a.atMs - DurationMs / 2) < std::abs(b.atMs - DurationMs / 2);
        });
    QVERIFY2(std::abs(half->atMs - DurationMs / 2) <= 200, qPrintable(QString::number(half->atMs)));
    const double expected = 100.0 * double(half->atMs) / DurationMs;
    QVERIFY2(std::abs(half->percent - expected) <= Tolerance,
             qPrintable(QStringLiteral("%1 % at %2 ms").arg(half->percent).arg(half->atMs)));
    for (qsizetype i = 1; i < recorder.reports.size(); ++i)
        QVERIFY(recorder.reports[i].percent >= recorder.reports[i - 1].percent);
}

void TestMp3Files::percentRulesFromForty()
{
    QFETCH(QString, path);
    ReportRecorder recorder;
    m_services.media->mp3Play(fileSource(path), 40, &recorder.label);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.reports.isEmpty(), 2000);
    const int first = recorder.reports.first().percent;
    QVERIFY2(first >= 40 && first <= 40 + Tolerance, qPrintable(QString::number(first)));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), DurationMs + 3000);
    const qint64 endedAt = recorder.reports.last().atMs;
    QTest::qWait(400);
    QCOMPARE(recorder.count(100), 1);
    // What played was the last 60 % of the file: the seek landed at 40 % of the real sound.
    const qint64 rest = DurationMs * 60 / 100;
    QVERIFY2(std::abs(endedAt - rest) <= DurationMs * Tolerance / 100,
             qPrintable(QStringLiteral("ended after %1 ms, expected %2 ms").arg(endedAt).arg(rest)));
}

void TestMp3Files::hostileMp3s_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("an hour of VBR without a seek table") << QStringLiteral("hour");
    QTest::newRow("a 600 KB picture in front") << QStringLiteral("tagged");
    QTest::newRow("30 MiB of zeros behind a second of music") << QStringLiteral("zeros");
}

void TestMp3Files::hostileMp3s()
{
    QFETCH(QString, kind);
    const QString path = kind == u"hour"     ? m_oneHour
                         : kind == u"tagged" ? m_files.value(QStringLiteral("ID3v2 with a large picture"))
                                             : m_zerosBehind;
    ReportRecorder recorder;
    // Starting reads the first frames on the UI thread, never the file: the length is scanned elsewhere.
    const ThreadReads before = ThreadReads::now();
    m_services.media->mp3Play(fileSource(path), 0, &recorder.label);
    const ThreadReads reads = ThreadReads::now().since(before);
    QVERIFY2(reads.bytes < 256 * 1024 && reads.calls < 32,
             qPrintable(QStringLiteral("%1 bytes in %2 reads").arg(reads.bytes).arg(reads.calls)));
    QCOMPARE(m_services.media->mp3State(), 1);

    // Once the length is known the progress rules hold.
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.reports.isEmpty(), 3000);
    QVERIFY(recorder.reports.first().percent <= 1);
    if (kind == u"zeros") {
        // The zeros are no sound: the second of music ends, once.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 4000);
        QVERIFY2(std::abs(recorder.reports.last().atMs - 1000) <= 1000 * Tolerance / 100 + 30,
                 qPrintable(QString::number(recorder.reports.last().atMs)));
        QTest::qWait(300);
        QCOMPARE(recorder.count(100), 1);
        return;
    }
    const qsizetype reported = recorder.reports.size();
    m_services.media->mp3Play(fileSource(path), 50, &recorder.label);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.reports.size() > reported, 3000);
    const int atHalf = recorder.reports[reported].percent;
    QVERIFY2(atHalf >= 50 && atHalf <= 50 + Tolerance, qPrintable(QString::number(atHalf)));
    // The tone rises from 300 to 900 Hz over each ten seconds of the hour; half an hour in, a new ten
    // seconds begins: near 300 Hz. In the four-second file, half way is near 600 Hz.
    const double frequency = playedFrequency(600, 250);
    const double expected = kind == u"hour" ? 335 : 660;
    QVERIFY2(std::abs(frequency - expected) < 80, qPrintable(QString::number(frequency)));
}

void TestMp3Files::readInPlace_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString& kind : m_copies.keys())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestMp3Files::readInPlace()
{
    QFETCH(QString, kind);
    const MediaSource source = m_copies.value(kind);
    Mp3Decoder expected;
    QVERIFY(expected.openBytes(readAll(m_files.value(QStringLiteral("VBR -V 2")))) && expected.scan());
    Mp3Decoder decoder;
    QVERIFY(decoder.openStream(source.open()) && decoder.scan());
    QCOMPARE(decoder.lengthFrames(), expected.lengthFrames());
    // Back and forth, as the progress knob goes: the same samples as the file's own.
    for (const int percent : {73, 12, 99, 0, 41}) {
        QVERIFY(expected.seekPercent(percent) && decoder.seekPercent(percent));
        const QByteArray pcm = decodeSome(expected, 64 * 1024);
        QVERIFY(!pcm.isEmpty());
        QVERIFY2(decodeSome(decoder, 64 * 1024) == pcm, qPrintable(QStringLiteral("at %1 %").arg(percent)));
    }

    // Played from 90 %: the progress starts there and the last tenth of the file plays to its end.
    ReportRecorder recorder;
    m_services.media->mp3Play(source, 90, &recorder.label);
    QCOMPARE(m_services.media->mp3State(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.reports.isEmpty(), 2000);
    const int first = recorder.reports.first().percent;
    QVERIFY2(first >= 90 && first <= 90 + Tolerance, qPrintable(QString::number(first)));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), DurationMs);
    const qint64 rest = DurationMs * 10 / 100;
    QVERIFY2(std::abs(recorder.reports.last().atMs - rest) <= DurationMs * Tolerance / 100,
             qPrintable(QString::number(recorder.reports.last().atMs)));
}

QTEST_MAIN(TestMp3Files)
#include "test_mp3_files.moc"
