/*
 * Hides the top-level windows, then ends the event loop; repeated calls do nothing.
 */
#include "ProcessControl.h"

#include <QApplication>
#include <QWidget>

void QtProcessControl::endProcess()
{
    if (m_ended)
        return;
    m_ended = true;
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(0);
}
