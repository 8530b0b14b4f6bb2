#pragma once

// Faults the simulated beacon can be told to make, for tests, training and support. Each fault applies
// to every request or to one command only, and fires always or on every Nth matching request
// (connections, for "refuse").

#include "sim/BeaconState.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

enum class TFaultKind {
    Silent,     // read the request, never answer, keep the connection open
    CloseAfter, // send only the first Value bytes of the reply, then close
    Corrupt,    // invert every bit of reply byte Value
    Nak,        // refuse the write with NAK and keep the configuration
    Extra,      // append Value bytes to the reply
    Delay,      // wait Value ms before the first reply byte
    Drip,       // wait Value ms between reply bytes
    Refuse,     // close each connection as soon as it is accepted, before reading anything
};

struct TFault {
    TFaultKind Kind = TFaultKind::Silent;
    int Value = 0;
    std::optional<std::uint8_t> Command; // none: every request
    int Every = 1;                       // fires on every Nth match; 1 = always
};

// The byte appended by the "extra" fault.
inline constexpr char ExtraByte = char(0x55);

// "KIND[=VALUE][,command=NAME][,every=N]", for example "corrupt=1,command=read-config,every=2".
struct TFaultParseResult {
    std::optional<TFault> Fault;
    QString Error;
};
TFaultParseResult ParseFault(const QString &text);
// The same form, as ParseFault reads it back.
QString FaultText(const TFault &fault);
// The command names faults use: node, read-config, write-config, info.
QString CommandName(std::uint8_t command);

// Counts the matches of each fault and tells which fire. One schedule per simulated beacon.
class TFaultSchedule {
public:
    TFaultSchedule() = default;
    explicit TFaultSchedule(const QList<TFault> &faults);

    const QList<TFault> &Faults() const { return FFaults; }
    // The request faults that fire for this request; counts it for every fault whose command matches.
    QList<TFault> FiringForRequest(std::uint8_t command);
    // Whether a "refuse" fault fires for this new connection; counts it.
    bool RefusesConnection();

private:
    QList<TFault> FFaults;
    QList<int> FMatches;
};

// What to do with one request: the bytes to send and how.
struct TReplyPlan {
    QByteArray Reply;
    bool Silent = false;          // send nothing; wait for the peer to leave
    bool CloseAfterReply = false; // close once the reply is out (also when there is no reply)
    int DelayMs = 0;
    int DripMs = 0;
    QStringList FaultsApplied;
};

// Answers one complete request from the state and applies the faults that fire. Pure but for the
// state (a write) and the schedule's counts.
TReplyPlan PlanReply(const QByteArray &request, TBeaconState &state, qint64 nowSecondsSinceEpoch,
                     TFaultSchedule &faults);
