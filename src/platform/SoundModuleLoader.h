#pragma once

#include "MediaService.h"
#include "ModuleDirectory.h"
#include "VolumeService.h"

#include <QObject>
#include <QString>

#include <future>
#include <memory>
#include <optional>

class SoundModuleServices;

// Sound and the system volume from the sound module, loaded off the start path: the sound-server client
// libraries and the connection cost more than the first window itself. Where the module is missing or damaged
// (ModuleDirectory.h) the program stays silent and standard error says why; so it does, without a word, where
// the server cannot be reached.
//
// Page music, the volume and the mute load the module at once. Background music asked for before the module
// is there waits for it, so an intro's music never delays the intro's window. Lives on the UI thread, after
// the QApplication is created and before it goes.
class LazySoundServices : public QObject, public MediaService, public VolumeService {
public:
    // moduleDirectory empty: the program's module folder (ModuleDirectory.h), "sound" in the build tree.
    explicit LazySoundServices(const QString& moduleDirectory = {});
    ~LazySoundServices() override;

    // Loads the module just after the first window has been drawn.
    void loadAfterFirstPaint();
    // Loads the module once; true when its services are there.
    bool load();

    void mp3Play(const MediaSource& source, int percent, QObject* receiver) override;
    void mp3Pause() override;
    void mp3Resume() override;
    int mp3State() override;
    void musicPlay(int mode, const MediaSource& source) override;
    void musicStop() override;

    int volumeOpen(int mode) override;
    void volumeSet(int left, int right) override;
    void volumeMute(bool on) override;
    void volumeClose(int mode) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MediaService& loadedMedia();
    VolumeService& loadedVolume();

    QString m_directory;
    bool m_tried = false;
    bool m_loadScheduled = false;
    std::future<CheckedModule> m_check; // started by loadAfterFirstPaint
    std::unique_ptr<SoundModuleServices> m_services;
    SilentMediaService m_silentMedia;
    NoVolumeService m_noVolume;
    struct Music {
        int mode = 0;
        MediaSource source;
    };
    std::optional<Music> m_waitingMusic;
};
