#include "PublicationPicture.h"

#include "PictureDecoder.h"
#include "Publication.h"

namespace {
// On a slow disc each read costs its seek: a usual background is read in one. Only a larger file is judged by
// its header first.
constexpr qint64 WholeReadBytes = 4 * 1024 * 1024;
} // namespace

QByteArray readPicture(const Publication& publication, const Resource& resource)
{
    if (resource.kind != ResourceKind::File || resource.size > MaxPictureFileBytes)
        return {};
    if (resource.size <= WholeReadBytes)
        return acceptedPictureBytes(publication.read(resource, MaxPictureFileBytes));
    const qint64 wanted = pictureBytesToRead(publication.readHead(resource, PictureHeadBytes), resource.size);
    if (wanted < 0)
        return {};
    return acceptedPictureBytes(wanted < resource.size ? publication.readHead(resource, wanted)
                                                       : publication.read(resource, MaxPictureFileBytes));
}
