#pragma once

// Automatic backups of the configurations read from beacons: one folder per node address, one hex file per
// distinct configuration, named by the computer's UTC time of the read and its place within that second
// (<root>/01234/20261216-040809-01.hex). Restoring one is reading it like any other hex backup.

#include "link/ZyStruct.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The folder the window and the command-line client share for what outlives a run (backups, history):
// the user's data folder of the program, ~/.local/share/zybeaconcfg on Linux.
QString ZyDataFolder();

struct TBackupResult {
    QString Path;         // the backup holding the configuration: the new file, or the newest one it equals
    bool Written = false; // false when the node's newest backup already held these bytes
    QString Error;        // what went wrong, for the operator; empty on success
    // The same for a reader of another language: the message's key and what fills its %1, %2, ...
    QString ErrorKey;
    QStringList ErrorArguments;
    bool Ok() const { return Error.isEmpty(); }
};

class TBackupFolder {
public:
    explicit TBackupFolder(QString root = DefaultRoot());
    static QString DefaultRoot(); // <ZyDataFolder>/backups

    QString Root() const { return FRoot; }
    QString NodeFolder(quint16 node) const;
    // The node's newest backup file, or an empty string when it has none. Names dated after notAfter
    // (made while the computer's clock was ahead) are passed over.
    QString NewestBackup(quint16 node) const;
    QString NewestBackup(quint16 node, const QDateTime &notAfter) const;
    // Keeps the configuration as the node's newest backup unless the newest backup already holds the same
    // 86 bytes: written whole under a name of its own that no other backup had, or not at all.
    TBackupResult Store(quint16 node, const TBeaconConfig &config,
                        const QDateTime &readAt = QDateTime::currentDateTimeUtc()) const;

private:
    // A node folder's newest backup and its bytes as last found, valid while neither the folder nor the
    // file has changed: a program that stores the same node again and again (the window at each refresh)
    // then looks at two time stamps instead of listing the folder and reading the file each time.
    struct TNewest {
        QDateTime FolderModified;
        QString Path;
        QDateTime FileModified;
        TBeaconConfig Config{};
    };
    std::optional<TBackupFolder::TNewest> Remembered(quint16 node, const QDateTime &folderModified) const;

    QString FRoot;
    mutable QHash<quint16, TNewest> FNewest;
};
