#pragma once

// The computer's Wi-Fi through NetworkManager on the system bus (DBUS_SYSTEM_BUS_ADDRESS chooses another,
// as for every D-Bus client). A joined network is a volatile connection bound to this program's bus
// connection: NetworkManager forgets it when it is left and when the program ends, even killed, so nothing
// is left among the computer's saved networks.

#include "Wifi.h"

#include <QDBusConnection>
#include <QElapsedTimer>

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
    QString FindDevice();
    std::optional<QList<TAccessPoint>> AccessPoints(QString &error);
    void ScanIfOlderThan(int maxAgeMs);
    TJoinResult WaitUntilUp(const QString &active, int timeoutMs, const std::stop_token &stop);
    void RememberPrevious();

    QDBusConnection FBus;
    QString FDevice;                  // the Wi-Fi device's object path
    QString FActive;                  // our active connection, while joined
    QString FConnection;              // our volatile connection's settings path, while joined
    std::optional<QString> FPrevious; // the connection the device had before our first join ("" none)
    QElapsedTimer FSinceScan;         // when we last asked for a scan (NetworkManager without LastScan)
    // The access points of the last list, so a join right after it does not ask for each one again.
    QList<TAccessPoint> FListed;
    QElapsedTimer FSinceListed;
};
