#pragma once

// The simulated beacon's TCP server: accepts connections and answers each request through the
// TBeaconSimulator, reading and writing without blocking so one slow or silent peer holds up no other.
// It lives on the thread that created it and needs that thread's event loop.

#include <QHostAddress>
#include <QString>

#include <memory>

class QTcpServer;
class TBeaconSimulator;

class TSimulatorServer {
public:
    explicit TSimulatorServer(TBeaconSimulator &simulator);
    ~TSimulatorServer();
    TSimulatorServer(const TSimulatorServer &) = delete;
    TSimulatorServer &operator=(const TSimulatorServer &) = delete;

    // Port 0 lets the system choose; Port() tells which.
    bool Listen(const QHostAddress &address, quint16 port);
    QString ErrorText() const;
    QHostAddress Address() const;
    quint16 Port() const;

private:
    void AcceptPending();

    TBeaconSimulator &FSimulator;
    std::unique_ptr<QTcpServer> FServer;
};
