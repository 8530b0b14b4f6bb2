#pragma once

// The provisioning log: one CSV row per beacon (RFC 4180: comma-separated, quoted where needed, CRLF),
// appended to a file that keeps the rows of earlier runs, with the header written once, at the top of a
// new or empty file. Each row is on disk before the next beacon is taken.

#include "Provisioning.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// <ZyDataFolder>/provisioning.csv, beside the backups: the client's and the window's log.
QString DefaultProvisioningLog();

// time_utc,node_address,version,battery_volts,outcome,backup_file,network
QByteArray ProvisionLogHeader();
// The header of logs begun before the network column: such a log goes on without it.
QByteArray ProvisionLogHeaderWithoutNetwork();
QByteArray ProvisionLogRow(const TBeaconRecord &record, bool withNetwork = true);

// The record's columns as the terminal shows them too.
QString RecordTime(const TBeaconRecord &record);    // 2024-05-01T14:03:27Z
QString RecordVersion(const TBeaconRecord &record); // 1.0.0, empty when unknown
QString RecordVolts(const TBeaconRecord &record);   // 12.2, as the window shows it without " V"

class TProvisionLog {
public:
    // Opens (creating it if need be) for appending; false with Error() when it cannot be written.
    bool Open(const QString &path);
    bool Append(const TBeaconRecord &record);
    QString Error() const { return FError; }
    QString Path() const { return FFile.fileName(); }
    // False for a log begun before the network column, which keeps its six columns.
    bool HasNetworkColumn() const { return FWithNetwork; }

private:
    bool Write(const QByteArray &bytes);

    QFile FFile;
    QString FError;
    bool FWithNetwork = true;
};
