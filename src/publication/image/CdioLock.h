#pragma once

#include <QString>

#include <mutex>

// Every libcdio call of the process runs under this one lock. libcdio's logger guards against recursion with
// a plain static flag, so two threads logging at once make it recurse without end, and its default handler
// ends the process on an error: the first lock taken installs a handler that only keeps the message.
class CdioLock {
public:
    CdioLock();
    ~CdioLock();
    CdioLock(const CdioLock&) = delete;
    CdioLock& operator=(const CdioLock&) = delete;

    // The last warning or error libcdio logged while this lock was held.
    QString lastMessage() const;

private:
    std::unique_lock<std::mutex> m_lock;
};
