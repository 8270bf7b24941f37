#include "SoundModuleLoader.h"

#include "ModuleDirectory.h"
#include "SoundModule.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

namespace {

// Why sound is off goes to standard error; a machine without a sound server is a normal setup and is not reported.
Q_LOGGING_CATEGORY(lcSound, "folio.sound", QtWarningMsg)

// Should no window ever be drawn, the music waiting for the module is not kept waiting longer than this.
constexpr int LatestLoadMs = 1000;

} // namespace

LazySoundServices::LazySoundServices(const QString& moduleDirectory)
    : m_directory(moduleDirectory.isEmpty()
                      ? programModuleDirectory(QCoreApplication::applicationDirPath(), QStringLiteral("sound"))
                      : moduleDirectory)
{
}

// The services go before the module's code would; the module itself is never unloaded.
LazySoundServices::~LazySoundServices() = default;

void LazySoundServices::loadAfterFirstPaint()
{
    if (m_tried || m_loadScheduled)
        return;
    m_loadScheduled = true;
    // Reading and hashing the whole module takes milliseconds (more with debug information): done meanwhile
    // on a thread of its own, so neither the first window nor what follows it waits for it.
    m_check =
        std::async(std::launch::async, [directory = m_directory] { return CheckedModule(directory, SoundModuleName); });
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(LatestLoadMs, this, &LazySoundServices::load);
}

bool LazySoundServices::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        QCoreApplication::instance()->removeEventFilter(this);
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, &LazySoundServices::load);
    }
    return false;
}

bool LazySoundServices::load()
{
    if (m_tried)
        return m_services != nullptr;
    m_tried = true;
    QCoreApplication::instance()->removeEventFilter(this);

    // Never unloaded: the sound server's client library keeps threads of its own.
    CheckedModule module = m_check.valid() ? m_check.get() : CheckedModule(m_directory, SoundModuleName);
    QString problem;
    if (const auto create = reinterpret_cast<SoundModuleFactory>(module.load(SoundModuleFactoryName))) {
        m_services.reset(create(SoundModuleAbiVersion));
        if (!m_services)
            problem = module.path() + u" is of another version";
    } else {
        problem = module.problem();
    }
    if (!m_services)
        qCWarning(lcSound).noquote() << "sound is off:" << problem;
    if (const std::optional<Music> music = std::exchange(m_waitingMusic, std::nullopt))
        loadedMedia().musicPlay(music->mode, music->source);
    return m_services != nullptr;
}

MediaService& LazySoundServices::loadedMedia()
{
    return load() ? m_services->media() : m_silentMedia;
}

VolumeService& LazySoundServices::loadedVolume()
{
    return load() ? m_services->volume() : m_noVolume;
}

void LazySoundServices::mp3Play(const MediaSource& source, int percent, QObject* receiver)
{
    loadedMedia().mp3Play(source, percent, receiver);
}

// Until the module is there no page music can have started.
void LazySoundServices::mp3Pause()
{
    if (m_tried)
        loadedMedia().mp3Pause();
}

void LazySoundServices::mp3Resume()
{
    if (m_tried)
        loadedMedia().mp3Resume();
}

int LazySoundServices::mp3State()
{
    return m_tried ? loadedMedia().mp3State() : 0;
}

void LazySoundServices::musicPlay(int mode, const MediaSource& source)
{
    if (!m_tried && m_loadScheduled)
        m_waitingMusic = Music{mode, source};
    else
        loadedMedia().musicPlay(mode, source);
}

void LazySoundServices::musicStop()
{
    m_waitingMusic.reset();
    if (m_tried)
        loadedMedia().musicStop();
}

int LazySoundServices::volumeOpen(int mode)
{
    return loadedVolume().volumeOpen(mode);
}

void LazySoundServices::volumeSet(int left, int right)
{
    loadedVolume().volumeSet(left, right);
}

void LazySoundServices::volumeMute(bool on)
{
    loadedVolume().volumeMute(on);
}

void LazySoundServices::volumeClose(int mode)
{
    loadedVolume().volumeClose(mode);
}
