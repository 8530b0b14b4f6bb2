#pragma once

// The window program's command line. Without options it talks to the beacon's own access point, in French.

#include "link/BeaconEndpoint.h"

#include <QString>
#include <QStringList>

#include <optional>

struct TCommandLine {
    std::optional<TServerInfo> Endpoint; // --beacon HOST[:PORT]
    int Language = 2;                    // --lang en|fr
    bool Demo = false;                   // --demo
    bool Verbose = false;                // --verbose
    bool ExitNow = false;                // --help or --version was answered
    int ExitCode = 0;
    QString Output; // what to print before leaving (help, version or the error)
};

TCommandLine ParseCommandLine(const QStringList &arguments);
