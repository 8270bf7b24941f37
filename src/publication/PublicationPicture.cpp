#include "PublicationPicture.h"

#include "PictureDecoder.h"
#include "Publication.h"

QByteArray readPicture(const Publication& publication, const Resource& resource)
{
    if (resource.kind != ResourceKind::File || resource.size > MaxPictureFileBytes)
        return {};
    if (resource.size <= PictureHeadBytes)
        return acceptedPictureBytes(publication.read(resource, MaxPictureFileBytes));
    const qint64 wanted = pictureBytesToRead(publication.readHead(resource, PictureHeadBytes), resource.size);
    if (wanted < 0)
        return {};
    return acceptedPictureBytes(wanted < resource.size ? publication.readHead(resource, wanted)
                                                       : publication.read(resource, MaxPictureFileBytes));
}
