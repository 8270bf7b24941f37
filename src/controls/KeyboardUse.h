#pragma once

#include <QObject>

// Whether the reader is working with the keyboard: any key press turns it on, any mouse press turns it off.
// Focus rings follow it, so a mouse reader sees the program exactly as if it had no keyboard support.
class KeyboardUse : public QObject {
    Q_OBJECT
public:
    static bool active();
    // Starts watching the application's input; later calls do nothing.
    static void watch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardUse(QObject* parent);
    void setActive(bool active);
};
