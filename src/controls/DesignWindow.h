#pragma once

#include "PictureSlot.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

// A window of fixed design whose look comes from a background picture. It tells its first activation
// exactly once: the first WindowActivate, or the first show plus one turn of the event loop on
// platforms that never activate.
class DesignWindow : public QWidget {
    Q_OBJECT
public:
    DesignWindow(const QString& name, QWidget* owner);

    // Takes the bytes of a picture file, decoded when first drawn and held at most at the window's size; bytes
    // that are no picture empty it.
    void setBackgroundPicture(const QByteArray& bytes);
    const QPixmap& backgroundPicture() const { return m_background.pixmap(); }
    const PictureSlot& backgroundSlot() const { return m_background; }
    // Places the window (frame at left, top) with the given client size.
    void moveWindow(int left, int top, int width, int height);
    // Hides now and deletes when control returns to the event loop, and never below a modal message, so a
    // handler of this window may call it and one waiting for a message comes back to a live window.
    void destroyWindow();
    // The name a screen reader gives the window.
    QString spokenName() const { return m_spokenName; }
    void setSpokenName(const QString& name) { m_spokenName = name; }
    bool firstActivationDone() const { return m_activated; }
    // The controls Tab reaches, in the order they are read.
    virtual QList<QWidget*> readingOrder() const;
    // The control the window arrives focused on, where it is one Tab reaches; otherwise the first of them.
    void setArrivalControl(QWidget* control) { m_arrivalControl = control; }
    bool isBeingDestroyed() const { return m_destroying; }

    void setVisible(bool visible) override;

Q_SIGNALS:
    void leftPressed();
    void aboutToBeDestroyed();
    // The first activation has run: the controls are placed and the screen is ready for the reader.
    void firstActivated();

protected:
    // Runs once, at the first activation.
    virtual void onFirstActivation() {}

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Tab and Shift+Tab go through the buttons in reading order, wherever start.sml placed them.
    bool focusNextPrevChild(bool next) override;

private:
    void activateOnce();
    // A screen arrives with its first control focused, unless one of its controls already holds the focus.
    void focusOnArrival();

    QSize drawSize() const;

    PictureSlot m_background;
    QString m_spokenName;
    QPointer<QWidget> m_arrivalControl;
    bool m_activated = false;
    bool m_destroying = false;
};
