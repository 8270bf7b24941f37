#pragma once

#include <QString>

class XmlDocument;

// What a publication calls itself: the first phrase of its description (@1/说明 of start.sml), which names the
// work; empty when it has none.
QString publicationTitle(const XmlDocument& startFile);
