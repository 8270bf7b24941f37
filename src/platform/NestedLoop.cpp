#include "NestedLoop.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <utility>

namespace {

int depth = 0;

QList<QPointer<QObject>>& waiting()
{
    static QList<QPointer<QObject>> objects;
    return objects;
}

} // namespace

NestedLoop::NestedLoop()
{
    ++depth;
}

NestedLoop::~NestedLoop()
{
    if (--depth > 0)
        return;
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

void NestedLoop::deleteWhenSafe(QObject* object)
{
    if (depth > 0)
        waiting().append(object);
    else
        object->deleteLater();
}
