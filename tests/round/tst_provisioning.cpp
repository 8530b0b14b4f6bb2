// Provisioning without sockets: each beacon's outcome from what its exchanges do, what is backed up and
// written, when the run may stop, when a beacon counts as gone, the CSV log and the status line. The
// command line around it is checked in-process against loopback beacons.

#include "cli/CommandLine.h"
#include "cli/InterruptStop.h"
#include "cli/ProgressLine.h"
#include "link/BeaconFrame.h"
#include "link/TcpClient.h"
#include "profile/CsvField.h"
#include "profile/ProfileJson.h"
#include "round/ProvisionLog.h"
#include "round/Provisioning.h"
#include "sim/SimulatorThread.h"
#include "tests/support/ClientRun.h"
#include "tests/support/ExampleProfile.h"
#include "tests/support/PlatformTexts.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// What one exchange of the scripted beacon does.
enum class TAnswer { Answers, NoAnswer, ConnectionLost };

// The profile most tests write. Fields not set here stay zero. Its mode differs from
// OtherConfig's, which the read-back test relies on: a beacon that keeps its own mode byte then
// differs from the profile in that field.
TBeaconConfig ProfileConfig() {
    TBeaconConfig config{};
    config.Mode = 1;
    config.Flash = 0x30;
    config.Slave1 = 7;
    return config;
}

// What a beacon holds before it is provisioned. It must differ from ProfileConfig, or the
// provisioner would find nothing to write and the tests that count writes would see 0.
TBeaconConfig OtherConfig() {
    TBeaconConfig config{};
    config.Mode = 0;
    config.Slave2 = 300;
    return config;
}

// Two nodes made here differ only in their address, so that is what the tests tell beacons apart
// by.
TNodeIdent Node(quint16 address) {
    return TNodeIdent{address, {0, 0, 0}};
}

// A beacon whose every exchange follows a script. Reads give what it holds; an answered write replaces
// that (or keeps a byte of its own, when told to); a lost connection is a failed connect.
class TScriptedBeacon final : public TProvisioningLink {
public:
    // Starts out different from the profile, so a test that leaves it alone gets a beacon that
    // needs a write.
    TBeaconConfig Config = OtherConfig();
    TBeaconInfo Info{};
    TAnswer InfoAnswer = TAnswer::Answers;
    // The turn counts on across beacons in one run: a beacon that is written takes two entries,
    // the read before the write and the read-back, and the next beacon starts at the third.
    QList<TAnswer> ConfigAnswers; // one per read, in turn; Answers once used up
    TAnswer WriteAnswer = TAnswer::Answers;
    bool WriteKeepsOldMode = false;
    QList<std::optional<quint16>> Probes; // one per probe, in turn; none once used up
    // This hook and the next run inside the exchange, before its answer is decided, so a test can
    // request a stop while the provisioner is waiting in that very call.
    std::function<void()> DuringWrite;
    std::function<void()> DuringConfigRead;

    // The node each node read finds, in turn; Address once used up.
    QList<quint16> NodesNow;
    QList<TAnswer> NodeAnswers; // one per node read, in turn; Answers once used up
    int Attempts = 1;           // write attempts the link gives

    int Writes = 0;
    int ConfigReads = 0;
    int ProbeCount = 0;
    int NodeReads = 0;
    // A test that calls ProvisionBeacon directly has to set this, since no probe does it then;
    // left at 0, the node check would find another beacon than the one being provisioned.
    quint16 Address = 0; // the node it answers with: the one last probed, or set by the test

    int WriteAttempts() const override { return Attempts; }
    // Does nothing, so tests with several write attempts take no real time.
    void PauseAfterFailedAttempt() override {}

    std::optional<TNodeIdent> Probe() override {
        // Counted whatever the probe finds, because TScriptedStop compares this count with the
        // length of the script to end a run.
        const int index = ProbeCount++;
        if (index < Probes.size() && Probes[index]) {
            // Later node reads answer with this address by default, as a real beacon that stays in
            // reach would.
            Address = *Probes[index];
            return Node(Address);
        }
        // A missed probe, whether scripted as empty or past the end of the script, leaves Address
        // as it was.
        return std::nullopt;
    }
    bool ReadInfo(TBeaconInfo &info) override {
        if (!Follow(InfoAnswer))
            return false;
        // Like the other reads, this fills the caller's value only when the exchange is answered;
        // on no answer the caller's value is untouched.
        info = Info;
        return true;
    }
    bool ReadConfig(TBeaconConfig &config) override {
        // Counted before the script is followed, so an unanswered or lost read also uses up its
        // entry and shows in ConfigReads.
        const int index = ConfigReads++;
        if (DuringConfigRead)
            DuringConfigRead();
        if (!Follow(index < ConfigAnswers.size() ? ConfigAnswers[index] : TAnswer::Answers))
            return false;
        config = Config;
        return true;
    }
    bool ReadNode(TNodeIdent &node) override {
        // One index serves both NodeAnswers and NodesNow, so an unanswered read also skips its
        // entry in NodesNow. With NodesNow {1001, 1002} the first read finds 1001, the second
        // 1002, and a third falls back to Address.
        const int index = NodeReads++;
        const TAnswer answer = index < NodeAnswers.size() ? NodeAnswers[index] : TAnswer::Answers;
        if (!Follow(answer))
            return false;
        node = Node(index < NodesNow.size() ? NodesNow[index] : Address);
        return true;
    }
    bool TryWriteConfig(const TBeaconConfig &config) override {
        // Counts attempts, not successes: a write that gets no answer or loses its connection is
        // still one write in the tests' expectations.
        ++Writes;
        if (DuringWrite)
            DuringWrite();
        // Without an answer Config stays as it was, so here an unacknowledged write is also one
        // that did not take effect.
        if (!Follow(WriteAnswer))
            return false;
        // Saved before the whole configuration is replaced; putting it back afterwards leaves a
        // beacon that acknowledged the write but differs from it in the mode alone.
        const std::uint16_t oldMode = Config.Mode;
        Config = config;
        if (WriteKeepsOldMode)
            Config.Mode = oldMode;
        return true;
    }

private:
    // Turns a script entry into the link's three ways to end: true for an answer, false for none,
    // and an exception for a lost connection. The exception's text comes back in the outcome as
    // "connection lost (Connection refused)".
    static bool Follow(TAnswer answer) {
        if (answer == TAnswer::ConnectionLost)
            throw TConnectError("Connection refused");
        return answer == TAnswer::Answers;
    }
};

// Stops once asked to, or once the scripted beacon has no more probes to answer; pauses only count.
class TScriptedStop final : public TStopControl {
public:
    // Without a beacon only Requested stops anything, which suits tests that call ProvisionBeacon
    // directly and have no probe script.
    explicit TScriptedStop(const TScriptedBeacon *beacon = nullptr) : FBeacon(beacon) {}
    bool Requested = false;
    QList<int> Pauses;

    bool StopRequested() const override {
        // With a beacon, this turns true during the last scripted probe, so a run without a count
        // still ends. For six probes it is false up to the fifth and true from the sixth on. An
        // empty script would mean stopped from the start.
        return Requested || (FBeacon && FBeacon->ProbeCount >= FBeacon->Probes.size());
    }
    void Pause(int milliseconds) override { Pauses.append(milliseconds); }

private:
    const TScriptedBeacon *FBeacon;
};

// Keeps what the provisioner reports as short texts in the order it arrives, so a test can compare
// a whole sequence at once. The full records are kept beside them for checks on single fields.
class TRecordingReport final : public TProvisioningReport {
public:
    QStringList Events;
    QList<TBeaconRecord> Records;
    bool KeepRecords = true;

    void WaitingForBeacon() override { Events.append(u"waiting"_s); }
    void WaitingForDeparture(quint16 node) override { Events.append(u"done %1"_s.arg(node)); }
    // The node is left out of the text, so step events look the same for each beacon; the record
    // event that follows them carries the address.
    void Working(quint16, TProvisioningStep step) override {
        Events.append(step == TProvisioningStep::Reading   ? u"reading"_s
                      : step == TProvisioningStep::Writing ? u"writing"_s
                                                           : u"checking"_s);
    }
    bool Record(const TBeaconRecord &record) override {
        Records.append(record);
        Events.append(u"record %1: %2"_s.arg(record.Node.NodeAddress).arg(record.OutcomeText()));
        // False tells the provisioner that the record could not be stored. The record is still in
        // Records, so a test can see how many were offered.
        return KeepRecords;
    }
};

// Runs the whole command line inside the test process with the quick runner, and gives back its
// exit code, output and error text for the test to check.
TRun RunCommand(const QStringList &arguments, const QByteArray &input = {}) {
    TCommandLineSettings settings;
    settings.Runner = QuickRunner();
    return RunClient(arguments, input, settings);
}

} // namespace

// Makes the type usable as a test data column. It has to stand outside the unnamed namespace,
// because the macro specialises a Qt template that lives in the global one.
Q_DECLARE_METATYPE(TAnswer)

class TestProvisioning : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the other slots, and calls a slot ending in _data before the test
    // it is named after; a new data test needs both declared here under matching names.
    void initTestCase();
    void eachBeaconGetsTheOutcomeOfItsExchanges_data();
    void eachBeaconGetsTheOutcomeOfItsExchanges();
    void backupHoldsWhatTheBeaconHadBefore();
    void withoutABackupNothingIsWritten();
    void stopBeforeTheWriteLeavesTheBeaconAsItWas();
    void stopDuringTheWriteStillReadsBack();
    void aBeaconThatChangesIsNeitherWrittenNorKeptUnderTheOther_data();
    void aBeaconThatChangesIsNeitherWrittenNorKeptUnderTheOther();
    void aLaptopThatRoamsDuringTheWriteLeavesTheNextBeaconAlone();
    void aBeaconIsDoneOnceUntilItHasGone_data();
    void aBeaconIsDoneOnceUntilItHasGone();
    void countEndsTheRunAndTheSummaryAddsUp();
    void aRecordThatCannotBeKeptEndsTheRun();
    void probesAreAboutOneIntervalApart();
    void logRowsQuoteWhatNeedsIt();
    void logWritesItsHeaderOnceAcrossRuns();
    void aPauseEndsWhenTheClockJumpsPastItsEnd();
    void statusLineIsRewrittenOnATerminalOnly();
    void badProfileOrLogEndsBeforeAnyTraffic_data();
    void badProfileOrLogEndsBeforeAnyTraffic();
    void commandLineErrorsGiveCode4_data();
    void commandLineErrorsGiveCode4();

private:
    QTemporaryDir FDirectory;
};

void TestProvisioning::initTestCase() {
    // Backups and the default log go to a test folder, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(FDirectory.isValid());
}

// Each row scripts the exchanges in the order they happen, then gives the expected result.
// Exchanges after the one that ends the work are never reached, so their "ok" has no effect: where
// the first read gets no answer, the write and read-back entries do not matter.
void TestProvisioning::eachBeaconGetsTheOutcomeOfItsExchanges_data() {
    QTest::addColumn<bool>("holdsProfile");
    QTest::addColumn<TAnswer>("info");
    QTest::addColumn<TAnswer>("firstRead");
    QTest::addColumn<TAnswer>("write");
    QTest::addColumn<TAnswer>("readBack");
    QTest::addColumn<bool>("writeKeepsOldMode");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("writes");
    QTest::addColumn<bool>("backedUp");
    QTest::addColumn<bool>("holdsProfileAfter");

    const TAnswer ok = TAnswer::Answers;
    const TAnswer none = TAnswer::NoAnswer;
    const TAnswer lost = TAnswer::ConnectionLost;
    // No write is made, yet a backup is expected: it is taken whenever the configuration was read,
    // not just when it is about to be replaced.
    QTest::newRow("already holds the profile")
        << true << ok << ok << ok << ok << false << u"already configured"_s << 0 << true << true;
    QTest::newRow("takes the profile")
        << false << ok << ok << ok << ok << false << u"configured"_s << 1 << true << true;
    // The information only adds to the record, so doing without it is no failure. A lost
    // connection at the same step is one, as a later row shows.
    QTest::newRow("information unanswered, configured anyway")
        << false << none << ok << ok << ok << false << u"configured"_s << 1 << true << true;
    QTest::newRow("write not acknowledged")
        << false << ok << ok << none << ok << false << u"failed: no acknowledgement"_s << 1 << true << false;
    // The write is acknowledged and all but the mode is taken over. OtherConfig has mode 0 and the
    // profile mode 1, which the outcome spells as off and always-on.
    QTest::newRow("read-back differs")
        << false << ok << ok << ok << ok << true
        << u"failed: read-back differs at mode: off on the beacon, always-on in the profile"_s << 1 << true
        << false;
    // The beacon does hold the profile afterwards, but nothing confirmed it, so the outcome is a
    // failure. The last two columns show that outcome and actual state can part here.
    QTest::newRow("read-back unanswered")
        << false << ok << ok << ok << none << false
        << u"failed: written, but the read-back got no valid answer"_s << 1 << true << true;
    // Without the first read there is nothing to back up and nothing to compare, so the beacon
    // must be left untouched.
    QTest::newRow("configuration unanswered")
        << false << ok << none << ok << ok << false
        << u"failed: configuration not read (no valid answer); nothing written"_s << 0 << false << false;
    QTest::newRow("connection lost on the information")
        << false << lost << ok << ok << ok << false << u"failed: connection lost (Connection refused)"_s << 0
        << false << false;
    // One write is expected although the connection failed, since the attempt was made; the backup
    // from before it must exist.
    QTest::newRow("connection lost on the write")
        << false << ok << ok << lost << ok << false << u"failed: connection lost (Connection refused)"_s << 1
        << true << false;
    QTest::newRow("connection lost on the read-back")
        << false << ok << ok << ok << lost << false << u"failed: connection lost (Connection refused)"_s << 1
        << true << true;
}

void TestProvisioning::eachBeaconGetsTheOutcomeOfItsExchanges() {
    QFETCH(bool, holdsProfile);
    QFETCH(TAnswer, info);
    QFETCH(TAnswer, firstRead);
    QFETCH(TAnswer, write);
    QFETCH(TAnswer, readBack);
    QFETCH(bool, writeKeepsOldMode);
    QFETCH(QString, outcome);
    QFETCH(int, writes);
    QFETCH(bool, backedUp);
    QFETCH(bool, holdsProfileAfter);

    QTemporaryDir backups;
    TScriptedBeacon beacon;
    beacon.Config = holdsProfile ? ProfileConfig() : OtherConfig();
    beacon.Info.Version[0] = 3;
    beacon.Info.BatteryRaw = 700;
    beacon.InfoAnswer = info;
    // The first entry answers the read before the write, the second the read-back. In rows without
    // a write the second is not used.
    beacon.ConfigAnswers = {firstRead, readBack};
    beacon.WriteAnswer = write;
    beacon.WriteKeepsOldMode = writeKeepsOldMode;
    TScriptedStop stop;
    TRecordingReport report;
    TProvisioner provisioner(beacon, ProfileConfig(), TBackupFolder(backups.path()), stop, report);
    // ProvisionBeacon is called without a probe, so the address that the node checks will find has
    // to be set by hand and must equal the node passed in.
    beacon.Address = 501;

    const TBeaconRecord record = provisioner.ProvisionBeacon(Node(501));
    QCOMPARE(record.OutcomeText(), outcome);
    QCOMPARE(beacon.Writes, writes);
    QCOMPARE(!record.BackupPath.isEmpty(), backedUp);
    // Compares the bytes that go into a record, so a difference in any encoded field counts.
    QCOMPARE(RecordBytes(beacon.Config) == RecordBytes(ProfileConfig()), holdsProfileAfter);
    QCOMPARE(record.Node.NodeAddress, quint16(501));
    QCOMPARE(record.Info.has_value(), info == TAnswer::Answers);
    QCOMPARE(record.InfoReadAt.isValid(), info == TAnswer::Answers);
    // What the history keeps: the configuration last read, the read-back when there was one.
    QCOMPARE(record.Config.has_value(), info != TAnswer::ConnectionLost && firstRead == TAnswer::Answers);
    // Covers the rows whose write got no answer too: no read-back follows there, but the record
    // then holds the first read, and the beacon still has exactly that.
    if (record.Config && readBack == TAnswer::Answers && writes == 1)
        QCOMPARE(RecordBytes(*record.Config), RecordBytes(beacon.Config));
    QCOMPARE(record.Time.timeSpec(), Qt::UTC);
}

// Runs one full write and checks the backup afterwards. The beacon holds the profile by then, so
// the backup can only match OtherConfig if it came from the read before the write.
void TestProvisioning::backupHoldsWhatTheBeaconHadBefore() {
    QTemporaryDir backups;
    TScriptedBeacon beacon;
    TScriptedStop stop;
    TRecordingReport report;
    TProvisioner provisioner(beacon, ProfileConfig(), TBackupFolder(backups.path()), stop, report);
    beacon.Address = 77;

    const TBeaconRecord record = provisioner.ProvisionBeacon(Node(77));
    QCOMPARE(record.Outcome, TOutcome::Configured);
    // The folder is named by the node address padded to five digits: 77 becomes 00077.
    QVERIFY(record.BackupPath.startsWith(backups.path() + u"/00077/"_s));
    // The file holds the configuration as hex text; trimming drops a line break at its end, if
    // there is one.
    QCOMPARE(FileBytes(record.BackupPath).trimmed(), RecordBytes(OtherConfig()).toHex());
    QCOMPARE(report.Events, (QStringList{u"reading"_s, u"writing"_s, u"checking"_s}));
}

void TestProvisioning::withoutABackupNothingIsWritten() {
    QTemporaryDir directory;
    const QString blocked = directory.filePath(u"not-a-folder"_s);
    QFile file(blocked);
    // Creating an ordinary file where the backup folder should be makes the folder impossible to
    // create, whatever rights the test runs with.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TScriptedBeacon beacon;
    TScriptedStop stop;
    TRecordingReport report;
    TProvisioner provisioner(beacon, ProfileConfig(), TBackupFolder(blocked), stop, report);
    beacon.Address = 5;

    const TBeaconRecord record = provisioner.ProvisionBeacon(Node(5));
    QCOMPARE(record.Outcome, TOutcome::Failed);
    QVERIFY2(record.Reason.startsWith(u"no backup (cannot create the backup folder"_s),
             qPrintable(record.Reason));
    QVERIFY(record.Reason.endsWith(u"; nothing written"_s));
    // The scripted beacon would have accepted a write, so a count of 0 shows that the missing
    // backup alone held it back.
    QCOMPARE(beacon.Writes, 0);
}

void TestProvisioning::stopBeforeTheWriteLeavesTheBeaconAsItWas() {
    QTemporaryDir backups;
    TScriptedBeacon beacon;
    TScriptedStop stop;
    // The stop arrives during the first configuration read. That read still completes and is
    // backed up; the request is honoured at the next point, just before the write.
    beacon.DuringConfigRead = [&stop] { stop.Requested = true; };
    TRecordingReport report;
    TProvisioner provisioner(beacon, ProfileConfig(), TBackupFolder(backups.path()), stop, report);
    beacon.Address = 5;

    const TBeaconRecord record = provisioner.ProvisionBeacon(Node(5));
    QCOMPARE(record.OutcomeText(), u"failed: stopped before writing; nothing written"_s);
    QCOMPARE(beacon.Writes, 0);
    QCOMPARE(RecordBytes(beacon.Config), RecordBytes(OtherConfig()));
    // The backup made before the stop was noticed is kept and named in the record.
    QVERIFY(!record.BackupPath.isEmpty());
}

// Once a write is under way, a stop must not leave the beacon in an unknown state, so the
// read-back is still made and the outcome is the normal one.
void TestProvisioning::stopDuringTheWriteStillReadsBack() {
    QTemporaryDir backups;
    TScriptedBeacon beacon;
    TScriptedStop stop;
    beacon.DuringWrite = [&stop] { stop.Requested = true; };
    TRecordingReport report;
    TProvisioner provisioner(beacon, ProfileConfig(), TBackupFolder(backups.path()), stop, report);
    beacon.Address = 5;

    const TBeaconRecord record = provisioner.ProvisionBeacon(Node(5));
    QCOMPARE(record.OutcomeText(), u"configured"_s);
    // The read before the write and the read-back; a run that stopped at the write would show 1.
    QCOMPARE(beacon.ConfigReads, 2);
}

// The beacon is checked to be node 1001 at several points, and each row lets another node, or
// none, turn up at one of them. The counts of writes and node reads pin down at which point the
// provisioner gave up.
void TestProvisioning::aBeaconThatChangesIsNeitherWrittenNorKeptUnderTheOther_data() {
    QTest::addColumn<QList<quint16>>("nodesNow");
    QTest::addColumn<QList<TAnswer>>("nodeAnswers");
    QTest::addColumn<TAnswer>("write");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("nodeReads");
    QTest::addColumn<bool>("backedUp");
    QTest::addColumn<bool>("readBackRecorded");

    const TAnswer ok = TAnswer::Answers;
    const TAnswer none = TAnswer::NoAnswer;
    // Node reads: after the configuration read, before each further write attempt, after the read-back.
    QTest::newRow("the same beacon throughout")
        << QList<quint16>{} << QList<TAnswer>{} << ok << u"configured"_s << 1 << 2 << true << true;
    // The very first node read finds 1002, so the work ends after one node read. No backup is
    // expected either: the check comes before the backup, since the configuration read may belong
    // to the other beacon.
    QTest::newRow("another beacon after the configuration read")
        << QList<quint16>{1002} << QList<TAnswer>{} << ok
        << u"failed: the beacon changed during the read; nothing written"_s << 0 << 1 << false << false;
    QTest::newRow("node unanswered after the configuration read")
        << QList<quint16>{} << QList<TAnswer>{none} << ok
        << u"failed: the node address was not read again (no valid answer); nothing written"_s << 0 << 1
        << false << false;
    // Three attempts need three node reads: one after the configuration read, then one before each
    // of the second and third attempts. With no acknowledgement there is no read-back, and so no
    // node read after it.
    QTest::newRow("the same beacon, every write attempt unanswered")
        << QList<quint16>{} << QList<TAnswer>{} << none << u"failed: no acknowledgement"_s << 3 << 3 << true
        << false;
    // The first node read finds 1001 and lets the first attempt go out; the second finds 1002 and
    // stops the retry, hence 1 write and 2 node reads.
    QTest::newRow("another beacon before the second write attempt")
        << QList<quint16>{1001, 1002} << QList<TAnswer>{} << none
        << u"failed: the beacon changed during the write"_s << 1 << 2 << true << false;
    QTest::newRow("another beacon before the third write attempt")
        << QList<quint16>{1001, 1001, 1002} << QList<TAnswer>{} << none
        << u"failed: the beacon changed during the write"_s << 2 << 3 << true << false;
    // Has the same nodes as the second-attempt row, but here the write is answered, so the second
    // node read is the one after the read-back. The configuration just read back may be the other
    // beacon's and must not be recorded.
    QTest::newRow("another beacon after the read-back")
        << QList<quint16>{1001, 1002} << QList<TAnswer>{} << ok
        << u"failed: the beacon changed during the write"_s << 1 << 2 << true << false;
    // An unanswered check is treated like a changed beacon as far as the record goes: the
    // read-back is not recorded, though the write itself was made.
    QTest::newRow("node unanswered after the read-back")
        << QList<quint16>{} << QList<TAnswer>{ok, none} << ok
        << u"failed: written, but the node address was not read again after the read-back"_s << 1 << 2 << true
        << false;
}

void TestProvisioning::aBeaconThatChangesIsNeitherWrittenNorKeptUnderTheOther() {
    QFETCH(QList<quint16>, nodesNow);
    QFETCH(QList<TAnswer>, nodeAnswers);
    QFETCH(TAnswer, write);
    QFETCH(QString, outcome);
    QFETCH(int, writes);
    QFETCH(int, nodeReads);
    QFETCH(bool, backedUp);
    QFETCH(bool, readBackRecorded);

    QTemporaryDir backups;
    TScriptedBeacon beacon;
    beacon.Address = 1001;
    beacon.NodesNow = nodesNow;
    beacon.NodeAnswers = nodeAnswers;
    beacon.WriteAnswer = write;
    // Allows the retries that some rows depend on; the default of 1 would end the work after the
    // first silent write.
    beacon.Attempts = 3;
    TScriptedStop stop;
    TRecordingReport report;
    TProvisioner provisioner(beacon, ProfileConfig(), TBackupFolder(backups.path()), stop, report);

    const TBeaconRecord record = provisioner.ProvisionBeacon(Node(1001));
    QCOMPARE(record.OutcomeText(), outcome);
    QCOMPARE(beacon.Writes, writes);
    QCOMPARE(beacon.NodeReads, nodeReads);
    QCOMPARE(!record.BackupPath.isEmpty(), backedUp);
    // Only node 1001's own folder may ever hold a backup.
    QCOMPARE(QDir(backups.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             backedUp ? QStringList{u"01001"_s} : QStringList{});
    // What another beacon answered is never this node's configuration in the history.
    if (readBackRecorded)
        QCOMPARE(RecordBytes(*record.Config), RecordBytes(ProfileConfig()));
    else if (record.Config)
        QCOMPARE(RecordBytes(*record.Config), RecordBytes(OtherConfig()));
}

// The laptop joins the next beacon's access point while the first beacon does not answer the write: the
// retry must not reach the second beacon, whose configuration was never kept.
void TestProvisioning::aLaptopThatRoamsDuringTheWriteLeavesTheNextBeaconAlone() {
    TSimulatorThread beacon(StillBeacon(Node(1001), OtherConfig()));
    // probe, information, configuration, node check, then a write that gets no answer
    beacon.SetConnectionScript(Script({u""_s, u""_s, u""_s, u""_s, u"silent"_s}));
    QTemporaryDir directory;
    const QString profile = directory.filePath(u"profile.json"_s);
    QVERIFY(WriteFile(profile, ConfigToProfileJson(ProfileConfig())));
    const QString log = directory.filePath(u"log.csv"_s);
    // The default backup folder outlives a test run, so a folder left for node 1002 by an earlier
    // run would make the last check fail.
    QDir(TBackupFolder().NodeFolder(1002)).removeRecursively();

    // Set on the helper thread and read on the test's, so it is atomic. It tells a real swap apart
    // from a helper that gave up at its deadline.
    std::atomic<bool> roamed{false};
    std::thread roam([&] {
        // Bounds the wait, so that join returns even if the write request never comes.
        const QDeadlineTimer deadline(10'000);
        while (!deadline.hasExpired()) {
            const QList<QByteArray> requests = beacon.Requests();
            // The second byte of a request frame is its command. It is turned into an unsigned
            // value first, because a plain char may be signed and would then not match a code
            // above 127.
            if (!requests.isEmpty() && uchar(requests.back().at(1)) == CMD_WRITE_CONFIG) {
                SetNode(beacon, Node(1002));
                SetConfig(beacon, ExampleConfig());
                roamed = true;
                return;
            }
            QThread::msleep(2);
        }
    });
    const TRun run = RunCommand({u"provision"_s, profile, u"--log"_s, log, u"--beacon"_s,
                                 u"127.0.0.1:%1"_s.arg(beacon.Port()), u"--count"_s, u"1"_s});
    // Joined before any check: a failing check returns from the function, and destroying a thread
    // that was not joined ends the whole program. The helper also refers to local variables.
    roam.join();
    QVERIFY(roamed);

    QVERIFY2(run.Code != 0, qPrintable(run.Output + run.Errors));
    const QByteArray rows = FileBytes(log);
    QVERIFY2(rows.contains(",01001,") && rows.contains("failed: the beacon changed during the write"),
             rows.constData());
    QVERIFY(!rows.contains("01002"));
    int writes = 0;
    for (const QByteArray &request : beacon.Requests())
        writes += uchar(request.at(1)) == CMD_WRITE_CONFIG ? 1 : 0;
    QCOMPARE(writes, 1); // the silent one, to 1001
    // The swap gave node 1002 this configuration, so finding it unchanged shows that the retry
    // never wrote the profile over it.
    QCOMPARE(RecordBytes(beacon.State().Config), RecordBytes(ExampleConfig()));
    QVERIFY(!QFileInfo::exists(TBackupFolder().NodeFolder(1002)));
}

// Each row is a sequence of probes, one per interval, with the nodes expected to be provisioned
// and the waiting messages expected on the way.
void TestProvisioning::aBeaconIsDoneOnceUntilItHasGone_data() {
    using TProbes = QList<std::optional<quint16>>;
    QTest::addColumn<TProbes>("probes");
    QTest::addColumn<QList<quint16>>("done");
    QTest::addColumn<QStringList>("waits");

    // Stands for a missed probe in the rows below.
    const std::optional<quint16> gone;
    QTest::newRow("stays on") << TProbes{1, 1, 1, 1, 1, 1} << QList<quint16>{1}
                              << QStringList{u"waiting"_s, u"done 1"_s};
    // Several misses at the start give one "waiting" message, not one for each probe.
    QTest::newRow("nobody yet, then one")
        << TProbes{gone, gone, gone, 1, 1} << QList<quint16>{1} << QStringList{u"waiting"_s, u"done 1"_s};
    // A single miss between two sightings keeps the node as done, so a lost probe does not
    // provision the same beacon twice.
    QTest::newRow("one missed probe is not gone")
        << TProbes{1, gone, 1, gone, 1} << QList<quint16>{1} << QStringList{u"waiting"_s, u"done 1"_s};
    // Two misses in a row count as gone. The report returns to waiting, and the same node is then
    // handled as a new arrival.
    QTest::newRow("gone, then back: done again")
        << TProbes{1, gone, gone, 1} << QList<quint16>{1, 1}
        << QStringList{u"waiting"_s, u"done 1"_s, u"waiting"_s, u"done 1"_s};
    // A different address needs no gap before it. Only the latest node is remembered, so node 1 is
    // done again when it comes back after node 2, with no "waiting" in between.
    QTest::newRow("another node at once") << TProbes{1, 1, 2, 2, 1} << QList<quint16>{1, 2, 1}
                                          << QStringList{u"waiting"_s, u"done 1"_s, u"done 2"_s, u"done 1"_s};
    // The last probe is a single miss, so node 30 is not gone yet and no further "waiting"
    // follows.
    QTest::newRow("three in a row with gaps")
        << TProbes{gone, 10, gone, gone, gone, 20, 20, gone, gone, 30, gone} << QList<quint16>{10, 20, 30}
        << QStringList{u"waiting"_s, u"done 10"_s, u"waiting"_s, u"done 20"_s, u"waiting"_s, u"done 30"_s};
}

void TestProvisioning::aBeaconIsDoneOnceUntilItHasGone() {
    using TProbes = QList<std::optional<quint16>>;
    QFETCH(TProbes, probes);
    QFETCH(QList<quint16>, done);
    QFETCH(QStringList, waits);

    QTemporaryDir backups;
    TScriptedBeacon beacon;
    // Already holding the profile keeps these runs free of writes. It matters where the last probe
    // finds a new arrival: the stop is on by then, and a beacon that needed a write would be
    // recorded as stopped before writing.
    beacon.Config = ProfileConfig();
    beacon.Probes = probes;
    TScriptedStop stop(&beacon);
    TRecordingReport report;
    const TProvisioningSummary summary =
        TProvisioner(beacon, ProfileConfig(), TBackupFolder(backups.path()), stop, report).Run();

    QList<quint16> recorded;
    for (const TBeaconRecord &record : std::as_const(report.Records))
        recorded.append(record.Node.NodeAddress);
    QCOMPARE(recorded, done);
    QStringList waited;
    for (const QString &event : std::as_const(report.Events)) {
        // Leaves out the step and record events, so the rows need only list the messages about
        // waiting.
        if (event == u"waiting" || event.startsWith(u"done "))
            waited.append(event);
    }
    QCOMPARE(waited, waits);
    QCOMPARE(summary.AlreadyConfigured, int(done.size()));
    QVERIFY(summary.Stopped);
    // Each scripted probe was used and none was made after the stop.
    QCOMPARE(beacon.ProbeCount, int(probes.size()));
}

void TestProvisioning::countEndsTheRunAndTheSummaryAddsUp() {
    QTemporaryDir backups;
    TScriptedBeacon beacon;
    // More probes than the count needs, so the run can only end by its count; ending by the stop
    // would set Stopped, which is checked below.
    beacon.Probes = {1, 2, 3, 4};
    // Node 1 takes the first two answers, for the read before its write and for its read-back. The
    // third falls to the first read of node 2, which therefore fails.
    beacon.ConfigAnswers = {TAnswer::Answers, TAnswer::Answers, TAnswer::NoAnswer};
    TScriptedStop stop(&beacon);
    TRecordingReport report;
    TProvisioningOptions options;
    options.Count = 2;
    const TProvisioningSummary summary =
        TProvisioner(beacon, ProfileConfig(), TBackupFolder(backups.path()), stop, report, options).Run();

    // A failed beacon uses up the count as well: one configured and one failed make 2.
    QCOMPARE(report.Records.size(), 2);
    QCOMPARE(report.Events.last(),
             u"record 2: failed: configuration not read (no valid answer); nothing written"_s);
    QCOMPARE(summary.Configured, 1);
    QCOMPARE(summary.AlreadyConfigured, 0);
    QCOMPARE(summary.Failed, 1);
    QCOMPARE(summary.FailedNodes, QList<quint16>{2});
    QVERIFY(!summary.Stopped);
    QVERIFY(!summary.AllWell());
    QCOMPARE(beacon.ProbeCount, 2);
}

void TestProvisioning::aRecordThatCannotBeKeptEndsTheRun() {
    QTemporaryDir backups;
    TScriptedBeacon beacon;
    beacon.Probes = {1, 2, 3};
    TScriptedStop stop(&beacon);
    TRecordingReport report;
    // Makes the report refuse the first record, as a log that can no longer be written would.
    report.KeepRecords = false;
    const TProvisioningSummary summary =
        TProvisioner(beacon, ProfileConfig(), TBackupFolder(backups.path()), stop, report).Run();

    QCOMPARE(report.Records.size(), 1);
    QVERIFY(summary.RecordLost);
    QVERIFY(!summary.AllWell());
    // The beacon was really written, so it is still counted as configured although its record was
    // lost.
    QCOMPARE(summary.Configured, 1);
}

void TestProvisioning::probesAreAboutOneIntervalApart() {
    QTemporaryDir backups;
    TScriptedBeacon beacon;
    beacon.Probes = {std::nullopt, std::nullopt, 1, 1, 1};
    TScriptedStop stop(&beacon);
    TRecordingReport report;
    const TProvisioningSummary summary =
        TProvisioner(beacon, ProfileConfig(), TBackupFolder(backups.path()), stop, report).Run();

    QCOMPARE(summary.Configured, 1);
    // One pause for each of the five probes, including the one that led to a write.
    QCOMPARE(stop.Pauses.size(), 5);
    for (const int pause : std::as_const(stop.Pauses))
        QVERIFY2(pause > 900 && pause <= DefaultProbeIntervalMs, qPrintable(QString::number(pause)));
}

void TestProvisioning::logRowsQuoteWhatNeedsIt() {
    TBeaconRecord record;
    // The milliseconds are there to show that the log drops them: 14:03:27.450 is written as
    // 14:03:27Z.
    record.Time = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 27, 450), QTimeZone::utc());
    record.Node = Node(42);
    TBeaconInfo info{};
    info.Version[0] = 1;
    info.Version[1] = 2;
    info.Version[2] = 3;
    info.BatteryRaw = 710;
    record.Info = info;
    record.Outcome = TOutcome::Failed;
    // Contains a comma, so the outcome field must be put in quotes in the row below.
    record.Reason =
        u"read-back differs at sendScheduleTo[1]: 5 on the beacon, 6 in the profile (and 1 more)"_s;
    record.BackupPath = u"/data/backups/00042/20240501-140327.hex"_s;
    // The four commas at the end are the separators before network, access point, profile name and
    // profile hash, all still empty. The columns stay in place even when they have no value.
    QCOMPARE(ProvisionLogRow(record),
             QByteArray(
                 "2024-05-01T14:03:27Z,00042,1.2.3,12.2,\"failed: read-back differs at sendScheduleTo[1]: 5 "
                 "on the beacon, 6 in the profile (and 1 more)\",") +
                 ShownPath(record.BackupPath).toUtf8() + ",,,,\r\n");
    // A round's row names the network and its access point; a network where no beacon answered has no
    // node. Every row names the profile written: its file and its bytes' hash.
    record.Network = u"BALISE, 42"_s;
    QVERIFY(ProvisionLogRow(record).endsWith(",\"BALISE, 42\",,,\r\n"));
    record.Bssid = u"02:00:00:00:00:2A"_s;
    record.ProfileName = u"site, north.json"_s;
    record.ProfileHash = u"ab12"_s;
    QVERIFY(
        ProvisionLogRow(record).endsWith(",\"BALISE, 42\",02:00:00:00:00:2A,\"site, north.json\",ab12\r\n"));
    // Empties the fields set for the last check; Network is left set on purpose, and the later row
    // still ends with it.
    record.Bssid.clear();
    record.ProfileName.clear();
    record.ProfileHash.clear();
    TBeaconRecord unreached;
    unreached.Time = record.Time;
    // Leaves the node column empty. Otherwise address 0 would be written as 00000, which looks
    // like a real node.
    unreached.HasNode = false;
    unreached.Network = u"BALISE-7"_s;
    unreached.Reason = u"passphrase refused"_s;
    QCOMPARE(ProvisionLogRow(unreached),
             QByteArray("2024-05-01T14:03:27Z,,,,failed: passphrase refused,,BALISE-7,,,\r\n"));

    // Without information both the version and the battery columns are empty.
    record.Info.reset();
    // The reason from the failed case is still in the record, and the row must not show it: only a
    // failure carries its reason into the outcome text.
    record.Outcome = TOutcome::AlreadyConfigured;
    record.BackupPath = u"/a \"quoted\" folder/x.hex"_s;
    QCOMPARE(ProvisionLogRow(record), QByteArray("2024-05-01T14:03:27Z,00042,,,already configured,") +
                                          CsvField(ShownPath(record.BackupPath)).toUtf8() +
                                          ",\"BALISE, 42\",,,\r\n");
    // Quotes inside a field are doubled and the field is enclosed in quotes, so one quote
    // character becomes two.
    QVERIFY(CsvField(u"/a \"quoted\" folder/x.hex"_s) == u"\"/a \"\"quoted\"\" folder/x.hex\""_s);
    // A line break inside a field must also lead to quotes, or a reader would take the rest as a
    // new row.
    QCOMPARE(CsvField(u"two\nlines"_s), u"\"two\nlines\""_s);
}

// On a loaded machine the clock can move on by more than the time left between two readings; the pause
// must still end, not sleep for a negative time taken as about 2^64 ms.
void TestProvisioning::aPauseEndsWhenTheClockJumpsPastItsEnd() {
    // The pause starts at 0, sees 1 (2 ms left), then the clock has jumped to 10.
    const QList<qint64> readings{0, 1};
    // The clock function may be copied, so its position is shared: all copies move through the
    // same readings.
    auto next = std::make_shared<int>(0);
    // Gives the pause a scripted clock. Once the two readings are used up it stands at 10, so a
    // pause of 3 ms from 0 ends at 3 and the third reading is 7 ms too late.
    TInterruptStop stop(
        [readings, next] { return *next < readings.size() ? readings[(*next)++] : qint64(10); });

    auto done = std::make_shared<std::atomic<bool>>(false);
    // The pause runs on a thread of its own, so one that never ends shows as a failed check after
    // two seconds and does not block the test program.
    std::thread([&stop, done] {
        stop.Pause(3);
        *done = true;
    }).detach();
    QTRY_VERIFY_WITH_TIMEOUT(*done, 2000);
}

void TestProvisioning::logWritesItsHeaderOnceAcrossRuns() {
    QTemporaryDir directory;
    // The folder "site" does not exist yet, so opening the log has to create it.
    const QString path = directory.filePath(u"site/log.csv"_s);
    TBeaconRecord record;
    record.Time = QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc());
    record.Outcome = TOutcome::Configured;
    for (int run = 0; run < 2; ++run) {
        // A new log object each time stands for a new run of the program; the second finds the
        // file with its header already in place.
        TProvisionLog log;
        QVERIFY2(log.Open(path), qPrintable(log.Error()));
        QVERIFY(log.Append(record));
    }
    const QByteArray header = "time_utc,node_address,version,battery_volts,outcome,backup_file,network,bssid,"
                              "profile,profile_sha256\r\n";
    // The header is spelled out here, so a change to the columns, which would break readers of
    // existing logs, fails the test.
    QCOMPARE(ProvisionLogHeader(), header);
    // The record was given no node, so its default address 0 appears as 00000. The five commas
    // after the outcome lead to the backup, network, access point, profile and hash columns.
    const QByteArray row = "2024-05-01T08:00:00Z,00000,,,configured,,,,,\r\n";
    QCOMPARE(FileBytes(path), ProvisionLogHeader() + row + row);

    // A last line left without its line break (edited by hand) keeps to itself.
    QFile file(path);
    // Leaves the file ending in the middle of a line. The next record must first end that line, so
    // "note" gets its own line break and the row starts cleanly.
    QVERIFY(file.open(QIODevice::Append));
    file.write("note");
    file.close();
    TProvisionLog log;
    QVERIFY(log.Open(path));
    QVERIFY(log.Append(record));
    QCOMPARE(FileBytes(path), ProvisionLogHeader() + row + row + "note\r\n" + row);

    // A log begun in an older layout goes on in it: six columns before the network, seven before the
    // access point and the profile.
    const QByteArray withoutNetwork = "time_utc,node_address,version,battery_volts,outcome,backup_file\r\n";
    const QByteArray withNetwork =
        "time_utc,node_address,version,battery_volts,outcome,backup_file,network\r\n";
    // Rows follow the header found in the file, not the current one: with six columns the row ends
    // after the backup field, with seven it has one more empty field. A wider row would no longer
    // fit its header.
    for (const auto &[older, olderRow] : QList<QPair<QByteArray, QByteArray>>{
             {withoutNetwork, "2024-05-01T08:00:00Z,00000,,,configured,\r\n"},
             {withNetwork, "2024-05-01T08:00:00Z,00000,,,configured,,\r\n"}}) {
        const QString olderPath = directory.filePath(u"older.csv"_s);
        QVERIFY(WriteFile(olderPath, older));
        TProvisionLog olderLog;
        QVERIFY(olderLog.Open(olderPath));
        QCOMPARE(olderLog.HasNetworkColumn(), older == withNetwork);
        QVERIFY(olderLog.Append(record));
        QCOMPARE(FileBytes(olderPath), older + olderRow);
    }

    TProvisionLog unwritable;
    // A folder cannot be opened as a file, so this checks that a failure is reported and comes
    // with a text.
    QVERIFY(!unwritable.Open(directory.path()));
    QVERIFY(!unwritable.Error().isEmpty());
}

void TestProvisioning::statusLineIsRewrittenOnATerminalOnly() {
    QString terminal;
    {
        // The inner block ends the progress line and its stream before the text is compared.
        // Ending the line also wipes the last status, which is the final run of four spaces over
        // "Tail".
        QTextStream output(&terminal);
        TProgressLine line(output, true);
        line.Announce(u"Waiting a long while"_s);
        // A shorter status must cover the longer text before it: "Short" is padded with 15 spaces
        // to the 20 characters of the announcement, then written again so that the cursor stands
        // right after it.
        line.Status(u"Short"_s);
        line.Line(u"Result"_s);
        line.Status(u"Tail"_s);
    }
    QCOMPARE(terminal,
             u"\rWaiting a long while\rShort               \rShort\r     \rResult\n\rTail\r    \r"_s);

    QString plain;
    {
        QTextStream output(&plain);
        // Away from a terminal, as in a redirected file, announcements and results become plain
        // lines and passing statuses are left out, so no carriage returns end up in the text.
        TProgressLine line(output, false);
        line.Announce(u"Waiting"_s);
        line.Status(u"Short"_s);
        line.Line(u"Result"_s);
        line.Status(u"Tail"_s);
    }
    QCOMPARE(plain, u"Waiting\nResult\n"_s);
}

void TestProvisioning::badProfileOrLogEndsBeforeAnyTraffic_data() {
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<bool>("logIsAFolder");
    QTest::addColumn<QString>("error");

    // A valid profile, so that the row using it can only fail because of its log.
    const QByteArray good = R"({"mode": "always-on", "flashPattern": 2, "sendScheduleTo": [0, 0, 0]})";
    QTest::newRow("bad JSON field") << QByteArray(R"({"mode": "always-on", "sendScheduleTo": [0, 0, 0]})")
                                    << false << u"flashPattern"_s;
    QTest::newRow("short hex backup") << QByteArray("0011") << false << u"hex: "_s;
    // A file with nothing but white space counts as empty and gets its own message, not a JSON or
    // hex error.
    QTest::newRow("empty") << QByteArray(" \n") << false
                           << u"empty; expected a JSON profile or a hex backup"_s;
    QTest::newRow("log cannot be written") << good << true << u"cannot write the log"_s;
}

void TestProvisioning::badProfileOrLogEndsBeforeAnyTraffic() {
    QFETCH(QByteArray, profile);
    QFETCH(bool, logIsAFolder);
    QFETCH(QString, error);

    // A listening beacon is given on the command line although nothing should reach it, so that
    // its connection count can prove that nothing was tried.
    TSimulatorThread beacon;
    QTemporaryDir directory;
    const QString profilePath = directory.filePath(u"profile.json"_s);
    QVERIFY(WriteFile(profilePath, profile));
    const QString log = logIsAFolder ? directory.path() : directory.filePath(u"log.csv"_s);

    const TRun run = RunCommand({u"provision"_s, profilePath, u"--log"_s, log, u"--beacon"_s,
                                 u"127.0.0.1:%1"_s.arg(beacon.Port()), u"--count"_s, u"1"_s});
    QCOMPARE(run.Code, int(ExitBadInput));
    QVERIFY2(run.Errors.contains(error), qPrintable(run.Errors));
    QVERIFY(run.Errors.contains(u"nothing was sent"_s));
    // The error goes to the error text alone; the normal output stays empty.
    QCOMPARE(run.Output, QString());
    QCOMPARE(beacon.ConnectionCount(), 0);
}

// Each row is a mistake in the arguments themselves. The profile "a" is never created, so these
// errors have to be found before the profile is read. Both ways to give a value, as the next
// argument and after an equals sign, are used.
void TestProvisioning::commandLineErrorsGiveCode4_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("no profile") << QStringList{u"provision"_s} << u"provision needs one PROFILE"_s;
    QTest::newRow("two profiles") << QStringList{u"provision"_s, u"a"_s, u"b"_s}
                                  << u"provision needs one PROFILE"_s;
    QTest::newRow("count 0") << QStringList{u"provision"_s, u"a"_s, u"--count"_s, u"0"_s}
                             << u"--count \"0\""_s;
    QTest::newRow("count not a number")
        << QStringList{u"provision"_s, u"a"_s, u"--count=x"_s} << u"--count \"x\""_s;
    QTest::newRow("probe interval too short")
        << QStringList{u"provision"_s, u"a"_s, u"--probe-interval=10"_s} << u"--probe-interval \"10\""_s;
    QTest::newRow("log twice") << QStringList{u"provision"_s, u"a"_s, u"--log=x"_s, u"--log=y"_s}
                               << u"--log may be given once"_s;
    QTest::newRow("log for read") << QStringList{u"read"_s, u"--log=x.csv"_s}
                                  << u"--log applies to provision"_s;
    QTest::newRow("count for write") << QStringList{u"write"_s, u"a"_s, u"--count=2"_s}
                                     << u"--count applies to provision"_s;
    QTest::newRow("json") << QStringList{u"provision"_s, u"a"_s, u"--json"_s} << u"--json applies to"_s;
    // Zero lies just below the allowed range of 1 to 600 seconds, and 601 in the next row just
    // above it.
    QTest::newRow("join time-out 0") << QStringList{u"provision"_s, u"a"_s, u"--networks=B*"_s,
                                                    u"--join-timeout=0"_s}
                                     << u"--join-timeout \"0\": expected seconds from 1 to 600"_s;
    QTest::newRow("answer time-out too long")
        << QStringList{u"provision"_s, u"a"_s, u"--networks=B*"_s, u"--answer-timeout=601"_s}
        << u"--answer-timeout \"601\": expected seconds from 1 to 600"_s;
    // The equals sign keeps "-5" attached to its option; as a separate argument it could be taken
    // for an option of its own.
    QTest::newRow("attempt time-out not a number")
        << QStringList{u"provision"_s, u"a"_s, u"--attempt-timeout=-5"_s}
        << u"--attempt-timeout \"-5\": expected milliseconds from 100 to 60000"_s;
    // The value 5 is in range; what is wrong is that the option only has a meaning together with
    // --networks.
    QTest::newRow("join time-out without networks")
        << QStringList{u"provision"_s, u"a"_s, u"--join-timeout=5"_s}
        << u"--join-timeout applies to provision --networks"_s;
    QTest::newRow("attempt time-out for read")
        << QStringList{u"read"_s, u"--attempt-timeout=500"_s} << u"--attempt-timeout applies to provision"_s;
}

void TestProvisioning::commandLineErrorsGiveCode4() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const TRun run = RunCommand(arguments);
    QCOMPARE(run.Code, int(ExitUsage));
    QVERIFY2(run.Errors.contains(error), qPrintable(run.Errors));
}

// Builds a main function without a graphical application, so the test also runs where there is no
// display. The generated file included after it is needed because the test class is declared in
// this source file.
QTEST_GUILESS_MAIN(TestProvisioning)
#include "tst_provisioning.moc"
