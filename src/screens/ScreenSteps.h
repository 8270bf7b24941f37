#pragma once

#include "PublicationPath.h"

#include <QRect>
#include <QString>

class PictureButton;
class QTimer;
class QWidget;
struct ScreenContext;

// Node text of a start.sml path into target; a missing node reports code (when one is given) and leaves
// target as it was. Returns whether the node exists.
bool readNodeText(ScreenContext& context, const QString& path, QString& target, const QString& code = QString());

// A picture button of the design: its name, place and whether it shows when the window is loaded.
PictureButton* makePictureButton(const QString& name, QRect place, QWidget* parent, bool visible = true);

// What a screen reader calls entry n of a menu that has no title for it: "目录 n".
QString entrySpokenName(int number);

// Where the element at path carries a text, it becomes the button's spoken name; otherwise the name stays.
// Nothing is reported either way.
void nameFromElement(const ScreenContext& context, PictureButton* button, const QString& path);

// "01" ... "10".
QString twoDigits(int number);

// A run extension that could lead out of the resource folder is refused.
bool isSafeRunExtension(const QString& extension);

// "\avi\M-S-n.ext" in the publication; invalid when the extension is refused.
PublicationPath runFilePath(const ScreenContext& context, const QString& column);

// Timer period from a seconds text: trunc(seconds x 1000); no number, zero or negative stops it.
int periodFromSeconds(const QString& seconds);

// Reads the close time of an intro or outro into seconds (reporting code when it is missing) and starts
// the timer with it; a period of 0 leaves the timer stopped.
void startCloseTimer(ScreenContext& context, const QString& path, QString& seconds, const QString& code, QTimer* timer);

// Background music of an intro or outro: plays musicFile in a loop when the switch at path is "1".
void playMusicIfSwitchedOn(ScreenContext& context, const QString& path, const QString& musicFile);
