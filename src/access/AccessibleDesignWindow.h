#pragma once

#include <QAccessibleWidget>

class DesignWindow;

// A design window as a screen reader meets it: a window with the spoken name its screen gave it (the
// windows' own title is a blank).
class AccessibleDesignWindow : public QAccessibleWidget {
public:
    explicit AccessibleDesignWindow(DesignWindow* window);

    QString text(QAccessible::Text kind) const override;
};
