#include "ColourPictures.h"

#include "TestPublication.h"

#include <QImage>

namespace {

// Four levels a channel: neighbours differ by 85 in at least one channel, far beyond what JPEG shifts.
constexpr int Levels[] = {0, 85, 170, 255};
constexpr int ColourCount = 4 * 4 * 4;
// The largest summed channel difference still taken for a file's colour.
constexpr int MaxShift = 40;

QColor colourNumber(int n)
{
    return QColor(Levels[n % 4], Levels[(n / 4) % 4], Levels[n / 16]);
}

int distance(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

} // namespace

ColourPictures::ColourPictures(const TestPublication& publication, const QStringList& files)
{
    Q_ASSERT(files.size() <= ColourCount);
    for (const QString& file : files) {
        const QColor colour = colourNumber(int(m_files.size()));
        publication.addPicture(file, colour, QSize(16, 16));
        m_files.append({file, colour});
    }
}

QString ColourPictures::fileOf(const QPixmap& picture) const
{
    if (picture.isNull())
        return {};
    const QColor seen = picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2);
    const File* nearest = nullptr;
    for (const File& file : m_files)
        if (!nearest || distance(seen, file.colour) < distance(seen, nearest->colour))
            nearest = &file;
    if (!nearest || distance(seen, nearest->colour) > MaxShift)
        return QStringLiteral("unknown");
    return nearest->path;
}
