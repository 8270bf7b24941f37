#pragma once

// Helpers for the audio tests and benchmarks: MP3 files made with lame, pactl queries, and private servers.

#include "FolderPublication.h"
#include "HungServer.h"
#include "ImageReader.h"
#include "MediaService.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <unistd.h>

namespace audiotest {

// The file at path as the program hands music over: through a publication of its folder, keyed by the path.
inline MediaSource fileSource(const QString& path)
{
    const QFileInfo info(path);
    const std::shared_ptr<const Publication> folder = FolderPublication::open(QFile::encodeName(info.absolutePath()));
    const PublicationPath name = PublicationPath::fromText(info.fileName());
    return {path, [folder, name]() -> std::unique_ptr<ResourceStream> {
                if (!folder)
                    return nullptr;
                const Resource resource = folder->find(name);
                return resource.kind == ResourceKind::File ? folder->stream(resource) : nullptr;
            }};
}

// Runs a tool and returns its standard output; empty when it fails or takes longer than timeoutMs.
inline QString run(const QString& program, const QStringList& arguments, int timeoutMs = 10000, int* status = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        if (status)
            *status = -1;
        return {};
    }
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString pactl(const QStringList& arguments)
{
    return run(QStringLiteral("pactl"), arguments, 5000);
}

// The server named by PULSE_SERVER answers.
inline bool serverAnswers()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return false;
    int status = -1;
    run(QStringLiteral("pactl"), {QStringLiteral("info")}, 5000, &status);
    return status == 0;
}

// The server's default sink unmuted at full volume: the test run shares one server, and a reading before may
// have left it muted or quiet, which a test that listens to the sink would take for silence.
inline void soundingSink()
{
    pactl({QStringLiteral("set-sink-mute"), QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("0")});
    pactl({QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("65536")});
}

// The copies of an MP3 as readers hold it, each by its kind: "folder", "iso", "stored zip", "deflated zip", and
// with sevenZip "7z". The images are made with the tools people use; empty, with problem set, when one cannot be
// made.
inline QMap<QString, MediaSource> publishedCopies(const QDir& dir, const QString& mp3, QString& problem,
                                                  bool sevenZip = false)
{
    const QString source = dir.filePath(QStringLiteral("published"));
    const QString stored = QStringLiteral("MP3/MUSIC.MP3");
    if (!QDir().mkpath(source + QStringLiteral("/MP3")) || !QFile::copy(mp3, source + u'/' + stored)) {
        problem = QStringLiteral("cannot copy the MP3");
        return {};
    }
    QMap<QString, MediaSource> copies;
    copies.insert(QStringLiteral("folder"), fileSource(source + u'/' + stored));
    struct Image {
        QString kind;
        QString file;
        QString program;
        QStringList options;
    };
    QList<Image> images{
        {QStringLiteral("iso"),
         dir.filePath(QStringLiteral("music.iso")),
         QStringLiteral("genisoimage"),
         {QStringLiteral("-quiet"), QStringLiteral("-J"), QStringLiteral("-R"), QStringLiteral("-o")}},
        {QStringLiteral("stored zip"),
         dir.filePath(QStringLiteral("stored.zip")),
         QStringLiteral("zip"),
         {QStringLiteral("-0qrD")}},
        {QStringLiteral("deflated zip"),
         dir.filePath(QStringLiteral("deflated.zip")),
         QStringLiteral("zip"),
         {QStringLiteral("-9qrD")}},
    };
    if (sevenZip)
        images.append({QStringLiteral("7z"),
                       dir.filePath(QStringLiteral("music.7z")),
                       QStringLiteral("7z"),
                       {QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-bso0")}});
    for (const Image& image : images) {
        QProcess tool;
        tool.setWorkingDirectory(source);
        tool.start(image.program, image.options + QStringList{image.file, QStringLiteral(".")});
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
            problem = image.program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(tool.readAllStandardError());
            return {};
        }
        const std::shared_ptr<const ImageReader> reader = ImageReader::open(QFile::encodeName(image.file)).reader;
        if (!reader) {
            problem = image.file + QStringLiteral(" does not open");
            return {};
        }
        copies.insert(image.kind, {image.kind, [reader, stored] { return reader->stream(stored.toUtf8()); }});
    }
    // The zip's first local header names the method: 0 stored, 8 deflated.
    QFile deflated(dir.filePath(QStringLiteral("deflated.zip")));
    if (!deflated.open(QIODevice::ReadOnly) || deflated.read(10).mid(8) != QByteArray("\x08\x00", 2)) {
        problem = QStringLiteral("zip did not deflate the MP3");
        return {};
    }
    return copies;
}

// A 16-bit WAV file of a tone that rises over its length, so different positions sound different.
inline bool writeWav(const QString& path, double seconds, int rate, int channels)
{
    const qint32 frames = qint32(seconds * rate);
    const qint32 dataBytes = frames * channels * 2;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << qint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << qint32(16) << qint16(1) << qint16(channels) << qint32(rate) << qint32(rate * channels * 2)
        << qint16(channels * 2) << qint16(16);
    out.writeRawData("data", 4);
    out << qint32(dataBytes);
    double phase = 0;
    for (qint32 i = 0; i < frames; ++i) {
        const double frequency = 300.0 + 600.0 * i / frames;
        phase += 2 * M_PI * frequency / rate;
        const auto sample = qint16(12000 * std::sin(phase));
        for (int c = 0; c < channels; ++c)
            out << sample;
    }
    return out.status() == QDataStream::Ok;
}

// Encodes a tone of the given length with lame; returns the MP3's path, empty on failure.
inline QString makeMp3(const QDir& dir, const QString& name, double seconds, int rate = 44100, int channels = 2,
                       const QStringList& lameOptions = {})
{
    const QString wav = dir.filePath(name + QStringLiteral(".wav"));
    const QString mp3 = dir.filePath(name);
    if (!writeWav(wav, seconds, rate, channels))
        return {};
    int status = -1;
    run(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + lameOptions + QStringList{wav, mp3}, 60000,
        &status);
    QFile::remove(wav);
    return status == 0 && QFile::exists(mp3) ? mp3 : QString();
}

// Indexes of the sink inputs (playback streams) on the server.
inline QList<int> sinkInputs()
{
    QList<int> indexes;
    const QStringList lines = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        indexes.append(line.section(QLatin1Char('\t'), 0, 0).toInt());
    return indexes;
}

// "yes", "no", or empty when there is no such sink input.
inline QString sinkInputCorked(int index)
{
    const QString all = pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
    const QString head = QStringLiteral("Sink Input #%1\n").arg(index);
    const qsizetype at = all.indexOf(head);
    if (at < 0)
        return {};
    const QRegularExpression corked(QStringLiteral("Corked: (\\w+)"));
    const QRegularExpressionMatch match = corked.match(all, at);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Left-channel samples of the next ms milliseconds the default sink plays (44.1 kHz); fewer only when parec
// fails or stalls for seconds.
inline QList<qint16> recordSink(int ms)
{
    QProcess recorder;
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"), QStringLiteral("--raw"),
                    QStringLiteral("--latency-msec=20")});
    const qsizetype wanted = qsizetype(ms) * 44100 / 1000 * 4;
    QByteArray data;
    if (recorder.waitForStarted(3000)) {
        while (data.size() < wanted && recorder.waitForReadyRead(3000))
            data += recorder.readAllStandardOutput();
    }
    recorder.kill();
    recorder.waitForFinished(3000);
    QList<qint16> left;
    for (qsizetype i = 0; i + 3 < std::min(data.size(), wanted); i += 4)
        left.append(qint16(quint8(data[i]) | (quint8(data[i + 1]) << 8)));
    return left;
}

inline int loudestSample(int ms)
{
    int loudest = 0;
    for (const qint16 sample : recordSink(ms))
        loudest = std::max(loudest, std::abs(int(sample)));
    return loudest;
}

// The frequency of the tone the default sink plays, ignoring the first skipMs: the median over 50 ms windows
// of their zero crossings, so a moment of silence (a busy machine) does not count. 0 when nothing sounded.
inline double playedFrequency(int ms, int skipMs)
{
    const QList<qint16> samples = recordSink(ms);
    constexpr qsizetype window = 44100 / 20;
    QList<double> frequencies;
    for (qsizetype start = qsizetype(skipMs) * 44100 / 1000; start + window <= samples.size(); start += window) {
        int crossings = 0;
        int sign = 0;
        int loudest = 0;
        for (qsizetype i = start; i < start + window; ++i) {
            // A little hysteresis, so noise around zero does not count.
            const int now = samples[i] > 500 ? 1 : samples[i] < -500 ? -1 : sign;
            if (sign != 0 && now != sign)
                ++crossings;
            sign = now;
            loudest = std::max(loudest, std::abs(int(samples[i])));
        }
        if (loudest > 3000)
            frequencies.append(crossings / 2.0 * 20);
    }
    if (frequencies.size() < 3)
        return 0;
    std::sort(frequencies.begin(), frequencies.end());
    return frequencies[frequencies.size() / 2];
}

// Sets an environment variable for a scope.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(m_name, value);
    }
    ~EnvironmentGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A PulseAudio server of the test's own, with a null sink, which the test can kill and start again.
class PrivateServer {
public:
    explicit PrivateServer(const QString& root) : m_root(root) {}
    ~PrivateServer() { kill(); }

    QString socketPath() const { return m_root + QStringLiteral("/run/pulse/native"); }
    QByteArray address() const { return "unix:" + QFile::encodeName(socketPath()); }

    bool start()
    {
        for (const char* sub : {"/home", "/run/pulse", "/state"})
            QDir().mkpath(m_root + QLatin1String(sub));
        QFile::setPermissions(m_root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_root + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root + QStringLiteral("/run"));
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_root + QStringLiteral("/run/pulse"));
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_root + QStringLiteral("/state"));
        environment.insert(QStringLiteral("PULSE_SERVER"), QString::fromUtf8(address()));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--disallow-exit"),
                         QStringLiteral("--log-target=file:") + m_root + QStringLiteral("/pa.log"),
                         QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=private_null norewinds=1"),
                         QStringLiteral("-L"),
                         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socketPath()});
        if (!m_process.waitForStarted(5000))
            return false;
        QProcess probe;
        probe.setProcessEnvironment(environment);
        for (int i = 0; i < 200; ++i) {
            probe.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            if (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return true;
            if (m_process.state() != QProcess::Running)
                return false;
            QThread::msleep(50);
        }
        return false;
    }

    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
        QFile::remove(socketPath());
    }

private:
    QString m_root;
    QProcess m_process;
};

} // namespace audiotest
