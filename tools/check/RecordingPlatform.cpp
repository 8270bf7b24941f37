#include "RecordingPlatform.h"

#include "Files.h"
#include "FolderPublication.h"
#include "Inspector.h"
#include "Skin.h"

#include <QFile>

RecordingPlatform::RecordingPlatform(const QString& runDirectory, const PlayerSettings& settings, Inspector& inspector)
    : m_inspector(inspector)
{
    platform.runDirectory = runDirectory;
    publication = FolderPublication::open(QFile::encodeName(runDirectory));
    platform.publication = publication.get();
    platform.settings = settings;
    platform.messages = this;
    platform.shell = this;
    platform.media = this;
    platform.volume = this;
    platform.browser = this;
    platform.process = this;
    platform.observer = this;
    platform.screenSize = [] { return QSize(1024, 768); };
}

void RecordingPlatform::showMessage(const QString& text, int style, const QString& title)
{
    m_inspector.messageShown(text, style, title);
}

void RecordingPlatform::runProgram(const PublicationPath& path)
{
    shellOpen(path);
}

// The inspector judges the file the desktop would be given.
void RecordingPlatform::shellOpen(const PublicationPath& path)
{
    m_inspector.fileOpened(resourcePath(platform, path.text()));
}

void RecordingPlatform::openLink(const QString& address)
{
    m_inspector.linkOpened(address);
}

// The music is named by its publication path; the inspector judges the file it names in the folder.
void RecordingPlatform::mp3Play(const MediaSource& source, int, QObject*)
{
    m_inspector.musicStarted(resolveResourcePath(platform.runDirectory, source.key));
}

void RecordingPlatform::musicPlay(int, const MediaSource& source)
{
    m_inspector.musicStarted(resolveResourcePath(platform.runDirectory, source.key));
}

void RecordingPlatform::navigate(BrowserBox*, const BrowserMovie& movie)
{
    m_inspector.animationShown(resolveResourcePath(platform.runDirectory, movie.name));
}

void RecordingPlatform::resourceResolved(const QString& relative, const QString& path, ResourceMatch match)
{
    m_inspector.resolved(relative, path, match);
}

void RecordingPlatform::pictureLoaded(QWidget* target, const QString& path, const PictureSlot& picture)
{
    m_inspector.pictureLoaded(target, path, picture);
}

void RecordingPlatform::pageRead(const QString& path, PageFileStatus status, const QString& text)
{
    m_inspector.pageRead(path, status, text);
}
