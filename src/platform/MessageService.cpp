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

namespace {

// Returns the button that closed the box.
QMessageBox::StandardButton runModalBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape)
{
    NestedLoop loop(NestedLoop::Kind::Message);
    // A modal message takes the mouse from whatever held it, as the capture of a dragged knob.
    if (QWidget* holder = QWidget::mouseGrabber())
        holder->releaseMouse();
    // On the heap: the owner may go while the box is open, and takes the box with it.
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, messageOwner());
    box->setWindowModality(Qt::ApplicationModal);
    box->setDefaultButton(escape);
    box->setEscapeButton(escape);
    const auto answer = static_cast<QMessageBox::StandardButton>(box->exec());
    delete box.data();
    return answer;
}

} // namespace

void QtMessageService::showMessage(const QString& text, int style, const QString& title)
{
    runModalBox(iconFor(style), shownTitle(style == 0 ? QString() : title), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtMessageService::askQuestion(const QString& text)
{
    return runModalBox(QMessageBox::Question, shownTitle(QString()), text, QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::No) == QMessageBox::Yes;
}
