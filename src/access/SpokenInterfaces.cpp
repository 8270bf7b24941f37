/*
 * Supplies Qt with a factory that picks an accessible interface by the object's class, and starts
 * the observer that retells a window's arrival. Both are registered together, once per process.
 */
#include "SpokenInterfaces.h"

#include "AccessibleDesignWindow.h"
#include "AccessiblePageText.h"
#include "AccessiblePictureButton.h"
#include "AccessibleUndrawnText.h"
#include "DesignWindow.h"
#include "FeedbackLabel.h"
#include "MissedArrival.h"
#include "PageTextBox.h"
#include "PictureButton.h"
#include "SpokenNotice.h"

namespace {

QAccessibleInterface* spokenInterface(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<PictureButton*>(object))
        return new AccessiblePictureButton(button);
    if (auto* window = qobject_cast<DesignWindow*>(object))
        return new AccessibleDesignWindow(window);
    if (auto* box = qobject_cast<PageTextBox*>(object))
        return new AccessiblePageText(box);
    if (auto* notice = qobject_cast<SpokenNotice*>(object))
        return new AccessibleUndrawnText(notice, QAccessible::Notification);
    if (auto* label = qobject_cast<FeedbackLabel*>(object))
        return new AccessibleUndrawnText(label, QAccessible::StatusBar);
    // Null is no failure: Qt then goes on to its other factories and, for standard widgets, to its
    // built-in interfaces.
    return nullptr;
}

} // namespace

void installSpokenInterfaces()
{
    static bool installed = false;
    // Later calls stop here, so calling this again is harmless.
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&spokenInterface);
    MissedArrival::install();
}
