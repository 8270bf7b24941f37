#include "PictureButton.h"

#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(const QString& name, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(name);
    setAccessibleName(name);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setNormalPicture(const QString& path)
{
    m_normal.load(path, drawSize());
    update();
}

void PictureButton::setHotPicture(const QString& path)
{
    m_hot.loadWhenUsed(path, drawSize());
    update();
}

void PictureButton::setCheckedPicture(const QString& path)
{
    m_checked.loadWhenUsed(path, drawSize());
    update();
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

void PictureButton::paintEvent(QPaintEvent*)
{
    const QPixmap& picture = currentPicture();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(rect(), picture);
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
