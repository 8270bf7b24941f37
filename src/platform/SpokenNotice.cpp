/*
 * Speaks a line of text to a screen reader through a hidden child widget, one for each window,
 * made on first use.
 */
#include "SpokenNotice.h"

#include <QAccessible>

SpokenNotice::SpokenNotice(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("spokenNotice"));
    hide();
}

void SpokenNotice::announce(QWidget* from, const QString& text)
{
    QWidget* window = from ? from->window() : nullptr;
    if (!window || !window->isVisible() || text.isEmpty())
        return;
    auto* notice = window->findChild<SpokenNotice*>(QString(), Qt::FindDirectChildrenOnly);
    if (!notice)
        notice = new SpokenNotice(window);
    notice->m_text = text;
    // Only the event says the notice appeared; the widget itself stays hidden.
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
