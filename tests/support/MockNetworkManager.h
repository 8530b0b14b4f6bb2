#pragma once

// A NetworkManager the tests can script: a private D-Bus daemon in a temporary folder and python-dbusmock's
// "networkmanager" template on it, with networkmanager_round.py loaded on top (AddAndActivateConnection2,
// volatile and client-bound connections, failures by network, the file that tells the simulator which
// beacon's network is up). Never the machine's own buses. Both processes end with the object.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

class TMockNetworkManager {
public:
    // joinDelayMs: how long an activation takes before it comes up (or fails).
    explicit TMockNetworkManager(int joinDelayMs = 30);
    ~TMockNetworkManager();
    TMockNetworkManager(const TMockNetworkManager &) = delete;
    TMockNetworkManager &operator=(const TMockNetworkManager &) = delete;

    // Empty when it runs; otherwise why not. Missing() tells that dbus-daemon or python3-dbusmock is not
    // installed, for a skip.
    QString Problem() const { return FProblem; }
    bool Missing() const { return FMissing; }

    QString BusAddress() const { return FAddress; }
    // A connection of the test's own to the private bus (a new name per object).
    QDBusConnection Bus() const;
    // The file the activation writes the joined network's name into, for the simulator.
    QString PresentFile() const;

    QString AddWifiDevice();
    // strength 0..100; returns the access point's path.
    QString AddAccessPoint(const QString &ssid, int strength, bool secured);
    void RemoveAccessPoint(const QString &path);
    // "up" (default), "refuse", "noaddress" or "never".
    void SetBehaviour(const QString &ssid, const QString &behaviour);
    // A saved network the computer is on, as before a round.
    void JoinSavedNetwork(const QString &ssid);

    QStringList Joins() const;                // every AddAndActivateConnection2, by network
    QVariantMap LastOptions() const;          // of the last one
    QVariantMap LastSecuritySettings() const; // its 802-11-wireless-security
    QStringList OurConnections() const;       // connections of ours that still exist
    QStringList ActiveConnectionIds() const;
    QString DevicePath() const { return FDevice; }
    // The Wi-Fi device reports when NetworkManager last scanned (1.12 and later), ageMs ago; a scan
    // requested makes it now.
    void SetLastScan(qint64 ageMs);
    int ScanRequests() const;
    // Ends the mocked NetworkManager; the bus stays.
    void StopNetworkManager();

private:
    QDBusMessage Call(const QString &path, const QString &interface, const QString &method,
                      const QList<QVariant> &arguments = {}) const;
    bool WaitForService(int timeoutMs);

    QTemporaryDir FFolder;
    QProcess FDaemon;
    QProcess FMock;
    QString FAddress;
    QString FConnectionName;
    QString FDevice;
    QString FProblem;
    bool FMissing = false;
    int FAccessPoints = 0;
};
