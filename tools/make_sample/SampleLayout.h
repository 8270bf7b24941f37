#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

// Where every control of the sample's four 800 × 600 screens stands. The pictures are drawn to these sizes
// and the project file carries the same numbers, so both come from here.
namespace SampleLayout {

constexpr int ScreenWidth = 800;
constexpr int ScreenHeight = 600;
constexpr int MainEntrySlots = 10;
constexpr int SubEntrySlots = 10;
constexpr int ColumnCount = 4;

// Main menu
QRect mainEntry(int entry); // 1 … 10
QRect onlineService();
QRect mainExit();

// Sub-menu; the content page reuses the return and exit places for its own two buttons.
QRect subEntry(int entry); // 1 … 10
QRect subReturn();
QRect subExit();

// Content page. The four slider controls keep the numbers the player's slider arithmetic was made for.
QRect textBox();
QRect column(int column); // 1 … 4
QRect runButton();
QRect playButton();
QRect stopButton();
QRect muteButton();
QRect progressTrack();
QRect progressKnob();
QRect volumeTrack();
QRect volumeKnob();
QRect playerBar(); // the panel drawn behind the player row

// Colours of the page text as the project file states them: hexadecimal "BBGGRR", red in the lowest byte.
QString colourText(QRgb colour);
QRgb pageTextColour();
QRgb pageBackColour();

// The project file "start.sml": GBK bytes with its declaration, or empty when a text falls outside GBK.
// subCounts holds the number of sub entries of each used main entry, in order.
QByteArray projectFile(const QList<int>& subCounts);

} // namespace SampleLayout
