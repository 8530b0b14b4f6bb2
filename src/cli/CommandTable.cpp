#include "CommandTable.h"

#include "DiffCommand.h"
#include "HistoryCommand.h"
#include "InfoCommand.h"
#include "NodeCommand.h"
#include "ProvisionCommand.h"
#include "ReadCommand.h"
#include "WriteCommand.h"

using namespace Qt::StringLiterals;

namespace {

template <class TCommand>
std::unique_ptr<TClientCommand> Make() {
    return std::make_unique<TCommand>();
}

QString JoinNames(const QStringList &names, const QString &lastJoin) {
    if (names.size() < 2)
        return names.join(QString());
    return names.first(names.size() - 1).join(u", "_s) + u' ' + lastJoin + u' ' + names.back();
}

} // namespace

const QList<TOptionRow> &OptionTable() {
    static const QList<TOptionRow> options{
        {{u"beacon"_s},
         u"HOST[:PORT]"_s,
         true,
         false,
         u"--beacon HOST[:PORT]"_s,
         u"The beacon's address: an IPv4 address or localhost (default\n"
         u"%1; the port is %2 when left out)."_s},
        {{u"format"_s},
         u"FORMAT"_s,
         true,
         false,
         u"--format json|hex"_s,
         u"read: what to print (default json). write, diff: how to read the\n"
         u"input (default: JSON when it starts with '{', hex otherwise)."_s},
        {{u"json"_s},
         {},
         false,
         false,
         u"--json"_s,
         u"node, info, diff, history: print JSON instead of text."_s},
        {{u"csv"_s}, {}, false, false, u"--csv"_s, u"history: print CSV (times in UTC) instead of text."_s},
        {{u"record"_s},
         {},
         false,
         false,
         u"--record"_s,
         u"info, read: also read the node address and add the visit to the\n"
         u"history (kept in the program's data folder, shared with the window)."_s},
        {{u"verify"_s},
         {},
         false,
         false,
         u"--verify"_s,
         u"write: read the configuration back after the acknowledgement\n"
         u"and fail (exit 1) when the beacon does not hold what was written."_s},
        {{u"backup"_s},
         {},
         false,
         false,
         u"--backup"_s,
         u"read: also keep the configuration as a hex backup in the folder\n"
         u"the window uses (backups/NODE/TIME.hex in the user's data folder)."_s},
        {{u"log"_s},
         u"FILE"_s,
         true,
         false,
         u"--log FILE"_s,
         u"provision: the CSV log to append to (default provisioning.csv\n"
         u"beside the backups, in ~/.local/share/zybeaconcfg on Linux)."_s},
        {{u"count"_s}, u"N"_s, true, false, u"--count N"_s, u"provision: stop after N beacons."_s},
        {{u"probe-interval"_s},
         u"MS"_s,
         true,
         false,
         u"--probe-interval MS"_s,
         u"provision: how often to look for a beacon (default 1000)."_s},
        {{u"verbose"_s},
         {},
         false,
         true,
         u"--verbose"_s,
         u"Log every attempt and every frame in hex on standard error."_s},
        {{u"h"_s, u"help"_s}, {}, false, true, u"-h, --help"_s, u"Show this help and exit."_s},
        {{u"v"_s, u"version"_s}, {}, false, true, u"-v, --version"_s, u"Show the version and exit."_s},
    };
    return options;
}

const QList<TCommandRow> &CommandTable() {
    static const QList<TCommandRow> commands{
        {u"node"_s,
         u"node"_s,
         u"Show the beacon's node address."_s,
         {u"beacon"_s, u"json"_s},
         {},
         &Make<TNodeCommand>},
        {u"info"_s,
         u"info"_s,
         u"Show the beacon's firmware version, clock and battery voltage."_s,
         {u"beacon"_s, u"json"_s, u"record"_s},
         {},
         &Make<TInfoCommand>},
        {u"read"_s,
         u"read"_s,
         u"Print the configuration: a readable JSON profile, or with --format hex\n"
         u"its exact 86 bytes as hex (a backup)."_s,
         {u"beacon"_s, u"format"_s, u"json"_s, u"backup"_s, u"record"_s},
         {},
         &Make<TReadCommand>},
        {u"write"_s,
         u"write FILE"_s,
         u"Write the configuration in FILE (a JSON profile or a hex backup; - reads\n"
         u"standard input). The input is checked completely before anything is sent."_s,
         {u"beacon"_s, u"format"_s, u"verify"_s},
         {{u"json"_s, u"--json applies to %1; write takes the profile's own format"_s}},
         &Make<TWriteCommand>},
        {u"diff"_s,
         u"diff FILE"_s,
         u"Read the beacon's configuration and print, field by field, where it\n"
         u"differs from FILE (a profile or a backup; - reads standard input)."_s,
         {u"beacon"_s, u"format"_s, u"json"_s},
         {},
         &Make<TDiffCommand>},
        {u"history"_s,
         u"history [NODE]"_s,
         u"List the recorded visits to beacons, newest first: all nodes, or one."_s,
         {u"json"_s, u"csv"_s},
         {{u"beacon"_s, u"--beacon does not apply to history, which reads this computer's records"_s}},
         &Make<THistoryCommand>},
        {u"provision"_s,
         u"provision PROFILE"_s,
         u"Provision a fleet: wait for a beacon to answer, back up its configuration,\n"
         u"write PROFILE unless it already holds it, read it back to check, log one\n"
         u"CSV row; then wait for the next beacon (join each beacon's Wi-Fi in turn).\n"
         u"Ctrl+C stops between beacons and prints a summary."_s,
         {u"beacon"_s, u"log"_s, u"count"_s, u"probe-interval"_s},
         {{u"json"_s, u"--json applies to %1; provision takes the profile's own format"_s}},
         &Make<TProvisionCommand>},
    };
    return commands;
}

const TCommandRow *FindCommand(const QString &name) {
    for (const TCommandRow &row : CommandTable()) {
        if (row.Name == name)
            return &row;
    }
    return nullptr;
}

QString CommandsTaking(const QString &option, const QString &lastJoin) {
    QStringList names;
    for (const TCommandRow &row : CommandTable()) {
        if (row.Options.contains(option))
            names.append(row.Name);
    }
    return JoinNames(names, lastJoin);
}

QString CommandNames(const QString &lastJoin) {
    QStringList names;
    for (const TCommandRow &row : CommandTable())
        names.append(row.Name);
    return JoinNames(names, lastJoin);
}
