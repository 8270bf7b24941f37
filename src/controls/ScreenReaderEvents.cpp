/*
 * Hands each event to the one listener, if set, before passing it on to Qt's accessibility.
 */
#include "ScreenReaderEvents.h"

#include <QAccessible>

namespace {

ScreenReaderEvents::Listener listener = nullptr;

} // namespace

void ScreenReaderEvents::send(QAccessibleEvent& event)
{
    if (listener)
        listener(&event);
    QAccessible::updateAccessibility(&event);
}

void ScreenReaderEvents::setListener(Listener heard)
{
    listener = heard;
}
