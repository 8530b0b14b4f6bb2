#pragma once

// The computer's Wi-Fi as the tools need it: the access points in range, joining one until it is up,
// leaving it and going back to the network the computer was on. Outcomes are data, never exceptions or text
// on a terminal, so a worker thread of the window can drive it as well as the command-line client.
//
// Threads: one object belongs to the thread that made it, and is used and destroyed there. A call never
// runs that thread's event loop: queued calls, timers and deferred deletes of the thread wait until the call
// has returned, so nothing can destroy the object while one of its calls waits. Every wait (a scan, a join
// coming up, the network coming back) ends at its deadline or as soon as its stop token is asked to stop,
// whichever comes first. A stop asked before the call begins is honoured at once: a join joins nothing, and
// a scan or the way back home is asked for but not waited for.

#include "wifi/WifiWaits.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

// How an access point is secured, as far as joining it is concerned.
enum class TWifiSecurity {
    Open,         // no passphrase
    WpaPersonal,  // WPA2-Personal (or WPA): a pre-shared passphrase
    Wpa3Personal, // WPA3-Personal only (SAE); an access point that offers both is WpaPersonal
    Unsupported,  // enterprise (802.1X) or WEP: not a beacon, and never joined
};

// One access point in range. Two beacons with the same network name are two entries, told apart by Bssid.
struct TWifiNetwork {
    QString Name;   // the SSID as text
    int Signal = 0; // 0 to 100, of this access point
    bool Secured = false;
    QString Bssid; // the access point's hardware address, "AA:BB:CC:DD:EE:FF" upper-case; empty when unknown
    TWifiSecurity Security = TWifiSecurity::Open;
};

enum class TJoinOutcome {
    Joined,
    NotAvailable,      // joining networks is not available on this computer
    WifiOff,           // the computer's Wi-Fi is switched off
    NotInRange,        // the network (or the access point asked for) is not, or no longer, in range
    PassphraseNeeded,  // a secured network and no passphrase to give it
    PassphraseRefused, // the network refused the passphrase (the wrong key; never a mere disconnect)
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

// Why a list of networks is missing.
enum class TListProblem {
    None,         // the list is there
    NotAvailable, // joining networks is not available on this computer (no Wi-Fi, no NetworkManager, ...)
    WifiOff,      // the computer's Wi-Fi is switched off
    Failed,       // the system did not give the list; Error has its words
};

struct TNetworkList {
    // Every access point in range, strongest first (one entry per access point, so a name may appear more
    // than once); none when the list could not be had.
    std::optional<QList<TWifiNetwork>> Networks;
    QString Error; // for the operator, when Networks is missing
    TListProblem Problem = TListProblem::None;
};

struct TJoinRequest {
    QString Name;  // the network's name
    QString Bssid; // the access point to join and stay on ("AA:BB:..."); empty: the strongest of that name
    QString Passphrase;
    int TimeoutMs = DefaultJoinTimeoutMs; // how long the network may take to come up
    std::stop_token Stop;                 // ends the wait with Cancelled; the half-made join is undone
};

class TWifi {
public:
    virtual ~TWifi() = default;
    // Empty when networks can be joined here; otherwise why not, for the operator. Wi-Fi switched off is not
    // told here but by the list and the join, as it can change at any moment.
    virtual QString Unavailable() = 0;
    // The access points in range; scans first when the list is older than maxAgeMs. A stop ends the wait for
    // the scan, and the list is then the one the system has.
    virtual TNetworkList Networks(int maxAgeMs = DefaultScanAgeMs, std::stop_token stop = {}) = 0;
    // Leaves the network joined before (if any), then joins the network and waits until it is up. With a
    // Bssid the join is locked to that access point: the computer never roams to another of the same name.
    // The network entry made for it is temporary: it disappears when left and when the program ends (on
    // Windows, at the latest when the next run starts). With NetworkManager it also leaves the computer its
    // own default route, name servers and routes, and belongs to the running user only.
    //
    // The home network: when a Join begins while the computer is not on a network joined by this object,
    // the network it is on then is remembered as the one to go back to. So it is the network of this join
    // or of this round of joins, never one from an earlier round. When it is then on no network at all (a
    // join before failed and left it so), the home network remembered before stays; with none remembered,
    // there is nothing to go back to.
    virtual TJoinResult Join(const TJoinRequest &request) = 0;
    // Leaves the network joined last; nothing when none is joined. The home network stays remembered.
    virtual void Leave() = 0;
    // Leaves the network joined last, then goes back to the home network, waiting at most timeoutMs for it
    // to come up, and forgets it. Empty text when done (or nothing to go back to), otherwise why not; a home
    // network that did not come back (stopped, timed out) stays remembered for a later Restore.
    virtual QString Restore(int timeoutMs = DefaultJoinTimeoutMs, std::stop_token stop = {}) = 0;
};

// The message of a computer where joining is not possible at all.
QString WifiNotAvailableText();
// The message of a computer whose Wi-Fi is switched off.
QString WifiOffText();

// NetworkManager on Linux, the Native Wifi API on Windows, "not available" elsewhere.
std::unique_ptr<TWifi> CreateSystemWifi();
