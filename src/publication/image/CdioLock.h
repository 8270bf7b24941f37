#pragma once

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

    // Whether libcdio reported one of its own assertions failing while this lock was held: it carries on past
    // them, over whatever it found inconsistent.
    bool assertionFailed() const;
    // The last warning or error libcdio logged while this lock was held goes to standard error, where it helps
    // whoever looks; the reader gets the program's own words.
    void tellStandardError() const;

private:
    std::unique_lock<std::mutex> m_lock;
};
