// Picture bytes through the loading the buttons use, then drawn stretched onto the button as a window
// draws it. Widgets need an application; the offscreen platform spares it a display.

#include "FuzzBytes.h"

#include "PictureButton.h"

#include <QApplication>
#include <QImage>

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
    new QApplication(*argc, *argv);
    // A main-entry button's size in the sample's design.
    button = new PictureButton(QStringLiteral("主目录1"), nullptr);
    button->resize(300, 34);
    canvas = new QImage(button->size(), QImage::Format_ARGB32_Premultiplied);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    button->setNormalPicture(inputBytes(data, size));
    button->render(canvas);
    return 0;
}
