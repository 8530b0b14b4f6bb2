// A disk that fills up while a file is written: every kind of file the programs write reports the failure,
// keeps the old file whole and leaves no empty or cut file behind. The full disk is a file-size limit on
// this process (RLIMIT_FSIZE, with SIGXFSZ ignored so a write fails with EFBIG instead of ending the
// process), which needs no privileges and no real disk to fill.

#include "history/HistoryRecorder.h"
#include "link/BeaconFrame.h"
#include "link/ZyCommUnit.h"
#include "profile/BackupFolder.h"
#include "profile/ConfigFile.h"
#include "profile/HexBackup.h"
#include "round/ProvisionLog.h"
#include "sim/BeaconState.h"
#include "sim/SimulatorThread.h"
#include "tests/support/ClientRun.h"
#include "tests/support/ExampleProfile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRecords.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Small enough that no file written below fits; large enough that a write is cut part of the way.
constexpr rlim_t FullAfterBytes = 40;

// Every file under the folder with its bytes, hidden ones included, so that a leftover temporary file
// counts as much as a cut one. The history's shared-memory index (-shm) holds no data: SQLite rebuilds
// it from the file and its log whenever it finds it short, so only its name counts.
QMap<QString, QByteArray> FilesUnder(const QString &folder) {
    QMap<QString, QByteArray> files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        files.insert(QDir(folder).relativeFilePath(path),
                     path.endsWith(u"-shm"_s) ? QByteArray() : FileBytes(path));
    }
    return files;
}

TBeaconRecord ConfiguredRecord() {
    TBeaconRecord record;
    record.Time = QDateTime::fromSecsSinceEpoch(1'765'000'000, Qt::UTC);
    record.Node = TNodeIdent{4711, {0, 0, 0}};
    record.Outcome = TOutcome::Configured;
    return record;
}

THistoryVisit Visit(quint16 node) {
    THistoryVisit visit;
    visit.RecordedAt = QDateTime::currentDateTimeUtc();
    visit.Node = node;
    visit.Source = VisitSource::Read;
    visit.Outcome = VisitOutcome::Complete;
    visit.Config = ExampleConfig();
    return visit;
}

// Prepares the folder as it was before the write (old files), then writes under the limit; true when the
// write reported success.
using TPrepare = std::function<void(const QString &folder)>;
using TWrite = std::function<bool(const QString &folder)>;

const QByteArray OldProfile = ExampleProfile;
const QByteArray OldLog = "time_utc,node_address,version,battery_volts,outcome,backup_file\r\n"
                          "2026-12-01T10:00:00Z,04711,1.0.0,12.9,configured,\r\n";

} // namespace

Q_DECLARE_METATYPE(TPrepare)
Q_DECLARE_METATYPE(TWrite)

class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void aWriteThatDoesNotFitFailsAndLeavesTheOldFileWhole_data() {
        QTest::addColumn<TPrepare>("prepare");
        QTest::addColumn<TWrite>("write");

        const TPrepare nothing = [](const QString &) {};
        const TPrepare olderBackup = [](const QString &folder) {
            QVERIFY(TBackupFolder(folder).Store(7, ConfigWithFlash(0x10)).Ok());
        };
        const TPrepare oldProfile = [](const QString &folder) {
            QVERIFY(WriteFile(folder + u"/site.json"_s, OldProfile));
            QVERIFY(WriteFile(folder + u"/site.hex"_s, ConfigToHex(ExampleConfig()) + '\n'));
        };
        const TPrepare oldLog = [](const QString &folder) {
            QVERIFY(WriteFile(folder + u"/log.csv"_s, OldLog));
        };
        const TPrepare earlierVisit = [](const QString &folder) {
            QVERIFY(THistoryRecorder(folder + u"/history.sqlite"_s).Record(Visit(4711)));
        };
        const TPrepare oldState = [](const QString &folder) {
            QVERIFY(SaveBeaconState(DefaultBeaconState(), folder + u"/state.json"_s).isEmpty());
        };

        QTest::newRow("backup, the node's first") << nothing << TWrite([](const QString &folder) {
            return TBackupFolder(folder).Store(7, ConfigWithFlash(0x20)).Ok();
        });
        QTest::newRow("backup beside an older one") << olderBackup << TWrite([](const QString &folder) {
            return TBackupFolder(folder).Store(7, ConfigWithFlash(0x20)).Ok();
        });
        QTest::newRow("profile, JSON over an older one") << oldProfile << TWrite([](const QString &folder) {
            return SaveConfigFile(folder + u"/site.json"_s, ConfigWithFlash(0x20), TConfigFormat::Json)
                .isEmpty();
        });
        QTest::newRow("profile, hex over an older one") << oldProfile << TWrite([](const QString &folder) {
            return SaveConfigFile(folder + u"/site.hex"_s, ConfigWithFlash(0x20), TConfigFormat::Hex)
                .isEmpty();
        });
        QTest::newRow("profile, a new one") << nothing << TWrite([](const QString &folder) {
            return SaveConfigFile(folder + u"/new.json"_s, ExampleConfig(), TConfigFormat::Json).isEmpty();
        });
        QTest::newRow("provisioning log, a new one") << nothing << TWrite([](const QString &folder) {
            TProvisionLog log;
            return log.Open(folder + u"/log.csv"_s) && log.Append(ConfiguredRecord());
        });
        QTest::newRow("provisioning log, a row after earlier runs")
            << oldLog << TWrite([](const QString &folder) {
                   TProvisionLog log;
                   return log.Open(folder + u"/log.csv"_s) && log.Append(ConfiguredRecord());
               });
        QTest::newRow("history, a visit after earlier ones")
            << earlierVisit << TWrite([](const QString &folder) {
                   return THistoryRecorder(folder + u"/history.sqlite"_s).Record(Visit(4711));
               });
        QTest::newRow("simulator state") << oldState << TWrite([](const QString &folder) {
            TBeaconState state = DefaultBeaconState();
            state.Config = ExampleConfig();
            return SaveBeaconState(state, folder + u"/state.json"_s).isEmpty();
        });
    }

    void aWriteThatDoesNotFitFailsAndLeavesTheOldFileWhole() {
        QFETCH(TPrepare, prepare);
        QFETCH(TWrite, write);
        QTemporaryDir folder;
        prepare(folder.path());
        const QMap<QString, QByteArray> before = FilesUnder(folder.path());

        bool written = false;
        {
            const TFileSizeLimit limit(FullAfterBytes);
            QVERIFY(limit.Applied());
            written = write(folder.path());
        }
        QVERIFY2(!written, "a write that did not fit was reported as done");
        QCOMPARE(FilesUnder(folder.path()), before);
    }

    // The programs end to end: what the operator sees when the disk is full.
    void readBackupOnAFullDiskIsNotAKeptBackup() {
        TSimulatorThread beacon(StillBeacon(TNodeIdent{4711, {}}, ExampleConfig()));
        QTemporaryDir backups;
        TCommandLineSettings settings;
        settings.Runner = QuickRunner();
        settings.BackupRoot = backups.path();
        settings.HistoryPath = backups.filePath(u"history.sqlite"_s);

        TRun run;
        {
            const TFileSizeLimit limit(FullAfterBytes);
            run = RunClient({u"read"_s, u"--backup"_s, u"--beacon"_s, u"127.0.0.1:%1"_s.arg(beacon.Port())},
                            {}, settings);
        }
        QCOMPARE(run.Code, 6);
        QVERIFY2(!run.Errors.contains(u"backup kept"_s), qPrintable(run.Errors));
        QVERIFY(FilesUnder(backups.path()).isEmpty());
    }

    void provisioningOnAFullDiskWritesNothing() {
        // A node of its own, so that no backup of an earlier test counts as this one's.
        const quint16 node = 4242;
        QDir(TBackupFolder().NodeFolder(node)).removeRecursively();
        TSimulatorThread beacon(StillBeacon(TNodeIdent{node, {}}, ConfigWithFlash(0x10)));
        QTemporaryDir folder;
        const QString profile = folder.filePath(u"site.json"_s);
        QVERIFY(WriteFile(profile, OldProfile));
        // A log from an earlier run: opening it writes nothing, so the run gets as far as the backup.
        const QString log = folder.filePath(u"log.csv"_s);
        QVERIFY(WriteFile(log, OldLog));
        TCommandLineSettings settings;
        settings.Runner = QuickRunner();
        settings.HistoryPath = folder.filePath(u"history.sqlite"_s);

        TRun run;
        {
            const TFileSizeLimit limit(FullAfterBytes);
            run = RunClient({u"provision"_s, profile, u"--log"_s, log, u"--beacon"_s,
                             u"127.0.0.1:%1"_s.arg(beacon.Port()), u"--count"_s, u"1"_s},
                            {}, settings);
        }
        QVERIFY2(run.Code != 0, qPrintable(run.Output + run.Errors));
        QVERIFY2(beacon.Requests().size() >= 3, "the run never reached the beacon's configuration");
        QCOMPARE(FileBytes(log), OldLog);
        for (const QByteArray &request : beacon.Requests())
            QVERIFY2(uchar(request.at(1)) != CMD_WRITE_CONFIG, "the beacon was written without a backup");
        QVERIFY(!QFileInfo::exists(TBackupFolder().NodeFolder(node)) ||
                QDir(TBackupFolder().NodeFolder(node)).entryList(QDir::Files).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
