#pragma once

#include "PageIndex.h"

#include <QObject>

#include <atomic>

class Publication;
class QThread;

// The search of one publication for the run: its page texts are read on a worker thread when the first search
// asks for them, then kept in memory until the end of the run. Nothing is written anywhere.
class PublicationSearch : public QObject {
    Q_OBJECT
public:
    // The publication must outlive the search.
    PublicationSearch(QList<PageRoad> roads, const Publication* publication, QString password,
                      QObject* parent = nullptr);
    // Stops a reading still under way and waits for it.
    ~PublicationSearch() override;

    // Starts reading the pages; once begun, does nothing.
    void start();
    bool isReady() const { return m_ready; }
    // Empty until ready.
    const PageIndex& index() const { return m_index; }

Q_SIGNALS:
    void ready();

private:
    QList<PageRoad> m_roads;
    const Publication* m_publication;
    QString m_password;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
    PageIndex m_read; // written by the worker until it finishes
    PageIndex m_index;
    bool m_ready = false;
};
