#include "MessageService.h"

#include <QMessageBox>

void QtMessageService::showMessage(const QString& text, int style, const QString& title)
{
    // A modal message takes the mouse from whatever held it, as the capture of a dragged knob.
    if (QWidget* holder = QWidget::mouseGrabber())
        holder->releaseMouse();
    QMessageBox box;
    box.setText(text);
    box.setWindowTitle(style == 0 ? QString() : title);
    switch (style) {
    case 16:
        box.setIcon(QMessageBox::Critical);
        break;
    case 48:
        box.setIcon(QMessageBox::Warning);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    box.exec();
}
