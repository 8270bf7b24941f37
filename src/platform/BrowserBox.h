#pragma once

#include <QWidget>

class BrowserEngine;

// An HTML browser box. The engine that fills it is loaded only when something is to be shown;
// without one the box stays empty.
class BrowserBox : public QWidget {
    Q_OBJECT
public:
    BrowserBox(const QString& name, BrowserEngine* engine, QWidget* parent);

    void navigate(const QString& path);
    QString currentPath() const { return m_path; }
    // Called by the engine for a left-button press on its view.
    void notifyLeftPressed() { Q_EMIT leftPressed(); }

Q_SIGNALS:
    void leftPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    BrowserEngine* m_engine;
    QString m_path;
};
