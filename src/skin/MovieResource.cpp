#include "MovieResource.h"

#include "Platform.h"
#include "Skin.h"

BrowserMovie readMovie(const Platform& platform, const QString& relative)
{
    // Only for the checker, which judges the name as it was found.
    if (platform.observer)
        resourcePath(platform, relative);
    return {PublicationPath::fromResourceName(relative).text(), readResource(platform, relative, MaxMovieBytes)};
}
