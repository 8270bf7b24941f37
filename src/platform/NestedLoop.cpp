/*
 * Counts the nested event loops in progress and postpones deletions until the count is back at
 * zero. The counters and the waiting list are shared by all instances without locking, so use must
 * stay on one thread.
 */
#include "NestedLoop.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <utility>

namespace {

int depth = 0;
int messages = 0;

QList<QPointer<QObject>>& waiting()
{
    static QList<QPointer<QObject>> objects;
    return objects;
}

} // namespace

NestedLoop::NestedLoop(Kind kind) : m_kind(kind)
{
    ++depth;
    if (m_kind == Kind::Message)
        ++messages;
}

NestedLoop::~NestedLoop()
{
    if (m_kind == Kind::Message)
        --messages;
    if (--depth > 0)
        return;
    // Takes the list over before walking it; an object that died while waiting reads as null and
    // is skipped.
    const QList<QPointer<QObject>> objects = std::exchange(waiting(), {});
    for (const QPointer<QObject>& object : objects) {
        if (object)
            object->deleteLater();
    }
}

bool NestedLoop::running()
{
    return depth > 0;
}

bool NestedLoop::messageOpen()
{
    return messages > 0;
}

void NestedLoop::deleteWhenSafe(QObject* object)
{
    if (depth > 0)
        waiting().append(object);
    else
        object->deleteLater();
}
