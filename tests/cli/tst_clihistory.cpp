// zybeacon and the visit history, in-process against the simulated beacon on loopback: the drift line of
// info, --record for info and read (and what a failed recording does not change), and history listing
// the visits as text, JSON and CSV.

#include "cli/CommandLine.h"
#include "history/HistoryStore.h"
#include "history/TeamSettings.h"
#include "profile/HexBackup.h"
#include "sim/SimulatorThread.h"
#include "tests/support/ClientRun.h"
#include "tests/support/EarlierHistories.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Runs the zybeacon commands in-process against a simulated beacon and checks what they print,
// which exit code they give and which visits end up in the history file. Each test builds its own
// rig, which holds the beacon, a settable computer clock and a temporary folder. It sets the
// beacon up, runs one or more commands through the rig, and then compares the text, the requests
// the beacon received or the visits read back from the file. This fixed moment is the computer
// time a rig starts with, so expected times and drifts are counted from it and not from the real
// clock.
const QDateTime Computer = QDateTime(QDate(2026, 12, 16), QTime(4, 8, 9), Qt::UTC);

// Ties one simulated beacon to one set of client settings and one empty folder, so no test sees
// the history or backups of another. The settings hold a lambda that captures this, so a rig must
// stay at the address where it was constructed.
class TClientRig {
public:
    TClientRig() {
        // Short limits, so that the cases in which the beacon stays silent end quickly.
        FSettings.Runner.ConnectTimeoutMs = 1000;
        FSettings.Runner.ReadTimeoutMs = 300;
        FSettings.Runner.RetryPauseMs = 10;
        // The zone and both separators are fixed because the expected tables are compared
        // character by character and would otherwise depend on the machine's locale.
        FSettings.Zone = QTimeZone::utc();
        FSettings.DecimalSeparator = u"."_s;
        FSettings.TimeSeparator = u":"_s;
        FSettings.HistoryPath = FFolder.filePath(u"history.sqlite"_s);
        FSettings.BackupRoot = FFolder.filePath(u"backups"_s);
        // The clock is looked up at each call, so a test moves the time for its next command by
        // assigning Now.
        FSettings.ComputerClock = [this] { return Now; };
        SetNode(Beacon, TNodeIdent{4711, {0, 0, 0}});
        SetConfig(Beacon, Config(0x30));
        TBeaconInfo info{};
        // The beacon runs 420 s ahead of Computer, which the tests expect back as "7 min fast" and
        // as the number 420. The value is fixed: once a test moves Now, the drift shrinks by the
        // same amount.
        info.Clock = static_cast<std::int32_t>(Computer.toSecsSinceEpoch() + 420);
        info.Version[0] = 2;
        info.Version[1] = 4;
        info.Version[2] = 1;
        info.BatteryRaw = 752;
        SetInfo(Beacon, info);
    }

    // All fields but the two set here are zero, so two configurations made with different flash
    // values differ in that value alone. The tests use 0x30 for what the beacon starts with and
    // 0x10 for a changed one.
    static TBeaconConfig Config(std::uint8_t flash) {
        TBeaconConfig config{};
        config.Mode = 1;
        config.Flash = flash;
        return config;
    }

    // Adds the beacon's address and port to every command but history, which rejects --beacon as a
    // usage error.
    TRun Run(QStringList arguments) {
        if (arguments.value(0) != u"history"_s)
            arguments += {u"--beacon"_s, u"127.0.0.1:%1"_s.arg(Beacon.Port())};
        return RunClient(arguments, {}, FSettings);
    }

    // Reads the file through the store itself and not through the history command, so recording is
    // checked independently of listing. A history that can't be read comes back as an empty list,
    // which the size checks in the tests then catch.
    QList<THistoryVisit> Visits() {
        THistoryStore store(FSettings.HistoryPath, THistoryAccess::ReadOnly);
        return store.Visits().value_or(QList<THistoryVisit>{});
    }

    const QString &HistoryPath() const { return FSettings.HistoryPath; }

    TSimulatorThread Beacon{StillBeacon()};
    QDateTime Now = Computer;

private:
    QTemporaryDir FFolder;
    TCommandLineSettings FSettings;
};

// Overwrites the layout number SQLite keeps in the file header, which makes a valid history look
// as if another program version had written it. The store must have let go of the file first. A
// failing QVERIFY leaves only this function, and the calling test runs on.
void SetSchemaVersion(const QString &path, int version) {
    const QString name = u"test-version"_s;
    {
        // The inner block destroys the database handle and the query before removeDatabase, since
        // Qt warns about a connection still in use if either is alive at that point.
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(path);
        QVERIFY(database.open());
        QSqlQuery(database).exec(u"PRAGMA user_version = %1"_s.arg(version));
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

class TestClientHistory : public QObject {
    Q_OBJECT

private slots:
    // Rows lie on both sides of the two-minute limit: 60 s is told without a flag, 121 s with it,
    // in both directions. A negative offset means the beacon is behind the computer.
    void infoTellsTheDriftOnAFourthLine_data() {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("line");
        QTest::newRow("3 h slow") << -3 * 3600LL << u"Clock drift: 3 h slow (more than 2 min)"_s;
        QTest::newRow("2 min 1 s slow") << -121LL << u"Clock drift: 2 min 1 s slow (more than 2 min)"_s;
        QTest::newRow("1 min slow") << -60LL << u"Clock drift: 1 min slow"_s;
        QTest::newRow("on time") << 0LL << u"Clock drift: none"_s;
        QTest::newRow("2 min 1 s fast") << 121LL << u"Clock drift: 2 min 1 s fast (more than 2 min)"_s;
        QTest::newRow("1 day fast") << 86400LL << u"Clock drift: 1 day fast (more than 2 min)"_s;
    }

    void infoTellsTheDriftOnAFourthLine() {
        QFETCH(qint64, offset);
        QFETCH(QString, line);
        TClientRig rig;
        TBeaconInfo info{};
        // Now stays at Computer in this test, so the offset added here is exactly the drift the
        // client has to find.
        info.Clock = static_cast<std::int32_t>(Computer.toSecsSinceEpoch() + offset);
        info.BatteryRaw = 710;
        SetInfo(rig.Beacon, info);

        const TRun run = rig.Run({u"info"_s});
        QCOMPARE(run.Code, int(ExitSuccess));
        const QStringList lines = run.Output.split(u'\n');
        QCOMPARE(lines.size(), 5); // four lines and the empty rest after the last line break
        QCOMPARE(lines[3], line);

        const TRun json = rig.Run({u"info"_s, u"--json"_s});
        const QJsonObject object = QJsonDocument::fromJson(json.Output.toUtf8()).object();
        QCOMPARE(object[u"clockDrift"_s].toInteger(), offset);
        // The expected flag is derived from the expected text line, so text and JSON must agree on
        // when a drift counts as too large.
        QCOMPARE(object[u"clockDriftFlagged"_s].toBool(), line.contains(u"more than"_s));
        // No --record: nothing is written.
        QVERIFY(!QFile::exists(rig.HistoryPath()));
    }

    void infoAndReadRecordTheirVisitWhenAsked() {
        TClientRig rig;
        const TRun info = rig.Run({u"info"_s, u"--record"_s});
        QCOMPARE(info.Code, int(ExitSuccess));
        QCOMPARE(info.Errors, QString());
        // A minute later than the info visit, so that the order of the two is certain: the list is
        // newest first and read comes back at index 0.
        rig.Now = Computer.addSecs(60);
        const TRun read = rig.Run({u"read"_s, u"--format"_s, u"hex"_s, u"--record"_s});
        QCOMPARE(read.Code, int(ExitSuccess));
        QCOMPARE(read.Errors, QString());
        QCOMPARE(read.Output, QString::fromLatin1(ConfigToHex(TClientRig::Config(0x30))) + u'\n');
        // The beacon works in its own thread, so the test waits until it is idle before looking at
        // the requests.
        QVERIFY(rig.Beacon.WaitIdle());
        // info: its own read, then the node address for the record; read: the configuration between two
        // node address reads, so that it is recorded only under the node that answered both.
        QCOMPARE(rig.Beacon.Requests(),
                 (QList<QByteArray>{QByteArray::fromHex("02320003"), QByteArray::fromHex("02140003"),
                                    QByteArray::fromHex("02140003"), QByteArray::fromHex("02280003"),
                                    QByteArray::fromHex("02140003")}));

        const QList<THistoryVisit> visits = rig.Visits();
        QCOMPARE(visits.size(), 2);
        const THistoryVisit &fromRead = visits[0];
        QCOMPARE(fromRead.Source, u"read"_s);
        QCOMPARE(fromRead.Node, quint16(4711));
        QCOMPARE(fromRead.RecordedAt, Computer.addSecs(60));
        QVERIFY(fromRead.Config);
        // Reading the configuration doesn't ask for version or battery, so both stay empty in the
        // record and are not filled in from the earlier info visit.
        QVERIFY(fromRead.Version.isEmpty() && !fromRead.BatteryRaw);
        const THistoryVisit &fromInfo = visits[1];
        QCOMPARE(fromInfo.Source, u"info"_s);
        QCOMPARE(fromInfo.Outcome, u"complete"_s);
        QCOMPARE(fromInfo.Version, u"2.4.1"_s);
        QCOMPARE(fromInfo.BatteryRaw, std::optional<quint16>(752));
        QCOMPARE(fromInfo.ClockDrift()->Seconds, 420LL);
        QVERIFY(!fromInfo.Config);
    }

    void readWithABackupRecordsTheBackupUnderTheNodeReadAroundIt() {
        TClientRig rig;
        const TRun run = rig.Run({u"read"_s, u"--backup"_s, u"--record"_s});
        QCOMPARE(run.Code, int(ExitSuccess));
        QVERIFY(rig.Beacon.WaitIdle());
        // The same three requests as for a read without a backup: backup and record share the two
        // node address reads, and --record adds none of its own.
        QCOMPARE(rig.Beacon.Requests(),
                 (QList<QByteArray>{QByteArray::fromHex("02140003"), QByteArray::fromHex("02280003"),
                                    QByteArray::fromHex("02140003")}));
        const QList<THistoryVisit> visits = rig.Visits();
        QCOMPARE(visits.size(), 1);
        QCOMPARE(visits[0].Node, quint16(4711));
        // The folder is named after the node in five digits, so 4711 becomes 04711.
        QVERIFY2(visits[0].BackupFile.contains(u"/backups/04711/"_s), qPrintable(visits[0].BackupFile));
        QVERIFY(QFile::exists(visits[0].BackupFile));
    }

    // One row breaks the recording on the file side, the other on the beacon side. In both the
    // info read itself succeeds.
    void aRecordThatFailsChangesNeitherOutputNorExitCode_data() {
        QTest::addColumn<bool>("damagedHistory");
        QTest::addColumn<QString>("error");
        QTest::newRow("history of a newer program")
            << true << u"zybeacon: History: visit not recorded: the history file"_s;
        QTest::newRow("node address unanswered")
            << false << u"zybeacon: visit not recorded: the node address could not be read"_s;
    }

    void aRecordThatFailsChangesNeitherOutputNorExitCode() {
        QFETCH(bool, damagedHistory);
        QFETCH(QString, error);
        TClientRig rig;
        // The reference output is taken before anything is broken and without --record. It also
        // has to come before the connection script is set, or this run would use up the script's
        // entries.
        const QString plain = rig.Run({u"info"_s}).Output;
        if (damagedHistory) {
            {
                // Opening the store creates a proper history file. The block closes it again
                // before SetSchemaVersion opens the same file by another connection.
                THistoryStore store(rig.HistoryPath());
                QVERIFY(store.Open());
            }
            SetSchemaVersion(rig.HistoryPath(), 42);
        } else {
            // The info read is answered; every attempt at the node address after it is not.
            rig.Beacon.SetConnectionScript(Script({u""_s, u"silent"_s, u"silent"_s, u"silent"_s}));
        }
        const TRun run = rig.Run({u"info"_s, u"--record"_s});
        QCOMPARE(run.Code, int(ExitSuccess));
        QCOMPARE(run.Output, plain);
        // Only the start is compared, since the rest of the message varies with the case. The
        // count below then makes sure that the whole failure takes one line.
        QVERIFY2(run.Errors.startsWith(error), qPrintable(run.Errors));
        QCOMPARE(run.Errors.count(u'\n'), 1);
    }

    // Provisioning records its visit without --record being given. The profile holds 0x10 while
    // the beacon starts with 0x30, so finding 0x10 in the visit shows that it describes the state
    // after writing.
    void provisioningRecordsEachBeaconItHandles() {
        TClientRig rig;
        QTemporaryDir folder;
        const QString profile = folder.filePath(u"profile.hex"_s);
        QVERIFY(WriteFile(profile, ConfigToHex(TClientRig::Config(0x10))));
        // Taken from the real clock and used only as a lower bound, since the exact time of the
        // visit isn't known to the test.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const TRun run = rig.Run({u"provision"_s, profile, u"--count"_s, u"1"_s, u"--log"_s,
                                  folder.filePath(u"log.csv"_s), u"--probe-interval"_s, u"50"_s});
        QCOMPARE(run.Code, int(ExitSuccess));
        QCOMPARE(run.Errors, QString());

        const QList<THistoryVisit> visits = rig.Visits();
        QCOMPARE(visits.size(), 1);
        const THistoryVisit &visit = visits[0];
        QCOMPARE(visit.Source, u"provision"_s);
        QCOMPARE(visit.Outcome, u"configured"_s);
        QCOMPARE(visit.Node, quint16(4711));
        QCOMPARE(visit.Version, u"2.4.1"_s);
        QCOMPARE(visit.BatteryRaw, std::optional<quint16>(752));
        // The configuration it was left with: the profile, as read back.
        QCOMPARE(ConfigToHex(*visit.Config), ConfigToHex(TClientRig::Config(0x10)));
        QVERIFY(QFile::exists(visit.BackupFile));
        QVERIFY(*visit.ComputerClock >= before.toSecsSinceEpoch());
        QVERIFY(visit.RecordedAt >= before);
    }

    // Four visits an hour apart, three of node 4711 with one of node 12 between them, are listed
    // in each format. The configuration is compared per node: 4711 goes from 0x30 to 0x10 and is
    // "changed", although node 12 had 0x10 just before. The info visit carries no configuration,
    // so the read after it still counts as "first".
    void historyListsTheVisitsNewestFirst() {
        TClientRig rig;
        QVERIFY(rig.Run({u"info"_s, u"--record"_s}).Code == ExitSuccess);
        rig.Now = Computer.addSecs(3600);
        QVERIFY(rig.Run({u"read"_s, u"--record"_s}).Code == ExitSuccess);
        SetConfig(rig.Beacon, TClientRig::Config(0x10));
        SetNode(rig.Beacon, TNodeIdent{12, {0, 0, 0}});
        rig.Now = Computer.addSecs(7200);
        QVERIFY(rig.Run({u"read"_s, u"--record"_s}).Code == ExitSuccess);
        // Only the node goes back to 4711; the configuration stays at 0x10, and that is the change
        // the last visit has to show.
        SetNode(rig.Beacon, TNodeIdent{4711, {0, 0, 0}});
        rig.Now = Computer.addSecs(10800);
        QVERIFY(rig.Run({u"read"_s, u"--record"_s}).Code == ExitSuccess);

        const TRun text = rig.Run({u"history"_s});
        QCOMPARE(text.Code, int(ExitSuccess));
        const QStringList table{
            u"Time                 Node   Version  Battery  Clock drift     Configuration  Source  Outcome"_s,
            u"2026-12-16 07:08:09  04711  -        -        -               changed        read    complete"_s,
            u"2026-12-16 06:08:09  00012  -        -        -               first          read    complete"_s,
            u"2026-12-16 05:08:09  04711  -        -        -               first          read    complete"_s,
            u"2026-12-16 04:08:09  04711  2.4.1    12.9 V   7 min fast (!)  -              info    complete"_s,
            QString()};
        QCOMPARE(text.Output.split(u'\n'), table);

        // The node may be given with leading zeros, as the table prints it, or without them as
        // below. Two line breaks mean the heading and one visit.
        const TRun one = rig.Run({u"history"_s, u"00012"_s});
        QCOMPARE(one.Output.count(u'\n'), 2);
        QVERIFY(one.Output.contains(u"00012"_s));

        const TRun json = rig.Run({u"history"_s, u"4711"_s, u"--json"_s});
        QCOMPARE(json.Code, int(ExitSuccess));
        const QJsonArray array = QJsonDocument::fromJson(json.Output.toUtf8()).array();
        QCOMPARE(array.size(), 3);
        const QJsonObject newest = array[0].toObject();
        QCOMPARE(newest[u"time"_s].toString(), u"2026-12-16T07:08:09.000Z"_s);
        QCOMPARE(newest[u"node"_s].toInt(), 4711);
        QCOMPARE(newest[u"configurationChanged"_s].toString(), u"changed"_s);
        QCOMPARE(newest[u"configuration"_s].toString(),
                 QString::fromLatin1(ConfigToHex(TClientRig::Config(0x10))));
        QVERIFY(newest[u"version"_s].isNull() && newest[u"clockDrift"_s].isNull());
        const QJsonObject oldest = array[2].toObject();
        QCOMPARE(oldest[u"version"_s].toString(), u"2.4.1"_s);
        QCOMPARE(oldest[u"batteryRaw"_s].toInt(), 752);
        // JSON and CSV give the voltage unrounded, where the table shows 12.9 V for the same raw
        // 752.
        QCOMPARE(oldest[u"batteryVolts"_s].toDouble(), 12.8824);
        QCOMPARE(oldest[u"clockDrift"_s].toInteger(), 420);
        QCOMPARE(oldest[u"clockDriftFlagged"_s].toBool(), true);
        QVERIFY(oldest[u"configurationChanged"_s].isNull());
        // Each visit its own identity, and this computer's name as its origin.
        QSet<QString> uuids;
        for (const QJsonValue &visit : array) {
            QVERIFY(!QUuid::fromString(visit[u"uuid"_s].toString()).isNull());
            uuids.insert(visit[u"uuid"_s].toString());
            QCOMPARE(visit[u"origin"_s].toString(), LocalOriginName());
        }
        QCOMPARE(uuids.size(), array.size());

        const TRun csv = rig.Run({u"history"_s, u"--csv"_s});
        const QStringList rows = csv.Output.split(u"\r\n"_s);
        // The heading, four visits and the empty rest after the last line break.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[0],
                 u"id,time,node,version,battery_raw,battery_volts,device_clock,computer_clock,"
                 u"clock_drift,source,outcome,configuration_changed,backup_file,configuration,uuid,origin"_s);
        // Row 4 is the oldest visit and has id 1, since ids follow the order of recording while
        // the list runs backwards. The three empty fields after "complete" are the configuration
        // change, the backup file and the configuration, none of which an info visit has. The uuid
        // comes from the JSON output, so both formats must name the same visit alike.
        QCOMPARE(rows[4],
                 u"1,2026-12-16T04:08:09.000Z,4711,2.4.1,752,12.8824,%1,%2,420,info,complete,,,,%3,%4"_s
                     .arg(Computer.toSecsSinceEpoch() + 420)
                     .arg(Computer.toSecsSinceEpoch())
                     .arg(oldest[u"uuid"_s].toString(), LocalOriginName()));
        QCOMPARE(rows[5], QString());
    }

    void historyListsAFileOfAnEarlierLayoutAndLeavesItAsItIs_data() {
        QTest::addColumn<TEarlierLayout>("layout");
        QTest::newRow("first layout") << TEarlierLayout::First;
        QTest::newRow("identity layout") << TEarlierLayout::Identity;
        QTest::newRow("network layout") << TEarlierLayout::Network;
    }

    // Listing must cope with an older layout without converting the file. The bytes are saved
    // before the first command and compared after the last, so a change by either run is noticed.
    void historyListsAFileOfAnEarlierLayoutAndLeavesItAsItIs() {
        QFETCH(TEarlierLayout, layout);
        TClientRig rig;
        const QList<TEarlierVisit> written = WriteEarlierHistory(rig.HistoryPath(), layout);
        const QByteArray before = FileBytes(rig.HistoryPath());

        const TRun text = rig.Run({u"history"_s});
        QVERIFY2(text.Code == ExitSuccess, qPrintable(text.Errors));
        QCOMPARE(text.Output.count(u'\n'), 1 + written.size());
        QVERIFY2(text.Output.contains(u"2025-03-06 09:15:30  00012  2.5.0    11.8 V"_s),
                 qPrintable(text.Output));
        const TRun json = rig.Run({u"history"_s, u"7"_s, u"--json"_s});
        QVERIFY2(json.Code == ExitSuccess, qPrintable(json.Errors));
        const QJsonArray array = QJsonDocument::fromJson(json.Output.toUtf8()).array();
        QCOMPARE(array.size(), 3);
        QSet<QString> uuids;
        for (const QJsonValue &visit : array)
            uuids.insert(visit[u"uuid"_s].toString());
        // Three different identities for three visits, with the newest checked to be a valid one,
        // while the file still has to stay byte for byte the same.
        QCOMPARE(uuids.size(), 3);
        QVERIFY(!QUuid::fromString(array[0][u"uuid"_s].toString()).isNull());

        QCOMPARE(FileBytes(rig.HistoryPath()), before);
        // SQLite keeps these two files beside a database in write-ahead mode. A listing must not
        // leave them behind either.
        QVERIFY(!QFile::exists(rig.HistoryPath() + u"-wal"_s));
        QVERIFY(!QFile::exists(rig.HistoryPath() + u"-shm"_s));
    }

    // A missing history is an ordinary empty one: the command succeeds, and JSON gives an empty
    // array and no message. The last check covers all three runs, none of which may create the
    // file.
    void historyWithoutVisitsOrWithoutAFile() {
        TClientRig rig;
        const TRun text = rig.Run({u"history"_s});
        QCOMPARE(text.Code, int(ExitSuccess));
        QCOMPARE(text.Output, u"No visit is recorded.\n"_s);
        QCOMPARE(rig.Run({u"history"_s, u"7"_s}).Output, u"No visit of node 00007 is recorded.\n"_s);
        QCOMPARE(QJsonDocument::fromJson(rig.Run({u"history"_s, u"--json"_s}).Output.toUtf8()).array(),
                 QJsonArray());
        QVERIFY(!QFile::exists(rig.HistoryPath()));
    }

    // A file that isn't a history is reported as bad input, and its contents are compared
    // afterwards because the command must neither replace nor repair it.
    void anUnreadableHistoryIsBadInputAndStaysWhereItIs() {
        TClientRig rig;
        QVERIFY(WriteFile(rig.HistoryPath(), "not a history"));
        const TRun run = rig.Run({u"history"_s});
        QCOMPARE(run.Code, int(ExitBadInput));
        QVERIFY2(run.Errors.contains(u"could not be read as a history"_s), qPrintable(run.Errors));
        QFile file(rig.HistoryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a history"));
    }

    void historyCommandLineErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("node not a number") << QStringList{u"history"_s, u"abc"_s} << u"a node address is"_s;
        // One above 65535, the largest value a 16-bit node address can take.
        QTest::newRow("node too large") << QStringList{u"history"_s, u"65536"_s} << u"a node address is"_s;
        QTest::newRow("two nodes") << QStringList{u"history"_s, u"1"_s, u"2"_s} << u"one too many"_s;
        QTest::newRow("json and csv")
            << QStringList{u"history"_s, u"--json"_s, u"--csv"_s} << u"contradict"_s;
        // The rows for info and write name a beacon so that the option under test is the only
        // mistake on the line. Nothing needs to listen there, since the command has to end with a
        // usage error.
        QTest::newRow("csv elsewhere") << QStringList{u"info"_s, u"--csv"_s, u"--beacon"_s, u"127.0.0.1:9"_s}
                                       << u"--csv applies to history"_s;
        QTest::newRow("record for write")
            << QStringList{u"write"_s, u"-"_s, u"--record"_s, u"--beacon"_s, u"127.0.0.1:9"_s}
            << u"--record applies to info and read"_s;
        QTest::newRow("beacon for history") << QStringList{u"history"_s, u"--beacon"_s, u"127.0.0.1:9"_s}
                                            << u"--beacon does not apply to history"_s;
    }

    void historyCommandLineErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, errorPart);
        TClientRig rig;
        QBuffer input;
        input.open(QIODevice::ReadOnly);
        QString output;
        QString errors;
        QTextStream out(&output);
        QTextStream err(&errors);
        // Called directly because the rig's Run would add a second --beacon to the info and write
        // rows. The program name goes first, as in a real argument list, and the empty buffer
        // stands in for standard input.
        const int code = RunZyBeacon(QStringList{u"zybeacon"_s} + arguments, input, out, err, {});
        QCOMPARE(code, int(ExitUsage));
        QVERIFY2(errors.contains(errorPart), qPrintable(errors));
    }
};

// The tests need an event loop but no display, so the main function creates a QCoreApplication.
// The moc output is included below because the class with Q_OBJECT is defined in this source and
// not in a header.
QTEST_GUILESS_MAIN(TestClientHistory)
#include "tst_clihistory.moc"
