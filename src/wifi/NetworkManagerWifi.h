#pragma once

// The computer's Wi-Fi through NetworkManager on the system bus (DBUS_SYSTEM_BUS_ADDRESS chooses another,
// as for every D-Bus client). A joined network is a volatile connection bound to this program's bus
// connection: NetworkManager forgets it when it is left and when the program ends, even killed, so nothing
// is left among the computer's saved networks.
//
// Connections are known by their UUID, never by an object path kept from one call to the next: ours gets a
// UUID of its own when it is made, and is found again by it to be left and deleted; the home network is
// remembered by its UUID too. NetworkManager's bus name is followed, and after a restart (a new owner)
// every path is looked up again.

#include "wifi/Wifi.h"

#include <QDBusConnection>
#include <QElapsedTimer>

#include <memory>

class TBusWatch;

class TNetworkManagerWifi final : public TWifi {
public:
    // The bus to reach NetworkManager on; the system bus unless a test hands in another.
    explicit TNetworkManagerWifi(const QDBusConnection &bus = QDBusConnection::systemBus());
    ~TNetworkManagerWifi() override;
    TNetworkManagerWifi(const TNetworkManagerWifi &) = delete;
    TNetworkManagerWifi &operator=(const TNetworkManagerWifi &) = delete;

    QString Unavailable() override;
    TNetworkList Networks(int maxAgeMs = DefaultScanAgeMs, std::stop_token stop = {}) override;
    TJoinResult Join(const TJoinRequest &request) override;
    void Leave() override;
    QString Restore(int timeoutMs = DefaultJoinTimeoutMs, std::stop_token stop = {}) override;

private:
    struct TAccessPoint {
        QString Path;
        TWifiNetwork Network;
    };
    QString Owner() const;     // NetworkManager's unique bus name now; empty when it is not running
    bool StartedAgain() const; // it is not the one the paths were learnt from
    void FollowOwner();
    QString FindDevice();
    bool WifiOff();
    QString ActiveUuid(); // of the device's active connection; empty when none
    std::optional<QList<TAccessPoint>> AccessPoints(QString &error);
    void ScanIfOlderThan(int maxAgeMs, const std::stop_token &stop);
    TJoinResult WaitUntilUp(const QString &active, int timeoutMs, const std::stop_token &stop);
    void RememberHome();

    QDBusConnection FBus;
    std::unique_ptr<TBusWatch> FWatch;
    QString FOwner;               // NetworkManager's unique bus name when FDevice and FListed were learnt
    QString FDevice;              // the Wi-Fi device's object path
    QString FOurs;                // the UUID of our connection, while joined
    std::optional<QString> FHome; // the UUID of the network to go back to ("" none), once remembered
    QElapsedTimer FSinceScan;     // when we last asked for a scan (NetworkManager without LastScan)
    // The access points of the last list, so a join right after it does not ask for each one again.
    QList<TAccessPoint> FListed;
    QElapsedTimer FSinceListed;
};
