#pragma once

#include <QByteArray>
#include <QString>

// Sets the text of start.sml's 片头类型 and 片尾类型 elements to type. The file is GBK text (decoded as
// GB18030, which round-trips every GBK byte sequence); all other bytes stay as they were. Returns false,
// with a reason, for bytes that are not GBK or a file lacking either element.
bool setIntroOutroTypes(const QByteArray& startSml, const QString& type, QByteArray& out, QString& error);

// Copies the publication in sampleDir to outDir with an animated intro and outro: start.sml's types set
// to "2" and swf/片头动画.swf, swf/片尾动画.swf written. outDir is replaced only when it is missing or
// is itself a publication (holds start.sml); nothing is left behind on failure.
bool makeAnimatedSample(const QString& sampleDir, const QString& outDir, QString& error);
