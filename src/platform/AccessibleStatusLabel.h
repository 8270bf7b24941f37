#pragma once

#include <QAccessibleWidget>

class FeedbackLabel;

// The player's status label as a screen reader meets it: a status bar whose name is its text. The label is
// never drawn, yet a listener is told of it and of every change of its text, the way a sighted reader of
// the player would see its state.
class AccessibleStatusLabel : public QAccessibleWidget {
public:
    explicit AccessibleStatusLabel(FeedbackLabel* label);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
};
