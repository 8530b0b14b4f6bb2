#pragma once

// A computer where the tools cannot join networks: every call says so, and nothing else changes.

#include "wifi/Wifi.h"

class TUnavailableWifi final : public TWifi {
public:
    explicit TUnavailableWifi(QString why = WifiNotAvailableText()) : FWhy(std::move(why)) {}
    QString Unavailable() override { return FWhy; }
    TNetworkList Networks(int, std::stop_token) override {
        return {std::nullopt, FWhy, TListProblem::NotAvailable};
    }
    TJoinResult Join(const TJoinRequest &) override { return {TJoinOutcome::NotAvailable, {}}; }
    void Leave() override {}
    QString Restore(int, std::stop_token) override { return {}; }

private:
    QString FWhy;
};
