#pragma once

#include "PictureSlot.h"

#include <QAbstractButton>
#include <QPixmap>

#include <functional>

// A button drawn only from pictures: normal, hot (mouse over) and, for the two-state kind, checked.
// Pictures are stretched to the button and held at most at its size; an empty picture draws nothing.
// Tab reaches it, a mouse click never focuses it; while the keyboard is in use its focus shows as a ring
// over the picture, and Space or Enter presses it as a click does.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(const QString& name, QWidget* parent);

    // Each takes the bytes of a picture file, decoded when first drawn or asked for; empty bytes or bytes that are
    // no picture empty the picture.
    void setNormalPicture(const QByteArray& bytes);
    void setHotPicture(const QByteArray& bytes);
    void setCheckedPicture(const QByteArray& bytes);

    const QPixmap& normalPicture() const { return m_normal.pixmap(); }
    const QPixmap& hotPicture() const { return m_hot.pixmap(); }
    const QPixmap& checkedPicture() const { return m_checked.pixmap(); }
    const PictureSlot& normalSlot() const { return m_normal; }
    const PictureSlot& hotSlot() const { return m_hot; }
    const PictureSlot& checkedSlot() const { return m_checked; }
    // The picture drawn now.
    const QPixmap& currentPicture() const;
    // The button is placed for good: no picture is decoded larger again.
    void releasePictureBytes();
    // Whether the focus ring is drawn now.
    bool showsFocusRing() const;

    // The tag property, free text kept for the screens.
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // What a screen reader is told: a button, a slider knob with a value in percent, or a track that is only
    // part of a slider's picture.
    enum class SpokenRole { Button, Slider, Track };
    QString spokenName() const { return m_spokenName; }
    // Tells a listening screen reader once the button is on screen; before that the name is only kept.
    void setSpokenName(const QString& name);
    SpokenRole spokenRole() const { return m_spokenRole; }
    void setSpokenRole(SpokenRole role) { m_spokenRole = role; }
    // A slider's value, 0 ... 100, read whenever a screen reader asks.
    double spokenValue() const { return m_spokenValue ? m_spokenValue() : 0.0; }
    void setSpokenValue(std::function<double()> percent) { m_spokenValue = std::move(percent); }
    // Tells a listening screen reader the slider's new value: for the reader's own moves only, as a reader hears
    // every value told for the focused slider, and playback would never stop talking.
    void tellValueChange();
    // Whether a two-state button sounds pressed; by default its checked state.
    bool spokenPressed() const { return m_spokenPressed ? m_spokenPressed() : isChecked(); }
    void setSpokenPressed(std::function<bool()> pressed) { m_spokenPressed = std::move(pressed); }

Q_SIGNALS:
    // Mouse positions relative to the button, also while it holds the capture.
    void leftPressed(QPoint position);
    void mouseMoved(QPoint position);
    void leftReleased(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QSize drawSize() const;
    void tellNameChange();

    PictureSlot m_normal;
    PictureSlot m_hot;
    PictureSlot m_checked;
    QString m_tag;
    bool m_hovered = false;
    QString m_spokenName;
    bool m_nameChangeUntold = false;
    SpokenRole m_spokenRole = SpokenRole::Button;
    std::function<double()> m_spokenValue;
    std::function<bool()> m_spokenPressed;
};
