#pragma once

// zybeacon, the command-line client, as a function: the program's main only hands over its arguments
// and standard streams, and the tests call it in-process with their own streams and short time-outs.

#include "cli/ExitCodes.h"
#include "history/HistoryStore.h"
#include "history/TeamSettings.h"
#include "link/BeaconText.h"
#include "link/ZyCommUnit.h"
#include "round/NetworkRound.h"
#include "wifi/Wifi.h"

#include <QDateTime>
#include <QIODevice>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTimeZone>

#include <functional>
#include <optional>

struct TCommandLineSettings {
    TRunnerSettings Runner;
    // How "info" writes the clock and the voltage in its text output (JSON output uses ':' and '.').
    std::optional<QTimeZone> Zone; // empty: the computer's local time, as the system converts it
    QString DecimalSeparator = QLocale::system().decimalPoint();
    QString TimeSeparator = SystemTimeSeparator();
    // Where "read --backup" keeps its backups; empty: the user's data folder, shared with the window.
    QString BackupRoot;
    // The visit history "history" lists and "--record" adds to, and the computer's clock for the drift.
    QString HistoryPath = THistoryStore::DefaultPath();
    std::function<QDateTime()> ComputerClock = [] { return QDateTime::currentDateTimeUtc(); };
    // The team server's address and this computer's name for its visits (sync).
    QString TeamSettingsPath = DefaultTeamSettingsPath();
    // Asks for a password or a network's passphrase without echo; empty where there is no terminal.
    std::function<std::optional<QString>(const QString &prompt)> AskPassword;
    // Whether the output is a terminal, where "provision" keeps a status line up to date in place.
    bool OutputIsTerminal = false;
    // The computer's Wi-Fi for "networks" and "provision --networks"; tests hand in one on a private bus.
    std::function<std::unique_ptr<TWifi>()> Wifi = CreateSystemWifi;
    // How long a network has to come up, and its beacon to answer once it is up.
    int JoinTimeoutMs = DefaultJoinTimeoutMs;
    int AnswerTimeoutMs = DefaultAnswerTimeoutMs;
};

// arguments[0] is the program's name; input is read by "write -" and "diff -". Returns a TExitCode.
int RunZyBeacon(const QStringList &arguments, QIODevice &input, QTextStream &output, QTextStream &errors,
                const TCommandLineSettings &settings = {});

QString ZyBeaconHelpText();
// One command's help: its synopsis, what it does and the options it takes.
struct TCommandRow;
QString ZyBeaconCommandHelpText(const TCommandRow &command);
QString ZyBeaconVersion();
