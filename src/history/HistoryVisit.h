#pragma once

// One visit to a beacon as the history keeps it: what was read from it, when, by what and with what
// outcome. Fields the visit did not read stay empty.

#include "history/ClockDrift.h"
#include "link/ZyStruct.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Where a visit was recorded.
namespace VisitSource {
inline const QString Window = QStringLiteral("window");       // the window's refresh
inline const QString Provision = QStringLiteral("provision"); // zybeacon provision
inline const QString Info = QStringLiteral("info");           // zybeacon info --record
inline const QString Read = QStringLiteral("read");           // zybeacon read --record
} // namespace VisitSource

// How a visit ended. The reads after the node's are told apart, so a visit whose battery is missing says
// why; other sources may record outcomes of their own.
namespace VisitOutcome {
inline const QString Complete = QStringLiteral("complete"); // everything the source reads was read
inline const QString ConfigUnread = QStringLiteral("config-unread");
inline const QString InfoUnread = QStringLiteral("info-unread");
inline const QString ConfigAndInfoUnread = QStringLiteral("config-and-info-unread");
} // namespace VisitOutcome

// The outcome of a visit that meant to read the configuration and the device information.
QString OutcomeOfReads(bool configRead, bool infoRead);

struct THistoryVisit {
    qint64 Id = 0;  // given by the store
    QString Uuid;   // given where the visit is recorded, and kept wherever it is copied
    QString Origin; // the name of the computer that recorded it; empty: this one, before names were kept
    QDateTime RecordedAt; // the computer's clock, UTC
    quint16 Node = 0;
    QString Version; // "2.4.1"; empty when the device information was not read
    std::optional<quint16> BatteryRaw;
    std::optional<double> BatteryVolts;
    std::optional<qint32> DeviceClock;   // the beacon's clock: seconds since 1970 UTC
    std::optional<qint64> ComputerClock; // the computer's clock when the beacon's was read, same unit
    QString Source;
    QString Outcome;
    QString BackupFile; // the backup holding the configuration, when one was kept
    std::optional<TBeaconConfig> Config;
    QString Network; // the Wi-Fi network joined to reach the beacon; empty when unknown
    // Received from the team's server: recorded by another computer, so BackupFile names a file there.
    // Set by the reads that tell (THistoryStore::EachVisit).
    bool Received = false;
    // When the team's server received it, by the server's clock: for a visit received from the server;
    // invalid for one recorded here.
    QDateTime ReceivedAt;

    // The computer that recorded it had its clock ahead: it says it was recorded after the server had it.
    bool RecordedAfterReceipt() const { return ReceivedAt.isValid() && RecordedAt > ReceivedAt; }
    // When it took place as far as anyone can tell: the receipt time for a visit recorded "after" it.
    QDateTime TrustedTime() const { return RecordedAfterReceipt() ? ReceivedAt : RecordedAt; }

    // Fills version, battery and both clocks from a device information read at readAt.
    void SetInfo(const TBeaconInfo &info, const QDateTime &readAt);
    std::optional<TClockDrift> ClockDrift() const;
};

bool SameConfig(const TBeaconConfig &a, const TBeaconConfig &b);
// The same visit as it was recorded: everything read and when, where and how, whatever name the laptop
// that holds it gives its origin or where it keeps the backup.
bool SameRecordedVisit(const THistoryVisit &a, const THistoryVisit &b);
