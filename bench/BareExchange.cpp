/*
 * Carries one request and its reply over a fresh blocking TCP connection to the loopback address,
 * then closes it. The two helpers loop because send and recv may move fewer bytes than asked; both
 * retry after a signal and give up on any other error.
 */
#include "bench/BareExchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool SendAll(int socket, std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole benchmark.
        const ssize_t count = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

bool ReceiveAll(int socket, std::span<std::uint8_t> bytes) {
    std::size_t received = 0;
    while (received < bytes.size()) {
        const ssize_t count = ::recv(socket, bytes.data() + received, bytes.size() - received, 0);
        if (count < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed before the span was full, so a short reply is a failure.
        if (count <= 0)
            return false;
        received += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

bool BareExchange(std::uint16_t port, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    // A bound on the wait, so a server that stops answering ends the benchmark instead of hanging it.
    const timeval limit{2, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The chain stops at the first step that fails.
    const bool done = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                      SendAll(socket, request) && ReceiveAll(socket, reply);
    ::close(socket);
    return done;
}
