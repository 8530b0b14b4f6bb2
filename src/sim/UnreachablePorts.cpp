/*
 * Provides loopback ports for the two kinds of failed connect. The full listener never accepts, so
 * the connects it makes to itself stay queued; the refusing port is bound for a moment and then
 * released. Both let the system pick the number and read it back.
 */
#include "sim/UnreachablePorts.h"

#include "link/SystemSockets.h"

#include <QTcpServer>

TFullBacklogListener::TFullBacklogListener() {
    StartSockets();
    FListener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(FListener, 0);
#ifdef _WIN32
    // Winsock's getsockname takes an int for the length, POSIX a socklen_t.
    int size = sizeof address;
#else
    socklen_t size = sizeof address;
#endif
    ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &size);
    FPort = ntohs(address.sin_port);

    // Fill the accept queue: connect until one connect is left unanswered.
    for (int i = 0; i < 16; ++i) {
        auto filler = std::make_unique<TNativeSocket>();
        try {
            filler->Connect("127.0.0.1", FPort, TAddressFamily::IPv4, 200, nullptr);
        } catch (const TConnectError &) {
            break;
        }
        // A filler that connected has to stay open to keep its place in the queue, so it is held
        // until the destructor.
        FFillers.push_back(std::move(filler));
    }
}

TFullBacklogListener::~TFullBacklogListener() {
    FFillers.clear();
    CloseSocket(FListener);
}

quint16 RefusingPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    // From here the number is free again, so it should be used soon, before another program binds
    // it.
    probe.close();
    return port;
}
