#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A button drawn only from pictures: normal, hot (mouse over) and, for the two-state kind, checked.
// Pictures are stretched to the button; an empty picture draws nothing.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(const QString& name, QWidget* parent);

    void setNormalPicture(const QByteArray& bytes);
    void setHotPicture(const QByteArray& bytes);
    void setCheckedPicture(const QByteArray& bytes);

    const QPixmap& normalPicture() const { return m_normal; }
    const QPixmap& hotPicture() const { return m_hot; }
    const QPixmap& checkedPicture() const { return m_checked; }
    // The picture drawn now.
    const QPixmap& currentPicture() const;

    // The tag property, free text kept for the screens.
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

Q_SIGNALS:
    // Mouse positions relative to the button, also while it holds the capture.
    void leftPressed(QPoint position);
    void mouseMoved(QPoint position);
    void leftReleased(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_hot;
    QPixmap m_checked;
    QString m_tag;
    bool m_hovered = false;
};

// Decodes picture bytes; anything that is no picture gives the empty picture.
QPixmap pictureFromBytes(const QByteArray& bytes);
