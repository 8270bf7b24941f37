/*
 * Gives a window a fixed size, a stretched background picture, a single first-activation call and
 * one path to its destruction. Showing or activating the window leads to activateOnce, which runs
 * onFirstActivation; closing it or calling destroyWindow ends in a deletion handed to NestedLoop.
 * The flags m_activated and m_destroying keep either from happening twice.
 */
#include "DesignWindow.h"

#include "NestedLoop.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

DesignWindow::DesignWindow(const QString& name, QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(name);
    setWindowTitle(QStringLiteral(" "));
    moveWindow(50, 50, 800, 600);
}

void DesignWindow::setBackgroundPicture(const QString& path)
{
    m_background.load(path, drawSize());
    update();
}

QSize DesignWindow::drawSize() const
{
    return drawSizeOf(size(), devicePixelRatioF());
}

void DesignWindow::moveWindow(int left, int top, int width, int height)
{
    setFixedSize(qMax(0, width), qMax(0, height));
    move(left, top);
}

void DesignWindow::destroyWindow()
{
    if (m_destroying)
        return;
    // Set before the signal, so a slot that calls destroyWindow again returns at once instead of
    // announcing the end twice.
    m_destroying = true;
    Q_EMIT aboutToBeDestroyed();
    hide();
    // A handler of this window may be waiting below a modal message; it must come back to a live window.
    NestedLoop::deleteWhenSafe(this);
}

bool DesignWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        activateOnce();
        break;
    case QEvent::Show:
        // A shown window may never be activated, so a zero timer stands in; whichever call comes
        // first wins and activateOnce drops the other.
        if (!m_activated)
            QTimer::singleShot(0, this, &DesignWindow::activateOnce);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void DesignWindow::activateOnce()
{
    if (m_activated || m_destroying || !isVisible())
        return;
    m_activated = true;
    onFirstActivation();
}

void DesignWindow::paintEvent(QPaintEvent*)
{
    if (backgroundPicture().isNull())
        return;
    QPainter painter(this);
    drawStretched(painter, rect(), backgroundPicture());
}

void DesignWindow::resizeEvent(QResizeEvent* event)
{
    m_background.fit(drawSize());
    QWidget::resizeEvent(event);
}

void DesignWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT leftPressed();
}

void DesignWindow::closeEvent(QCloseEvent* event)
{
    // Closing by the window manager destroys the window like the program's own destroy.
    event->accept();
    destroyWindow();
}
