/*
 * Answers a screen reader's queries from the widget itself, keeping no copy of its text.
 */
#include "AccessibleSpokenNotice.h"

#include "SpokenNotice.h"

AccessibleSpokenNotice::AccessibleSpokenNotice(SpokenNotice* notice)
    : QAccessibleWidget(notice, QAccessible::Notification)
{
}

QString AccessibleSpokenNotice::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name)
        return static_cast<SpokenNotice*>(widget())->text();
    return QAccessibleWidget::text(kind);
}

QAccessible::State AccessibleSpokenNotice::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Replaces the base's answer, which goes by the widget's own visibility: a notice hidden
    // inside a visible window still counts as visible.
    state.invisible = !widget()->window()->isVisible();
    return state;
}
