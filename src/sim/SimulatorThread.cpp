/*
 * Runs a beacon simulator's server on a separate thread and gives callers on other threads a
 * blocking interface to it. Work on the server and the fleet player is queued to Context, which
 * lives on that thread, and the caller waits for it to finish. Calls that concern only the
 * simulator go to it directly from the caller's thread. Because of the blocking calls, the
 * constructor, destructor, SetAway, FleetBeacons and WaitIdle must not run on the simulator's own
 * thread, where they would deadlock.
 */
#include "sim/SimulatorThread.h"

#include "sim/BeaconSimulator.h"
#include "sim/NetworkFleetPlayer.h"
#include "sim/SimulatorServer.h"

#include <QElapsedTimer>
#include <QThread>

// Simulator is declared before Server and Player, which use it, so it is destroyed after them.
struct TSimulatorThread::TImplementation {
    explicit TImplementation(const TSimulatorOptions &options)
        : Simulator(options.State, options.Faults, options.StateFile, options.Now) {}

    TBeaconSimulator Simulator;
    QThread Thread;
    QObject *Context = nullptr; // lives on Thread; work for the server is queued to it
    std::unique_ptr<TSimulatorServer> Server;
    std::unique_ptr<TNetworkFleetPlayer> Player;
    bool Listening = false;
    QString Error;
    QHostAddress Address;
    quint16 Port = 0;
};

TSimulatorThread::TSimulatorThread(const TSimulatorOptions &options)
    : F(std::make_unique<TImplementation>(options)) {
    F->Thread.setObjectName(QStringLiteral("beacon simulator"));
    F->Thread.start();
    // Has no parent, since Qt does not move an object with a parent to another thread; the
    // destructor deletes it.
    F->Context = new QObject;
    F->Context->moveToThread(&F->Thread);
    // Blocking until this has run keeps the reference to options valid, and lets IsListening, Port
    // and ErrorText give their final answers once the constructor returns.
    QMetaObject::invokeMethod(
        F->Context,
        [this, &options] {
            // Created on the thread itself so that its sockets and timers use that thread's event
            // loop.
            F->Server = std::make_unique<TSimulatorServer>(F->Simulator);
            F->Listening = F->Server->Listen(options.Address, options.Port);
            if (F->Listening) {
                F->Address = F->Server->Address();
                F->Port = F->Server->Port();
                if (!options.PresentFile.isEmpty()) {
                    F->Player =
                        std::make_unique<TNetworkFleetPlayer>(F->Simulator, *F->Server, options.NetworkFleet,
                                                              options.PresentFile, [](const QString &) {});
                    F->Player->Start();
                }
            } else {
                F->Error = F->Server->ErrorText();
                // Without a server, SetAway returns false and WaitIdle has nothing to accept; both
                // test for null.
                F->Server.reset();
            }
        },
        Qt::BlockingQueuedConnection);
}

TSimulatorThread::~TSimulatorThread() {
    // The server and its connections belong to the thread: end them there, then the thread.
    QMetaObject::invokeMethod(
        F->Context,
        [this] {
            // The player was given the server, so it goes first.
            F->Player.reset();
            F->Server.reset();
        },
        Qt::BlockingQueuedConnection);
    F->Thread.quit();
    // Context may be deleted only after the thread has finished, since it belongs to that thread.
    F->Thread.wait();
    delete F->Context;
}

bool TSimulatorThread::IsListening() const {
    return F->Listening;
}

QString TSimulatorThread::ErrorText() const {
    return F->Error;
}

quint16 TSimulatorThread::Port() const {
    return F->Port;
}

// When listening failed, the address is empty and the port 0.
TServerInfo TSimulatorThread::Endpoint() const {
    return {F->Address.toString(), F->Port};
}

TBeaconState TSimulatorThread::State() const {
    return F->Simulator.State();
}

void TSimulatorThread::SetState(const TBeaconState &state) {
    F->Simulator.SetState(state);
}

void TSimulatorThread::SetFaults(const QList<TFault> &faults) {
    F->Simulator.SetFaults(faults);
}

// Also false when the simulator never listened. Coming back when it was not away succeeds without
// doing anything.
bool TSimulatorThread::SetAway(bool away) {
    bool done = false;
    QMetaObject::invokeMethod(
        F->Context,
        [this, away, &done] {
            if (!F->Server)
                return;
            if (away) {
                F->Server->Suspend();
                done = true;
            } else {
                done = F->Server->Resume();
            }
        },
        Qt::BlockingQueuedConnection);
    return done;
}

// Empty when no player was started.
QList<TFleetBeacon> TSimulatorThread::FleetBeacons() const {
    QList<TFleetBeacon> beacons;
    QMetaObject::invokeMethod(
        F->Context,
        [this, &beacons] {
            if (F->Player)
                beacons = F->Player->Beacons();
        },
        Qt::BlockingQueuedConnection);
    return beacons;
}

int TSimulatorThread::ConnectionCount() const {
    return F->Simulator.ConnectionCount();
}

int TSimulatorThread::RequestCount() const {
    return F->Simulator.RequestCount();
}

void TSimulatorThread::SetConnectionScript(const QList<TScriptedConnection> &script) {
    F->Simulator.SetConnectionScript(script);
}

QList<QByteArray> TSimulatorThread::Requests() const {
    return F->Simulator.Requests();
}

QList<qint64> TSimulatorThread::AcceptTimes() const {
    return F->Simulator.AcceptTimes();
}

qint64 TSimulatorThread::Elapsed() const {
    return F->Simulator.Elapsed();
}

// Checks at least once, even with a timeout of 0, then about every 5 ms. The time limit is tested
// only between checks, so the call can last slightly longer than timeoutMs.
bool TSimulatorThread::WaitIdle(int timeoutMs) const {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // A connection that has just come in is accepted (and counted as open) before the count is read.
        QMetaObject::invokeMethod(
            F->Context,
            [this] {
                if (F->Server)
                    F->Server->AcceptWaiting();
            },
            Qt::BlockingQueuedConnection);
        if (F->Simulator.OpenConnections() == 0)
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
}
