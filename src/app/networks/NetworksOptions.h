#pragma once

// The options of the beacons in range: the computer's Wi-Fi, the round's log and waits, the keyring of
// passphrases, and what the window remembers between runs.

#include "round/RoundOptions.h"

#include <QString>

#include <functional>
#include <memory>

class TPassphraseKeyring;
class TWifi;

struct TNetworksOptions {
    // The computer's Wi-Fi for the beacons in range, made on the thread that uses it; empty means the
    // system's (CreateSystemWifi).
    std::function<std::unique_ptr<TWifi>()> Wifi;
    // The provisioning log Apply to all appends to; empty means the one zybeacon provision keeps.
    QString ProvisioningLog;
    // The waits of joining a beacon network and of its beacon answering.
    TNetworkRoundOptions Round;
    // The keyring the passphrases of secured beacon networks may be kept in; empty means none.
    std::function<std::unique_ptr<TPassphraseKeyring>()> Keyring;
    // What the window remembers between runs (the beacon networks' name pattern); empty means window.ini in
    // the user's configuration folder.
    QString SettingsFile;
};
