#pragma once

#include <QAccessibleWidget>
#include <QWidget>

// A widget never drawn that a screen reader still meets whenever its window shows, named by its text: the
// player's status line (a status bar, as a sighted reader sees the player's state) and the notices of what
// changed (notifications).
template <typename TextWidget> class AccessibleUndrawnText : public QAccessibleWidget {
public:
    AccessibleUndrawnText(TextWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<TextWidget*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = !widget()->window()->isVisible();
        return state;
    }
};
