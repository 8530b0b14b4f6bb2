#pragma once

// The computer's Wi-Fi as the tools need it: the networks in range, joining one until it is up, leaving it
// and going back to the network the computer had before. Outcomes are data, never exceptions or text on a
// terminal, so a worker thread of the window can drive it as well as the command-line client. One object
// belongs to the thread that made it.

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct TWifiNetwork {
    QString Name;   // the SSID as text
    int Signal = 0; // 0 to 100, of the strongest access point with this name
    bool Secured = false;
};

enum class TJoinOutcome {
    Joined,
    NotAvailable,      // joining networks is not available on this computer
    NotInRange,        // the network is not (or no longer) in range
    PassphraseNeeded,  // a secured network and no passphrase to give it
    PassphraseRefused, // the network refused the passphrase
    NoAddress,         // joined, but no address was given to the computer
    TimedOut,          // the network did not come up in time
    Cancelled,         // the caller asked to stop while waiting
    Failed,            // anything else the system said; Detail has it
};

struct TJoinResult {
    TJoinOutcome Outcome = TJoinOutcome::Failed;
    QString Detail; // the system's own words, when it gave any
    bool Joined() const { return Outcome == TJoinOutcome::Joined; }
    // For the operator and the provisioning log: "passphrase refused", "not in range", ...
    QString Text() const;
};

struct TNetworkList {
    std::optional<QList<TWifiNetwork>> Networks; // strongest first; none when the list could not be had
    QString Error;
};

inline constexpr int DefaultJoinTimeoutMs = 30000;
// A list older than this is refreshed with a scan before it is used.
inline constexpr int DefaultScanAgeMs = 5000;

class TWifi {
public:
    virtual ~TWifi() = default;
    // Empty when networks can be joined here; otherwise why not, for the operator.
    virtual QString Unavailable() = 0;
    // The networks in range, one entry per name; scans first when the list is older than maxAgeMs.
    virtual TNetworkList Networks(int maxAgeMs = DefaultScanAgeMs) = 0;
    // Joins the network and waits until it is up, at most timeoutMs; cancelled() is asked while waiting.
    // The network entry made for it is temporary: it disappears when left and when the program ends.
    virtual TJoinResult Join(const QString &name, const QString &passphrase,
                             int timeoutMs = DefaultJoinTimeoutMs,
                             const std::function<bool()> &cancelled = {}) = 0;
    // Leaves the network joined last; nothing when none is joined.
    virtual void Leave() = 0;
    // Back to the network the computer had before the first Join; empty text when done (or nothing to do),
    // otherwise why not.
    virtual QString Restore(int timeoutMs = DefaultJoinTimeoutMs) = 0;
};

// The message of a computer where joining is not possible at all.
QString WifiNotAvailableText();

// NetworkManager on Linux, the Native Wifi API on Windows, "not available" elsewhere.
std::unique_ptr<TWifi> CreateSystemWifi();
