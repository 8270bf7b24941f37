#include "PictureButton.h"

#include "ScreenReaderEvents.h"

#include "ClickReach.h"
#include "HeldKeys.h"
#include "KeyboardUse.h"
#include "SpokenNotice.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

PictureButton::PictureButton(const QString& name, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(name);
    setFocusPolicy(Qt::TabFocus);
    KeyboardUse::watch();
    HeldKeys::watch();
}

void PictureButton::setSpokenName(const QString& name)
{
    if (name == m_spokenName)
        return;
    m_spokenName = name;
    // Any accessibility event starts the screen-reader bridge: never while the window is being built.
    if (!isVisible())
        return;
    // Qt's bridge sends a renamed control itself where the new name belongs, which a screen reader fails on
    // for the control it is on; that one's new name is said instead, and the change is told once the focus
    // has moved on, so that no listener keeps the old name.
    if (hasFocus()) {
        SpokenNotice::announce(this, name);
        m_nameChangeUntold = true;
        return;
    }
    tellNameChange();
}

void PictureButton::tellNameChange()
{
    m_nameChangeUntold = false;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void PictureButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    // After the new focus has been told.
    if (m_nameChangeUntold) {
        QTimer::singleShot(0, this, [this] {
            if (m_nameChangeUntold && !hasFocus() && isVisible())
                tellNameChange();
        });
    }
}

void PictureButton::setNormalPicture(const QByteArray& bytes)
{
    m_normal.setBytes(bytes, drawSize());
    update();
}

void PictureButton::setHotPicture(const QByteArray& bytes)
{
    m_hot.setBytes(bytes, drawSize());
    update();
}

void PictureButton::setCheckedPicture(const QByteArray& bytes)
{
    m_checked.setBytes(bytes, drawSize());
    update();
}

void PictureButton::releasePictureBytes()
{
    for (PictureSlot* slot : {&m_normal, &m_hot, &m_checked})
        slot->releaseBytes();
}

QSize PictureButton::drawSize() const
{
    return drawSizeOf(size(), devicePixelRatioF());
}

const QPixmap& PictureButton::currentPicture() const
{
    if (m_hovered && !hotPicture().isNull())
        return hotPicture();
    if (isCheckable() && isChecked() && !checkedPicture().isNull())
        return checkedPicture();
    return normalPicture();
}

bool PictureButton::showsFocusRing() const
{
    return hasFocus() && KeyboardUse::active();
}

void PictureButton::paintEvent(QPaintEvent*)
{
    const QPixmap& picture = currentPicture();
    const bool ring = showsFocusRing();
    if (picture.isNull() && !ring)
        return;
    QPainter painter(this);
    if (!picture.isNull())
        drawStretched(painter, rect(), picture);
    if (ring) {
        // Two pixels dark outside, two light inside: it shows on any picture.
        const QRect outer = rect();
        const QRect middle = outer.adjusted(2, 2, -2, -2);
        const QRect inner = outer.adjusted(4, 4, -4, -4);
        painter.setClipRegion(QRegion(outer).subtracted(QRegion(middle)));
        painter.fillRect(outer, Qt::black);
        painter.setClipRegion(QRegion(middle).subtracted(QRegion(inner)));
        painter.fillRect(middle, Qt::white);
    }
}

void PictureButton::resizeEvent(QResizeEvent* event)
{
    // Pictures are loaded at the design size before the first activation places the button.
    for (PictureSlot* slot : {&m_normal, &m_hot, &m_checked})
        slot->fit(drawSize());
    QAbstractButton::resizeEvent(event);
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT leftPressed(event->position().toPoint());
    QAbstractButton::mousePressEvent(event);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event)
{
    Q_EMIT mouseMoved(event->position().toPoint());
    QAbstractButton::mouseMoveEvent(event);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT leftReleased(event->position().toPoint());
    QAbstractButton::mouseReleaseEvent(event);
}

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (HeldKeys::isNewPressIn(*event, window()))
            clickIfReachable(this);
        break;
    case Qt::Key_Space:
        // Space clicks on its release; a press that is no new one here, or that no click could make, is not
        // taken up, so its release clicks nothing.
        if (HeldKeys::isNewPressIn(*event, window()) && clickCanReach(this))
            QAbstractButton::keyPressEvent(event);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Arrows belong to the window (the sliders), not to moving the focus.
        event->ignore();
        break;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void PictureButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PictureButton::tellValueChange()
{
    if (m_spokenRole == SpokenRole::Slider && isVisible()) {
        QAccessibleValueChangeEvent changed(this, spokenValue());
        ScreenReaderEvents::send(changed);
    }
}
