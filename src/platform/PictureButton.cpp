#include "PictureButton.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

QPixmap pictureFromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Absurd headers must not allocate the machine away; real skins are far smaller.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > 64LL * 1024 * 1024)
        return {};
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

PictureButton::PictureButton(const QString& name, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(name);
    setAccessibleName(name);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setNormalPicture(const QByteArray& bytes)
{
    m_normal = pictureFromBytes(bytes);
    update();
}

void PictureButton::setHotPicture(const QByteArray& bytes)
{
    m_hot = pictureFromBytes(bytes);
    update();
}

void PictureButton::setCheckedPicture(const QByteArray& bytes)
{
    m_checked = pictureFromBytes(bytes);
    update();
}

const QPixmap& PictureButton::currentPicture() const
{
    if (m_hovered && !m_hot.isNull())
        return m_hot;
    if (isCheckable() && isChecked() && !m_checked.isNull())
        return m_checked;
    return m_normal;
}

void PictureButton::paintEvent(QPaintEvent*)
{
    const QPixmap& picture = currentPicture();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(rect(), picture);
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
