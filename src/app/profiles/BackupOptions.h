#pragma once

// The options of the profiles and backups in the window.

#include <QString>

struct TBackupOptions {
    // Where each configuration read by a refresh is kept; empty means the user's data folder
    // (TBackupFolder::DefaultRoot(), shared with zybeacon read --backup).
    QString BackupFolder;
};
