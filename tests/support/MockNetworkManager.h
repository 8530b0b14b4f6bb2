#pragma once

// A NetworkManager the tests can script: a private D-Bus daemon in a temporary folder and python-dbusmock's
// "networkmanager" template on it, with networkmanager_round.py loaded on top (AddAndActivateConnection2,
// volatile and client-bound connections, failures by network, the file that tells the simulator which
// beacon's network is up, Wi-Fi switched off, slow scans, a restart with fresh object paths). Never the
// machine's own buses. Both processes end with the object.

#include <QDBusConnection>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <utility>

// How an access point is secured, as its flags tell NetworkManager's clients.
enum class TMockSecurity { Open, Wpa2, Wpa3, Wpa2Wpa3, Enterprise, Wep };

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
    // The file the activation writes the joined network's name into, and the access point's BSSID on a
    // second line, for the simulator.
    QString PresentFile() const;

    QString AddWifiDevice();
    // strength 0..100; returns the access point's path. A secured one is WPA2-Personal. Without a bssid
    // each access point gets one of its own, 00:11:22:33:44:01 and on.
    QString AddAccessPoint(const QString &ssid, int strength, bool secured);
    QString AddAccessPoint(const QString &ssid, int strength, TMockSecurity security,
                           const QString &bssid = {});
    void RemoveAccessPoint(const QString &path);
    // "up" (default), "refuse" (the wrong key), "drop" (the supplicant's disconnect, reason 8),
    // "noaddress", "vanish" or "never" (which holds a saved network too, when it is activated).
    void SetBehaviour(const QString &ssid, const QString &behaviour);
    // Wi-Fi switched off: the device is unavailable, lists nothing and its connection goes down.
    void SetWirelessEnabled(bool enabled);
    // How long a requested scan takes before LastScan moves (needs SetLastScan); 0, at once, by default.
    void SetScanDelay(int milliseconds);
    // A saved network the computer is on, as before a round.
    void JoinSavedNetwork(const QString &ssid);

    QStringList Joins() const;                // every AddAndActivateConnection2, by network
    QVariantMap LastOptions() const;          // of the last one
    QVariantMap LastSecuritySettings() const; // its 802-11-wireless-security
    using TSettings = QMap<QString, QVariantMap>;
    TSettings LastSettings() const;         // every setting of the last one, by setting name
    QList<TSettings> AddedSettings() const; // of each one, in order
    QStringList OurConnections() const;     // connections of ours that still exist
    QStringList ActiveConnectionIds() const;
    QStringList ConnectionIds() const; // of every connection the settings hold
    QString ConnectionPath(const QString &id) const;
    QString DevicePath() const { return FDevice; }
    // The Wi-Fi device reports when NetworkManager last scanned (1.12 and later), ageMs ago; a scan
    // requested makes it now.
    void SetLastScan(qint64 ageMs);
    int ScanRequests() const;
    // Ends the mocked NetworkManager; the bus stays.
    void StopNetworkManager();
    // Its process, for a test that ends it from another thread.
    qint64 NetworkManagerProcessId() const { return FMock.processId(); }
    // NetworkManager restarts: a new process with a new bus name, the same access points, behaviours and
    // saved connections, every object at a new path. The connections come back in the order NetworkManager
    // loads them, the saved ones first and those of AddAndActivateConnection2 after, so a saved one may now
    // have the path one of ours had. Nothing is active afterwards. Empty when done, otherwise why not.
    QString RestartNetworkManager();

private:
    struct TAccessPoint {
        QString Path;
        QString Ssid;
        int Strength = 0;
        TMockSecurity Security = TMockSecurity::Open;
        QString Bssid;
    };
    QString StartNetworkManager();
    QList<std::pair<QString, TSettings>> Connections() const; // path and settings of each
    QVariant ActivePaths() const;                             // the manager's ActiveConnections
    QString AddAccessPointNow(const TAccessPoint &point);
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
    int FJoinDelayMs = 0;
    int FRestarts = 0;
    QList<TAccessPoint> FPoints;
    QMap<QString, QString> FBehaviours;
    std::optional<qint64> FLastScanAgeMs;
    int FScanDelayMs = 0;
    bool FWirelessEnabled = true;
};
