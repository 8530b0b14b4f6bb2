#pragma once

// The Native Wifi API of Windows (wlanapi) without Qt, so the Windows check can cross-build it with mingw
// and run it under wine. Names are UTF-8; a joined network uses a temporary profile that is deleted again
// when it is left.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NativeWifi {

struct TNetwork {
    std::string Name; // UTF-8
    int Signal = 0;   // 0 to 100
    bool Secured = false;
};

enum class TJoin { Joined, NotInRange, PassphraseRefused, NoAddress, TimedOut, Cancelled, Failed };

struct TJoinReply {
    TJoin Outcome = TJoin::Failed;
    std::string Detail;
};

class TClient {
public:
    TClient();
    ~TClient();
    TClient(const TClient &) = delete;
    TClient &operator=(const TClient &) = delete;

    // Empty when there is a Wi-Fi interface to use; otherwise why not ("no Wi-Fi on this computer").
    std::string Unavailable() const;
    // Scans (waiting up to a few seconds for it) when asked, then lists one entry per name.
    bool Networks(bool scan, std::vector<TNetwork> &networks, std::string &error);
    TJoinReply Join(const std::string &name, const std::string &passphrase, bool secured, int timeoutMs,
                    const std::function<bool()> &cancelled);
    void Leave();
    std::string Restore(int timeoutMs);

    struct TState; // public only for the system's notification callback

private:
    std::unique_ptr<TState> F;
};

// Escapes & < > " ' for the profile's XML.
std::string XmlEscaped(const std::string &text);

} // namespace NativeWifi
