#include "MovieResource.h"

#include "Platform.h"
#include "ResourceObserver.h"
#include "Skin.h"

BrowserMovie readMovie(const Platform& platform, const QString& relative)
{
    // Only for the checker, which judges the name as it was found.
    if (platform.observer)
        platform.observer->resourceResolved(findResource(platform, relative));
    return {PublicationPath::fromResourceName(relative).text(), readResource(platform, relative, MaxMovieBytes)};
}
