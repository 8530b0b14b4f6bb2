#pragma once

// The simulated beacon's TCP server: accepts connections and answers each request through the
// TBeaconSimulator, reading and writing without blocking so one slow or silent peer holds up no other.
// It lives on the thread that created it and needs that thread's event loop.

#include <QHostAddress>
#include <QString>

#include <memory>

class QObject;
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

    // Gone from the network, as a beacon whose access point the computer has left: stops listening and
    // drops every open connection, so a connect is refused.
    void Suspend();
    // Gone from the network but for the connections already open: stops listening, so a connect is refused.
    void StopListening();
    // Back on the address and port it listened on before. False (see ErrorText) when the port is taken.
    bool Resume();
    // Accepts, now, the connections the system holds for this server, without waiting for the event loop
    // to notice them.
    void AcceptWaiting();

private:
    void AcceptPending();

    TBeaconSimulator &FSimulator;
    std::unique_ptr<QTcpServer> FServer;
    std::unique_ptr<QObject> FConnections; // parent of every open connection
    QHostAddress FAddress;
    quint16 FPort = 0;
    bool FSuspended = false;
};
