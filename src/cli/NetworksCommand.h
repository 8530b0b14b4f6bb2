#pragma once

// zybeacon networks [PATTERN] [--json]: the Wi-Fi networks in range whose name matches, strongest first,
// each with the last visit the history knows on that network. Talks to no beacon.

#include "cli/ClientCommand.h"
#include "cli/CommandLine.h"

#include <QString>
#include <QTextStream>

struct TNetworksRequest {
    QString Pattern = DefaultNetworkPatternText();
    bool Json = false;

    static QString DefaultNetworkPatternText();
};

// ExitSuccess, or ExitNoWifi when networks cannot be listed here.
int ListNetworks(const TNetworksRequest &request, QTextStream &output, QTextStream &errors,
                 const TCommandLineSettings &settings);

class TNetworksCommand final : public TClientCommand {
public:
    QString TakePositional(const QString &command, const QStringList &positional) override;
    QString TakeOptions(const TCommandArguments &arguments) override;
    int Run(const TCommandContext &context) override;

private:
    TNetworksRequest FRequest;
};
