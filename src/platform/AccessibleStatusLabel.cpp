/*
 * Presents a label to assistive tools by reading its text and its window's visibility at each
 * query, so nothing here can go stale.
 */
#include "AccessibleStatusLabel.h"

#include "FeedbackLabel.h"

AccessibleStatusLabel::AccessibleStatusLabel(FeedbackLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

QString AccessibleStatusLabel::text(QAccessible::Text kind) const
{
    // Other kinds, such as the description, keep the base class's answer.
    if (kind == QAccessible::Name)
        return static_cast<FeedbackLabel*>(widget())->text();
    return QAccessibleWidget::text(kind);
}

QAccessible::State AccessibleStatusLabel::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Shown to the listener whenever its page is.
    state.invisible = !widget()->window()->isVisible();
    return state;
}
