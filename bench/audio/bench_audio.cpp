// Figures for the media and volume services against the server named by PULSE_SERVER:
//   scripts/with-pulse.sh build/bin/bench_audio
// CPU of playing a 30 s MP3 to its end against `mpg123 -o pulse`, the cost of one seek step of a drag, of
// one volume drag step (open, set, close), and for an hour of VBR without a seek table (made here) the cost of
// the length scan and of a page's start: time on the UI thread, to the first sound and to the known length.
// Then 50 seeks to random places in music read in place from a folder, an ISO image, zip archives and a 7z.

#include "AudioFixtures.h"
#include "BenchFigure.h"
#include "FeedbackLabel.h"
#include "Mp3Decoder.h"
#include "PulseConnection.h"
#include "PulseServices.h"
#include "StreamPlayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

using namespace audiotest;

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double median = 0;
    double p90 = 0;
    double max = 0;
};

Figures figures(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back()};
}

// Plays path to its end; returns the CPU seconds this process spent meanwhile, or -1.
double playToEnd(MediaService& media, const QString& path)
{
    FeedbackLabel label(QStringLiteral("progress"), QString(), nullptr);
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&label, &FeedbackLabel::feedback, &loop, [&](int percent) {
        if (percent == 100) {
            ended = true;
            loop.quit();
        }
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    const double before = cpuSeconds(RUSAGE_SELF);
    media.mp3Play(fileSource(path), 0, &label);
    if (media.mp3State() != 1)
        return -1;
    loop.exec();
    return ended ? cpuSeconds(RUSAGE_SELF) - before : -1;
}

// CPU seconds of `mpg123 -q -o pulse path`, a child process.
double mpg123Cpu(const QString& path)
{
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    const QByteArray file = QFile::encodeName(path);
    const pid_t child = fork();
    if (child == 0) {
        execlp("mpg123", "mpg123", "-q", "-o", "pulse", file.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return cpuSeconds(RUSAGE_CHILDREN) - before;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Scan and start figures for one file.
void startFigures(PulseConnection& connection, const QString& path, const char* name, const char* key)
{
    std::vector<double> scanWall;
    std::vector<double> scanCpu;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = threadCpuMs();
        Mp3Decoder decoder;
        if (!decoder.open(path) || !decoder.scan()) {
            std::fprintf(stderr, "%s: no MP3\n", name);
            return;
        }
        scanCpu.push_back(threadCpuMs() - cpu);
        scanWall.push_back(msSince(start));
    }
    std::vector<double> onUiThread;
    std::vector<double> firstSound;
    std::vector<double> lengthKnown;
    StreamPlayer player(connection, "bench");
    const MediaSource source = fileSource(path);
    for (int i = 0; i < 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!player.start(source, 0, false)) {
            std::fprintf(stderr, "%s: start failed\n", name);
            return;
        }
        onUiThread.push_back(msSince(start));
        double sound = -1;
        double length = -1;
        while ((sound < 0 || length < 0) && msSince(start) < 5000) {
            const StreamPlayer::Progress progress = player.progress();
            if (sound < 0 && progress.playedFrames > 0)
                sound = msSince(start);
            if (length < 0 && progress.lengthFrames > 0)
                length = msSince(start);
            QThread::usleep(200);
        }
        firstSound.push_back(sound);
        lengthKnown.push_back(length);
        player.stop();
    }
    const Figures wall = figures(scanWall);
    const Figures cpu = figures(scanCpu);
    const Figures ui = figures(onUiThread);
    const Figures sound = figures(firstSound);
    const Figures known = figures(lengthKnown);
    std::printf("%s: length scan median %.1f ms (CPU %.1f ms), off the UI thread\n", name, wall.median, cpu.median);
    std::printf("%s: page start on the UI thread median %.2f ms, max %.2f ms; first sound median %.1f ms, max %.1f ms "
                "(goal <= 16 ms); length known median %.1f ms\n",
                name, ui.median, ui.max, sound.median, sound.max, known.median);
    const std::string prefix = std::string("audio.") + key + '.';
    printFigure((prefix + "length_scan").c_str(), wall.median, "ms");
    printFigure((prefix + "page_start_ui").c_str(), ui.median, "ms");
    printFigure((prefix + "first_sound").c_str(), sound.median, "ms");
}

// Seek figures for one MP3 read in place from each kind of copy: what the decoding thread does for a drag
// step (move the decoder, decode the first piece) and what a start costs (open and read the first frames).
void seekFigures(const QDir& dir, const QString& path, const char* name, const char* key)
{
    QString problem;
    const QMap<QString, MediaSource> copies = publishedCopies(dir, path, problem, true);
    if (copies.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(problem));
        return;
    }
    for (auto copy = copies.cbegin(); copy != copies.cend(); ++copy) {
        Mp3Decoder scanned;
        if (!scanned.openStream(copy->open()) || !scanned.scan()) {
            std::fprintf(stderr, "%s from %s: no MP3\n", name, qPrintable(copy.key()));
            return;
        }
        std::vector<double> opens;
        for (int i = 0; i < 10; ++i) {
            const auto start = std::chrono::steady_clock::now();
            Mp3Decoder decoder;
            decoder.openStream(copy->open());
            opens.push_back(msSince(start));
        }
        // As the player decodes: a decoder that never scanned, the length from another.
        Mp3Decoder decoder;
        decoder.openStream(copy->open());
        std::vector<double> seeks;
        std::vector<unsigned char> piece(8 * 1024);
        QRandomGenerator random(7);
        for (int i = 0; i < 50; ++i) {
            const int percent = random.bounded(0, 100);
            const auto start = std::chrono::steady_clock::now();
            bool atEnd = false;
            if (!decoder.seek(Mp3Decoder::frameAtPercent(scanned.lengthFrames(), percent)) ||
                decoder.read(piece.data(), piece.size(), atEnd) == 0) {
                std::fprintf(stderr, "%s from %s: seek to %d %% failed\n", name, qPrintable(copy.key()), percent);
                return;
            }
            seeks.push_back(msSince(start));
        }
        const Figures seek = figures(seeks);
        const Figures open = figures(opens);
        std::printf("%s from %s: 50 random seeks, median %.2f ms, max %.2f ms (goal <= 16 ms); open and first "
                    "frames median %.2f ms\n",
                    name, qPrintable(copy.key()), seek.median, seek.max, open.median);
        const std::string prefix =
            std::string("audio.seek.") + key + '.' + QString(copy.key()).replace(u' ', u'_').toStdString() + '.';
        printFigure((prefix + "median").c_str(), seek.median, "ms");
        printFigure((prefix + "max").c_str(), seek.max, "ms");
        printFigure((prefix + "open").c_str(), open.median, "ms");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The receivers are widgets, never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!serverAnswers()) {
        std::fprintf(stderr, "no PulseAudio server: run under scripts/with-pulse.sh\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString mp3 = makeMp3(QDir(dir.path()), QStringLiteral("thirty.mp3"), 30.0);
    if (mp3.isEmpty()) {
        std::fprintf(stderr, "lame failed\n");
        return 1;
    }
    PulseServices services = createPulseServices();

    // 1. CPU of a whole 30 s file, against the reference player.
    const double ours = playToEnd(*services.media, mp3);
    const double reference = mpg123Cpu(mp3);
    std::printf("play 30 s MP3 to the end: folio %.3f s CPU, mpg123 -o pulse %.3f s CPU, ratio %.2f (goal <= 1.2)\n",
                ours, reference, reference > 0 ? ours / reference : 0.0);
    printFigure("audio.play_cpu_ratio", reference > 0 ? ours / reference : 0.0, "x");

    // 2. One drag step on the open file: restart at a new percent.
    FeedbackLabel label(QStringLiteral("progress"), QString(), nullptr);
    const MediaSource thirty = fileSource(mp3);
    services.media->mp3Play(thirty, 0, &label);
    std::vector<double> seeks;
    QRandomGenerator random(42);
    for (int i = 0; i < 300; ++i) {
        const int percent = random.bounded(0, 100);
        const auto start = std::chrono::steady_clock::now();
        services.media->mp3Play(thirty, percent, &label);
        seeks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Mouse moves come some milliseconds apart; meanwhile the decoder refills the stream.
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < 8)
            app.processEvents(QEventLoop::AllEvents, 2);
    }
    services.media->musicStop();
    const Figures seek = figures(seeks);
    std::printf("drag step (restart open file at new percent): median %.3f ms, p90 %.3f ms, max %.3f ms "
                "(goal median <= 1 ms)\n",
                seek.median, seek.p90, seek.max);
    printFigure("audio.drag_step", seek.median, "ms");

    // 3. One volume drag step.
    if (!services.volume->volumeOpen(0)) {
        std::fprintf(stderr, "volumeOpen failed\n");
        return 1;
    }
    std::vector<double> steps;
    for (int i = 0; i < 1000; ++i) {
        const int value = (i * 997) % 65536;
        const auto start = std::chrono::steady_clock::now();
        services.volume->volumeOpen(0);
        services.volume->volumeSet(value, 65535 - value);
        services.volume->volumeClose(0);
        steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const Figures volume = figures(steps);
    std::printf("volume drag step (open + set + close): median %.3f ms, p90 %.3f ms, max %.3f ms "
                "(goal median <= 0.5 ms)\n",
                volume.median, volume.p90, volume.max);
    printFigure("audio.volume_step", volume.median, "ms");

    // 4. An hour of VBR without a seek table: ten seconds from lame, repeated; and the 30 s file.
    const QString ten = makeMp3(QDir(dir.path()), QStringLiteral("ten.mp3"), 10.0, 44100, 2,
                                {QStringLiteral("-V"), QStringLiteral("2"), QStringLiteral("-t")});
    QFile tenFile(ten);
    QFile hourFile(dir.filePath(QStringLiteral("hour.mp3")));
    if (ten.isEmpty() || !tenFile.open(QIODevice::ReadOnly) || !hourFile.open(QIODevice::WriteOnly) ||
        hourFile.write(tenFile.readAll().repeated(360)) <= 0) {
        std::fprintf(stderr, "could not make the hour\n");
        return 1;
    }
    hourFile.close();
    std::printf("60-minute VBR without seek table: %lld bytes\n", static_cast<long long>(hourFile.size()));
    startFigures(*services.connection, hourFile.fileName(), "60 min VBR, no seek table", "hour_vbr");
    startFigures(*services.connection, mp3, "30 s CBR", "cbr");

    // 5. Seeks in music read in place: 30 s CBR, and five minutes of VBR without a seek table.
    const QString five = dir.filePath(QStringLiteral("five.mp3"));
    QFile fiveFile(five);
    if (!tenFile.seek(0) || !fiveFile.open(QIODevice::WriteOnly) ||
        fiveFile.write(tenFile.readAll().repeated(30)) <= 0) {
        std::fprintf(stderr, "could not make five minutes\n");
        return 1;
    }
    fiveFile.close();
    const QDir folder(dir.path());
    folder.mkpath(QStringLiteral("cbr"));
    folder.mkpath(QStringLiteral("vbr"));
    seekFigures(QDir(folder.filePath(QStringLiteral("cbr"))), mp3, "30 s CBR", "cbr");
    seekFigures(QDir(folder.filePath(QStringLiteral("vbr"))), five, "5 min VBR, no seek table", "vbr");
    return 0;
}
