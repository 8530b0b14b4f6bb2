/*
 * Reads a beacon's configuration, prints it and, if asked, files it as a backup and as a visit in
 * the history. TakeOptions settles the format and the two flags before Run contacts the beacon.
 * Run prints before it files anything, so the configuration is still delivered when keeping it
 * fails. Both ways of keeping depend on the same node check, and the backup goes first because the
 * visit names its file.
 */
#include "cli/ReadCommand.h"

#include "cli/BeaconCalls.h"
#include "profile/BackupFolder.h"
#include "profile/HexBackup.h"
#include "profile/ProfileJson.h"

#include <QDir>

using namespace Qt::StringLiterals;

QString TReadCommand::TakeOptions(const TCommandArguments &arguments) {
    FBeacon = arguments.Beacon;
    if (QString error = ReadFormatOption(arguments, FFormat); !error.isEmpty())
        return error;
    // --json agrees with an absent --format as well as with --format json, so only hex is refused.
    if (arguments.IsSet(u"json"_s) && FFormat == TConfigFormat::Hex)
        return u"--json and --format hex contradict each other"_s;
    FBackup = arguments.IsSet(u"backup"_s);
    FRecord = arguments.IsSet(u"record"_s);
    return {};
}

int TReadCommand::Run(const TCommandContext &context) {
    const TRunnerSettings &runner = context.Settings.Runner;
    // The backup folder and the visit are per node, so the node address is read before the configuration
    // and again after it: what is read is filed under the node only when both reads agree, since a laptop
    // that roams to the next beacon's access point in between would otherwise file one beacon's
    // configuration under another's node.
    const bool keeps = FBackup || FRecord;
    std::optional<quint16> nodeBefore;
    QString notKept;
    if (FBackup) {
        TNodeIdent node{};
        // A backup was asked for by name, so a node that cannot be read ends the command before
        // the configuration is read.
        const int result = Exchange(context, FBeacon, [&] { return ReadNode(FBeacon, node, runner); });
        if (result != ExitSuccess)
            return result;
        nodeBefore = quint16(node.NodeAddress); // a copy: the record is packed
    } else if (keeps) {
        // With --record alone the configuration matters more than the visit: if the node is not
        // read, nodeBefore stays empty, the configuration is still printed and only the visit is
        // dropped.
        nodeBefore = ReadNodeQuietly(context, FBeacon, notKept);
    }
    TBeaconConfig config{};
    const int result = Exchange(context, FBeacon, [&] { return ReadConfig(FBeacon, config, runner); });
    if (result != ExitSuccess)
        return result;
    // Without a chosen format FFormat is empty, which is not equal to Hex, so the JSON profile is
    // the default.
    if (FFormat == TConfigFormat::Hex) {
        context.Output << ConfigToHex(config) << Qt::endl;
    } else {
        context.Output << ConfigToProfileJson(config) << Qt::flush;
        // The note goes to the error stream, which keeps it out of a profile redirected to a file.
        if (!ProfileKeepsEveryByte(config))
            context.Errors << "zybeacon: note: this configuration is not of the form the window writes, so "
                              "writing this profile back would not give the same 86 bytes; use --format hex "
                              "for an exact backup"
                           << Qt::endl;
    }
    if (!keeps)
        return ExitSuccess;

    std::optional<quint16> node;
    if (nodeBefore) {
        const std::optional<quint16> nodeAfter = ReadNodeQuietly(context, FBeacon, notKept);
        // If node 12 answers before and 13 after, node stays empty and nothing is filed; 12 both
        // times sets it to 12.
        if (nodeAfter && *nodeAfter == *nodeBefore)
            node = nodeBefore;
        else if (nodeAfter)
            notKept =
                u"the beacon changed during the read (node %1 before the configuration, %2 after)"_s.arg(
                    NodeAddressText(*nodeBefore), NodeAddressText(*nodeAfter));
    }
    // Stays empty without --backup or when the backup fails; the visit is then still recorded, but
    // with no backup file named.
    QString backupPath;
    int code = ExitSuccess;
    if (FBackup) {
        if (node) {
            code = KeepBackup(context, *node, config, backupPath);
        } else {
            context.Errors << "zybeacon: the configuration was read, but its backup was not kept: " << notKept
                           << Qt::endl;
            code = ExitBackupFailed;
        }
    }
    if (FRecord) {
        if (node) {
            THistoryVisit visit;
            visit.Config = config;
            visit.BackupFile = backupPath;
            RecordVisit(context, FBeacon, visit, VisitSource::Read, node);
        } else {
            // A visit that is not recorded leaves the exit code as it is; only a missing backup
            // changes it.
            context.Errors << "zybeacon: visit not recorded: " << notKept << Qt::endl;
        }
    }
    return code;
}

int TReadCommand::KeepBackup(const TCommandContext &context, quint16 node, const TBeaconConfig &config,
                             QString &path) {
    const QString &root = context.Settings.BackupRoot;
    const TBackupFolder folder(root.isEmpty() ? TBackupFolder::DefaultRoot() : root);
    const TBackupResult backup = folder.Store(node, config);
    if (!backup.Ok()) {
        context.Errors << "zybeacon: the configuration was read, but its backup was not kept: "
                       << backup.Error << Qt::endl;
        return ExitBackupFailed;
    }
    // When the newest backup already holds this configuration, Store still succeeds and gives a
    // path, so the visit can name a file in both cases.
    context.Errors << "zybeacon: "
                   << (backup.Written ? "backup kept in " : "already kept in the newest backup, ")
                   << QDir::toNativeSeparators(backup.Path) << Qt::endl;
    path = backup.Path;
    return ExitSuccess;
}
