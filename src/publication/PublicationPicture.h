#pragma once

#include <QByteArray>

class Publication;
struct Resource;

// The bytes of the picture resource, for decoding now or later: a file of at most MaxPictureFileBytes whose
// header shows an accepted picture of a sane size, read whole in one read (an uncompressed BMP up to the end of
// its rows). A large file has its header read first, so that one claiming what it cannot be costs no more.
QByteArray readPicture(const Publication& publication, const Resource& resource);
