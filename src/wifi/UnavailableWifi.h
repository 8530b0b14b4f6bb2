#pragma once

// A computer where the tools cannot join networks: every call says so, and nothing else changes.

#include "Wifi.h"

class TUnavailableWifi final : public TWifi {
public:
    explicit TUnavailableWifi(QString why = WifiNotAvailableText()) : FWhy(std::move(why)) {}
    QString Unavailable() override { return FWhy; }
    TNetworkList Networks(int) override { return {std::nullopt, FWhy}; }
    TJoinResult Join(const QString &, const QString &, int, const std::function<bool()> &) override {
        return {TJoinOutcome::NotAvailable, {}};
    }
    void Leave() override {}
    QString Restore(int) override { return {}; }

private:
    QString FWhy;
};
