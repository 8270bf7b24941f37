/*
 * Draws a button from pictures and passes mouse activity on as signals. Each setter loads its slot
 * at the button's size in device pixels and schedules a repaint. A resize refits the three slots,
 * and the hover flag and check state decide at paint time which one shows.
 */
#include "PictureButton.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(const QString& name, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setSpokenName(const QString& name)
{
    if (name == m_spokenName)
        return;
    m_spokenName = name;
    // Any accessibility event starts the screen-reader bridge: never while the window is being built.
    if (isVisible()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void PictureButton::setNormalPicture(const QString& path)
{
    setPicture(m_normal, path);
}

void PictureButton::setHotPicture(const QString& path)
{
    setPicture(m_hot, path);
}

void PictureButton::setCheckedPicture(const QString& path)
{
    setPicture(m_checked, path);
}

void PictureButton::setPicture(PictureSlot& slot, const QString& path)
{
    slot.load(path, drawSize());
    update();
}

QSize PictureButton::drawSize() const
{
    return drawSizeOf(size(), devicePixelRatioF());
}

const QPixmap& PictureButton::currentPicture() const
{
    // Hover outranks the checked state, and an empty picture falls through to the next choice: a
    // checked button under the mouse with no hot picture shows the checked one, or the normal one
    // if that is empty too.
    if (m_hovered && !hotPicture().isNull())
        return hotPicture();
    if (isCheckable() && isChecked() && !checkedPicture().isNull())
        return checkedPicture();
    return normalPicture();
}

void PictureButton::paintEvent(QPaintEvent*)
{
    const QPixmap& picture = currentPicture();
    if (picture.isNull())
        return;
    QPainter painter(this);
    drawStretched(painter, rect(), picture);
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
    // The signal goes out before the base class handles the press, so its receivers run before
    // QAbstractButton emits pressed.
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
    // As with the press, receivers run first, ahead of any clicked signal the base class emits for
    // this release.
    if (event->button() == Qt::LeftButton)
        Q_EMIT leftReleased(event->position().toPoint());
    QAbstractButton::mouseReleaseEvent(event);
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

void PictureButton::moveEvent(QMoveEvent* event)
{
    QAbstractButton::moveEvent(event);
    // For a slider the position carries the value, so a move is announced as a value change. A
    // hidden button stays silent, as in setSpokenName.
    if (m_spokenRole == SpokenRole::Slider && isVisible()) {
        QAccessibleValueChangeEvent changed(this, spokenValue());
        QAccessible::updateAccessibility(&changed);
    }
}
