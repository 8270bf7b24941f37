#pragma once

#include <QByteArray>
#include <QString>

// Copies every file below from to the same place below to.
bool copyFolder(const QString& from, const QString& to);

// A digest of every file below folder, by name, permissions, time and content: equal digests, unchanged folder.
QByteArray folderDigest(const QString& folder);

// The publication's start.sml as text, and written back in its GBK bytes (a failed write fails the test).
QString readStartSml(const QString& folder);
void writeStartSml(const QString& folder, const QString& text);
