/*
 * Keeps the client's options and commands as two constant lists and answers questions about them:
 * which row has a given name, and which commands take a given option. Only text ties the lists
 * together: a command's Options and Refusals give an option's long name, and nothing here compares
 * them with the option rows. A command row also carries a pointer to a function that creates its
 * command object, so the way from a typed name leads through FindCommand to the row's Make. Both
 * lists are built at first use and stay constant, so the lookups can hand out references and
 * pointers into them.
 */
#include "cli/CommandTable.h"

#include "cli/DiffCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/InfoCommand.h"
#include "cli/NetworksCommand.h"
#include "cli/NodeCommand.h"
#include "cli/ProvisionCommand.h"
#include "cli/ReadCommand.h"
#include "cli/ReportCommand.h"
#include "cli/SyncCommand.h"
#include "cli/WriteCommand.h"
#include "round/NetworkRound.h"
#include "round/RunnerProvisioningLink.h"

using namespace Qt::StringLiterals;

namespace {

// Gives command classes a creating function with one common signature, so a row can hold its
// address: &Make<TReadCommand> and &Make<TSyncCommand> have the same type although they build
// different classes. TCommand has to derive from TClientCommand and be constructible without
// arguments, or its row does not compile.
template <class TCommand>
std::unique_ptr<TClientCommand> Make() {
    // The pointer to the derived class converts to one to the base on return, and the caller
    // becomes the owner. A call makes a new object, so what one command stores from its arguments
    // does not carry over to the next.
    return std::make_unique<TCommand>();
}

// Joins names as a sentence would: commas between the earlier ones and lastJoin, with a space on
// either side, before the last. With "or", the names a, b and c become "a, b or c", without a
// comma before the word.
QString JoinNames(const QStringList &names, const QString &lastJoin) {
    // Splitting off the last name needs at least two. An empty list has no back() to take, and a
    // single name has nothing to be joined to; the plain join gives an empty text for the first
    // and the bare name for the second.
    if (names.size() < 2)
        return names.join(QString());
    // For read, write, diff and report, the first three become "read, write, diff", then the word
    // and "report" follow. With two names only one is left in front, so no comma appears.
    return names.first(names.size() - 1).join(u", "_s) + u' ' + lastJoin + u' ' + names.back();
}

} // namespace

// A field left out of a row keeps its default: without Once the option may be repeated, and
// without ValueName it is a switch. In the help and version rows the short name has to stand
// first, because LongName() returns the last. The format row words its own refusal since report
// accepts other values than read, write and diff; it names those commands by hand, so another
// command taking --format needs that sentence changed too.
const QList<TOptionRow> &OptionTable() {
    // Built at the first call, when the defaults that come from constants are put into the texts.
    // The join and answer time-outs are held in milliseconds but given in seconds, hence the
    // division by 1000, which drops a fraction: 1500 would show as 1. Defaults such as 90 days or
    // 11.5 volts are plain text and do not follow a change made elsewhere. The beacon row's Help
    // still contains %1 and %2 when it leaves here, so it is not final text until both are
    // replaced.
    static const QList<TOptionRow> options{
        {.Names = {u"beacon"_s},
         .ValueName = u"HOST[:PORT]"_s,
         .Once = true,
         .Synopsis = u"--beacon HOST[:PORT]"_s,
         .Help = u"The beacon's address: an IPv4 address or localhost (default\n"
                 u"%1; the port is %2 when left out)."_s},
        {.Names = {u"format"_s},
         .ValueName = u"FORMAT"_s,
         .Once = true,
         .Synopsis = u"--format json|hex"_s,
         .Help = u"read: what to print (default json). write, diff: how to read the\n"
                 u"input (default: JSON when it starts with '{', hex otherwise).\n"
                 u"report: html, pdf or csv (default: the output file's extension, else\n"
                 u"html); it must agree with that extension."_s,
         .Refusal =
             u"--format applies to read, write and diff (json or hex) and to report (html, pdf or csv)"_s},
        {.Names = {u"json"_s},
         .Synopsis = u"--json"_s,
         .Help = u"node, info, diff, history, networks: print JSON instead of text."_s},
        {.Names = {u"csv"_s},
         .Synopsis = u"--csv"_s,
         .Help = u"history: print CSV (times in UTC) instead of text."_s},
        {.Names = {u"record"_s},
         .Synopsis = u"--record"_s,
         .Help = u"info, read: also read the node address and add the visit to the\n"
                 u"history (kept in the program's data folder, shared with the window)."_s},
        {.Names = {u"verify"_s},
         .Synopsis = u"--verify"_s,
         .Help = u"write: read the configuration back after the acknowledgement\n"
                 u"and fail (exit 1) when the beacon does not hold what was written."_s},
        {.Names = {u"backup"_s},
         .Synopsis = u"--backup"_s,
         .Help = u"read: also keep the configuration as a hex backup in the folder\n"
                 u"the window uses (backups/NODE/TIME.hex in the user's data folder)."_s},
        {.Names = {u"log"_s},
         .ValueName = u"FILE"_s,
         .Once = true,
         .Synopsis = u"--log FILE"_s,
         .Help = u"provision: the CSV log to append to (default provisioning.csv\n"
                 u"beside the backups, in ~/.local/share/zybeaconcfg on Linux)."_s},
        {.Names = {u"count"_s},
         .ValueName = u"N"_s,
         .Once = true,
         .Synopsis = u"--count N"_s,
         .Help = u"provision: stop after N beacons."_s},
        {.Names = {u"probe-interval"_s},
         .ValueName = u"MS"_s,
         .Once = true,
         .Synopsis = u"--probe-interval MS"_s,
         .Help = u"provision: how often to look for a beacon (default 1000)."_s},
        {.Names = {u"networks"_s},
         .ValueName = u"PATTERN"_s,
         .Once = true,
         .Synopsis = u"--networks PATTERN"_s,
         .Help = u"provision: join each Wi-Fi network in range whose name matches\n"
                 u"PATTERN (* any run of characters, ? one character), e.g. 'BALISE-*'."_s},
        {.Names = {u"idle"_s},
         .ValueName = u"SECONDS"_s,
         .Once = true,
         .Synopsis = u"--idle SECONDS"_s,
         .Help = u"provision --networks: end when no new beacon network has appeared\n"
                 u"for SECONDS (default %1)."_s.arg(DefaultIdleSeconds)},
        {.Names = {u"join-timeout"_s},
         .ValueName = u"SECONDS"_s,
         .Once = true,
         .Synopsis = u"--join-timeout SECONDS"_s,
         .Help =
             u"provision --networks: how long a beacon network has to come up\n"
             u"(default %1), and the computer's own network at the end."_s.arg(DefaultJoinTimeoutMs / 1000)},
        {.Names = {u"answer-timeout"_s},
         .ValueName = u"SECONDS"_s,
         .Once = true,
         .Synopsis = u"--answer-timeout SECONDS"_s,
         .Help = u"provision --networks: how long the beacon has to answer once its\n"
                 u"network is up (default %1)."_s.arg(DefaultAnswerTimeoutMs / 1000)},
        {.Names = {u"attempt-timeout"_s},
         .ValueName = u"MS"_s,
         .Once = true,
         .Synopsis = u"--attempt-timeout MS"_s,
         .Help = u"provision: how long one look for a beacon waits for its connect and\n"
                 u"its answer (default %1)."_s.arg(ProbeTimeoutMs)},
        {.Names = {u"resume"_s},
         .ValueName = u"LOG"_s,
         .Once = true,
         .Synopsis = u"--resume LOG"_s,
         .Help = u"provision --networks: skip the networks LOG records as configured\n"
                 u"or already configured; try again those that failed."_s},
        {.Names = {u"passphrase-file"_s},
         .ValueName = u"FILE"_s,
         .Once = true,
         .Synopsis = u"--passphrase-file FILE"_s,
         .Help = u"provision --networks: the passphrase of secured beacon networks,\n"
                 u"first line of FILE (readable by you only); asked on the terminal\n"
                 u"without echo otherwise. Never give it on the command line."_s},
        {.Names = {u"standard"_s},
         .ValueName = u"PROFILE"_s,
         .Once = true,
         .Synopsis = u"--standard PROFILE"_s,
         .Help = u"report: the site's standard configuration (a profile or a backup);\n"
                 u"each beacon's last configuration read is compared with it."_s},
        {.Names = {u"output"_s},
         .ValueName = u"FILE"_s,
         .Once = true,
         .Synopsis = u"--output FILE"_s,
         .Help = u"report: the file to write (standard output without it; pdf needs it);\n"
                 u"its extension .html, .pdf or .csv chooses the format."_s},
        {.Names = {u"lang"_s},
         .ValueName = u"LANG"_s,
         .Once = true,
         .Synopsis = u"--lang fr|en"_s,
         .Help = u"diff, report: the differences in the technician's words, in French\n"
                 u"or English, one a line (report: its texts too; default en)."_s},
        {.Names = {u"low"_s},
         .ValueName = u"VOLTS"_s,
         .Once = true,
         .Synopsis = u"--low VOLTS"_s,
         .Help = u"report: the battery's low mark (default 11.5)."_s},
        {.Names = {u"stale"_s},
         .ValueName = u"DAYS"_s,
         .Once = true,
         .Synopsis = u"--stale DAYS"_s,
         .Help = u"report: a beacon not visited for this many days is stale (default 90)."_s},
        {.Names = {u"server"_s},
         .ValueName = u"URL"_s,
         .Once = true,
         .Synopsis = u"--server URL"_s,
         .Help = u"sync: the team's PostgreSQL server, postgresql://USER@HOST/DATABASE\n"
                 u"(remembered once a sync has worked)."_s},
        {.Names = {u"create-schema"_s},
         .Synopsis = u"--create-schema"_s,
         .Help = u"sync: make the server's tables and roles instead (run by the\n"
                 u"database's administrator)."_s},
        {.Names = {u"verbose"_s},
         .Everywhere = true,
         .Synopsis = u"--verbose"_s,
         .Help = u"Log every attempt and every frame in hex on standard error."_s},
        {.Names = {u"h"_s, u"help"_s},
         .Everywhere = true,
         .Synopsis = u"-h, --help"_s,
         .Help = u"Show this help and exit."_s},
        {.Names = {u"v"_s, u"version"_s},
         .Everywhere = true,
         .Synopsis = u"-v, --version"_s,
         .Help = u"Show the version and exit."_s},
    };
    // The list is static, so this reference, and the address of a row in it, can be kept while the
    // program runs.
    return options;
}

// The order of the rows is visible outside: CommandsTaking and CommandNames list the commands in
// it. A refusal replaces the general usage error where a reason helps, as for history, which has
// no beacon to address. Those of write and provision for json keep a %1 that has to be filled
// before the text is shown; the refusals for beacon have none.
const QList<TCommandRow> &CommandTable() {
    // Make receives only a function's address, so building the table creates no command. The
    // entries in Options are ordinary strings: a misspelt one still compiles, but CommandsTaking
    // then leaves the command out when asked for the real option. Options marked Everywhere, such
    // as verbose, are not repeated in these rows.
    static const QList<TCommandRow> commands{
        {.Name = u"node"_s,
         .Synopsis = u"node"_s,
         .Help = u"Show the beacon's node address."_s,
         .Options = {u"beacon"_s, u"json"_s},
         .Make = &Make<TNodeCommand>},
        {.Name = u"info"_s,
         .Synopsis = u"info"_s,
         .Help = u"Show the beacon's firmware version, clock and battery voltage."_s,
         .Options = {u"beacon"_s, u"json"_s, u"record"_s},
         .Make = &Make<TInfoCommand>},
        {.Name = u"read"_s,
         .Synopsis = u"read"_s,
         .Help = u"Print the configuration: a readable JSON profile, or with --format hex\n"
                 u"its exact 86 bytes as hex (a backup)."_s,
         .Options = {u"beacon"_s, u"format"_s, u"json"_s, u"backup"_s, u"record"_s},
         .Make = &Make<TReadCommand>},
        {.Name = u"write"_s,
         .Synopsis = u"write FILE"_s,
         .Help = u"Write the configuration in FILE (a JSON profile or a hex backup; - reads\n"
                 u"standard input). The input is checked completely before anything is sent."_s,
         .Options = {u"beacon"_s, u"format"_s, u"verify"_s},
         .Refusals = {{u"json"_s, u"--json applies to %1; write takes the profile's own format"_s}},
         .Make = &Make<TWriteCommand>},
        {.Name = u"diff"_s,
         .Synopsis = u"diff FILE"_s,
         .Help = u"Read the beacon's configuration and print, field by field, where it\n"
                 u"differs from FILE (a profile or a backup; - reads standard input)."_s,
         .Options = {u"beacon"_s, u"format"_s, u"json"_s, u"lang"_s},
         .Make = &Make<TDiffCommand>},
        {.Name = u"history"_s,
         .Synopsis = u"history [NODE]"_s,
         .Help = u"List the recorded visits to beacons, newest first: all nodes, or one."_s,
         .Options = {u"json"_s, u"csv"_s},
         .Refusals = {{u"beacon"_s,
                       u"--beacon does not apply to history, which reads this computer's records"_s}},
         .Make = &Make<THistoryCommand>},
        {.Name = u"provision"_s,
         .Synopsis = u"provision PROFILE"_s,
         .Help = u"Provision a fleet: wait for a beacon to answer, back up its configuration,\n"
                 u"write PROFILE unless it already holds it, read it back to check, log one\n"
                 u"CSV row; then wait for the next beacon (join each beacon's Wi-Fi in turn).\n"
                 u"Ctrl+C stops between beacons and prints a summary.\n"
                 u"With --networks PATTERN it joins each beacon network in range itself,\n"
                 u"one after the other, and goes back to the computer's network at the end."_s,
         .Options = {u"beacon"_s, u"log"_s, u"count"_s, u"probe-interval"_s, u"attempt-timeout"_s,
                     u"networks"_s, u"idle"_s, u"join-timeout"_s, u"answer-timeout"_s, u"resume"_s,
                     u"passphrase-file"_s},
         .Refusals = {{u"json"_s, u"--json applies to %1; provision takes the profile's own format"_s}},
         .Make = &Make<TProvisionCommand>},
        {.Name = u"report"_s,
         .Synopsis = u"report"_s,
         .Help = u"The fleet at a glance from the history: one row per beacon with its last\n"
                 u"visit, battery, trend, the date it falls below --low, clock drift and,\n"
                 u"with --standard, its differences from the standard configuration."_s,
         .Options = {u"format"_s, u"standard"_s, u"output"_s, u"lang"_s, u"low"_s, u"stale"_s},
         .Refusals = {{u"beacon"_s,
                       u"--beacon does not apply to report, which reads this computer's records"_s}},
         .Make = &Make<TReportCommand>},
        {.Name = u"sync"_s,
         .Synopsis = u"sync [--server URL]"_s,
         .Help = u"Share the history with the team's PostgreSQL server: send the visits\n"
                 u"recorded here, receive the other laptops'. URL in libpq's form\n"
                 u"(postgresql://USER@HOST/DATABASE), remembered once it has worked. The\n"
                 u"password comes from ~/.pgpass or a service file, or is asked on the terminal.\n"
                 u"With --create-schema: make the server's tables and roles (run by the\n"
                 u"database's administrator)."_s,
         .Options = {u"server"_s, u"create-schema"_s},
         .Refusals = {{u"beacon"_s, u"--beacon does not apply to sync, which talks to no beacon"_s}},
         .Make = &Make<TSyncCommand>},
        {.Name = u"networks"_s,
         .Synopsis = u"networks [PATTERN]"_s,
         .Help = u"List the Wi-Fi networks in range whose name matches PATTERN (default *),\n"
                 u"strongest first, with the last visit the history knows on each."_s,
         .Options = {u"json"_s},
         .Refusals = {{u"beacon"_s, u"--beacon does not apply to networks, which talks to no beacon"_s}},
         .Make = &Make<TNetworksCommand>},
    };
    return commands;
}

// Looks a command up by its exact name, upper and lower case included: "read" finds its row, while
// "Read", "rea" and an empty text give nullptr. The caller has to test for nullptr before using
// the row, and does not own it.
const TCommandRow *FindCommand(const QString &name) {
    // The loop variable has to stay a reference. With a copy, the address returned below would
    // point to an object that is gone once the function returns.
    for (const TCommandRow &row : CommandTable()) {
        if (row.Name == name)
            return &row;
    }
    // Reached after the whole table was compared without a match; an unknown name is an ordinary
    // result here, and the caller decides how to report it.
    return nullptr;
}

// Derives the answer from the command rows, so a text built with it follows the table when a
// command gains or loses an option. For "json" and "and" it gives "node, info, read, diff, history
// and networks"; for "verify", which one command takes, just "write".
QString CommandsTaking(const QString &option, const QString &lastJoin) {
    QStringList names;
    for (const TCommandRow &row : CommandTable()) {
        // The comparison is with the long name, without dashes: "help" rather than "h" or
        // "--help". An option that applies everywhere is in no command's list, so asking for
        // "verbose" gives an empty text, as does an unknown name.
        if (row.Options.contains(option))
            names.append(row.Name);
    }
    return JoinNames(names, lastJoin);
}

// With "or" this gives "node, info, read, write, diff, history, provision, report, sync or
// networks". A new row appears in the list by itself, at its place in the table.
QString CommandNames(const QString &lastJoin) {
    QStringList names;
    for (const TCommandRow &row : CommandTable())
        names.append(row.Name);
    return JoinNames(names, lastJoin);
}
