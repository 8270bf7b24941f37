/*
 * Presents a picture button to assistive technology according to its spoken role. That role
 * decides which parts are offered: a button gets a press or toggle action, a slider gets the value
 * interface, and a track is only a graphic. Name, pressed state and value are read from the widget
 * on each call.
 */
#include "AccessiblePictureButton.h"

#include "ClickReach.h"
#include "PictureButton.h"

AccessiblePictureButton::AccessiblePictureButton(PictureButton* button) : QAccessibleWidget(button) {}

PictureButton* AccessiblePictureButton::button() const
{
    return static_cast<PictureButton*>(widget());
}

QString AccessiblePictureButton::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name)
        return button()->spokenName();
    return QAccessibleWidget::text(kind);
}

QAccessible::Role AccessiblePictureButton::role() const
{
    switch (button()->spokenRole()) {
    case PictureButton::SpokenRole::Slider:
        return QAccessible::Slider;
    case PictureButton::SpokenRole::Track:
        return QAccessible::Graphic;
    case PictureButton::SpokenRole::Button:
        break;
    }
    // Qt's bridge does not tell a checkable push button from a plain one; a check box is heard with its state.
    return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
}

QAccessible::State AccessiblePictureButton::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (button()->isCheckable()) {
        state.checkable = true;
        // Taken from spokenPressed(), and reported only for checkable buttons.
        state.checked = button()->spokenPressed();
    }
    return state;
}

void* AccessiblePictureButton::interface_cast(QAccessible::InterfaceType type)
{
    // The class implements the value interface for each button, so this check is what keeps plain
    // buttons and tracks from being announced with a percentage.
    if (type == QAccessible::ValueInterface && button()->spokenRole() == PictureButton::SpokenRole::Slider)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QStringList AccessiblePictureButton::actionNames() const
{
    // Sliders, tracks and disabled buttons offer no press, just the base class's actions.
    if (button()->spokenRole() != PictureButton::SpokenRole::Button || !button()->isEnabled())
        return QAccessibleWidget::actionNames();
    return QStringList{button()->isCheckable() ? toggleAction() : pressAction()} + QAccessibleWidget::actionNames();
}

void AccessiblePictureButton::doAction(const QString& actionName)
{
    // Either name is accepted, whether or not the button is checkable; both lead to the same
    // click.
    if (button()->spokenRole() == PictureButton::SpokenRole::Button &&
        (actionName == pressAction() || actionName == toggleAction())) {
        // The very click the mouse makes, so the same handler runs, and only where a click could land.
        clickIfReachable(button());
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QVariant AccessiblePictureButton::currentValue() const
{
    return button()->spokenValue();
}
