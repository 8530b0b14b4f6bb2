/*
 * Adapts the native client to TWifi. Leave and Restore pass it no network name, so FClient must be
 * the same object that did the Join.
 */
#pragma once

// The Native Wifi API behind the tools' Wi-Fi interface (Windows only).

#include "NativeWifi.h"
#include "Wifi.h"

#include <QElapsedTimer>

class TWindowsWifi final : public TWifi {
public:
    QString Unavailable() override;
    TNetworkList Networks(int maxAgeMs = DefaultScanAgeMs) override;
    TJoinResult Join(const QString &name, const QString &passphrase, int timeoutMs = DefaultJoinTimeoutMs,
                     const std::function<bool()> &cancelled = {}) override;
    void Leave() override;
    QString Restore(int timeoutMs = DefaultJoinTimeoutMs) override;

private:
    NativeWifi::TClient FClient;
    // Invalid until a first scan succeeds, so until then Networks scans whatever the age.
    QElapsedTimer FSinceScan;
    QList<TWifiNetwork> FLast;
};
