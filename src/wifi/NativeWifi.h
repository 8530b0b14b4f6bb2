#pragma once

// The Native Wifi API of Windows (wlanapi) without Qt, so the Windows check can cross-build it with mingw
// and run it under wine. Names are UTF-8; a joined network uses a temporary profile of this process's own
// ("zybeacon-temporary-<process id>"), deleted again when it is left; one that a crashed run left behind is
// deleted when the next client starts.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace NativeWifi {

// How a network is secured, as far as a profile for it goes.
enum class TSecurity {
    Open,
    WpaPsk,      // WPA-Personal
    Wpa2Psk,     // WPA2-Personal
    Wpa3Sae,     // WPA3-Personal
    Unsupported, // enterprise, WEP and the rest: never joined
};

struct TNetwork {
    std::string Name;  // UTF-8
    std::string Bssid; // "AA:BB:CC:DD:EE:FF"; empty when Windows did not list the access points
    int Signal = 0;    // 0 to 100
    TSecurity Security = TSecurity::Open;
    bool Tkip = false; // the network's cipher is TKIP rather than AES
};

enum class TJoin { Joined, NotInRange, PassphraseRefused, NoAddress, TimedOut, Cancelled, Failed };

struct TJoinReply {
    TJoin Outcome = TJoin::Failed;
    std::string Detail;
};

class TClient {
public:
    // Deletes the temporary profiles that runs no longer running left behind.
    TClient();
    ~TClient();
    TClient(const TClient &) = delete;
    TClient &operator=(const TClient &) = delete;

    // Empty when there is a Wi-Fi interface to use; otherwise why not ("no Wi-Fi on this computer").
    std::string Unavailable() const;
    // Scans (waiting up to a few seconds for it, or until stop) when asked, then lists one entry per access
    // point, strongest first.
    bool Networks(bool scan, std::vector<TNetwork> &networks, std::string &error, std::stop_token stop = {});
    // Joins network (its Bssid, when not empty, is the only access point tried). The network the interface
    // was on is remembered as the one to go back to when the join begins off our own profile; when it is on
    // none, one remembered before stays.
    TJoinReply Join(const TNetwork &network, const std::string &passphrase, int timeoutMs,
                    std::stop_token stop);
    void Leave();
    // Back to the remembered network, waiting for the outcome of the connect; empty when back (or nothing
    // to do), otherwise why not. Forgotten once back.
    std::string Restore(int timeoutMs, std::stop_token stop = {});

    struct TState; // public only for the system's notification callback

private:
    std::unique_ptr<TState> F;
};

// Escapes & < > " ' for the profile's XML.
std::string XmlEscaped(const std::string &text);
// The temporary profile of the process with this id.
std::string TemporaryProfileName(unsigned long processId);
// True for a temporary profile of ours whose process is no longer running (running tells), and for the
// fixed name earlier versions used.
bool IsLeftoverProfile(const std::string &profileName, bool (*running)(unsigned long processId));
// The profile that joins network, secured as the network is; nothing for a security no profile is made
// for.
std::optional<std::string> ProfileXml(const std::string &profileName, const TNetwork &network,
                                      const std::string &passphrase);

} // namespace NativeWifi
