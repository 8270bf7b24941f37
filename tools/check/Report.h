#pragma once

#include "Finding.h"

#include <QByteArray>
#include <QString>

// Readable text: the roads in the order walked, one line per finding, errors first; a finding met again on
// more roads of the same screen is listed once, with how often. Ends with a summary line.
QString textReport(const CheckResult& result);

// Every road with all its findings, for tools.
QByteArray jsonReport(const CheckResult& result);

// One finding as a line of the text report, without its severity.
QString findingText(const Finding& finding);
