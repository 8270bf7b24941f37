#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QVector>

#include <deque>
#include <memory>

// Short pentatonic tunes for the sample: a plucked melody over a soft drone, rendered as mono PCM.
namespace MusicSynth {

constexpr int SampleRate = 22050;

struct Tune {
    int tonic = 67;        // MIDI note of the melody's home tone
    double tempo = 80;     // beats per minute
    double seconds = 14;   // length, fade-out included
    quint32 seed = 1;      // picks the melody and rhythm
    double brightness = 1; // overtones of the plucked voice, 0.5 mellow … 1.5 bright
};

QVector<qint16> render(const Tune& tune);

// A RIFF/WAVE file of 16-bit mono samples at SampleRate.
QByteArray wavFile(const QVector<qint16>& samples);

} // namespace MusicSynth

// Encodes PCM to MP3 with the lame program, a few encoders at a time, while the caller renders the next tune.
class Mp3Encoder {
public:
    // The lame program, or an empty text when it is not installed.
    static QString findLame();

    Mp3Encoder(const QString& lame, const QString& workFolder, int parallel);
    ~Mp3Encoder();

    // Queues one file; false once an encoder has failed (see error()).
    bool add(const QVector<qint16>& samples, const QString& target);
    // Waits for every queued file; false when any of them failed.
    bool finish();
    QString error() const { return m_error; }
    int encoded() const { return m_encoded; }

private:
    struct Job {
        std::unique_ptr<QProcess> process;
        QString wav;
        QString target;
    };
    bool waitForOldest();

    QString m_lame;
    QString m_workFolder;
    int m_parallel;
    int m_serial = 0;
    int m_encoded = 0;
    std::deque<Job> m_running;
    QString m_error;
};
