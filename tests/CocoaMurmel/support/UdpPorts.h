// Real UDP sockets on 127.0.0.1 for the tests that use the network: a free port to listen on, a
// socket that holds a port (so nobody else can take it) and receives datagrams.
#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class UdpSocket {
public:
    // Binds 127.0.0.1:port; port 0 takes a free one. ok() tells whether the bind worked.
    explicit UdpSocket(int port = 0)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        socklen_t length = sizeof address;
        if (ok_ && getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~UdpSocket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool ok() const { return ok_; }
    int port() const { return port_; }

    // The next datagram, or an empty array when none arrives within the wait.
    QByteArray receive(int waitMilliseconds = 5000)
    {
        pollfd wait{fd_, POLLIN, 0};
        if (poll(&wait, 1, waitMilliseconds) != 1)
            return QByteArray();
        QByteArray datagram(65536, '\0');
        const ssize_t size = recv(fd_, datagram.data(), datagram.size(), 0);
        datagram.resize(size > 0 ? size : 0);
        return datagram;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    bool ok_ = false;
};

// A port that was free a moment ago (the socket that found it is closed again).
inline int freeUdpPort()
{
    UdpSocket probe;
    return probe.port();
}
