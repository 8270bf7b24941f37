#pragma once

#include <QAccessibleWidget>

class SpokenNotice;

// A spoken notice as a screen reader meets it: a notification named by its text, shown while its window is.
class AccessibleSpokenNotice : public QAccessibleWidget {
public:
    explicit AccessibleSpokenNotice(SpokenNotice* notice);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
};
