/*
 * Runs PageIndex::read on a worker thread and hands over its result. The worker fills only m_read;
 * the finished handler, run in this object's thread, moves it into m_index before ready() is
 * emitted.
 */
#include "PublicationSearch.h"

#include <QThread>

PublicationSearch::PublicationSearch(QList<PageRoad> roads, const Publication* publication, QString password,
                                     QObject* parent)
    : QObject(parent), m_roads(std::move(roads)), m_publication(publication), m_password(std::move(password))
{
}

PublicationSearch::~PublicationSearch()
{
    if (!m_thread)
        return;
    // Set before the wait, so the reading ends early.
    m_cancel = true;
    m_thread->wait();
    delete m_thread;
}

void PublicationSearch::start()
{
    if (m_thread)
        return;
    m_thread = QThread::create([this] { m_read = PageIndex::read(m_roads, m_publication, m_password, &m_cancel); });
    connect(m_thread, &QThread::finished, this, [this] {
        m_index = std::move(m_read);
        m_ready = true;
        Q_EMIT ready();
    });
    m_thread->start();
}
