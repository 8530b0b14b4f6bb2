#pragma once

// The window program's command line. Without options it talks to the beacon's own access point, in French.

#include "ZyCommUnit.h"

#include <QString>
#include <QStringList>

#include <optional>

inline constexpr quint16 DefaultBeaconPort = 40020;

struct TCommandLine {
    std::optional<TServerInfo> Endpoint; // --beacon HOST[:PORT]
    int Language = 2;                    // --lang en|fr
    bool Demo = false;                   // --demo
    bool Verbose = false;                // --verbose
    bool ExitNow = false;                // --help or --version was answered
    int ExitCode = 0;
    QString Output; // what to print before leaving (help, version or the error)
};

// HOST is an IPv4 address or "localhost"; PORT 1 to 65535, 40020 when left out.
std::optional<TServerInfo> ParseBeaconEndpoint(const QString &text, QString &error);

TCommandLine ParseCommandLine(const QStringList &arguments);
