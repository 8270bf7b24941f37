/*
 * Serialises libcdio calls on one process-wide mutex and gathers what the library logs meanwhile
 * into shared variables, which the lock object then reports.
 */
#include "CdioLock.h"

#include <cdio/logging.h>

#include <QByteArray>

#include <cstdio>

namespace {

std::mutex cdioMutex;
// Written only by the handler, which runs only under cdioMutex.
QByteArray lastLogged;
bool assertionLogged = false;

void keepMessage(cdio_log_level_t level, const char message[])
{
    if (level >= CDIO_LOG_WARN && message)
        lastLogged = QByteArray(message);
    if (level == CDIO_LOG_ASSERT)
        assertionLogged = true;
}

} // namespace

CdioLock::CdioLock() : m_lock(cdioMutex)
{
    static const bool installed = [] {
        cdio_log_set_handler(keepMessage);
        return true;
    }();
    Q_UNUSED(installed);
    // What an earlier holder left behind is wiped, so both questions are answered for this lock's
    // span alone.
    lastLogged.clear();
    assertionLogged = false;
}

CdioLock::~CdioLock() = default;

bool CdioLock::assertionFailed() const
{
    return assertionLogged;
}

void CdioLock::tellStandardError() const
{
    if (!lastLogged.isEmpty())
        std::fprintf(stderr, "libcdio: %s\n", lastLogged.trimmed().constData());
}
