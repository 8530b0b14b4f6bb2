#include "link/NativeSocket.h"

#include "link/SystemSockets.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <system_error>

namespace {

using TClock = std::chrono::steady_clock;

union TAddress {
    sockaddr Any;
    sockaddr_in V4;
    sockaddr_in6 V6;
};

#ifdef _WIN32

using TAddressLength = int;
using TTransferLength = int;
constexpr int SEND_FLAGS = 0;

int LastError() {
    return WSAGetLastError();
}
bool WouldBlock(int error) {
    return error == WSAEWOULDBLOCK;
}
bool Interrupted(int error) {
    return error == WSAEINTR;
}
bool ConnectInProgress(int error) {
    return error == WSAEWOULDBLOCK;
}
TSocketHandle OpenNonBlocking(int family) {
    const SOCKET handle = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (handle == INVALID_SOCKET)
        throw TConnectError(SystemErrorText(LastError()));
    u_long nonBlocking = 1;
    if (::ioctlsocket(handle, FIONBIO, &nonBlocking) != 0) {
        const int error = LastError();
        ::closesocket(handle);
        throw TConnectError(SystemErrorText(error));
    }
    return handle;
}

std::string ResolverErrorText(int result) {
    return SystemErrorText(result); // Winsock's getaddrinfo answers with Winsock error numbers
}

#else

using TAddressLength = socklen_t;
using TTransferLength = std::size_t;
#ifdef MSG_NOSIGNAL
constexpr int SEND_FLAGS = MSG_NOSIGNAL; // a peer gone away is an error to report, not a signal
#else
constexpr int SEND_FLAGS = 0;
#endif

int LastError() {
    return errno;
}
bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}
bool Interrupted(int error) {
    return error == EINTR;
}
bool ConnectInProgress(int error) {
    return error == EINPROGRESS || error == EINTR; // an interrupted connect goes on by itself
}
TSocketHandle OpenNonBlocking(int family) {
#ifdef SOCK_NONBLOCK
    const int handle = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle < 0)
        throw TConnectError(SystemErrorText(LastError()));
#else
    const int handle = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (handle < 0)
        throw TConnectError(SystemErrorText(LastError()));
    ::fcntl(handle, F_SETFD, FD_CLOEXEC);
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    if (::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) | O_NONBLOCK) != 0) {
        const int error = LastError();
        ::close(handle);
        throw TConnectError(SystemErrorText(error));
    }
#endif
    return handle;
}

std::string ResolverErrorText(int result) {
    return result == EAI_SYSTEM ? SystemErrorText(errno) : std::string(::gai_strerror(result));
}

#endif

TTransferLength Chunk(std::size_t count) {
    return static_cast<TTransferLength>(std::min<std::size_t>(count, INT_MAX));
}

int PendingError(TSocketHandle handle) {
    int error = 0;
    TAddressLength length = sizeof error;
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) != 0)
        return LastError();
    return error;
}

// The address to connect to: a literal address of the family as it is, a name through the system's
// resolver (that family only, the first answer).
TAddressLength Resolve(const std::string &host, std::uint16_t port, TAddressFamily family,
                       TAddress &address) {
    address = TAddress{};
    const int systemFamily = family == TAddressFamily::IPv4 ? AF_INET : AF_INET6;
    if (systemFamily == AF_INET) {
        address.V4.sin_family = AF_INET;
        address.V4.sin_port = htons(port);
        if (::inet_pton(AF_INET, host.c_str(), &address.V4.sin_addr) == 1)
            return sizeof address.V4;
    } else {
        address.V6.sin6_family = AF_INET6;
        address.V6.sin6_port = htons(port);
        if (::inet_pton(AF_INET6, host.c_str(), &address.V6.sin6_addr) == 1)
            return sizeof address.V6;
    }

    addrinfo hints{};
    hints.ai_family = systemFamily;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *found = nullptr;
    if (const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found))
        throw TConnectError(ResolverErrorText(result));
    const std::size_t length = std::min<std::size_t>(found->ai_addrlen, sizeof address);
    std::copy_n(reinterpret_cast<const char *>(found->ai_addr), length, reinterpret_cast<char *>(&address));
    ::freeaddrinfo(found);
    if (systemFamily == AF_INET)
        address.V4.sin_port = htons(port);
    else
        address.V6.sin6_port = htons(port);
    return static_cast<TAddressLength>(length);
}

struct TWaitOutcome {
    short Events = 0; // what the socket showed; nothing when the time ran out
    int Error = 0;    // the wait failed, or (when asked for) the connect failed
};

// Waits until the socket shows one of events or an error, at most timeoutMs (negative: no limit), in
// slices with the hook called between them. With watchConnect, every slice that ends empty also asks the
// socket whether its connect failed: some Winsock versions never report a failed connect to WSAPoll.
// The clock is read only once a slice has ended, so a socket that is ready costs one poll and nothing
// more. A first slice that ran out took at least its length, so the deadline counts from its end minus
// that length; one cut short by a signal took an unknown part of it, so the whole time-out counts from
// then. Either way the wait is never shorter than the time-out.
TWaitOutcome WaitFor(TSocketHandle handle, short events, int timeoutMs, TWaitHook hook, bool watchConnect) {
    const bool unlimited = timeoutMs < 0;
    const int firstSlice = unlimited ? WAIT_SLICE_MS : std::min(timeoutMs, WAIT_SLICE_MS);
    TClock::time_point deadline{};
    bool deadlineSet = false;
    int slice = firstSlice;
    for (;;) {
        pollfd watched{};
        watched.fd = handle;
        watched.events = events;
        const int ready = PollOne(watched, slice);
        if (ready > 0)
            return {watched.revents, 0};
        const bool interrupted = ready < 0;
        if (interrupted && !Interrupted(LastError()))
            return {0, LastError()};
        if (watchConnect) {
            if (const int error = PendingError(handle))
                return {0, error};
        }
        if (!unlimited) {
            const TClock::time_point now = TClock::now();
            if (!deadlineSet) {
                deadline = now + std::chrono::milliseconds(interrupted ? timeoutMs : timeoutMs - firstSlice);
                deadlineSet = true;
            }
            if (now >= deadline)
                return {};
        }
        if (hook)
            hook();
        if (!unlimited) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
            slice = static_cast<int>(std::clamp<decltype(left)>(left, 0, WAIT_SLICE_MS));
        }
    }
}

} // namespace

std::string SystemErrorText(int code) {
#ifdef _WIN32
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string utf8;
    if (length > 0) {
        const int size =
            ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(std::max(size, 0)));
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr,
                              nullptr);
    }
    if (text)
        ::LocalFree(text);
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
        utf8.pop_back();
    return utf8.empty() ? "Socket error " + std::to_string(code) + "." : utf8;
#else
    return std::system_category().message(code);
#endif
}

void TNativeSocket::Connect(const std::string &host, std::uint16_t port, TAddressFamily family, int timeoutMs,
                            TWaitHook hook) {
    Close();
    // Before the first look-up or socket.
    if (const int error = StartSockets(); error != 0)
        throw TConnectError(SystemErrorText(error));
    TAddress address;
    const TAddressLength length = Resolve(host, port, family, address);
    FHandle = OpenNonBlocking(address.Any.sa_family);
    if (::connect(FHandle, &address.Any, length) == 0)
        return;
    int error = LastError();
    if (ConnectInProgress(error)) {
        const TWaitOutcome outcome = WaitFor(FHandle, POLLOUT, timeoutMs, hook, true);
        if (outcome.Events == 0 && outcome.Error == 0) {
            Close();
            throw TConnectError("Connect timed out.");
        }
        error = outcome.Error;
        // Writable without an error means connected; an error shown by poll is the connect's own.
        if (error == 0 && (outcome.Events & (POLLERR | POLLHUP)))
            error = PendingError(FHandle);
        if (error == 0)
            return;
    }
    Close();
    throw TConnectError(SystemErrorText(error));
}

void TNativeSocket::Send(const void *data, std::size_t count, int timeoutMs, TWaitHook hook) {
    if (!IsOpen())
        throw TTransferError("Not connected.");
    const char *bytes = static_cast<const char *>(data);
    std::size_t sent = 0;
    while (sent < count) {
        const auto done = ::send(FHandle, bytes + sent, Chunk(count - sent), SEND_FLAGS);
        if (done > 0) {
            sent += static_cast<std::size_t>(done);
            continue;
        }
        if (done == 0)
            throw TTransferError("The connection took no data.");
        const int error = LastError();
        if (Interrupted(error))
            continue;
        if (!WouldBlock(error))
            throw TTransferError(SystemErrorText(error));
        // The system's send buffer is full: rare for a frame of a hundred bytes, but never a hang.
        const TWaitOutcome outcome = WaitFor(FHandle, POLLOUT, timeoutMs, hook, false);
        if (outcome.Error != 0)
            throw TTransferError(SystemErrorText(outcome.Error));
        if (outcome.Events == 0)
            throw TTransferError("Write timed out.");
    }
}

void TNativeSocket::Receive(void *data, std::size_t count, int timeoutMs, TWaitHook hook) {
    if (!IsOpen())
        throw TTransferError("Not connected.");
    char *bytes = static_cast<char *>(data);
    std::size_t received = 0;
    while (received < count) {
        const TWaitOutcome outcome = WaitFor(FHandle, POLLIN, timeoutMs, hook, false);
        if (outcome.Error != 0)
            throw TTransferError(SystemErrorText(outcome.Error));
        if (outcome.Events == 0)
            throw TTransferError("Read timed out.");
        // Never more than is still missing: what follows the reply stays unread.
        const auto got = ::recv(FHandle, bytes + received, Chunk(count - received), 0);
        if (got > 0) {
            received += static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0)
            throw TTransferError("Connection closed gracefully.");
        const int error = LastError();
        if (!WouldBlock(error) && !Interrupted(error))
            throw TTransferError(SystemErrorText(error));
    }
}

void TNativeSocket::Close() noexcept {
    if (FHandle == NO_SOCKET)
        return;
    CloseSocket(FHandle);
    FHandle = NO_SOCKET;
}
