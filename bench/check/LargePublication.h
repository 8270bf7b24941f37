#pragma once

#include <QString>

// A publication of 10 main entries × 10 sub entries × 4 columns made from the sample's files: every entry
// picture, page text, page music and run page is a copy of the sample's first entry's. False when the sample
// cannot be read or a file cannot be written.
bool makeLargePublication(const QString& sampleFolder, const QString& targetFolder);
