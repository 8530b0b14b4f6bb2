#pragma once

// A scriptable beacon on loopback for tests. It runs on a thread of its own, because the exchanges block
// the thread that calls them. Each accepted connection follows the next scripted behaviour (or the
// default one once the script is used up); requests, connections and accept times are recorded.

#include "UnreachablePorts.h"
#include "ZyCommUnit.h"
#include "ZyStruct.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

struct FakeBehaviour {
    bool closeAtOnce = false; // close right after accepting, before reading the request
    bool silent = false;      // read the request, then never answer
    int sendOnly = -1;        // send only the first K reply bytes, then close
    int corruptIndex = -1;    // replace reply byte I by corruptValue
    quint8 corruptValue = 0xEE;
    QByteArray replyOverride; // send these bytes instead of the normal reply
    QByteArray extra;         // appended to the reply
    int delayMs = 0;          // wait before the first reply byte
    int dripMs = 0;           // wait between reply bytes
    bool lastConnection =
        false; // stop listening once this connection is accepted: later connects are refused

    static FakeBehaviour Normal() { return {}; }
    static FakeBehaviour Silent() {
        FakeBehaviour b;
        b.silent = true;
        return b;
    }
    static FakeBehaviour Corrupt(int index, quint8 value) {
        FakeBehaviour b;
        b.corruptIndex = index;
        b.corruptValue = value;
        return b;
    }
    static FakeBehaviour SendOnly(int count) {
        FakeBehaviour b;
        b.sendOnly = count;
        return b;
    }
};

class FakeBeacon {
public:
    FakeBeacon();
    ~FakeBeacon();
    FakeBeacon(const FakeBeacon &) = delete;
    FakeBeacon &operator=(const FakeBeacon &) = delete;

    quint16 port() const { return FPort; }
    TServerInfo endpoint() const { return {QStringLiteral("127.0.0.1"), FPort}; }

    void setNode(const TNodeIdent &node);
    void setConfig(const TBeaconConfig &config);
    void setInfo(const TBeaconInfo &info);
    TBeaconConfig config() const;

    void setScript(const QList<FakeBehaviour> &perConnection);
    void setDefaultBehaviour(const FakeBehaviour &behaviour);

    int connectionCount() const;
    QList<QByteArray> requests() const;
    // Milliseconds since the beacon started, one entry per accepted connection.
    QList<qint64> acceptTimes() const;
    // Milliseconds since the beacon started, on the clock of acceptTimes().
    qint64 elapsed() const { return FClock.elapsed(); }
    // Waits (up to timeoutMs) until the peer of every handled connection has been dealt with.
    bool waitIdle(int timeoutMs = 5000) const;

    // The normal reply to a request, from the current state; empty for an unknown command.
    QByteArray replyFor(const QByteArray &request);

private:
    void serve(std::promise<quint16> &ready);
    void handle(class QTcpSocket &socket, const FakeBehaviour &behaviour);
    FakeBehaviour nextBehaviour();

    mutable std::mutex FMutex;
    TNodeIdent FNode{};
    TBeaconConfig FConfig{};
    TBeaconInfo FInfo{};
    QList<FakeBehaviour> FScript;
    FakeBehaviour FDefault;
    QList<QByteArray> FRequests;
    QList<qint64> FAcceptTimes;
    std::atomic<int> FConnections{0};
    std::atomic<bool> FBusy{false};
    std::atomic<bool> FStop{false};
    QElapsedTimer FClock;
    quint16 FPort = 0;
    std::thread FThread;
};
