#pragma once

// The Native Wifi API behind the tools' Wi-Fi interface (Windows only).

#include "wifi/NativeWifi.h"
#include "wifi/Wifi.h"

#include <QElapsedTimer>

class TWindowsWifi final : public TWifi {
public:
    QString Unavailable() override;
    TNetworkList Networks(int maxAgeMs = DefaultScanAgeMs, std::stop_token stop = {}) override;
    TJoinResult Join(const TJoinRequest &request) override;
    void Leave() override;
    QString Restore(int timeoutMs = DefaultJoinTimeoutMs, std::stop_token stop = {}) override;

private:
    NativeWifi::TClient FClient;
    QElapsedTimer FSinceScan;
};
