// Picture bytes through the decoding the buttons and windows use, at a main-entry button's size, then drawn
// stretched as a button draws it. The offscreen platform spares the application a display.

#include "FuzzBytes.h"
#include "OutcomeCounters.h"

#include "PictureDecoder.h"

#include <QApplication>
#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>

#include <cstddef>
#include <cstdint>

namespace {

// A main-entry button's size in the sample's design.
const QSize ButtonSize(300, 34);
// Never destroyed: libFuzzer leaves through exit(), when Qt's own globals may already be gone.
QImage* canvas = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every damaged file makes the readers complain; the log would drown a real report.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    new QApplication(*argc, *argv);
    canvas = new QImage(ButtonSize, QImage::Format_ARGB32_Premultiplied);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = inputBytes(data, size);
    QBuffer probe(&bytes);
    probe.open(QIODevice::ReadOnly);
    noteOutcome(0, qHash(QImageReader::imageFormat(&probe)));

    probe.seek(0);
    const QImage picture = decodePicture(probe, ButtonSize).image;
    noteOutcome(1, picture.isNull() ? 0 : 1 + std::uint64_t(picture.depth()) * 2 + picture.hasAlphaChannel());
    noteOutcome(2, magnitude(std::uint64_t(picture.width())) << 8 | magnitude(std::uint64_t(picture.height())));
    if (!picture.isNull()) {
        QPainter painter(canvas);
        painter.drawImage(canvas->rect(), picture);
    }
    return 0;
}
