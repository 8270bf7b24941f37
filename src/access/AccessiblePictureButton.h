#pragma once

#include <QAccessibleWidget>

class PictureButton;

// A picture button as a screen reader meets it: the spoken name and role the screens gave it, pressing
// through the same click as the mouse, and for a slider knob its value in percent.
class AccessiblePictureButton : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessiblePictureButton(PictureButton* button);

    QString text(QAccessible::Text kind) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    QVariant currentValue() const override;
    // The knob moves only by the reader's own mouse or keys, which run the seek and volume steps.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    PictureButton* button() const;
};
