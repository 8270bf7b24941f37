#include "DesignWindow.h"

#include "HeldKeys.h"
#include "KeyboardUse.h"
#include "NestedLoop.h"
#include "PictureButton.h"
#include "ReadingOrder.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

DesignWindow::DesignWindow(const QString& name, QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(name);
    setWindowTitle(QStringLiteral(" "));
    moveWindow(50, 50, 800, 600);
    KeyboardUse::watch();
    HeldKeys::watch();
    // The window itself holds the keyboard focus until Tab moves it, so the first Tab lands on the first
    // button and keys reach the window's own handling.
    setFocus();
}

void DesignWindow::setVisible(bool visible)
{
    // The first child shown starts the screen-reader bridge, which asks the session bus about screen
    // readers and waits for the answer. So the program's first window is mapped before its children show;
    // they still show before it is first painted, and the bridge works as before.
    static bool firstWindowShown = false;
    if (!visible || firstWindowShown || isVisible()) {
        QWidget::setVisible(visible);
        return;
    }
    firstWindowShown = true;
    QList<QWidget*> children;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && !child->isHidden()) {
            children.append(child);
            child->hide();
        }
    }
    QWidget::setVisible(true);
    for (QWidget* child : std::as_const(children))
        child->show();
}

void DesignWindow::setBackgroundPicture(const QByteArray& bytes)
{
    m_background.setBytes(bytes, drawSize());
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
        if (!m_activated)
            QTimer::singleShot(0, this, &DesignWindow::activateOnce);
        else
            QTimer::singleShot(0, this, &DesignWindow::focusOnArrival);
        // Every new screen takes the keys, whether the way to it was walked with the mouse or the keyboard:
        // the screen behind must not answer them.
        activateWindow();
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
    focusOnArrival();
    // The first activation has placed the controls: pictures kept as bytes for a larger place can let them go.
    m_background.releaseBytes();
    for (PictureButton* button : findChildren<PictureButton*>())
        button->releasePictureBytes();
    Q_EMIT firstActivated();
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

QList<QWidget*> DesignWindow::readingOrder() const
{
    return tabStopsInReadingOrder(this);
}

void DesignWindow::focusOnArrival()
{
    // The first activation may have left the screen for another one.
    if (m_destroying || !isVisible())
        return;
    const QList<QWidget*> stops = readingOrder();
    if (m_arrivalControl && stops.contains(m_arrivalControl.data())) {
        m_arrivalControl->setFocus(Qt::OtherFocusReason);
        m_arrivalControl = nullptr;
        return;
    }
    if (stops.isEmpty() || stops.contains(focusWidget()))
        return;
    stops.first()->setFocus(Qt::OtherFocusReason);
}

bool DesignWindow::focusNextPrevChild(bool next)
{
    const QList<QWidget*> stops = readingOrder();
    if (stops.isEmpty()) {
        // Nothing to reach: the window keeps the keys.
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    const qsizetype at = stops.indexOf(focusWidget());
    qsizetype target;
    if (at < 0)
        target = next ? 0 : stops.size() - 1;
    else
        target = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void DesignWindow::closeEvent(QCloseEvent* event)
{
    // Closing by the window manager destroys the window like the program's own destroy.
    event->accept();
    destroyWindow();
}
