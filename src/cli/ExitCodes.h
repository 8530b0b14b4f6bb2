#pragma once

// The exit codes of zybeacon, so scripts can tell the outcomes apart.
enum TExitCode : int {
    ExitSuccess = 0,
    ExitNoAnswer = 1,      // connected, but no valid answer after every attempt
    ExitConnectFailed = 2, // the connection could not be opened (refused, timed out, no route)
    ExitBadInput = 3,      // the profile or backup to write is unreadable or wrong; nothing was sent
    ExitUsage = 4,         // unknown command or option, or an option's value is wrong
    ExitDiffers = 5,       // diff: the beacon's configuration differs from the profile
    ExitBackupFailed = 6,  // read --backup: the configuration was read and printed, its backup not kept
    ExitOutputFailed = 7,  // report: the report could not be made or written (file, PDF module)
    ExitSyncFailed = 8,    // sync: the team server could not be reached, refused the login or failed
    ExitNoWifi = 9,        // networks, provision --networks: joining networks is not available here
};
