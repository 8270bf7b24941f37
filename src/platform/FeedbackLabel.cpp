/*
 * Relays two integers given to a slot, unchanged, as a signal's arguments.
 */
#include "FeedbackLabel.h"

FeedbackLabel::FeedbackLabel(const QString& name, const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setObjectName(name);
}

void FeedbackLabel::raiseFeedback(int first, int second)
{
    Q_EMIT feedback(first, second);
}
