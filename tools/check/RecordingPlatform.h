#pragma once

#include "BrowserEngine.h"
#include "MediaService.h"
#include "MessageService.h"
#include "Platform.h"
#include "ProcessControl.h"
#include "Publication.h"
#include "ResourceObserver.h"
#include "ShellService.h"
#include "VolumeService.h"

class Inspector;

// The platform the checker runs the screens on: every message, shell and media call and every resource read
// goes to the inspector; nothing is shown, opened, played or ended. The volume opens and does nothing, so the
// mute button would not report a failure the reader's machine may not have.
class RecordingPlatform : public MessageService,
                          public ShellService,
                          public MediaService,
                          public VolumeService,
                          public ProcessControl,
                          public BrowserEngine,
                          public ResourceObserver {
public:
    RecordingPlatform(Publication& publication, const PlayerSettings& settings, Inspector& inspector);

    Platform platform;

    void showMessage(const QString& text, int style, const QString& title) override;

    void runProgram(const PublicationPath& path) override;
    void shellOpen(const PublicationPath& path) override;
    void openLink(const QString& address) override;

    void mp3Play(const MediaSource& source, int percent, QObject* receiver) override;
    void mp3Pause() override {}
    void mp3Resume() override {}
    int mp3State() override { return 0; }
    void musicPlay(int mode, const MediaSource& source) override;
    void musicStop() override {}

    int volumeOpen(int) override { return 1; }
    void volumeSet(int, int) override {}
    void volumeMute(bool) override {}
    void volumeClose(int) override {}

    void endProcess() override { m_ended = true; }
    bool hasEnded() const override { return m_ended; }

    void navigate(BrowserBox* box, const BrowserMovie& movie) override;

    void resourceResolved(const Resource& resource) override;
    void pictureLoaded(QWidget* target, const Resource& resource, const PictureSlot& picture) override;
    void pageRead(const Resource& resource, PageFileStatus status, const QString& text) override;

private:
    Inspector& m_inspector;
    bool m_ended = false;
};
