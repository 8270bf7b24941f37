#pragma once

#include <QWidget>

// What a screen reader says at once, wherever the focus is: a change the reader caused or should know of
// (the music's state, mute on or off, a slider's new value). It is a notification in the window that is never
// drawn; a listener is told each time it shows anew.
class SpokenNotice : public QWidget {
    Q_OBJECT
public:
    // Says text in the window of from; nothing while that window is hidden. Texts announced in one turn of the
    // event loop are said together, in order, as a listener would drop all but the last.
    static void announce(QWidget* from, const QString& text);

    // What was said last.
    QString text() const { return m_text; }

private:
    explicit SpokenNotice(QWidget* window);
    void tell();

    QString m_text;
    QStringList m_pending;
};
