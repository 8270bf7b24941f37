#pragma once

#include <QKeyCombination>
#include <QList>
#include <QObject>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QWidget;

// The keys of one window, each standing for a click on one of its buttons or for one of its own actions.
// A key reaches them when the window has the keyboard focus, or when the focused control leaves the key
// unused (a focused button takes Space and Enter, the page text box the keys it types and moves with).
class ScreenKeys : public QObject {
    Q_OBJECT
public:
    explicit ScreenKeys(QWidget* window);

    // key presses button as a click does, where a click could reach it.
    void addButton(QKeyCombination key, QAbstractButton* button);
    // key runs action once per press; a held key does not repeat it.
    void addAction(QKeyCombination key, std::function<void()> action);
    // key runs action, again and again while it is held. No key acts while a message is open, nor one held
    // down since before the window was shown.
    void addHeldAction(QKeyCombination key, std::function<void()> action);

    // Ctrl+Q: the exit button, on every screen that has one.
    void addExitButton(QAbstractButton* button);
    // Escape: the return button.
    void addReturnButton(QAbstractButton* button);
    // control types and moves with the plain keys (the page text): there the keys bound with Alt or Ctrl act
    // before it, so that the window's commands have a form that works inside it too.
    void commandsOver(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QKeyCombination key;
        std::function<void()> action;
        bool repeats;
    };

    bool handle(const QKeyEvent& event);

    QWidget* m_window;
    QWidget* m_typingControl = nullptr;
    QList<Binding> m_bindings;
};
