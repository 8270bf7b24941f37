/*
 * Turns music names into publication paths, and a path text into a source that looks the music up
 * only when its open function is called. A folder, an absent name or an invalid path then gives a
 * null stream.
 */
#include "PublicationMusic.h"

#include "Platform.h"
#include "Publication.h"
#include "PublicationPath.h"
#include "Skin.h"

QString musicPathText(const Platform& platform, const QString& relative)
{
    noteResource(platform, relative);
    return PublicationPath::fromResourceName(relative).text();
}

MediaSource publicationMusic(const Platform& platform, const QString& pathText)
{
    MediaSource source;
    source.key = pathText;
    // The publication outlives the sound services, which hold this to open the music again.
    const Publication* publication = platform.publication;
    const PublicationPath path = PublicationPath::fromText(pathText);
    // Captures copies, as the references passed in may be gone when it runs.
    source.open = [publication, path]() -> std::unique_ptr<ResourceStream> {
        if (!publication || !path.isValid())
            return nullptr;
        const Resource resource = publication->find(path);
        return resource.kind == ResourceKind::File ? publication->stream(resource) : nullptr;
    };
    return source;
}
