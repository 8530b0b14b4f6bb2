#pragma once

// A loopback TCP proxy in front of a server that can drop a connection at a chosen moment: as soon as
// the server's reply holds a given text, both sides are closed and that reply is never passed on. So a
// client learns nothing of what the server has just done (a commit, say). POSIX sockets, tests only.

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class TCuttingProxy {
public:
    explicit TCuttingProxy(quint16 target) : FTarget(target) {
        FListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(FListener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            listen(FListener, 8) != 0 ||
            getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length) != 0 || pipe(FWake) != 0)
            return;
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TCuttingProxy() {
        FStop = true;
        if (FThread.joinable()) {
            [[maybe_unused]] const auto written = write(FWake[1], "x", 1);
            FThread.join();
        }
        for (const TPair &pair : FPairs) {
            close(pair.Client);
            close(pair.Server);
        }
        close(FListener);
        close(FWake[0]);
        close(FWake[1]);
    }
    TCuttingProxy(const TCuttingProxy &) = delete;
    TCuttingProxy &operator=(const TCuttingProxy &) = delete;

    quint16 Port() const { return FPort; }
    // The next reply that holds the text ends its connection, once.
    void CutWhenServerSays(const QByteArray &text) {
        const std::lock_guard lock(FMutex);
        FMarker = text;
    }
    bool HasCut() const { return FCut; }

private:
    struct TPair {
        int Client = -1;
        int Server = -1;
        QByteArray Tail; // the end of the server's last reply, for a text split across two
    };

    void Serve() {
        while (!FStop) {
            std::vector<pollfd> watched{{FListener, POLLIN, 0}, {FWake[0], POLLIN, 0}};
            for (const TPair &pair : FPairs) {
                watched.push_back({pair.Client, POLLIN, 0});
                watched.push_back({pair.Server, POLLIN, 0});
            }
            if (poll(watched.data(), watched.size(), 1000) <= 0)
                continue;
            if (watched[1].revents != 0)
                return;
            // Only the pairs that were polled: one accepted now has no entry in the list yet.
            const std::size_t polled = FPairs.size();
            if (watched[0].revents & POLLIN)
                Accept();
            for (std::size_t index = 0; index < polled; ++index) {
                const short fromClient = watched[2 + 2 * index].revents;
                const short fromServer = watched[3 + 2 * index].revents;
                if ((fromClient && !Pass(FPairs[index], true)) ||
                    (fromServer && !Pass(FPairs[index], false))) {
                    close(FPairs[index].Client);
                    close(FPairs[index].Server);
                    FPairs.erase(FPairs.begin() + std::ptrdiff_t(index));
                    break; // the indexes of the poll list no longer match
                }
            }
        }
    }

    void Accept() {
        const int client = accept(FListener, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(FTarget);
        if (connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            close(client);
            close(server);
            return;
        }
        FPairs.push_back({client, server, {}});
    }

    // False when the connection is over.
    bool Pass(TPair &pair, bool fromClient) {
        char buffer[16384];
        const ssize_t got = read(fromClient ? pair.Client : pair.Server, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        if (!fromClient) {
            const std::lock_guard lock(FMutex);
            if (!FMarker.isEmpty()) {
                const QByteArray seen = pair.Tail + QByteArray(buffer, got);
                if (seen.contains(FMarker)) {
                    FMarker.clear();
                    FCut = true;
                    return false;
                }
                pair.Tail = seen.right(FMarker.size());
            }
        }
        const int to = fromClient ? pair.Server : pair.Client;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t wrote = write(to, buffer + sent, std::size_t(got - sent));
            if (wrote <= 0)
                return false;
            sent += wrote;
        }
        return true;
    }

    quint16 FTarget;
    quint16 FPort = 0;
    int FListener = -1;
    int FWake[2] = {-1, -1};
    std::vector<TPair> FPairs;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FCut{false};
    std::mutex FMutex;
    QByteArray FMarker;
};
