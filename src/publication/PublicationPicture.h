#pragma once

#include <QByteArray>

class Publication;
struct Resource;

// The bytes of the picture resource, for decoding now or later: a file of at most MaxPictureFileBytes whose
// header shows an accepted picture of a sane size (an uncompressed BMP up to the end of its rows). Files up to a
// few MiB are read whole in one read; a larger one has its header read first, so that a file claiming what it
// cannot be costs no more.
QByteArray readPicture(const Publication& publication, const Resource& resource);
