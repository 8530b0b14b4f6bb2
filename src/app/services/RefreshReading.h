#pragma once

// What a refresh of the device details read, announced as it reads it: the node, the configuration, the
// device information, and the refresh's end with what the visit holds. The window announces; the features
// that keep something of it (the backups, the visit history) listen, each in turn and at once, and add to
// the record what the window tells or passes on (a notice for the bottom bar, the backup's path).

#include "link/ZyCommUnit.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct TRefreshReading {
    quint16 Node = 0;
    // What of the reads after the node read is the node's: each came at its first attempt right after the
    // one before (a retry may reach another beacon).
    std::optional<TBeaconConfig> Config;
    std::optional<TBeaconInfo> Info;
    QDateTime InfoReadAt; // the computer's clock when the information came
    // The backup holding the configuration read, or why it could not be kept.
    QString BackupFile;
    QString BackupError;
    // What the bottom bar says of this reading, in order.
    QStringList Notices;
};

class TReadingListener {
public:
    virtual ~TReadingListener() = default;

    // The node answered: a visit begins.
    virtual void NodeRead(TRefreshReading &reading) { (void)reading; }
    // A configuration came from the node, by a refresh or by Apply before it writes; nodes: it is the
    // node's (reading.Config then holds it), otherwise it came after a retry and is only shown.
    virtual void ConfigRead(TRefreshReading &reading, const TBeaconConfig &config, bool nodes) {
        (void)reading, (void)config, (void)nodes;
    }
    // The device information came (reading.Info holds it when it is the node's).
    virtual void InfoRead(TRefreshReading &reading) { (void)reading; }
    // The refresh that read the node has ended, however it ended, and the bottom bar told its notices.
    // Must not throw: it runs while an error from the refresh may be on its way out.
    virtual void RefreshEnded(const TRefreshReading &reading) noexcept { (void)reading; }
};
