#include "CdioLock.h"

#include <cdio/logging.h>

#include <QByteArray>

namespace {

std::mutex cdioMutex;
// Written only by the handler, which runs only under cdioMutex.
QByteArray lastLogged;

void keepMessage(cdio_log_level_t level, const char message[])
{
    if (level >= CDIO_LOG_WARN && message)
        lastLogged = QByteArray(message);
}

} // namespace

CdioLock::CdioLock() : m_lock(cdioMutex)
{
    static const bool installed = [] {
        cdio_log_set_handler(keepMessage);
        return true;
    }();
    Q_UNUSED(installed);
    lastLogged.clear();
}

CdioLock::~CdioLock() = default;

QString CdioLock::lastMessage() const
{
    return QString::fromUtf8(lastLogged).trimmed();
}
