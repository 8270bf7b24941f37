// Picture bytes through the loading the buttons use, then drawn stretched onto the button as a window
// draws it. Widgets need an application; the offscreen platform spares it a display.

#include "FuzzBytes.h"
#include "OutcomeCounters.h"

#include "PictureButton.h"

#include <QApplication>
#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace {

// Never destroyed: libFuzzer leaves through exit(), when Qt's own globals may already be gone.
PictureButton* button = nullptr;
QImage* canvas = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every damaged file makes the readers complain; the log would drown a real report.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    new QApplication(*argc, *argv);
    // A main-entry button's size in the sample's design.
    button = new PictureButton(QStringLiteral("主目录1"), nullptr);
    button->resize(300, 34);
    canvas = new QImage(button->size(), QImage::Format_ARGB32_Premultiplied);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = inputBytes(data, size);
    QBuffer probe(&bytes);
    probe.open(QIODevice::ReadOnly);
    noteOutcome(0, qHash(QImageReader::imageFormat(&probe)));

    button->setNormalPicture(bytes);
    const QPixmap& picture = button->normalPicture();
    noteOutcome(1, picture.isNull() ? 0 : 1 + std::uint64_t(picture.depth()) * 2 + picture.hasAlphaChannel());
    noteOutcome(2, magnitude(std::uint64_t(picture.width())) << 8 | magnitude(std::uint64_t(picture.height())));
    button->render(canvas);
    return 0;
}
