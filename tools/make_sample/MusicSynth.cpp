/*
 * Makes short tunes from a seed and has an external program encode them. render() composes four
 * phrases, adds plucked notes and a drone into one float buffer, and converts it to 16-bit samples
 * only at the end; wavFile() gives those samples a header. Mp3Encoder::add() writes that file,
 * starts a process for it and returns while it runs, blocking only when enough are running
 * already. A process may therefore fail after its add() returned true, so the outcome is known
 * only from finish().
 */
#include "MusicSynth.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtEndian>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace MusicSynth {

namespace {

struct Note {
    int degree; // step of the pentatonic scale above the tonic; 5 is the octave
    double beats;
};
using Phrase = QList<Note>;

// Note 69 is 440 Hz and twelve notes double the frequency, so 81 gives 880 Hz and 57 gives 220 Hz.
double frequency(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

int pentatonic(int tonic, int degree)
{
    static const int steps[] = {0, 2, 4, 7, 9};
    // Rounds down for negative degrees too, which plain division would not. Degree -1 gives octave
    // -1 and step 9, three semitones below the tonic; degree 7 gives octave 1 and step 4, sixteen
    // above it.
    const int octave = degree >= 0 ? degree / 5 : -((4 - degree) / 5);
    return tonic + 12 * octave + steps[degree - 5 * octave];
}

// A two-bar phrase: a wandering line over one of a few gentle rhythms.
Phrase makePhrase(QRandomGenerator& random, int start)
{
    // Each row adds up to four beats, one bar. render() relies on this when it moves on by eight
    // beats per phrase.
    static const QList<QList<double>> rhythms = {{1, 1, 1, 1},     {1.5, 0.5, 1, 1}, {0.5, 0.5, 1, 2},       {2, 1, 1},
                                                 {1, 0.5, 0.5, 2}, {1, 1, 2},        {0.5, 0.5, 0.5, 0.5, 2}};
    Phrase phrase;
    int degree = start;
    for (int bar = 0; bar < 2; ++bar) {
        for (double beats : rhythms.at(random.bounded(int(rhythms.size())))) {
            phrase.append({degree, beats});
            const int step = random.bounded(5) - 2; // mostly small steps, sometimes a leap of a third
            // A step of 0 becomes 1, so the line repeats a note only where the clamp holds it at 0
            // or 8.
            degree = std::clamp(degree + (step == 0 ? 1 : step), 0, 8);
        }
    }
    return phrase;
}

// The same rhythm a step higher or lower, so the answer echoes the call.
Phrase varied(const Phrase& phrase, int shift)
{
    Phrase result = phrase;
    for (Note& note : result)
        note.degree = std::clamp(note.degree + shift, 0, 9);
    return result;
}

// Ends a phrase at home: the last note lengthened onto the tonic or its octave.
Phrase cadence(const Phrase& phrase)
{
    Phrase result = phrase;
    Note& last = result.last();
    // The note before is set next to the ending: a last degree of 6 becomes 5 with 4 before it,
    // and one of 2 becomes 0 with 1 before it. The phrase must not be empty.
    last.degree = last.degree >= 3 ? 5 : 0;
    if (result.size() > 1)
        result[result.size() - 2].degree = last.degree == 5 ? 4 : 1;
    return result;
}

// A sine oscillator stepped by rotation, so the inner loops need no trigonometry per sample.
struct Oscillator {
    explicit Oscillator(double hz)
        : stepCos(std::cos(2 * M_PI * hz / SampleRate)), stepSin(std::sin(2 * M_PI * hz / SampleRate))
    {
    }
    double next()
    {
        const double value = y;
        // Turns the point (x, y) by one sample's angle. The new x is held back because the next
        // line still needs the old one.
        const double nx = x * stepCos - y * stepSin;
        y = x * stepSin + y * stepCos;
        x = nx;
        return value;
    }
    double stepCos, stepSin;
    double x = 1, y = 0;
};

// Multiplier per sample for an exponential fall with the given time constant.
double fall(double seconds)
{
    // After the given time the level is down to 1/e, about 37 percent: fall(0.12) takes 2646
    // samples for that.
    return std::exp(-1.0 / (seconds * SampleRate));
}

// Adds to what is in out, so that notes can overlap. The note rings up to 0.9 seconds past its
// time and is cut at the end of the buffer; one that starts beyond the end adds nothing. The start
// must not be negative.
void addPluck(QVector<float>& out, double start, double seconds, double hz, double level, double brightness)
{
    const int first = int(start * SampleRate);
    const int held = int(seconds * SampleRate);
    const int length = std::min(int((seconds + 0.9) * SampleRate), int(out.size()) - first);
    // Rising over 132 samples instead of jumping to full level avoids a click.
    const int attack = int(0.006 * SampleRate);
    Oscillator fundamental(hz), second(2 * hz), third(3 * hz);
    // The overtones die away faster than the body, so a note grows mellower as it rings. Longer
    // notes fade more slowly: one second gives a time constant of 0.8 seconds.
    const double bodyFall = fall(0.35 + seconds * 0.45), secondFall = fall(0.25), thirdFall = fall(0.12);
    const double releaseFall = fall(0.12); // damped when the next note comes
    double body = level, secondLevel = 0.35 * brightness, thirdLevel = 0.12 * brightness;
    for (int i = 0; i < length; ++i) {
        const double rise = i < attack ? double(i) / attack : 1.0;
        const double tone = fundamental.next() + secondLevel * second.next() + thirdLevel * third.next();
        out[first + i] += float(rise * body * tone);
        body *= i < held ? bodyFall : bodyFall * releaseFall;
        secondLevel *= secondFall;
        thirdLevel *= thirdFall;
    }
}

// Adds to out under the same rules as addPluck(), but swells for half a second, holds its level
// and fades only once its time is over. The slow fourth oscillator varies the loudness by 8
// percent.
void addPad(QVector<float>& out, double start, double seconds, double hz, double level)
{
    const int first = int(start * SampleRate);
    const int held = int(seconds * SampleRate);
    const int length = std::min(int((seconds + 0.8) * SampleRate), int(out.size()) - first);
    const int swell = int(0.5 * SampleRate);
    Oscillator root(hz), fifth(1.5 * hz), octave(2 * hz), tremolo(4.5);
    const double releaseFall = fall(0.3);
    double release = 1;
    for (int i = 0; i < length; ++i) {
        const double rise = i < swell ? double(i) / swell : 1.0;
        if (i >= held)
            release *= releaseFall;
        const double tone = root.next() + 0.6 * fifth.next() + 0.3 * octave.next();
        out[first + i] += float(level * rise * release * (1 + 0.08 * tremolo.next()) * tone);
    }
}

} // namespace

QVector<qint16> render(const Tune& tune)
{
    // The tune follows from the seed and the order of the draws below; adding or moving a draw
    // changes the tune for a given seed.
    QRandomGenerator random(tune.seed);
    const double beat = 60.0 / tune.tempo;
    // With the default 14 seconds at tempo 80 a bar lasts 3 seconds, and 12.5 / 3 rounds down to 4
    // bars.
    const int bars = std::max(2, int(std::floor((tune.seconds - 1.5) / (4 * beat))));

    // Call, echo, contrast, return home; repeated for longer tunes.
    const Phrase call = makePhrase(random, random.bounded(3) + 2);
    const Phrase echo = varied(call, random.bounded(2) == 0 ? 1 : -1);
    const Phrase contrast = makePhrase(random, random.bounded(4) + 3);
    const QList<Phrase> form = {call, echo, contrast, cadence(call)};

    QVector<float> mix(int(tune.seconds * SampleRate), 0.0f);
    double time = 0.3;
    for (int bar = 0; bar < bars; bar += 2) {
        // The last phrase is the cadence whatever the length: 4 bars play the call and the
        // cadence, 8 bars play all four phrases.
        const bool lastPhrase = bar + 2 >= bars;
        const Phrase& phrase = lastPhrase ? form.last() : form.at((bar / 2) % form.size());
        // A drone on the chord root for each bar: home, the sixth, the second, the fifth.
        static const int chordRoots[] = {0, -1, 1, 3};
        for (int half = 0; half < 2; ++half) {
            // The table runs over four bars, so a phrase starting at bar 2 takes its last two
            // roots.
            const int chord = chordRoots[(bar + half) % 4];
            addPad(mix, time + half * 4 * beat, 4 * beat, frequency(pentatonic(tune.tonic - 24, chord)), 0.05);
            addPluck(mix, time + half * 4 * beat, 2 * beat, frequency(pentatonic(tune.tonic - 24, chord)), 0.22, 0.6);
        }
        double at = time;
        for (const Note& note : phrase) {
            const double seconds = note.beats * beat;
            addPluck(mix, at, seconds, frequency(pentatonic(tune.tonic, note.degree)), 0.42, tune.brightness);
            at += seconds;
        }
        time += 8 * beat;
    }

    // Gentle fade-out, then scale to a comfortable peak.
    const int fade = int(1.5 * SampleRate);
    // Works backwards from the end, where the factor is 0, and stops early if the tune is shorter
    // than the fade.
    for (int i = 0; i < fade && i < mix.size(); ++i)
        mix[mix.size() - 1 - i] *= float(i) / fade;
    // Starting above zero keeps a silent mix from dividing by zero below.
    float peak = 0.0001f;
    for (float value : mix)
        peak = std::max(peak, std::abs(value));
    QVector<qint16> samples(mix.size());
    // Brings the loudest sample to about 26213, so the conversion to 16 bits cannot overflow.
    const float scale = 0.8f * 32767 / peak;
    for (int i = 0; i < mix.size(); ++i)
        samples[i] = qint16(std::lround(mix[i] * scale));
    return samples;
}

QByteArray wavFile(const QVector<qint16>& samples)
{
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray bytes(44, '\0');
    char* h = bytes.data();
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first eight bytes: three samples make 6 data bytes and a size
    // of 42.
    qToLittleEndian<quint32>(36 + dataBytes, h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20); // PCM
    qToLittleEndian<quint16>(1, h + 22); // mono
    qToLittleEndian<quint32>(SampleRate, h + 24);
    qToLittleEndian<quint32>(SampleRate * 2, h + 28);
    qToLittleEndian<quint16>(2, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, h + 40);
    for (qint16 sample : samples) {
        char le[2];
        qToLittleEndian<qint16>(sample, le);
        bytes.append(le, 2);
    }
    return bytes;
}

} // namespace MusicSynth

QString Mp3Encoder::findLame()
{
    return QStandardPaths::findExecutable(QStringLiteral("lame"));
}

Mp3Encoder::Mp3Encoder(const QString& lame, const QString& workFolder, int parallel)
    : m_lame(lame), m_workFolder(workFolder), m_parallel(std::max(1, parallel))
{
}

// Ends what finish() did not collect, as after a failure. Each process is waited for before its
// WAV file is removed.
Mp3Encoder::~Mp3Encoder()
{
    for (Job& job : m_running) {
        job.process->kill();
        job.process->waitForFinished();
        QFile::remove(job.wav);
    }
}

bool Mp3Encoder::add(const QVector<qint16>& samples, const QString& target)
{
    if (!m_error.isEmpty())
        return false;
    // Blocks until a place is free. The constructor keeps m_parallel at 1 or more; with 0 this
    // would ask for the oldest job of an empty queue.
    while (int(m_running.size()) >= m_parallel) {
        if (!waitForOldest())
            return false;
    }
    Job job{std::make_unique<QProcess>(), QDir(m_workFolder).filePath(QStringLiteral("tune%1.wav").arg(++m_serial)),
            target};
    QFile wav(job.wav);
    if (!wav.open(QIODevice::WriteOnly) || wav.write(MusicSynth::wavFile(samples)) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(job.wav);
        return false;
    }
    // Writes out buffered samples before the encoder opens the file.
    wav.close();
    // Merging the channels lets waitForOldest() quote error output with a plain readAll().
    job.process->setProcessChannelMode(QProcess::MergedChannels);
    job.process->start(m_lame, {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("32"),
                                QStringLiteral("-m"), QStringLiteral("m"), job.wav, target});
    m_running.push_back(std::move(job));
    return true;
}

// Needs a job in the queue. It takes the job out first, so the destructor does not handle it
// again, and allows it two minutes before killing it. The WAV file is removed on success and
// failure alike.
bool Mp3Encoder::waitForOldest()
{
    Job job = std::move(m_running.front());
    m_running.pop_front();
    const bool finished = job.process->waitForFinished(120000);
    if (!finished) {
        job.process->kill();
        job.process->waitForFinished();
    }
    QFile::remove(job.wav);
    if (!finished || job.process->exitStatus() != QProcess::NormalExit || job.process->exitCode() != 0) {
        m_error = QStringLiteral("lame failed on %1: %2")
                      .arg(job.target, QString::fromLocal8Bit(job.process->readAll()).trimmed());
        return false;
    }
    ++m_encoded;
    return true;
}

// Stops at the first failure and leaves the other jobs to the destructor.
bool Mp3Encoder::finish()
{
    while (!m_running.empty()) {
        if (!waitForOldest())
            return false;
    }
    return m_error.isEmpty();
}
