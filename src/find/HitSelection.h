#pragma once

#include "TextMatch.h"

class QPlainTextEdit;

// Selects hit number ordinal (from 0) of query in the edit's text and scrolls it into view. The edit may hold the
// page with its line ends changed: spaces and line breaks do not count in a match, so the hits are the same.
// False when the text has no such hit.
bool selectHit(QPlainTextEdit* edit, const FoldedQuery& query, int ordinal);
