/*
 * Hands movies to an optional engine and reports left-button presses as a signal.
 */
#include "BrowserBox.h"

#include "BrowserEngine.h"

#include <QMouseEvent>

BrowserBox::BrowserBox(const QString& name, BrowserEngine* engine, QWidget* parent) : QWidget(parent), m_engine(engine)
{
    setObjectName(name);
}

void BrowserBox::navigate(const BrowserMovie& movie)
{
    // Recorded before the engine check, so currentName answers even without an engine.
    m_name = movie.name;
    if (m_engine)
        m_engine->navigate(this, movie);
}

void BrowserBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT leftPressed();
}
