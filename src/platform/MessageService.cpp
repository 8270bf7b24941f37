#include "MessageService.h"

#include "NestedLoop.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

// A parent keeps the box from counting as a window of its own, and places it over the screen in front.
QWidget* messageOwner()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && !qobject_cast<QMessageBox*>(window))
            return window;
    }
    return nullptr;
}

QMessageBox::Icon iconFor(int style)
{
    switch (style) {
    case 16:
        return QMessageBox::Critical;
    case 48:
        return QMessageBox::Warning;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

QString QtMessageService::shownTitle(const QString& title)
{
    return title.isEmpty() ? QStringLiteral(" ") : title;
}

void QtMessageService::showMessage(const QString& text, int style, const QString& title)
{
    NestedLoop loop(NestedLoop::Kind::Message);
    // A modal message takes the mouse from whatever held it, as the capture of a dragged knob.
    if (QWidget* holder = QWidget::mouseGrabber())
        holder->releaseMouse();
    // On the heap: the owner may go while the box is open, and takes the box with it.
    QPointer<QMessageBox> box = new QMessageBox(iconFor(style), shownTitle(style == 0 ? QString() : title), text,
                                                QMessageBox::Ok, messageOwner());
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    delete box.data();
}
