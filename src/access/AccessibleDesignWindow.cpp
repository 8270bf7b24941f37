/*
 * Answers a name request with the window's spoken name when it has one, and leaves everything else
 * to QAccessibleWidget.
 */
#include "AccessibleDesignWindow.h"

#include "DesignWindow.h"

AccessibleDesignWindow::AccessibleDesignWindow(DesignWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}

QString AccessibleDesignWindow::text(QAccessible::Text kind) const
{
    const QString name = static_cast<DesignWindow*>(widget())->spokenName();
    if (kind == QAccessible::Name && !name.isEmpty())
        return name;
    return QAccessibleWidget::text(kind);
}
