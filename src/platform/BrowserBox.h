#pragma once

#include <QWidget>

class BrowserEngine;
struct BrowserMovie;

// An HTML browser box. The engine that fills it is loaded only when something is to be shown;
// without one the box stays empty.
class BrowserBox : public QWidget {
    Q_OBJECT
public:
    BrowserBox(const QString& name, BrowserEngine* engine, QWidget* parent);

    void navigate(const BrowserMovie& movie);
    // The name of the movie last given, shown or not.
    QString currentName() const { return m_name; }
    // Called by the engine for a left-button press on its view.
    void notifyLeftPressed() { Q_EMIT leftPressed(); }

Q_SIGNALS:
    void leftPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    BrowserEngine* m_engine;
    QString m_name;
};
