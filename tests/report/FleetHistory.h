#pragma once

// A known fleet history, recorded through the simulated beacon on loopback with the computer's clock set
// by the test: zybeacon info --record and read --record at chosen days before "now", the beacon's battery,
// clock and configuration changed between visits.
//
//   node 1  battery falling 12.85, 12.36, 11.88 V over 60 days, clock 7 min fast; holds the standard
//   node 2  battery rising 12.04 then 12.20 V; schedule 3 starts at 20:30 where the standard says 21:30
//   node 3  one visit, 100 days ago, 11.72 V; configuration never read
//   node 4  a visit 200 days ago that read nothing but the node address
//   node 5  11.39 then 11.23 V: below the low mark now

#include "cli/CommandLine.h"
#include "sim/SimulatorThread.h"

#include <QDateTime>
#include <QTemporaryDir>

class TFleetHistory {
public:
    TFleetHistory(const QDateTime &now = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC));

    // The standard: scheduled, slot 3 from 21:30 to 06:00 every day.
    static TBeaconConfig Standard();
    // Mode 1 ("Always ON") with pattern index 3: another configuration than the standard.
    static TBeaconConfig AlwaysOn();

    // Records the fleet; false when a client run did not succeed (its errors in failure).
    bool Record(QString &failure);

    const TCommandLineSettings &Settings() const { return FSettings; }
    QString StandardFile() const { return FFolder.filePath(QStringLiteral("standard.hex")); }
    QString FilePath(const QString &name) const { return FFolder.filePath(name); }
    const QDateTime &Now() const { return FNow; }

private:
    bool Visit(quint16 node, int daysAgo, std::uint16_t batteryRaw, const TBeaconConfig *config,
               QString &failure);

    QTemporaryDir FFolder;
    QDateTime FNow;
    QDateTime FClock;
    TCommandLineSettings FSettings;
    TSimulatorThread FBeacon;
};
