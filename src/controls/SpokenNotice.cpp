/*
 * Collects texts on a hidden child widget, made at a window's first announcement and used again
 * after, and tells them joined by spaces in one later event.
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
    // A list that is not empty means tell is already queued, so one call serves all texts added
    // before it runs.
    if (notice->m_pending.isEmpty())
        QMetaObject::invokeMethod(notice, &SpokenNotice::tell, Qt::QueuedConnection);
    notice->m_pending.append(text);
}

void SpokenNotice::tell()
{
    m_text = m_pending.join(u' ');
    m_pending.clear();
    if (m_text.isEmpty() || !window()->isVisible())
        return;
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
