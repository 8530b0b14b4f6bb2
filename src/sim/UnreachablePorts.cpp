#include "UnreachablePorts.h"

#include <QTcpServer>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <utility>

namespace {

#ifdef _WIN32
using TListenerSocket = SOCKET;
using TSocketLength = int;

void StartSockets() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}
void StopSockets() {
    WSACleanup();
}
void MakeNonBlocking(qintptr handle) {
    u_long on = 1;
    ::ioctlsocket(TListenerSocket(handle), FIONBIO, &on);
}
int PollOne(pollfd &watched, int timeoutMs) {
    return ::WSAPoll(&watched, 1, timeoutMs);
}
void CloseSocket(qintptr handle) {
    ::closesocket(TListenerSocket(handle));
}
#else
using TListenerSocket = int;
using TSocketLength = socklen_t;

void StartSockets() {}
void StopSockets() {}
void MakeNonBlocking(qintptr handle) {
    ::fcntl(TListenerSocket(handle), F_SETFL, O_NONBLOCK);
}
int PollOne(pollfd &watched, int timeoutMs) {
    return ::poll(&watched, 1, timeoutMs);
}
void CloseSocket(qintptr handle) {
    ::close(TListenerSocket(handle));
}
#endif

} // namespace

TFullBacklogListener::TFullBacklogListener() {
    StartSockets();
    FListener = qintptr(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(TListenerSocket(FListener), reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::listen(TListenerSocket(FListener), 0);
    TSocketLength size = sizeof(address);
    ::getsockname(TListenerSocket(FListener), reinterpret_cast<sockaddr *>(&address), &size);
    FPort = ntohs(address.sin_port);

    // Fill the accept queue: connect until one connect is left unanswered.
    for (int i = 0; i < 16; ++i) {
        const auto filler = ::socket(AF_INET, SOCK_STREAM, 0);
        MakeNonBlocking(qintptr(filler));
        FFillers.append(qintptr(filler));
        ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        pollfd waiting{filler, POLLOUT, 0};
        if (PollOne(waiting, 200) == 0)
            break;
    }
}

TFullBacklogListener::~TFullBacklogListener() {
    for (const qintptr filler : std::as_const(FFillers))
        CloseSocket(filler);
    CloseSocket(FListener);
    StopSockets();
}

quint16 RefusingPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
