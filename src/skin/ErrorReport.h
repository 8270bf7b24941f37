#pragma once

#include <QString>

struct Platform;

// The message for a failed start.sml query: where to report and which code.
QString errorReportText(const QString& supportContact, const QString& code);
// Shows it as a plain modal message and returns when it is closed.
void errorReport(Platform& platform, const QString& code);
