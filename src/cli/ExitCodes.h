#pragma once

// The exit codes of zybeacon, so scripts can tell the outcomes apart.
enum TExitCode : int {
    ExitSuccess = 0,
    ExitNoAnswer = 1,      // connected, but no valid answer after every attempt
    ExitConnectFailed = 2, // the connection could not be opened (refused, timed out, no route)
    ExitBadInput = 3,      // the profile or backup to write is unreadable or wrong; nothing was sent
    ExitUsage = 4,         // unknown command or option, or an option's value is wrong
};
