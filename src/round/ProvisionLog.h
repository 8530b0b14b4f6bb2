#pragma once

// The provisioning log: one CSV row per beacon (RFC 4180: comma-separated, quoted where needed, CRLF),
// appended to a file that keeps the rows of earlier runs, with the header written once, at the top of a
// new or empty file. Each row is on disk before the next beacon is taken. Its reader is here too: what
// --resume takes back from a log of any layout this program ever wrote.

#include "round/DoneAccessPoints.h"
#include "round/Provisioning.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>

// <ZyDataFolder>/provisioning.csv, beside the backups: the client's and the window's log.
QString DefaultProvisioningLog();

// The columns of each layout, the newest last. A log goes on in the layout it was begun in.
enum class TProvisionLogLayout {
    WithoutNetwork,  // time_utc,node_address,version,battery_volts,outcome,backup_file
    WithNetwork,     // ... and network
    WithAccessPoint, // ... and bssid,profile,profile_sha256
};
inline constexpr TProvisionLogLayout NewestProvisionLogLayout = TProvisionLogLayout::WithAccessPoint;

QByteArray ProvisionLogHeader(TProvisionLogLayout layout = NewestProvisionLogLayout);
QByteArray ProvisionLogRow(const TBeaconRecord &record,
                           TProvisionLogLayout layout = NewestProvisionLogLayout);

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
    bool HasNetworkColumn() const { return FLayout != TProvisionLogLayout::WithoutNetwork; }

private:
    bool Write(const QByteArray &bytes);

    QFile FFile;
    QString FError;
    TProvisionLogLayout FLayout = NewestProvisionLogLayout;
};

// One row read back: the columns --resume needs, empty where the row's layout has none.
struct TLoggedVisit {
    QString Outcome;
    QString Network;
    QString Bssid;
    QString ProfileHash;
    bool Configured() const; // configured or already configured
};

struct TProvisionLogContents {
    QList<TLoggedVisit> Visits; // in the file's order
    bool HasNetworkColumn = false;
    QString Error; // empty when the bytes are a provisioning log (an empty file is one)
};
// Any bytes: a log of any layout, cut short, edited by hand or not a log at all.
TProvisionLogContents ReadProvisionLog(const QByteArray &bytes);

// The access points an earlier run configured with this profile, for --resume: for each its latest row
// decides, so one that failed after being configured is tried again, and a row of another profile does not
// count.
// What the rows of a log say is done with the profile of that hash.
TDoneAccessPoints DoneAccessPoints(const TProvisionLogContents &contents, const QString &profileHash);

struct TResumeLog {
    TDoneAccessPoints Done;
    QString Error; // empty when the log could be read
};
TResumeLog ReadResumeLog(const QString &path, const QString &profileHash);
