#pragma once

#include <QString>

struct ScreenContext;

// Node text of a start.sml path into target; a missing node reports code (when one is given) and leaves
// target as it was. Returns whether the node exists.
bool readNodeText(ScreenContext& context, const QString& path, QString& target, const QString& code = QString());

// "01" ... "10".
QString twoDigits(int number);

// A run extension that could lead out of the resource folder is refused.
bool isSafeRunExtension(const QString& extension);

// "\avi\M-S-n.ext" as a full path, or empty when the extension is refused.
QString runFilePath(const ScreenContext& context, const QString& column);

// Timer period from a seconds text: trunc(seconds x 1000); no number, zero or negative stops it.
int periodFromSeconds(const QString& seconds);
