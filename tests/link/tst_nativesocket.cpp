// The socket core on its own, without Qt: refused and timed-out connects, a reply in pieces, a peer that
// closes early or stays silent, exact byte counts and an immediate close; then which hosts are loopback
// and the computer's own IPv4 addresses. The same program runs here and, cross-built for Windows, under
// wine (tools/windows-check.sh). Each case talks to a peer of its own on loopback. It prints one
// line per case and "N passed, N failed" at the end.

#include "link/HostAddresses.h"
#include "link/NativeSocket.h"
#include "link/SystemSockets.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace {

// The runner's own time-outs.
constexpr int ConnectTimeoutMs = 3000;
// Bounds each wait for bytes, not a whole reply. ReplyInPiecesIsReadWhole relies on this: its
// pauses last 2000 * 6 / 10 = 1200 ms, each shorter than the time-out, yet together longer.
constexpr int ReadTimeoutMs = 2000;
// Scheduling on a loaded machine, or under wine; every bound is also a lower bound.
constexpr long long SlackMs = 600;

#ifdef _WIN32
// Winsock reports failures with its own numbers, not with the errno values of the same meaning, so
// the refused code has to be chosen per platform before its text is looked up.
constexpr int RefusedError = WSAECONNREFUSED;
#else
constexpr int RefusedError = ECONNREFUSED;
#endif

// A steady clock, so setting the system time during a case cannot bend a measurement; only
// differences between two calls mean anything. Cutting to whole milliseconds does not hurt the
// lower bounds: a wait of at least 3000 ms still measures at least 3000.
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The wait hook takes no argument, so its count has to live outside the cases. A case that judges
// or prints the count sets it to zero just before the wait it measures; the others leave their
// calls behind in it.
std::atomic<int> HookCalls{0};
void CountHookCall() {
    ++HookCalls;
}

// A loopback listener, plain blocking sockets; its port is the system's choice.
TSocketHandle ListenOnLoopback(int backlog, std::uint16_t &port) {
    const TSocketHandle listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Zeroed, so sin_port is 0 and bind lets the system pick a free port. getsockname below writes
    // the chosen port back into this same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener, backlog);
#ifdef _WIN32
    // Winsock wants a pointer to int here, POSIX a pointer to socklen_t; the two are not
    // interchangeable.
    int length = sizeof address;
#else
    socklen_t length = sizeof address;
#endif
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    // The port comes back in network byte order. The caller gets it in host order and also owns
    // the returned listener, which it has to close.
    port = ntohs(address.sin_port);
    return listener;
}

// A loopback port on which nothing listens.
std::uint16_t RefusingPort() {
    std::uint16_t port = 0;
    // Binding yields a port that was free, and closing the listener at once leaves nobody on it. A
    // connect there is answered with a refusal instead of being left waiting.
    CloseSocket(ListenOnLoopback(1, port));
    return port;
}

// The count is the total wanted in the string, including what it already holds. With 89 wanted and
// 40 there, the next recv asks for at most 49, so bytes sent after them stay in the socket for a
// later read. On false the string keeps what had arrived.
bool ReceiveExactly(TSocketHandle socket, std::string &into, std::size_t count) {
    while (into.size() < count) {
        char chunk[256];
        const int want = static_cast<int>(std::min<std::size_t>(sizeof chunk, count - into.size()));
        const auto got = ::recv(socket, chunk, want, 0);
        // Zero means the client has ended the connection, a negative value an error; either way
        // the count can no longer be reached.
        if (got <= 0)
            return false;
        into.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

// Everything until the client closes.
std::string ReceiveUntilEnd(TSocketHandle socket) {
    // An error ends the collection just as an orderly close does, and what came before it is
    // returned. Behaviours also call this merely to hold a connection open, since TPeer closes it
    // as soon as the behaviour returns.
    std::string all;
    char chunk[256];
    for (;;) {
        const auto got = ::recv(socket, chunk, sizeof chunk, 0);
        if (got <= 0)
            return all;
        all.append(chunk, static_cast<std::size_t>(got));
    }
}

// One send may take just part of the bytes, so the loop goes on from where the last one stopped. A
// failure is not reported here; it shows on the client's side as bytes that never came.
void SendAll(TSocketHandle socket, const std::string &bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto done = ::send(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (done <= 0)
            return;
        sent += static_cast<std::size_t>(done);
    }
}

// One connection's peer, on a thread of its own: accepts one connection (or gives up after ten seconds)
// and runs its behaviour on it, then closes it.
class TPeer {
public:
    explicit TPeer(std::function<void(TSocketHandle)> behaviour) {
        // The listener exists before the thread starts, so Port() is valid once the constructor
        // returns, and a client may connect before the thread reaches accept: the connection then
        // waits in the backlog.
        FListener = ListenOnLoopback(4, FPort);
        // The behaviour itself is copied into the thread, but whatever it captured by reference is
        // not. Such variables must be declared before the peer so that they outlive it.
        FThread = std::thread([this, behaviour] {
            pollfd waiting{};
            waiting.fd = FListener;
            waiting.events = POLLIN;
            // Without this limit a client that never connects would leave the thread in accept for
            // good, and the destructor's join with it.
            if (PollOne(waiting, 10000) <= 0)
                return;
            const TSocketHandle connection = ::accept(FListener, nullptr, nullptr);
            if (connection == NO_SOCKET)
                return;
            behaviour(connection);
            CloseSocket(connection);
        });
    }
    ~TPeer() {
        // The thread uses FListener, so it has to end before the handle is closed. A behaviour
        // that reads until the end finishes only when the client's socket has gone; the cases
        // therefore declare their socket after the peer, which destroys it first. After the join,
        // what the behaviour wrote can be read without a lock.
        FThread.join();
        CloseSocket(FListener);
    }
    // The thread holds a pointer to this object, and the destructor closes the listener; a copy
    // would break both.
    TPeer(const TPeer &) = delete;
    TPeer &operator=(const TPeer &) = delete;

    std::uint16_t Port() const { return FPort; }

private:
    TSocketHandle FListener = NO_SOCKET;
    std::uint16_t FPort = 0;
    std::thread FThread;
};

// Byte i is (7 * i + seed) modulo 256. With seed 3 that gives 3, 10, 17 and so on, 255 at index 36
// and 6 at index 37. Neighbours always differ and the sequence repeats only after 256 bytes, so a
// lost, doubled or shifted byte shows up in a comparison. Different seeds keep a request and its
// reply apart.
std::string Pattern(std::size_t count, int seed) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) & 0xFF);
    return bytes;
}

// A case's verdict: empty when it passed, else what went wrong. Details go to the line printed.
struct TOutcome {
    std::string Failure;
    std::string Details;
};

TOutcome Fail(const std::string &failure) {
    return {failure, {}};
}

// Empty when the time fits, else the text of the failure. The lower end belongs to the range and
// the upper does not: for 3000 to 3600, both 2999 and 3600 are reported.
std::string Within(long long elapsed, long long from, long long to) {
    if (elapsed >= from && elapsed < to)
        return {};
    return "took " + std::to_string(elapsed) + " ms, expected " + std::to_string(from) + " to " +
           std::to_string(to);
}

TOutcome RefusedConnectGivesTheSystemsText() {
    const std::uint16_t port = RefusingPort();
    TNativeSocket socket;
    const long long started = NowMs();
    try {
        socket.Connect("127.0.0.1", port, TAddressFamily::IPv4, ConnectTimeoutMs, CountHookCall);
        return Fail("connected to a port on which nothing listens");
    } catch (const TConnectError &error) {
        const long long elapsed = NowMs() - started;
        // Looked up by code instead of being written out, because the wording belongs to the
        // system the program runs on.
        const std::string expected = SystemErrorText(RefusedError);
        if (error.what() != expected)
            return Fail("message \"" + std::string(error.what()) + "\", expected \"" + expected + "\"");
        // A refusal is an answer, so it must arrive before the connect time-out. Within cannot
        // come back empty here, since this condition is the very one that breaks its upper bound.
        if (elapsed >= ConnectTimeoutMs)
            return Fail(Within(elapsed, 0, ConnectTimeoutMs));
        if (socket.IsOpen())
            return Fail("the socket stayed open");
        return {{}, "\"" + std::string(error.what()) + "\" after " + std::to_string(elapsed) + " ms"};
    }
}

TOutcome UnansweredConnectTimesOut() {
    // A listener that never accepts, its queue filled until a connect goes unanswered.
    std::uint16_t port = 0;
    // A backlog of 0 still lets some connections through, and how many depends on the system. The
    // loop below therefore finds the limit by trying, with at most 16 fillers.
    const TSocketHandle listener = ListenOnLoopback(0, port);
    std::vector<std::unique_ptr<TNativeSocket>> fillers;
    for (int i = 0; i < 16; ++i) {
        auto filler = std::make_unique<TNativeSocket>();
        try {
            // A short time-out, because the filler that meets the full queue has to wait it out
            // before the measured connect can start.
            filler->Connect("127.0.0.1", port, TAddressFamily::IPv4, 200, nullptr);
        } catch (const TConnectError &) {
            break;
        }
        // Kept open until the measured connect is over, so that the queued connections are not
        // ended from this side in the meantime.
        fillers.push_back(std::move(filler));
    }

    TNativeSocket socket;
    HookCalls = 0;
    const long long started = NowMs();
    // The verdict is stored instead of returned, so that success and failure alike pass the lines
    // that release the fillers and the raw listener handle.
    TOutcome outcome;
    try {
        socket.Connect("127.0.0.1", port, TAddressFamily::IPv4, ConnectTimeoutMs, CountHookCall);
        outcome = Fail("connected to a full queue");
    } catch (const TConnectError &error) {
        const long long elapsed = NowMs() - started;
        // Read once, so the check and the printed text use the same number. With slices of 40 ms,
        // a 3000 ms wait has 75 of them, and 37 to 77 calls are accepted: fewer when slices run
        // long under load, hardly more, as that would mean the hook ran without waiting.
        const int calls = HookCalls;
        if (error.what() != std::string("Connect timed out."))
            outcome = Fail("message \"" + std::string(error.what()) + "\"");
        else if (const std::string late = Within(elapsed, ConnectTimeoutMs, ConnectTimeoutMs + SlackMs);
                 !late.empty())
            outcome = Fail(late);
        else if (calls < ConnectTimeoutMs / WAIT_SLICE_MS / 2 || calls > ConnectTimeoutMs / WAIT_SLICE_MS + 2)
            outcome = Fail("the wait hook ran " + std::to_string(calls) + " times");
        else
            outcome.Details = "\"Connect timed out.\" after " + std::to_string(elapsed) +
                              " ms, wait hook ran " + std::to_string(calls) + " times";
    }
    fillers.clear();
    CloseSocket(listener);
    return outcome;
}

TOutcome ReplyInPiecesIsReadWhole() {
    // Three pieces 1.2 s apart: 2.4 s in all, longer than one read time-out but within it for each wait.
    const std::string reply = Pattern(89, 3);
    TPeer peer([&reply](TSocketHandle connection) {
        std::string request;
        if (!ReceiveExactly(connection, request, 4))
            return;
        // The cuts give 1, 44 and 44 bytes, 89 in all. A reader that took the first arrival for
        // the whole reply would stop after a single byte.
        SendAll(connection, reply.substr(0, 1));
        SleepMs(ReadTimeoutMs * 6 / 10);
        SendAll(connection, reply.substr(1, 44));
        SleepMs(ReadTimeoutMs * 6 / 10);
        SendAll(connection, reply.substr(45));
        // Holds the connection open until the client closes. The read must end because its 89
        // bytes are complete, not because the peer went away.
        ReceiveUntilEnd(connection);
    });
    TNativeSocket socket;
    // Connect and Send stand outside the try block: a failure there is not what this case
    // examines, and main reports it as an unexpected error.
    socket.Connect("127.0.0.1", peer.Port(), TAddressFamily::IPv4, ConnectTimeoutMs, nullptr);
    // The literal contains a zero byte, at which a C string would end after two bytes; hence the
    // explicit length.
    socket.Send("\x02\x28\x00\x03", 4, ReadTimeoutMs, nullptr);
    std::string received(89, '\0');
    HookCalls = 0;
    const long long started = NowMs();
    try {
        socket.Receive(received.data(), received.size(), ReadTimeoutMs, CountHookCall);
    } catch (const TTransferError &error) {
        return Fail(std::string("read failed: ") + error.what());
    }
    const long long elapsed = NowMs() - started;
    socket.Close();
    if (received != reply)
        return Fail("the bytes differ");
    // The case proves something only if the whole read outlasted one time-out. Two pauses make
    // 2400 ms; at 2000 ms or less, a time-out running over the whole reply would have passed as
    // well.
    if (elapsed <= ReadTimeoutMs)
        return Fail("the pieces came too fast to show anything: " + std::to_string(elapsed) + " ms");
    return {{},
            "89 bytes in 3 pieces over " + std::to_string(elapsed) + " ms, wait hook ran " +
                std::to_string(HookCalls.load()) + " times"};
}

TOutcome PeerClosingEarlyEndsTheRead() {
    TPeer peer([](TSocketHandle connection) {
        std::string request;
        // The request is read before the peer closes. Closing with bytes still unread makes the
        // system reset the connection, and the client would then meet an error instead of an
        // orderly end.
        if (ReceiveExactly(connection, request, 4))
            SendAll(connection, Pattern(20, 5));
    });
    TNativeSocket socket;
    socket.Connect("127.0.0.1", peer.Port(), TAddressFamily::IPv4, ConnectTimeoutMs, nullptr);
    socket.Send("\x02\x32\x00\x03", 4, ReadTimeoutMs, nullptr);
    std::string received(36, '\0');
    const long long started = NowMs();
    try {
        socket.Receive(received.data(), received.size(), ReadTimeoutMs, CountHookCall);
        return Fail("36 bytes read from a peer that sent 20");
    } catch (const TTransferError &error) {
        const long long elapsed = NowMs() - started;
        if (error.what() != std::string("Connection closed gracefully."))
            return Fail("message \"" + std::string(error.what()) + "\"");
        // The end of the connection has to be noticed when it comes, not after the read time-out
        // has run out.
        if (elapsed >= ReadTimeoutMs)
            return Fail("waited for the time-out: " + std::to_string(elapsed) + " ms");
        // Receive fills the caller's buffer as bytes arrive, so the 20 bytes before the end are
        // there although the call failed. The remaining 16 are not looked at.
        if (received.substr(0, 20) != Pattern(20, 5))
            return Fail("the 20 bytes that came differ");
        return {{},
                "\"Connection closed gracefully.\" after 20 of 36 bytes, " + std::to_string(elapsed) + " ms"};
    }
}

TOutcome SilentPeerTimesOutOnce() {
    // The peer takes the request and holds the connection open without a word, so neither data nor
    // an end can cut the wait short.
    TPeer peer([](TSocketHandle connection) { ReceiveUntilEnd(connection); });
    TNativeSocket socket;
    socket.Connect("127.0.0.1", peer.Port(), TAddressFamily::IPv4, ConnectTimeoutMs, nullptr);
    socket.Send("\x02\x14\x00\x03", 4, ReadTimeoutMs, nullptr);
    std::string received(8, '\0');
    HookCalls = 0;
    const long long started = NowMs();
    try {
        socket.Receive(received.data(), received.size(), ReadTimeoutMs, CountHookCall);
        return Fail("read 8 bytes from a silent peer");
    } catch (const TTransferError &error) {
        const long long elapsed = NowMs() - started;
        // A 2000 ms wait has 50 slices of 40 ms, so 25 to 52 calls are accepted. A second wait in
        // the same call would exceed both this count and the upper time bound of 2600 ms.
        const int calls = HookCalls;
        if (error.what() != std::string("Read timed out."))
            return Fail("message \"" + std::string(error.what()) + "\"");
        if (const std::string late = Within(elapsed, ReadTimeoutMs, ReadTimeoutMs + SlackMs); !late.empty())
            return Fail(late);
        if (calls < ReadTimeoutMs / WAIT_SLICE_MS / 2 || calls > ReadTimeoutMs / WAIT_SLICE_MS + 2)
            return Fail("the wait hook ran " + std::to_string(calls) + " times");
        return {{},
                "\"Read timed out.\" after " + std::to_string(elapsed) + " ms, wait hook ran " +
                    std::to_string(calls) + " times"};
    }
}

TOutcome ExactByteCountsBothWays() {
    // The peer takes the 89-byte request, answers 4 bytes followed by 200 more, and counts whatever else
    // arrives until the client closes.
    const std::string request = Pattern(89, 11);
    // None of the four bytes is zero, so the literal can be joined as a C string without losing
    // any. The reply is 204 bytes long.
    const std::string reply = "\x02\x29\x06\x03" + Pattern(200, 13);
    // Both strings are filled by the peer's thread. They live outside the block because the peer's
    // destructor joins that thread at its closing brace; after it they are complete and can be
    // compared.
    std::string requestSeen;
    std::string afterRequest;
    {
        TPeer peer([&](TSocketHandle connection) {
            if (!ReceiveExactly(connection, requestSeen, request.size()))
                return;
            SendAll(connection, reply);
            afterRequest = ReceiveUntilEnd(connection);
        });
        TNativeSocket socket;
        socket.Connect("localhost", peer.Port(), TAddressFamily::IPv4, ConnectTimeoutMs, nullptr);
        socket.Send(request.data(), request.size(), ReadTimeoutMs, nullptr);
        std::string acknowledgement(4, '\0');
        socket.Receive(acknowledgement.data(), acknowledgement.size(), ReadTimeoutMs, nullptr);
        std::string next(3, '\0');
        // Continues at offset 4 of the reply. Had the first read taken more than its 4 bytes from
        // the socket, these 3 would come from further on and differ.
        socket.Receive(next.data(), next.size(), ReadTimeoutMs, nullptr);
        // At this point 204 - 7 = 197 bytes are still unread, so the peer may see a reset instead
        // of an orderly end. ReceiveUntilEnd takes either as the end.
        socket.Close();
        if (acknowledgement != reply.substr(0, 4))
            return Fail("the 4-byte reply differs");
        if (next != reply.substr(4, 3))
            return Fail("bytes after the reply were taken by the first read");
    }
    if (requestSeen != request)
        return Fail("the peer received other bytes than the 89 sent");
    if (!afterRequest.empty())
        return Fail("the peer received " + std::to_string(afterRequest.size()) + " bytes more");
    return {{}, "89 bytes sent whole to \"localhost\", 4 read, the next 3 still there"};
}

TOutcome CloseIsImmediate() {
    std::atomic<long long> peerSawEnd{0};
    std::string requestSeen;
    long long closed = 0;
    long long closeTook = 0;
    {
        TPeer peer([&](TSocketHandle connection) {
            // Read nothing for a while, so that the request is still unread when the client closes.
            SleepMs(300);
            requestSeen = ReceiveUntilEnd(connection);
            peerSawEnd = NowMs();
        });
        TNativeSocket socket;
        socket.Connect("127.0.0.1", peer.Port(), TAddressFamily::IPv4, ConnectTimeoutMs, nullptr);
        socket.Send("\x02\x14\x00\x03", 4, ReadTimeoutMs, nullptr);
        closed = NowMs();
        socket.Close();
        closeTook = NowMs() - closed;
        if (socket.IsOpen())
            return Fail("still open after Close");
    }
    // The peer starts reading 300 ms after it accepts, so a Close that waited for it would take
    // far longer than 50 ms.
    if (closeTook > 50)
        return Fail("Close took " + std::to_string(closeTook) + " ms");
    // The other half of the bargain: returning at once must not throw away the 4 bytes already
    // handed to the system.
    if (requestSeen != std::string("\x02\x14\x00\x03", 4))
        return Fail("the request did not reach the peer whole");
    return {{},
            "Close took " + std::to_string(closeTook) + " ms; the peer read the request and then the end " +
                std::to_string(peerSawEnd - closed) + " ms after"};
}

#ifndef _WIN32
// An empty handler is needed: an ignored signal would not interrupt poll, and the default action
// of SIGUSR1 ends the process.
extern "C" void IgnoreSignal(int) {}

// A signal cuts a poll short (EINTR, without SA_RESTART); a wait made of such cut slices must still last
// the whole time-out, never end early because a cut slice was counted as a whole one.
TOutcome SignalsDoNotShortenAReadTimeOut() {
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    struct sigaction previous {};
    sigaction(SIGUSR1, &action, &previous);

    TPeer peer([](TSocketHandle connection) { ReceiveUntilEnd(connection); });
    TNativeSocket socket;
    socket.Connect("127.0.0.1", peer.Port(), TAddressFamily::IPv4, ConnectTimeoutMs, nullptr);
    socket.Send("\x02\x14\x00\x03", 4, ReadTimeoutMs, nullptr);
    constexpr int TimeoutMs = 1000;
    // Signals go to this thread in particular, the one inside Receive. One sent to the process
    // could be delivered to the peer's or the watchdog's thread and would cut nothing.
    const pthread_t reader = pthread_self();
    std::atomic<bool> reading{true};
    // A signal every 7 ms cuts a 40 ms slice again and again. If each cut slice counted as whole,
    // the 25 slices of 1000 ms would be used up after about 25 * 7 = 175 ms.
    std::thread signaller([&] {
        while (reading) {
            pthread_kill(reader, SIGUSR1);
            SleepMs(7);
        }
    });
    std::string received(8, '\0');
    const long long started = NowMs();
    // Collects the verdict as text, with "ok:" in front of a good time. Returning from inside the
    // try block would destroy a thread not yet joined, which ends the program.
    std::string outcome;
    try {
        socket.Receive(received.data(), received.size(), TimeoutMs, nullptr);
        outcome = "read 8 bytes from a silent peer";
    } catch (const TTransferError &) {
        const long long elapsed = NowMs() - started;
        if (elapsed < TimeoutMs)
            outcome = "a " + std::to_string(TimeoutMs) + " ms time-out ended after " +
                      std::to_string(elapsed) + " ms";
        else if (const std::string late = Within(elapsed, TimeoutMs, TimeoutMs + SlackMs); !late.empty())
            outcome = late;
        else
            outcome = "ok:" + std::to_string(elapsed);
    }
    reading = false;
    // Must come before the old handler is restored: a signal sent after that would meet the
    // default action and kill the process.
    signaller.join();
    socket.Close();
    sigaction(SIGUSR1, &previous, nullptr);
    // Tests for the prefix at position 0; substr(3) then drops it, so "ok:1004" prints as 1004.
    if (outcome.rfind("ok:", 0) != 0)
        return Fail(outcome);
    return {{}, "\"Read timed out.\" after " + outcome.substr(3) + " ms with a signal every 7 ms"};
}
#endif

// Which hosts name this computer without a look-up: the loopback block whole, IPv6's loopback, and IPv4's
// loopback mapped into IPv6; nothing else, and nothing that is not an address. The hosts are only parsed:
// nothing connects to any of them.
TOutcome LoopbackAddressesAreKnown() {
    // The false entries are near misses: the neighbours of the 127 block on both sides, the
    // unspecified addresses, an IPv4 address embedded in IPv6 without the ffff that marks a mapped
    // one, a name that would need a look-up, a trailing space, a number above 255 and a zone
    // suffix.
    const std::pair<const char *, bool> hosts[] = {
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"127.1.2.3", true},
        {"::1", true},
        {"::ffff:127.0.0.1", true},
        {"0:0:0:0:0:0:0:1", true},
        {"128.0.0.1", false},
        {"126.255.255.255", false},
        {"192.168.12.1", false},
        {"0.0.0.0", false},
        {"::", false},
        {"::2", false},
        {"::ffff:10.0.0.1", false},
        {"::127.0.0.1", false},
        {"localhost", false},
        {"", false},
        {"127.0.0.1 ", false},
        {"127.0.0.256", false},
        {"::1%lo", false},
    };
    // Built with an explicit length so that the NUL belongs to the string; a check that went by
    // the C string would see just 127.0.0.1. The table cannot hold this host, as its entries end
    // at their first NUL.
    if (IsLoopbackAddress(std::string("127.0.0.1\0.5", 11)))
        return Fail("a host with a NUL inside taken for the address before it");
    for (const auto &[host, loopback] : hosts) {
        if (IsLoopbackAddress(host) != loopback)
            return Fail(std::string("\"") + host + "\" taken for " + (loopback ? "another" : "a loopback") +
                        " address");
    }
    return {{}, std::to_string(std::size(hosts) + 1) + " hosts"};
}

// The computer's own IPv4 addresses: dotted, none of them loopback, each once per interface entry.
TOutcome LocalAddressesAreDottedAndNotLoopback() {
    // An empty list passes too: a computer without a network has no address to show.
    const std::vector<std::string> addresses = LocalIPv4Addresses();
    std::string listed;
    for (const std::string &address : addresses) {
        in_addr parsed{};
        if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
            return Fail("\"" + address + "\" is not a dotted IPv4 address");
        if (IsLoopbackAddress(address))
            return Fail("the loopback address " + address + " is listed");
        listed += (listed.empty() ? "" : ", ") + address;
    }
    return {{}, addresses.empty() ? std::string("none here") : listed};
}

// Ends the program if a case hangs: a hang is a failure too.
void StartWatchdog() {
    // Detached, so that a normal run can leave main without waiting for the two minutes. _Exit
    // skips destructors and exit handlers, which could block on the very thread that hangs; since
    // it need not flush either, the output is flushed by hand.
    std::thread([] {
        SleepMs(120000);
        std::puts("FAIL  the cases did not end within two minutes");
        std::fflush(stdout);
        std::_Exit(1);
    }).detach();
}

} // namespace

int main() {
    // Comes before the first case because Winsock rejects socket calls until it has been started.
    if (StartSockets() != 0) {
        std::puts("FAIL  Winsock did not start");
        return 1;
    }
    StartWatchdog();
#ifdef _WIN32
    std::puts("socket core on Winsock 2.2, waits with WSAPoll");
#else
    std::puts("socket core on POSIX sockets, waits with poll");
#endif
    const std::pair<const char *, TOutcome (*)()> cases[] = {
        {"a refused connect gives the system's text", RefusedConnectGivesTheSystemsText},
        {"an unanswered connect (full backlog) times out", UnansweredConnectTimesOut},
        {"a reply in pieces is read whole, the time-out for each wait", ReplyInPiecesIsReadWhole},
        {"a peer closing early ends the read", PeerClosingEarlyEndsTheRead},
        {"a silent peer gives one read time-out", SilentPeerTimesOutOnce},
        {"exact byte counts both ways", ExactByteCountsBothWays},
        {"close is immediate", CloseIsImmediate},
        {"loopback addresses are known without a look-up", LoopbackAddressesAreKnown},
        {"the computer's IPv4 addresses, loopback left out", LocalAddressesAreDottedAndNotLoopback},
#ifndef _WIN32
        {"signals every 7 ms do not shorten a read time-out", SignalsDoNotShortenAReadTimeOut},
#endif
    };
    int passed = 0;
    int failed = 0;
    for (const auto &[name, run] : cases) {
        TOutcome outcome;
        try {
            // A std::exception that a case lets through counts as that case's failure, and the
            // remaining cases still run.
            outcome = run();
        } catch (const std::exception &error) {
            outcome = Fail(std::string("unexpected error: ") + error.what());
        }
        if (outcome.Failure.empty()) {
            ++passed;
            std::printf("PASS  %s: %s\n", name, outcome.Details.c_str());
        } else {
            ++failed;
            std::printf("FAIL  %s: %s\n", name, outcome.Failure.c_str());
        }
        // Flushed after each case, so the lines so far are not lost if a later one crashes.
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
