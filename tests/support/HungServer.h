/*
 * The constructor does all the work, in the order socket, bind, listen. After that the object only
 * holds the descriptor until the destructor closes it, and listening() tells the test whether
 * every step succeeded.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A unix socket that accepts connections into its backlog and never answers: a hung server.
class HungServer {
public:
    explicit HungServer(const QString& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // A name as long as sun_path is refused too, because the zeroed address must keep a null
        // byte after the copied name.
        if (m_fd < 0 || name.size() >= qsizetype(sizeof address.sun_path))
            return;
        std::copy(name.begin(), name.end(), address.sun_path);
        m_listening =
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_fd, 16) == 0;
    }
    ~HungServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool listening() const { return m_listening; }

private:
    int m_fd = -1;
    bool m_listening = false;
};
