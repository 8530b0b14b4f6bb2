#pragma once

// One TCP connection over the system's own sockets (POSIX sockets with poll, Winsock with WSAPoll), with
// nothing else: no event loop, no proxy, no state shared between connections beyond Winsock's start-up.
// Plain C++, so it builds and is tested on Windows without Qt. Every wait polls in short slices and
// calls an optional hook between them, so that a caller with a window can keep it painted meanwhile.

#include "link/LinkErrors.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class TAddressFamily { IPv4, IPv6 };

// Called between the slices of a wait, on the waiting thread. It must not use the connection that waits.
using TWaitHook = void (*)();

// One slice of a wait: the busy indicator's frame, so that it turns smoothly while the link waits.
inline constexpr int WAIT_SLICE_MS = 40;

#ifdef _WIN32
using TSocketHandle = std::uintptr_t; // SOCKET
inline constexpr TSocketHandle NO_SOCKET = ~TSocketHandle(0);
#else
using TSocketHandle = int;
inline constexpr TSocketHandle NO_SOCKET = -1;
#endif

class TNativeSocket {
public:
    TNativeSocket() = default;
    ~TNativeSocket() { Close(); }
    TNativeSocket(const TNativeSocket &) = delete;
    TNativeSocket &operator=(const TNativeSocket &) = delete;

    bool IsOpen() const { return FHandle != NO_SOCKET; }

    // Opens a connection to host (an address or a name) and port within timeoutMs (negative: no limit).
    // Throws TConnectError: "Connect timed out." when the time runs out, the system's text otherwise.
    void Connect(const std::string &host, std::uint16_t port, TAddressFamily family, int timeoutMs,
                 TWaitHook hook);
    // Sends count bytes, all of them. Waits only if the system's send buffer is full, at most timeoutMs.
    // Throws TTransferError.
    void Send(const void *data, std::size_t count, int timeoutMs, TWaitHook hook);
    // Receives exactly count bytes and no more; timeoutMs bounds each wait for data. Throws
    // TTransferError: "Read timed out." when a wait runs out, "Connection closed gracefully." when the
    // peer closes first, the system's text otherwise.
    void Receive(void *data, std::size_t count, int timeoutMs, TWaitHook hook);
    // Closes the connection at once, without waiting for the peer.
    void Close() noexcept;

private:
    TSocketHandle FHandle = NO_SOCKET;
};

// The system's own text for one of its error numbers (errno, or a Winsock error on Windows), in UTF-8.
std::string SystemErrorText(int code);
