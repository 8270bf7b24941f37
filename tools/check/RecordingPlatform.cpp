/*
 * Stands between the screens and the inspector: the constructor registers this one object as each
 * service in platform, and the methods here turn a service call into a report to the inspector.
 * Media sources and browser movies carry their file as text, which is parsed back into a
 * publication path first. Nothing is returned to the screens.
 */
#include "RecordingPlatform.h"

#include "Inspector.h"

#include <QFile>

RecordingPlatform::RecordingPlatform(Publication& publication, const PlayerSettings& settings, Inspector& inspector)
    : m_inspector(inspector)
{
    // The services set below point back to this object, so platform is usable only while this
    // object and the publication live.
    platform.publication = &publication;
    platform.settings = settings;
    platform.messages = this;
    platform.shell = this;
    platform.media = this;
    platform.volume = this;
    platform.browser = this;
    platform.process = this;
    platform.observer = this;
    // A fixed size keeps the walk independent of the display the checker runs on.
    platform.screenSize = [] { return QSize(1024, 768); };
}

void RecordingPlatform::showMessage(const QString& text, int style, const QString& title)
{
    m_inspector.messageShown(text, style, title);
}

void RecordingPlatform::runProgram(const PublicationPath& path)
{
    // A program is reported like a document, through the same fileOpened call.
    shellOpen(path);
}

// The inspector judges the file the desktop would be given.
void RecordingPlatform::shellOpen(const PublicationPath& path)
{
    m_inspector.fileOpened(path);
}

void RecordingPlatform::openLink(const QString& address)
{
    m_inspector.linkOpened(address);
}

// The music is named by its publication path text.
void RecordingPlatform::mp3Play(const MediaSource& source, int, QObject*)
{
    m_inspector.musicStarted(PublicationPath::fromText(source.key));
}

void RecordingPlatform::musicPlay(int, const MediaSource& source)
{
    m_inspector.musicStarted(PublicationPath::fromText(source.key));
}

void RecordingPlatform::navigate(BrowserBox*, const BrowserMovie& movie)
{
    m_inspector.animationShown(PublicationPath::fromText(movie.name));
}

void RecordingPlatform::resourceResolved(const Resource& resource)
{
    m_inspector.resolved(resource);
}

void RecordingPlatform::pictureLoaded(QWidget* target, const Resource& resource, const PictureSlot& picture)
{
    m_inspector.pictureLoaded(target, resource, picture);
}

void RecordingPlatform::pageRead(const Resource& resource, PageFileStatus status, const QString& text)
{
    m_inspector.pageRead(resource, status, text);
}
