/*
 * Runs the zybeacon client from command line to exit code. Run parses the arguments into a
 * TRequest and refuses whatever does not fit the command, so the beacon is not contacted until the
 * whole line has been accepted. Execute then picks the command's method, which reaches the beacon
 * through Exchange or ReadNodeQuietly, or hands over to the provisioning and history code. Results
 * go to the output stream and diagnostics to the error stream, so the output can be piped or saved
 * on its own.
 */
#include "CommandLine.h"

#include "BackupFolder.h"
#include "BeaconEndpoint.h"
#include "ConfigDiff.h"
#include "ConfigFile.h"
#include "HexBackup.h"
#include "HistoryCommand.h"
#include "HistoryDriverWarmUp.h"
#include "HistoryRecorder.h"
#include "ProfileJson.h"
#include "ProvisionCommand.h"
#include "TrafficLog.h"

#include <QCommandLineParser>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// provision --probe-interval: quick enough for tests, never a flood; about once a second by default.
constexpr int MinimumProbeIntervalMs = 50;
constexpr int MaximumProbeIntervalMs = 60000;

// The checked command line. Run refuses an option that does not apply instead of ignoring it, so
// the command methods can rely on a set field being meant for them. InputName also carries
// provision's profile until ReadProvisionOptions copies it into Provision.
struct TRequest {
    QString Command;
    QString InputName; // write and diff: the file, or "-"
    TServerInfo Beacon;
    std::optional<TConfigFormat> Format;
    bool Json = false;
    bool Verify = false; // write: read the configuration back and compare
    bool Backup = false; // read: keep the configuration in the backup folder too
    bool Csv = false;
    bool Record = false;         // info, read: add the visit to the history
    std::optional<quint16> Node; // history: one node's visits
    TProvisionRequest Provision;
};

// Keeps only references to the streams and the settings, which must therefore outlive it. The
// request is passed from method to method and not stored, so a call to Run leaves nothing behind
// in the client.
class TClient {
public:
    TClient(QIODevice &input, QTextStream &output, QTextStream &errors, const TCommandLineSettings &settings)
        : FInput(input), FOutput(output), FErrors(errors), FSettings(settings) {}

    // The checks run in a fixed order, and the first that fails decides the message. A parse error
    // comes before everything, then --help and --version, which therefore work without a command
    // and even next to an unknown one.
    int Run(const QStringList &arguments) {
        QCommandLineParser parser;
        // Makes "-json" mean --json; by default Qt would read it as the bundled short options j,
        // s, o and n. A lone "-" is still a positional argument, which write and diff need for
        // standard input.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // Help and version are declared as ordinary options and answered below, because the
        // parser's built-in handling would print its own text and end the process. The options
        // carry no descriptions since the help text is written by hand.
        const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
        const QCommandLineOption version(QStringList{u"v"_s, u"version"_s});
        const QCommandLineOption beacon(u"beacon"_s, {}, u"HOST[:PORT]"_s);
        const QCommandLineOption format(u"format"_s, {}, u"FORMAT"_s);
        const QCommandLineOption json(u"json"_s);
        const QCommandLineOption verbose(u"verbose"_s);
        const QCommandLineOption verify(u"verify"_s);
        const QCommandLineOption backup(u"backup"_s);
        const QCommandLineOption record(u"record"_s);
        const QCommandLineOption csv(u"csv"_s);
        const QCommandLineOption log(u"log"_s, {}, u"FILE"_s);
        const QCommandLineOption count(u"count"_s, {}, u"N"_s);
        const QCommandLineOption probeInterval(u"probe-interval"_s, {}, u"MS"_s);
        parser.addOptions({help, version, beacon, format, json, verbose, verify, backup, record, csv, log,
                           count, probeInterval});
        // The parser takes the first entry as the program's name, so an empty list is replaced by
        // one holding just that name and ends in the "a command is needed" message. parse() is
        // used since, unlike process(), it returns on an error and lets Usage choose the exit
        // code.
        if (!parser.parse(arguments.isEmpty() ? QStringList{u"zybeacon"_s} : arguments))
            return Usage(parser.errorText());
        if (parser.isSet(help)) {
            FOutput << ZyBeaconHelpText() << Qt::flush;
            return ExitSuccess;
        }
        if (parser.isSet(version)) {
            FOutput << "zybeacon " << ZyBeaconVersion() << Qt::endl;
            return ExitSuccess;
        }

        TRequest request;
        const QStringList positional = parser.positionalArguments();
        if (positional.isEmpty())
            return Usage(u"a command is needed: node, info, read, write, diff, provision or history"_s);
        // Options may stand before or after the command: "--json node" and "node --json" give the
        // same positional list.
        request.Command = positional.front();
        const QStringList commands{u"node"_s, u"info"_s,      u"read"_s,   u"write"_s,
                                   u"diff"_s, u"provision"_s, u"history"_s};
        if (!commands.contains(request.Command))
            return Usage(
                u"unknown command \"%1\"; the commands are node, info, read, write, diff, provision and "
                u"history"_s.arg(request.Command));
        // Covers write and diff only. Provision takes a file too, but it has its own wording below
        // and must stay out of this flag, which also decides whether --format is accepted.
        const bool takesFile = request.Command == u"write" || request.Command == u"diff";
        if (request.Command == u"history") {
            // The size counts the command itself: "history 5" has two entries and is fine,
            // "history 5 6" has three and is refused, quoting "6".
            if (positional.size() > 2)
                return Usage(u"history takes at most one NODE, \"%1\" is one too many"_s.arg(positional[2]));
            if (positional.size() == 2) {
                request.Node = ParseNodeAddress(positional[1]);
                // This tests whether a number was read, not its value: node 0 is a valid address
                // and must not be taken for a missing one.
                if (!request.Node)
                    return Usage(
                        u"history \"%1\": a node address is a number from 0 to 65535"_s.arg(positional[1]));
            }
        } else if (takesFile) {
            if (positional.size() != 2)
                return Usage(u"%1 needs one FILE, or - for standard input"_s.arg(request.Command));
            request.InputName = positional[1];
        } else if (request.Command == u"provision") {
            if (positional.size() != 2)
                return Usage(u"provision needs one PROFILE: a JSON profile or a hex backup"_s);
            request.InputName = positional[1];
        } else if (positional.size() > 1) {
            return Usage(u"%1 takes no further argument, \"%2\" is one too many"_s.arg(request.Command,
                                                                                       positional[1]));
        }

        // value() returns the last of several values without a word, so "--count 2 --count 5"
        // would quietly mean 5. Options with a value are therefore refused when repeated;
        // repeating a plain switch changes nothing and is let through.
        for (const QCommandLineOption &once : {beacon, format, log, count, probeInterval}) {
            if (parser.values(once).size() > 1)
                return Usage(u"--%1 may be given once"_s.arg(once.names().front()));
        }
        request.Beacon = DefaultBeaconEndpoint();
        if (parser.isSet(beacon) && request.Command == u"history")
            return Usage(u"--beacon does not apply to history, which reads this computer's records"_s);
        if (parser.isSet(beacon)) {
            QString why;
            const auto endpoint = ParseBeaconEndpoint(parser.value(beacon), &why);
            if (!endpoint)
                return Usage(u"--beacon \"%1\": %2"_s.arg(parser.value(beacon), why));
            request.Beacon = *endpoint;
        }
        if (parser.isSet(format)) {
            // For read the format chooses what is printed, for write and diff how the input is
            // understood. Left out, the field stays empty: read then prints JSON, and the input
            // readers receive the empty value.
            if (request.Command != u"read" && !takesFile)
                return Usage(u"--format applies to read, write and diff"_s);
            if (parser.value(format) == u"json")
                request.Format = TConfigFormat::Json;
            else if (parser.value(format) == u"hex")
                request.Format = TConfigFormat::Hex;
            else
                return Usage(u"--format \"%1\": expected json or hex"_s.arg(parser.value(format)));
        }
        if (parser.isSet(json)) {
            if (request.Command == u"write" || request.Command == u"provision")
                return Usage(
                    u"--json applies to node, info, read, diff and history; %1 takes the profile's own format"_s
                        .arg(request.Command));
            // Only read has a conflict here, because there both options describe the output. With
            // diff, "--format hex --json" is valid: hex describes FILE and JSON the printed
            // result. The test needs request.Format, so --format has to be handled before --json.
            if (request.Format == TConfigFormat::Hex && request.Command == u"read")
                return Usage(u"--json and --format hex contradict each other"_s);
            request.Json = true;
        }
        if (parser.isSet(verify)) {
            if (request.Command != u"write")
                return Usage(u"--verify applies to write"_s);
            request.Verify = true;
        }
        if (parser.isSet(backup)) {
            if (request.Command != u"read")
                return Usage(u"--backup applies to read"_s);
            request.Backup = true;
        }
        if (parser.isSet(record)) {
            if (request.Command != u"info" && request.Command != u"read")
                return Usage(u"--record applies to info and read"_s);
            request.Record = true;
        }
        if (parser.isSet(csv)) {
            if (request.Command != u"history")
                return Usage(u"--csv applies to history"_s);
            if (parser.isSet(json))
                return Usage(u"--json and --csv contradict each other"_s);
            request.Csv = true;
        }
        // This has to come after the input name and the beacon are settled, because both are
        // copied into request.Provision here. A copy taken earlier would hold an empty name or the
        // default endpoint.
        if (const QString error = ReadProvisionOptions(parser, log, count, probeInterval, request);
            !error.isEmpty())
            return Usage(error);
        request.Provision.Verbose = parser.isSet(verbose);

        // The log exists only with --verbose. It is declared outside the condition so that it
        // lives until Execute has returned and covers the whole command.
        std::optional<TTrafficLog> traffic;
        if (parser.isSet(verbose))
            traffic.emplace(FErrors);
        return Execute(request);
    }

private:
    // --log, --count and --probe-interval; an empty text when they are right.
    static QString ReadProvisionOptions(const QCommandLineParser &parser, const QCommandLineOption &log,
                                        const QCommandLineOption &count,
                                        const QCommandLineOption &probeInterval, TRequest &request) {
        // For other commands the three options are refused in the order log, count,
        // probe-interval, so a line with several of them names the first in that order. Provision
        // keeps its initial values then, as those commands do not use it.
        if (request.Command != u"provision") {
            for (const QCommandLineOption &option : {log, count, probeInterval}) {
                if (parser.isSet(option))
                    return u"--%1 applies to provision"_s.arg(option.names().front());
            }
            return {};
        }
        // An option that is not given counts as right and leaves the field's initial value alone.
        // An empty value fails the conversion, so front() is not reached on empty text, and the
        // digit test refuses "+5", which toInt accepts. With the limits used below, "--count 0"
        // and "--probe-interval 20" are refused, while 1 and 50 are the lowest values that pass.
        const auto number = [&parser](const QCommandLineOption &option, int lowest, int highest, int &into) {
            if (!parser.isSet(option))
                return true;
            const QString text = parser.value(option);
            bool ok = false;
            const int value = text.toInt(&ok);
            if (!ok || value < lowest || value > highest || !text.front().isDigit())
                return false;
            into = value;
            return true;
        };
        request.Provision.ProfileName = request.InputName;
        request.Provision.Beacon = request.Beacon;
        request.Provision.LogName = parser.value(log);
        // "--log=" sets the option with an empty value. Refusing it here means that an empty
        // LogName later can only stand for an option that was not given.
        if (parser.isSet(log) && request.Provision.LogName.isEmpty())
            return u"--log needs a FILE"_s;
        if (!number(count, 1, 1000000, request.Provision.Count))
            return u"--count \"%1\": expected a whole number of beacons from 1"_s.arg(parser.value(count));
        if (!number(probeInterval, MinimumProbeIntervalMs, MaximumProbeIntervalMs,
                    request.Provision.ProbeIntervalMs))
            return u"--probe-interval \"%1\": expected milliseconds from %2 to %3"_s
                .arg(parser.value(probeInterval))
                .arg(MinimumProbeIntervalMs)
                .arg(MaximumProbeIntervalMs);
        return {};
    }

    // Returns the exit code so that a check can report and leave Run in one statement.
    int Usage(const QString &message) {
        FErrors << "zybeacon: " << message << Qt::endl << "Try 'zybeacon --help'." << Qt::endl;
        return ExitUsage;
    }

    // Write is what remains when no other name matches. A command added to the list in Run also
    // needs a branch here, or it would end up in Write.
    int Execute(const TRequest &request) {
        if (request.Command == u"node")
            return Node(request);
        if (request.Command == u"info")
            return Info(request);
        if (request.Command == u"read")
            return Read(request);
        if (request.Command == u"diff")
            return Diff(request);
        if (request.Command == u"history")
            return History(request);
        if (request.Command == u"provision")
            return RunProvisioning(request.Provision, FInput, FOutput, FErrors, FSettings);
        return Write(request);
    }

    // Runs one runner call and turns its outcome into an exit code, with one line on failure.
    int Exchange(const TServerInfo &beacon, const std::function<bool()> &call) {
        // The call answers false when its attempts gave no valid reply and throws TConnectError
        // when the connection could not be opened; the exit codes keep the two apart for scripts.
        // The call is run before this method returns, which is why the callers' lambdas can
        // capture their local variables by reference.
        try {
            if (call())
                return ExitSuccess;
            FErrors << "zybeacon: no valid answer from the beacon at " << EndpointText(beacon) << " after "
                    << FSettings.Runner.MaxAttempts
                    << (FSettings.Runner.MaxAttempts == 1 ? " attempt" : " attempts") << Qt::endl;
            return ExitNoAnswer;
        } catch (const TConnectError &error) {
            FErrors << "zybeacon: cannot connect to the beacon at " << EndpointText(beacon) << ": "
                    << QString::fromUtf8(error.what()) << Qt::endl;
            return ExitConnectFailed;
        }
    }

    int Node(const TRequest &request) {
        TNodeIdent node{};
        // The record is filled through the captured reference and is used only after ExitSuccess;
        // on failure the message has already been printed, and the code is just passed on.
        const int result =
            Exchange(request.Beacon, [&] { return ReadNode(request.Beacon, node, FSettings.Runner); });
        if (result != ExitSuccess)
            return result;
        // The JSON text ends with its own line break, so only the plain text adds one. The flush
        // below serves the JSON branch, as endl has already flushed the other.
        if (request.Json)
            FOutput << QJsonDocument(QJsonObject{{u"nodeAddress"_s, int(node.NodeAddress)}}).toJson();
        else
            FOutput << "Node address: " << NodeAddressText(node.NodeAddress) << Qt::endl;
        FOutput.flush();
        return ExitSuccess;
    }

    int Info(const TRequest &request) {
        // Created before the exchange and kept until Info returns, so it spans both the reading of
        // the beacon and the recording of the visit.
        const THistoryDriverWarmUp historyDriver(request.Record);
        TBeaconInfo info{};
        const int result =
            Exchange(request.Beacon, [&] { return ReadInfo(request.Beacon, info, FSettings.Runner); });
        if (result != ExitSuccess)
            return result;
        // Taken directly after the exchange: the drift compares the beacon's clock with this
        // moment, so any work done in between would show up as drift. The visit gets the same
        // moment further down.
        const QDateTime readAt = FSettings.ComputerClock();
        const TClockDrift drift = ClockDriftOf(info.Clock, readAt);
        const float volts = RawToVoltage(info.BatteryRaw);
        // JSON uses a fixed ":" and "." whatever the settings say, so a script sees one form
        // everywhere; the text for people uses the separators from the settings. The raw clock and
        // battery values are given only in JSON.
        if (request.Json) {
            const QJsonObject object{
                {u"version"_s, VersionText(info)},           {u"clock"_s, int(info.Clock)},
                {u"clockText"_s, Clock(info.Clock, u":"_s)}, {u"batteryRaw"_s, int(info.BatteryRaw)},
                {u"battery"_s, VoltageText(volts, u"."_s)},  {u"clockDrift"_s, drift.Seconds},
                {u"clockDriftFlagged"_s, drift.Flagged()},
            };
            FOutput << QJsonDocument(object).toJson();
        } else {
            FOutput << "Version: " << VersionText(info) << Qt::endl
                    << "Clock: " << Clock(info.Clock, FSettings.TimeSeparator) << Qt::endl
                    << "Battery: " << VoltageText(volts, FSettings.DecimalSeparator) << Qt::endl
                    << ClockDriftLine(drift) << Qt::endl;
        }
        // The result is flushed before the visit is recorded, because recording reads the node
        // address from the beacon and may take a while or fail. Such a failure leaves the exit
        // code at success.
        FOutput.flush();
        if (request.Record) {
            THistoryVisit visit;
            visit.SetInfo(info, readAt);
            RecordVisit(request, visit, VisitSource::Info);
        }
        return ExitSuccess;
    }

    QString Clock(std::int32_t clock, const QString &timeSeparator) const {
        // A zone in the settings takes precedence; without one the computer's local time is used.
        return FSettings.Zone ? ClockText(clock, *FSettings.Zone, timeSeparator)
                              : LocalClockText(clock, timeSeparator);
    }

    int Read(const TRequest &request) {
        // The backup folder and the visit are per node, so the node address is read before the
        // configuration and again after it: what is read is filed under the node only when both reads
        // agree, since a laptop that roams to the next beacon's access point in between would otherwise
        // file one beacon's configuration under another's node.
        const bool keeps = request.Backup || request.Record;
        const THistoryDriverWarmUp historyDriver(request.Record);
        std::optional<quint16> nodeBefore;
        QString notKept;
        // With --backup the first node read is part of the command: if it fails, its exit code is
        // returned and no configuration is read. With --record alone the same failure only leaves
        // its reason in notKept, and the configuration is still read and printed.
        if (request.Backup) {
            TNodeIdent node{};
            const int result =
                Exchange(request.Beacon, [&] { return ReadNode(request.Beacon, node, FSettings.Runner); });
            if (result != ExitSuccess)
                return result;
            nodeBefore = quint16(node.NodeAddress); // a copy: the record is packed
        } else if (keeps) {
            nodeBefore = ReadNodeQuietly(request, notKept);
        }
        TBeaconConfig config{};
        const int result =
            Exchange(request.Beacon, [&] { return ReadConfig(request.Beacon, config, FSettings.Runner); });
        if (result != ExitSuccess)
            return result;
        // Hex gives the bytes themselves. The JSON profile cannot reproduce some configurations
        // exactly, and the note about that goes to the error stream so that the printed profile
        // remains valid input for write.
        if (request.Format == TConfigFormat::Hex) {
            FOutput << ConfigToHex(config) << Qt::endl;
        } else {
            FOutput << ConfigToProfileJson(config) << Qt::flush;
            if (!ProfileKeepsEveryByte(config))
                FErrors << "zybeacon: note: this configuration is not of the form the window writes, so "
                           "writing this profile back would not give the same 86 bytes; use --format hex for "
                           "an exact backup"
                        << Qt::endl;
        }
        // The configuration is already printed, so a plain read ends here and is spared the second
        // node read.
        if (!keeps)
            return ExitSuccess;

        std::optional<quint16> node;
        // Node is set only when both reads agree. With 7 before and 7 after it becomes 7; with 7
        // before and 8 after it stays empty and notKept names both. If the second read fails,
        // ReadNodeQuietly has put the reason in notKept; if the first one failed, the second is
        // skipped and the first reason stands.
        if (nodeBefore) {
            const std::optional<quint16> nodeAfter = ReadNodeQuietly(request, notKept);
            if (nodeAfter && *nodeAfter == *nodeBefore)
                node = nodeBefore;
            else if (nodeAfter)
                notKept =
                    u"the beacon changed during the read (node %1 before the configuration, %2 after)"_s.arg(
                        NodeAddressText(*nodeBefore), NodeAddressText(*nodeAfter));
        }
        // The backup comes before the visit because the visit stores the backup's path. The path
        // stays empty when no backup was asked for or keeping it failed, and the visit is then
        // recorded without one.
        QString backupPath;
        int code = ExitSuccess;
        if (request.Backup) {
            if (node) {
                code = KeepBackup(*node, config, &backupPath);
            } else {
                FErrors << "zybeacon: the configuration was read, but its backup was not kept: " << notKept
                        << Qt::endl;
                // The configuration has been printed by now, so this code tells a script that only
                // the backup is missing. The recording below does not change it.
                code = ExitBackupFailed;
            }
        }
        if (request.Record) {
            if (node) {
                THistoryVisit visit;
                visit.Config = config;
                visit.BackupFile = backupPath;
                // Passing the node on saves a third read and files the visit under the address
                // that both reads confirmed.
                RecordVisit(request, visit, VisitSource::Read, node);
            } else {
                FErrors << "zybeacon: visit not recorded: " << notKept << Qt::endl;
            }
        }
        return code;
    }

    // The node address, or nothing with why in the operator's words; never an exit code of its own.
    std::optional<quint16> ReadNodeQuietly(const TRequest &request, QString &why) {
        TNodeIdent node{};
        // Both kinds of failure end as text in why. The caller decides whether and how to report
        // it, which is why this does not go through Exchange, where a line would be printed at
        // once.
        try {
            if (ReadNode(request.Beacon, node, FSettings.Runner))
                return quint16(node.NodeAddress); // a copy: the record is packed
            why = u"the node address could not be read: no valid answer to the node address read"_s;
        } catch (const TConnectError &error) {
            why = u"the node address could not be read: "_s + QString::fromUtf8(error.what());
        }
        return std::nullopt;
    }

    int History(const TRequest &request) {
        const THistoryListFormat format = request.Json  ? THistoryListFormat::Json
                                          : request.Csv ? THistoryListFormat::Csv
                                                        : THistoryListFormat::Text;
        // Works from the history file alone and does not contact the beacon. The exit code is
        // whatever ListHistory returns.
        return ListHistory(
            {FSettings.HistoryPath, request.Node, format, FSettings.Zone, FSettings.DecimalSeparator},
            FOutput, FErrors);
    }

    // After the command's own read has been shown. The node address keys the visit, so it is read now
    // unless the command read it already. Whatever goes wrong here is told on standard error and changes
    // neither the output nor the exit code.
    void RecordVisit(const TRequest &request, THistoryVisit &visit, const QString &source,
                     std::optional<quint16> knownNode = std::nullopt) {
        // Info passes no node, so the address is read here; Read passes the one it has confirmed.
        // If it cannot be read the visit is dropped, since it would have no node to belong to.
        if (!knownNode) {
            QString why;
            knownNode = ReadNodeQuietly(request, why);
            if (!knownNode) {
                FErrors << "zybeacon: visit not recorded: " << why << Qt::endl;
                return;
            }
        }
        visit.Node = *knownNode;
        visit.Source = source;
        visit.Outcome = VisitOutcome::Complete;
        // A fresh look at the clock, which can be later than the time Info has already stored with
        // its reading.
        visit.RecordedAt = FSettings.ComputerClock();
        THistoryRecorder recorder(FSettings.HistoryPath, [this](const THistoryReport &report) {
            FErrors << "zybeacon: " << report.Text << Qt::endl;
        });
        recorder.Record(visit);
    }

    int KeepBackup(quint16 node, const TBeaconConfig &config, QString *path = nullptr) {
        // An empty BackupRoot in the settings selects the default folder.
        const TBackupFolder folder(FSettings.BackupRoot.isEmpty() ? TBackupFolder::DefaultRoot()
                                                                  : FSettings.BackupRoot);
        const TBackupResult backup = folder.Store(node, config);
        if (!backup.Ok()) {
            FErrors << "zybeacon: the configuration was read, but its backup was not kept: " << backup.Error
                    << Qt::endl;
            return ExitBackupFailed;
        }
        // A configuration equal to the newest backup is not stored again but still counts as kept:
        // the path is reported and returned, and the code is success. The line goes to the error
        // stream because the output holds the configuration itself.
        FErrors << "zybeacon: "
                << (backup.Written ? "backup kept in " : "already kept in the newest backup, ")
                << QDir::toNativeSeparators(backup.Path) << Qt::endl;
        if (path)
            *path = backup.Path;
        return ExitSuccess;
    }

    // The profile or backup named on the command line, or the line that says what is wrong with it.
    std::optional<TBeaconConfig> Input(const TRequest &request) {
        // Only the exact name "-" means standard input; a file of that name can be given as "./-".
        // The reader reports problems through input.Error, which is turned into one line here, so
        // the callers need only return ExitBadInput.
        const TConfigInput input = request.InputName == u"-"
                                       ? ReadConfigDevice(FInput, request.Format)
                                       : ReadConfigFile(request.InputName, request.Format);
        if (input.Config)
            return input.Config;
        const QString source = request.InputName == u"-" ? u"standard input"_s : request.InputName;
        FErrors << "zybeacon: " << source << ": " << input.Error.Text() << "; nothing was sent" << Qt::endl;
        return std::nullopt;
    }

    int Diff(const TRequest &request) {
        // The input is read first, so a wrong file is reported without connecting to the beacon.
        const auto expected = Input(request);
        if (!expected)
            return ExitBadInput;
        TBeaconConfig actual{};
        const int result =
            Exchange(request.Beacon, [&] { return ReadConfig(request.Beacon, actual, FSettings.Runner); });
        if (result != ExitSuccess)
            return result;

        // The order of the arguments matters: what the beacon holds comes first and is printed as
        // "on the beacon", the expected configuration second. Swapped, each difference would be
        // attributed to the wrong side.
        const QList<TFieldDifference> differences = ConfigDifferences(actual, *expected);
        if (request.Json) {
            QJsonArray list;
            for (const TFieldDifference &difference : differences)
                list.append(QJsonObject{{u"field"_s, difference.Field},
                                        {u"beacon"_s, difference.Actual},
                                        {u"profile"_s, difference.Expected}});
            // Equal configurations give "identical": true with an empty list, so a script finds
            // the same two members in either case.
            FOutput << QJsonDocument(
                           QJsonObject{{u"identical"_s, differences.isEmpty()}, {u"differences"_s, list}})
                           .toJson();
        } else if (differences.isEmpty()) {
            FOutput << "The beacon at " << EndpointText(request.Beacon) << " holds this configuration."
                    << Qt::endl;
        } else {
            for (const TFieldDifference &difference : differences)
                FOutput << DifferenceText(difference, u"on the beacon"_s, u"in the profile"_s) << Qt::endl;
        }
        FOutput.flush();
        // The exit code depends only on the comparison, not on the output format, so a script can
        // use it without reading the output.
        return differences.isEmpty() ? ExitSuccess : ExitDiffers;
    }

    int Write(const TRequest &request) {
        // The whole input has to be read and accepted before the first exchange, so a bad profile
        // cannot leave the beacon half configured.
        const auto config = Input(request);
        if (!config)
            return ExitBadInput;
        int result =
            Exchange(request.Beacon, [&] { return WriteConfig(request.Beacon, *config, FSettings.Runner); });
        if (result != ExitSuccess)
            return result;
        // Without --verify the beacon's acknowledgement is enough for success.
        if (!request.Verify) {
            FOutput << "Configuration written to the beacon at " << EndpointText(request.Beacon) << "."
                    << Qt::endl;
            return ExitSuccess;
        }

        TBeaconConfig held{};
        result = Exchange(request.Beacon, [&] { return ReadConfig(request.Beacon, held, FSettings.Runner); });
        // The write has already taken place here, though the exit code is that of the failed read.
        // The extra line says so, since the code alone would suggest that nothing reached the
        // beacon.
        if (result != ExitSuccess) {
            FErrors << "zybeacon: the configuration was written and acknowledged, but could not be read back "
                       "to verify it"
                    << Qt::endl;
            return result;
        }
        const QList<TFieldDifference> differences = ConfigDifferences(held, *config);
        // Only the first difference is spelled out and the rest are counted: three differences
        // print one and "(and 2 more)". The exit code is the one for a beacon that gave no valid
        // answer, and the message tells the two apart.
        if (!differences.isEmpty()) {
            FErrors << "zybeacon: verification failed: the beacon at " << EndpointText(request.Beacon)
                    << " acknowledged the write but holds another configuration; "
                    << DifferenceText(differences.front(), u"on the beacon"_s, u"written"_s);
            if (differences.size() > 1)
                FErrors << " (and " << differences.size() - 1 << " more)";
            FErrors << Qt::endl;
            return ExitNoAnswer;
        }
        FOutput << "Configuration written to the beacon at " << EndpointText(request.Beacon)
                << " and verified." << Qt::endl;
        return ExitSuccess;
    }

    QIODevice &FInput;
    QTextStream &FOutput;
    QTextStream &FErrors;
    const TCommandLineSettings &FSettings;
};

} // namespace

// Flushes both streams whatever path Run took, so text still in a buffer is written before the
// caller acts on the exit code. The streams and settings are used by reference and must last for
// the whole call.
int RunZyBeacon(const QStringList &arguments, QIODevice &input, QTextStream &output, QTextStream &errors,
                const TCommandLineSettings &settings) {
    TClient client(input, output, errors, settings);
    const int result = client.Run(arguments);
    output.flush();
    errors.flush();
    return result;
}

QString ZyBeaconVersion() {
    // ZY_VERSION has to be defined by the build as a string literal, because QStringLiteral
    // accepts nothing else.
    return QStringLiteral(ZY_VERSION);
}

QString ZyBeaconHelpText() {
    // Both values are filled in by one arg() call, which treats a percent sign followed by a digit
    // as a place to fill, so new text must avoid that pattern. The limits, defaults and exit codes
    // are plain text here and have to be changed by hand together with the code they describe.
    return uR"(Usage: zybeacon COMMAND [options]

Reads and writes a flashing light beacon's configuration over the beacon's Wi-Fi network.

Commands:
  node          Show the beacon's node address.
  info          Show the beacon's firmware version, clock and battery voltage.
  read          Print the configuration: a readable JSON profile, or with --format hex
                its exact 86 bytes as hex (a backup).
  write FILE    Write the configuration in FILE (a JSON profile or a hex backup; - reads
                standard input). The input is checked completely before anything is sent.
  diff FILE     Read the beacon's configuration and print, field by field, where it
                differs from FILE (a profile or a backup; - reads standard input).
  history [NODE]
                List the recorded visits to beacons, newest first: all nodes, or one.
  provision PROFILE
                Provision a fleet: wait for a beacon to answer, back up its configuration,
                write PROFILE unless it already holds it, read it back to check, log one
                CSV row; then wait for the next beacon (join each beacon's Wi-Fi in turn).
                Ctrl+C stops between beacons and prints a summary.

Options:
  --beacon HOST[:PORT]  The beacon's address: an IPv4 address or localhost (default
                        %1; the port is %2 when left out).
  --format json|hex     read: what to print (default json). write, diff: how to read the
                        input (default: JSON when it starts with '{', hex otherwise).
  --json                node, info, diff, history: print JSON instead of text.
  --csv                 history: print CSV (times in UTC) instead of text.
  --record              info, read: also read the node address and add the visit to the
                        history (kept in the program's data folder, shared with the window).
  --verify              write: read the configuration back after the acknowledgement
                        and fail (exit 1) when the beacon does not hold what was written.
  --backup              read: also keep the configuration as a hex backup in the folder
                        the window uses (backups/NODE/TIME.hex in the user's data folder).
  --log FILE            provision: the CSV log to append to (default provisioning.csv
                        beside the backups, in ~/.local/share/zybeaconcfg on Linux).
  --count N             provision: stop after N beacons.
  --probe-interval MS   provision: how often to look for a beacon (default 1000).
  --verbose             Log every attempt and every frame in hex on standard error.
  -h, --help            Show this help and exit.
  -v, --version         Show the version and exit.

Each exchange is tried up to 3 times, with a 3 s connect and a 2 s reply time-out and
a 0.5 s pause after each failed attempt, as the window does.

Exit codes:
  0  success (diff: the beacon holds the configuration of FILE)
  1  the beacon did not answer correctly after every attempt, or (write --verify)
     it does not hold what was written
  2  the connection to the beacon could not be opened
  3  bad input: the profile or backup is unreadable or wrong (nothing was sent), or
     the history cannot be read
  4  bad command line
  5  diff: the beacon's configuration differs from FILE
  6  read --backup: the configuration was printed but its backup could not be written
provision: 0 when no beacon failed, 1 when one did, 3 for a bad profile (nothing sent).

The profile format is described in docs/command-line.md.
)"_s.arg(EndpointText(DefaultBeaconEndpoint()), QString::number(DefaultBeaconPort));
}
