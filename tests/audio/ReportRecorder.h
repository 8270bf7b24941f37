/*
 * Gathers a label's feedback signals into a list that tests poll through ended() while they wait,
 * then check for order, count and timing.
 */
#pragma once

#include "FeedbackLabel.h"

#include <QElapsedTimer>
#include <QList>

#include <algorithm>

// Records the progress reports a receiver is told, with the time since the recorder was made.
class ReportRecorder {
public:
    struct Report {
        int percent;
        qint64 atMs;
        int second;
    };

    ReportRecorder() : label(QStringLiteral("progress"), QString(), nullptr)
    {
        // Runs before the connection, so elapsed() is valid for the first report.
        clock.start();
        QObject::connect(&label, &FeedbackLabel::feedback, &label, [this](int first, int second) {
            reports.append({first, clock.elapsed(), second});
        });
    }
    int count(int percent) const
    {
        return int(
            std::count_if(reports.begin(), reports.end(), [percent](const Report& r) { return r.percent == percent; }));
    }
    // With no reports, -1 keeps that case apart from a reported 0.
    int last() const { return reports.isEmpty() ? -1 : reports.last().percent; }
    bool ended() const { return count(100) > 0; }
    // Also true for an empty list, so check separately that something was reported.
    bool secondsAllZero() const
    {
        return std::all_of(reports.begin(), reports.end(), [](const Report& r) { return r.second == 0; });
    }

    FeedbackLabel label;
    QElapsedTimer clock;
    QList<Report> reports;
};
