#pragma once

#include <QLabel>

// A label that also receives feedback events (two integers), the media service's progress reports.
class FeedbackLabel : public QLabel {
    Q_OBJECT
public:
    FeedbackLabel(const QString& name, const QString& text, QWidget* parent);

public Q_SLOTS:
    void raiseFeedback(int first, int second);

Q_SIGNALS:
    void feedback(int first, int second);
};
