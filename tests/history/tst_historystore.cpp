// The history store: visits come back as recorded, the file's schema and journal, a copy that lost its
// version number, files that cannot be used (each reported, none overwritten, a damaged one kept aside),
// looking that leaves the folder as it was, and several programs recording into one file at once.

#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "history/SqliteCheckpointAtClose.h"
#include "link/BeaconText.h"
#include "tests/history/HistoryTestVisits.h"
#include "tests/support/EarlierHistories.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QUuid>

#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Times counted from a fixed moment can be compared exactly when a visit is read back.
const QDateTime Start = QDateTime(QDate(2026, 12, 16), QTime(4, 8, 9), Qt::UTC);

// At offset 0 the bytes become the whole file, since WriteOnly empties it first; an empty array
// therefore leaves a file of no bytes. At any other offset the file is opened with ReadWrite and
// keeps what lies outside the range written.
void WriteBytes(const QString &path, const QByteArray &bytes, qint64 offset = 0) {
    QFile file(path);
    if (!file.open(offset == 0 ? QIODevice::WriteOnly : QIODevice::ReadWrite) || !file.seek(offset) ||
        file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Goes past the store, so that a test changes and sees the file as some other SQLite program
// would.
QVariant Sql(const QString &path, const QStringList &statements) {
    return RunOnSqliteFile(path, statements);
}

// Records the sequences 0 to count - 1, one second apart, through a single store that is gone when
// the function returns.
void RecordVisits(const QString &path, quint16 node, int count) {
    THistoryStore store(path);
    for (int sequence = 0; sequence < count; ++sequence) {
        THistoryVisit visit = HistoryTestVisit(node, sequence, Start.addSecs(sequence));
        if (!store.Record(visit))
            qFatal("cannot record: %s", qPrintable(store.ErrorText()));
    }
}

// Newest first: the visit recorded last by RecordVisits is at index 0. An unreadable file ends the
// program instead of passing for an empty one.
QList<THistoryVisit> AllVisits(const QString &path) {
    THistoryStore store(path, THistoryAccess::ReadOnly);
    const auto visits = store.Visits();
    if (!visits)
        qFatal("cannot read %s: %s", qPrintable(path), qPrintable(store.ErrorText()));
    return *visits;
}

// The pattern ends in .sqlite, so a log moved along with a damaged file is not counted as a second
// one.
QStringList KeptAside(const QTemporaryDir &folder) {
    return QDir(folder.path()).entryList({u"history-damaged-*.sqlite"_s}, QDir::Files);
}

// Compares every byte, so a field that the test configuration leaves at zero has to come back as
// zero too.
bool SameBytes(const TBeaconConfig &a, const TBeaconConfig &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What `sqlite3 from .dump | sqlite3 to` makes: the same tables, indexes and rows in a file in
// rollback-journal mode, and no version number, which lives in the file's header, not in a table.
void DumpCopy(const QString &from, const QString &to) {
    const QString name = u"test-dump"_s;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(to);
        if (!database.open())
            qFatal("cannot open %s", qPrintable(to));
        QSqlQuery query(database);
        const auto run = [&](const QString &statement) {
            if (!query.exec(statement))
                qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        };
        run(u"ATTACH DATABASE '%1' AS original"_s.arg(from));
        // The comparison is 0 for a table and 1 for an index, which puts the indexes last: an
        // index cannot be made before its table. Objects without SQL text are the ones SQLite
        // makes by itself, such as the index behind a UNIQUE column.
        run(u"SELECT type, name, sql FROM original.sqlite_master WHERE sql IS NOT NULL ORDER BY type = 'index'"_s);
        // Gathered before anything is created, because the same query object runs the next
        // statements and would lose the rows still to be read.
        QList<QStringList> objects;
        while (query.next())
            objects.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
        run(u"BEGIN"_s);
        for (const QStringList &object : objects) {
            run(object[2]);
            // All columns are copied, the id included, so a visit has the same id in the copy as
            // in the original.
            if (object[0] == u"table"_s)
                run(u"INSERT INTO main.%1 SELECT * FROM original.%1"_s.arg(object[1]));
        }
        run(u"COMMIT"_s);
        // Only after COMMIT, as SQLite detaches no database inside a transaction.
        run(u"DETACH DATABASE original"_s);
    }
    QSqlDatabase::removeDatabase(name);
}

// A writer that stopped without closing (a crash, a power cut): its files as they were while it had the
// history open, its last visits in the log only. Made by copying them aside while a writer holds them.
void StoppedWriterCopy(const QString &path, const QString &copy, int visits, bool withLogIndex) {
    THistoryStore writer(path);
    for (int sequence = 0; sequence < visits; ++sequence) {
        THistoryVisit visit = HistoryTestVisit(12, sequence, Start.addSecs(sequence));
        if (!writer.Record(visit))
            qFatal("cannot record: %s", qPrintable(writer.ErrorText()));
    }
    // The copies are taken while the writer is still alive; once it closed, the files would no
    // longer be those of a program that stopped. Without "-shm", a reader finds a log but not its
    // index.
    QStringList suffixes{QString(), u"-wal"_s};
    if (withLogIndex)
        suffixes.append(u"-shm"_s);
    for (const QString &suffix : suffixes) {
        if (!QFile::copy(path + suffix, copy + suffix))
            qFatal("cannot copy %s", qPrintable(path + suffix));
    }
}

// Every entry of the folder with its size, time and bytes: a look must leave all of it as it was.
QStringList FolderState(const QString &folder) {
    QStringList state;
    // Hidden and system entries count as well, and sorting by name makes two lists of the same
    // folder comparable line by line.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // The hash shows a change that keeps size and time, the time a rewrite with the same
        // bytes.
        state.append(u"%1 %2 bytes, modified %3, permissions %4, %5"_s.arg(
            entry.fileName(), QString::number(entry.size()), entry.lastModified().toString(Qt::ISODateWithMs),
            QString::number(int(entry.permissions()), 16),
            QString::fromLatin1(
                QCryptographicHash::hash(FileBytes(entry.filePath()), QCryptographicHash::Sha256).toHex())));
    }
    return state;
}

// A look through the store: every visit, and every node, as the dialog and the client ask for them.
std::optional<int> LookedAtVisits(const QString &path, QString *error = nullptr) {
    THistoryStore look(path, THistoryAccess::ReadOnly);
    const auto visits = look.Visits();
    const auto nodes = look.Nodes();
    if (error)
        *error = look.ErrorText();
    // Both reads have to succeed. A history without visits gives 0, which is not the same as no
    // answer.
    if (!visits || !nodes)
        return std::nullopt;
    return int(visits->size());
}

// The states in which a look may find a history; MakeHistoryToLookAt builds each of them.
enum class TLookedAt {
    ClosedHistory,
    LogCopiedIn, // closed by a program that copies the log into the file when it closes, as SQLite does
    StoppedWriter,
    StoppedWriterWithoutLogIndex,
    DumpCopy,
    EmptyFile
};

// Makes the history a look finds: folder/history.sqlite; the number of visits in it.
int MakeHistoryToLookAt(TLookedAt kind, const QString &folder) {
    const QString path = folder + u"/history.sqlite"_s;
    // Original files are made in a folder of their own, so that the folder looked at holds nothing
    // but what the case is about.
    QTemporaryDir elsewhere;
    switch (kind) {
    case TLookedAt::ClosedHistory:
        RecordVisits(path, 7, 5);
        return 5;
    case TLookedAt::LogCopiedIn:
        RecordVisits(path, 7, 5);
        // The statement hardly matters: closing this plain connection, the last one on the file,
        // copies the log in and deletes it. The check after it makes sure that the case is really
        // the one meant.
        Sql(path, {u"PRAGMA user_version"_s});
        if (QFile::exists(path + u"-wal"_s))
            qFatal("the log is still beside %s", qPrintable(path));
        return 5;
    case TLookedAt::StoppedWriter:
    case TLookedAt::StoppedWriterWithoutLogIndex:
        StoppedWriterCopy(elsewhere.filePath(u"history.sqlite"_s), path, 4, kind == TLookedAt::StoppedWriter);
        return 4;
    case TLookedAt::DumpCopy:
        RecordVisits(elsewhere.filePath(u"history.sqlite"_s), 7, 3);
        DumpCopy(elsewhere.filePath(u"history.sqlite"_s), path);
        return 3;
    case TLookedAt::EmptyFile:
        WriteBytes(path, {});
        return 0;
    }
    // Each kind has returned by now; -1 can never equal a number of visits.
    return -1;
}

// Two sorts of file: the newer schema and the read-only file are refused and left in place, the
// others are moved aside for a new history.
enum class TUnusable {
    Garbage,
    ShortText,
    ForeignDatabase,
    OurTablesAndAnother,
    OurTablesWithAnotherColumn,
    NewerSchema,
    ReadOnly,
    DamagedInside
};

// Makes the kind of file a technician's disk may hold instead of a sound history.
void MakeUnusableFile(TUnusable kind, const QString &path) {
    switch (kind) {
    case TUnusable::Garbage: {
        QByteArray bytes(8192, Qt::Uninitialized);
        // A fixed seed gives the same garbage in every run. The range is counted in 32-bit
        // numbers: 8192 bytes are 2048 of them.
        QRandomGenerator random(42);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        WriteBytes(path, bytes);
        break;
    }
    case TUnusable::ShortText:
        WriteBytes(path, "not a database\n");
        break;
    case TUnusable::ForeignDatabase:
        Sql(path, {u"CREATE TABLE notes (text TEXT)"_s, u"INSERT INTO notes VALUES ('keep me')"_s});
        break;
    case TUnusable::OurTablesAndAnother:
        RecordVisits(path, 7, 1);
        // With the version number gone, the store can go only by the tables, and here there is one
        // too many.
        Sql(path, {u"PRAGMA user_version = 0"_s, u"CREATE TABLE notes (text TEXT)"_s});
        break;
    case TUnusable::OurTablesWithAnotherColumn:
        RecordVisits(path, 7, 1);
        // The tables have the right names this time, but one of them has a column that the schema
        // does not know.
        Sql(path, {u"PRAGMA user_version = 0"_s, u"ALTER TABLE visit ADD COLUMN colour TEXT"_s});
        break;
    case TUnusable::NewerSchema:
        RecordVisits(path, 7, 1);
        Sql(path, {u"PRAGMA user_version = 99"_s});
        break;
    case TUnusable::ReadOnly:
        RecordVisits(path, 7, 1);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        break;
    case TUnusable::DamagedInside:
        // Its first page (header, version, table list) reads well; the visits' pages are garbage. The log
        // is copied in first (by closing a plain connection), so that no newer page in it hides the damage.
        RecordVisits(path, 7, 300);
        Sql(path, {u"PRAGMA user_version"_s});
        // Overwrites bytes 4096 to 16383 and leaves the first 4096 alone, since an offset other
        // than 0 does not empty the file. The 300 visits make sure that there is something there
        // to damage.
        WriteBytes(path, QByteArray(3 * 4096, '\xA5'), 4096);
        break;
    }
}

} // namespace

// Test tables carry their values in a QVariant, and for that the type has to be declared, outside
// the namespace.
Q_DECLARE_METATYPE(TUnusable)
Q_DECLARE_METATYPE(TLookedAt)

class TestHistoryStore : public QObject {
    Q_OBJECT

private slots:
    void aVisitComesBackAsRecorded() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        // The 123 ms have to survive the round trip. From sequence 3 follow version 2.4.3, battery
        // 703 and a clock 3 s fast, which are the values compared below.
        THistoryVisit full = HistoryTestVisit(4711, 3, Start.addMSecs(123));
        full.BackupFile = u"/data/backups/04711/20261216-040809.hex"_s;
        // A visit in which neither information nor configuration was read: SetInfo is not called
        // and Config stays empty.
        THistoryVisit sparse;
        sparse.RecordedAt = Start.addSecs(60);
        sparse.Node = 4711;
        sparse.Source = VisitSource::Window;
        sparse.Outcome = VisitOutcome::ConfigAndInfoUnread;
        {
            THistoryStore store(path);
            QVERIFY2(store.Record(full), qPrintable(store.ErrorText()));
            QVERIFY2(store.Record(sparse), qPrintable(store.ErrorText()));
            QVERIFY(full.Id > 0);
            QVERIFY(sparse.Id > full.Id);
        }

        const QList<THistoryVisit> visits = AllVisits(path);
        QCOMPARE(visits.size(), 2);
        // Newest first: the sparse visit, 60 s later, is at index 0 and the full one at 1.
        const THistoryVisit &first = visits[1];
        QCOMPARE(first.Id, full.Id);
        QCOMPARE(first.RecordedAt, Start.addMSecs(123));
        QCOMPARE(first.RecordedAt.timeSpec(), Qt::UTC);
        QCOMPARE(first.Node, quint16(4711));
        QCOMPARE(first.Version, u"2.4.3"_s);
        QCOMPARE(first.BatteryRaw, std::optional<quint16>(703));
        QCOMPARE(float(*first.BatteryVolts), RawToVoltage(703));
        QCOMPARE(first.DeviceClock, std::optional<qint32>(qint32(Start.toSecsSinceEpoch() + 3)));
        QCOMPARE(first.ComputerClock, std::optional<qint64>(Start.toSecsSinceEpoch()));
        QCOMPARE(first.ClockDrift()->Seconds, 3LL);
        QCOMPARE(first.Source, u"window"_s);
        QCOMPARE(first.Outcome, u"complete"_s);
        QCOMPARE(first.BackupFile, full.BackupFile);
        QVERIFY(first.Config && SameBytes(*first.Config, HistoryTestConfig(3)));

        const THistoryVisit &second = visits[0];
        QVERIFY(second.Version.isEmpty());
        // What was not read comes back as nothing, not as zero; a zero would look like a flat
        // battery or a clock set to 1970.
        QVERIFY(!second.BatteryRaw && !second.BatteryVolts && !second.DeviceClock && !second.ComputerClock);
        QVERIFY(!second.ClockDrift());
        QVERIFY(!second.Config);
        QVERIFY(second.BackupFile.isEmpty());
        QCOMPARE(second.Outcome, u"config-and-info-unread"_s);
    }

    void visitsAreListedNewestFirstForOneNodeOrAll() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        {
            THistoryStore store(path);
            // Recorded out of time order: the list follows the visits' times, not the order of recording.
            for (const auto &[node, minutes] : QList<QPair<quint16, int>>{{1, 5}, {2, 1}, {1, 0}, {2, 9}}) {
                // The minutes serve as sequence and as time, so the expected order can be read
                // straight off the list above.
                THistoryVisit visit = HistoryTestVisit(node, minutes, Start.addSecs(60 * minutes));
                QVERIFY(store.Record(visit));
            }
        }
        THistoryStore store(path, THistoryAccess::ReadOnly);
        const auto minutesOf = [](const QList<THistoryVisit> &visits) {
            QList<qint64> minutes;
            for (const THistoryVisit &visit : visits)
                minutes.append(Start.secsTo(visit.RecordedAt) / 60);
            return minutes;
        };
        QCOMPARE(minutesOf(*store.Visits()), (QList<qint64>{9, 5, 1, 0}));
        QCOMPARE(minutesOf(*store.Visits(1)), (QList<qint64>{5, 0}));
        // With false as second argument the oldest comes first.
        QCOMPARE(minutesOf(*store.Visits(2, false)), (QList<qint64>{1, 9}));
        QVERIFY(store.Visits(3)->isEmpty());

        const QList<THistoryNode> nodes = *store.Nodes();
        QCOMPARE(nodes.size(), 2);
        // Node 2, last visited at minute 9, comes before node 1, last visited at minute 5.
        QCOMPARE(nodes[0].Node, quint16(2));
        QCOMPARE(nodes[0].Visits, 2);
        QCOMPARE(nodes[0].LastVisit, Start.addSecs(9 * 60));
        QCOMPARE(nodes[1].Node, quint16(1));
    }

    void eachNetworkIsListedWithItsNewestVisit() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        {
            THistoryStore store(path);
            // Out of time order, a visit without a network, and a node seen on two networks.
            const QList<std::tuple<quint16, int, QString>> visits{
                {1, 5, u"ZyBeacon-01"_s}, {2, 1, u"ZyBeacon-02"_s}, {1, 9, u"ZyBeacon-01"_s},
                {1, 7, u"ZyBeacon-01"_s}, {3, 12, QString()},       {2, 3, u"ZyBeacon-03"_s}};
            for (const auto &[node, minutes, network] : visits) {
                THistoryVisit visit = HistoryTestVisit(node, minutes, Start.addSecs(60 * minutes));
                visit.Network = network;
                QVERIFY(store.Record(visit));
            }
        }
        THistoryStore store(path, THistoryAccess::ReadOnly);
        const QHash<QString, THistoryVisit> last = *store.NetworkVisits();
        // Six visits make three entries: the three of ZyBeacon-01 share one, and the visit without
        // a network has none.
        QCOMPARE(last.size(), 3);
        // Minute 9 wins although the visit of minute 7 was recorded after it: the visit's time
        // decides, not its id.
        QCOMPARE(last[u"ZyBeacon-01"_s].RecordedAt, Start.addSecs(9 * 60));
        // Node 2 stands under two networks, since the network is the key and not the node.
        QCOMPARE(last[u"ZyBeacon-02"_s].Node, quint16(2));
        QCOMPARE(last[u"ZyBeacon-03"_s].RecordedAt, Start.addSecs(3 * 60));

        QTemporaryDir empty;
        THistoryStore missing(empty.filePath(u"none.sqlite"_s), THistoryAccess::ReadOnly);
        // A missing file is a history without visits, not a failure.
        QVERIFY(missing.NetworkVisits()->isEmpty());
    }

    void aNewFileHasTheCurrentSchemaAndAWriteAheadLog() {
        QTemporaryDir folder;
        // Neither folder exists yet, so Open has to make both before the file.
        const QString path = folder.filePath(u"sub/folder/history.sqlite"_s);
        THistoryStore store(path);
        QVERIFY2(store.Open(), qPrintable(store.ErrorText()));
        QCOMPARE(store.FileSchemaVersion(), HistorySchemaVersion);
        // Each step raises the version by one. A step added without raising the number, or the
        // number raised without a step, shows here.
        QCOMPARE(HistorySchemaSteps().size(), qsizetype(HistorySchemaVersion));
        store.Close();
        QCOMPARE(Sql(path, {u"PRAGMA user_version"_s}).toInt(), HistorySchemaVersion);
        // SQLite keeps the write-ahead mode in the file itself, so a fresh connection reports what
        // the store had set.
        QCOMPARE(Sql(path, {u"PRAGMA journal_mode"_s}).toString(), u"wal"_s);
    }

    void aFileWithoutNetworksKeepsItsVisitsAndThenRecordsTheNetwork() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        // A file as the program before networks wrote it: the first step and one visit.
        QStringList firstVersion = HistorySchemaSteps().front();
        // The insert names only columns of the first step. The version number is set by hand,
        // because it tells the store which steps are still to be done.
        firstVersion << u"INSERT INTO visit (recorded_utc, node, source, outcome) VALUES "
                        u"('2026-12-16T04:08:09.000Z', 7, 'window', 'complete')"_s
                     << u"PRAGMA user_version = 1"_s;
        Sql(path, firstVersion);

        THistoryStore store(path);
        THistoryVisit visit = HistoryTestVisit(8, 1, Start.addSecs(60));
        visit.Network = u"BALISE-08"_s;
        QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
        // Bringing a file up to date is ordinary work: there is nothing to tell the user and
        // nothing to set aside.
        QVERIFY2(store.NoticeText().isEmpty(), qPrintable(store.NoticeText()));
        QCOMPARE(store.FileSchemaVersion(), HistorySchemaVersion);
        const QList<THistoryVisit> visits = *store.Visits();
        QCOMPARE(visits.size(), 2);
        QCOMPARE(visits[0].Network, u"BALISE-08"_s);
        QCOMPARE(visits[1].Node, quint16(7));
        // The old visit gets the new column without a value, which reads as no network.
        QVERIFY(visits[1].Network.isEmpty());
        store.Close();
        QVERIFY(KeptAside(folder).isEmpty());
    }

    void theLogOutlivesARecordingProgramAndIsRead() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        // Found out on a file of its own, so that the history in question is not touched by the
        // trial.
        bool skips = false;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"test-skip"_s);
            database.setDatabaseName(folder.filePath(u"probe.sqlite"_s));
            QVERIFY(database.open());
            skips = SkipCheckpointAtClose(database);
            database.close();
        }
        QSqlDatabase::removeDatabase(u"test-skip"_s);
        if (!skips)
            QSKIP("the SQLite of Qt's driver cannot be reached here: the log is copied in at close, as "
                  "SQLite does");

        RecordVisits(path, 7, 3);
        // The writer has closed by now, and its log is still there with the visits in it.
        QVERIFY(QFileInfo(path + u"-wal"_s).size() > 0);
        // A look that read the main file alone would miss what is still in the log.
        QCOMPARE(AllVisits(path).size(), 3);
        // Any SQLite tool reads the log with the file.
        QCOMPARE(Sql(path, {u"SELECT count(*) FROM visit"_s}).toInt(), 3);
    }

    void theLogStaysShortWhenEveryVisitIsAProgramOfItsOwn() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        // Enough single-visit programs (as the client's --record runs are) for the log to pass its limit
        // twice.
        constexpr int Visits = 250;
        qint64 longest = 0;
        for (int sequence = 0; sequence < Visits; ++sequence) {
            // A new store in each round opens, records once and closes, as a program that runs for
            // one visit does. No store lives long enough to shorten the log later, so it has to
            // happen within such a short life.
            THistoryStore store(path);
            THistoryVisit visit = HistoryTestVisit(7, sequence, Start.addSecs(sequence));
            QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
            store.Close();
            longest = std::max(longest, QFileInfo(path + u"-wal"_s).size());
        }
        // The log may end somewhat past its limit, because a visit is written before the size can
        // be acted on; 64 KiB are allowed for that.
        QVERIFY2(longest < THistoryStore::LogCheckpointBytes + 64 * 1024,
                 qPrintable(QString::number(longest)));
        QCOMPARE(AllVisits(path).size(), Visits);
        // Shortening the log so often must not have harmed the file.
        QCOMPARE(Sql(path, {u"PRAGMA integrity_check"_s}).toString(), u"ok"_s);
    }

    void anEmptyFileIsANewHistoryNotADamagedOne() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        // Leaves a file of zero bytes, which is also what SQLite makes of a database that was
        // opened but never written.
        WriteBytes(path, {});
        {
            THistoryStore look(path, THistoryAccess::ReadOnly);
            const auto visits = look.Visits();
            QVERIFY2(visits && visits->isEmpty(), qPrintable(look.ErrorText()));
        }
        THistoryStore store(path);
        THistoryVisit visit = HistoryTestVisit(1, 0, Start);
        QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
        // A notice would mean that the empty file had been taken for a damaged one and replaced.
        QVERIFY(store.NoticeText().isEmpty());
        QVERIFY(KeptAside(folder).isEmpty());
    }

    void aCopyMadeWithDumpIsAdoptedWithEveryVisit() {
        QTemporaryDir folder;
        const QString original = folder.filePath(u"original.sqlite"_s);
        const QString path = folder.filePath(u"history.sqlite"_s);
        RecordVisits(original, 7, 3);
        DumpCopy(original, path);
        // Confirms what the test starts from: the copy has the tables and rows but no number.
        QCOMPARE(Sql(path, {u"PRAGMA user_version"_s}).toInt(), 0);
        const QList<THistoryVisit> recorded = AllVisits(original);

        const auto ids = [](const QList<THistoryVisit> &visits) {
            QList<qint64> list;
            for (const THistoryVisit &visit : visits)
                list.append(visit.Id);
            return list;
        };
        {
            THistoryStore look(path, THistoryAccess::ReadOnly);
            const auto visits = look.Visits();
            QVERIFY2(visits, qPrintable(look.ErrorText()));
            QCOMPARE(ids(*visits), ids(recorded));
            // The look has recognised the layout by the tables alone and gives the version they
            // amount to, not the 0 in the file.
            QCOMPARE(look.FileSchemaVersion(), HistorySchemaVersion);
        }
        QCOMPARE(Sql(path, {u"PRAGMA user_version"_s}).toInt(), 0); // a look adopts nothing

        // Three seconds after the start, one later than the newest of the visits 0, 1 and 2 in the
        // copy, so it comes first in the list.
        THistoryVisit visit = HistoryTestVisit(7, 3, Start.addSecs(3));
        {
            THistoryStore store(path);
            QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
            QVERIFY2(store.NoticeText().isEmpty(), qPrintable(store.NoticeText()));
            QCOMPARE(store.FileSchemaVersion(), HistorySchemaVersion);
        }
        QVERIFY(KeptAside(folder).isEmpty());
        QCOMPARE(Sql(path, {u"PRAGMA user_version"_s}).toInt(), HistorySchemaVersion);
        QCOMPARE(Sql(path, {u"PRAGMA journal_mode"_s}).toString(), u"wal"_s);
        // The copied visits keep their ids, and the new one is added to them.
        QCOMPARE(ids(AllVisits(path)), QList<qint64>{visit.Id} + ids(recorded));
    }

    void aHistoryOfTheFirstLayoutGivesEachVisitAnIdentity() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        QStringList firstLayout = HistorySchemaSteps()[0];
        // One insert makes three visits, two of node 7 and one of node 12, with the columns of the
        // first layout only.
        firstLayout +=
            {u"PRAGMA user_version = 1"_s, u"INSERT INTO visit (recorded_utc, node, source, outcome) VALUES "
                                           u"('2026-12-16T04:08:09.000Z', 7, 'window', 'complete'), "
                                           u"('2026-12-16T05:08:09.000Z', 7, 'read', 'complete'), "
                                           u"('2026-12-16T06:08:09.000Z', 12, 'info', 'complete')"_s};
        Sql(path, firstLayout);

        THistoryStore store(path);
        store.SetOrigin(u"laptop-a"_s);
        // Four hours after the start, which is two hours after the newest of the old visits.
        THistoryVisit visit = HistoryTestVisit(12, 1, Start.addSecs(7200 * 2));
        QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
        QCOMPARE(store.FileSchemaVersion(), HistorySchemaVersion);
        QCOMPARE(visit.Origin, u"laptop-a"_s);

        const QList<THistoryVisit> visits = *store.Visits();
        QSet<QString> uuids;
        for (const THistoryVisit &each : visits) {
            // The visits of the first layout get theirs from what the file holds of them; a new one, at
            // random.
            const QUuid::Version expected = each.Id == visit.Id ? QUuid::Random : QUuid::Sha1;
            QVERIFY2(QUuid::fromString(each.Uuid).version() == expected, qPrintable(each.Uuid));
            uuids.insert(each.Uuid);
            // Recorded here before names were kept: this computer's.
            QCOMPARE(each.Origin, u"laptop-a"_s);
        }
        // Three identities worked out from the contents and one drawn at random, all different.
        QCOMPARE(uuids.size(), 4);
        // The file keeps no name for the three old visits; "laptop-a" is filled in when they are
        // read. Only the new visit has it stored.
        QCOMPARE(Sql(path, {u"SELECT count(*) FROM visit WHERE origin IS NULL"_s}).toInt(), 3);

        const auto nodes = store.Nodes();
        QVERIFY(nodes);
        QCOMPARE(nodes->size(), 2);
        QCOMPARE(nodes->at(0).Node, quint16(12));
        // One visit of the first layout and the one just recorded.
        QCOMPARE(nodes->at(0).Visits, 2);
        QCOMPARE(nodes->at(0).LastVisit, visit.RecordedAt);
        QCOMPARE(nodes->at(1).Visits, 2);
        store.Close();

        // A copy keeps each visit's identity.
        const QString copy = folder.filePath(u"copy.sqlite"_s);
        DumpCopy(path, copy);
        THistoryStore look(copy, THistoryAccess::ReadOnly);
        // The copy has no version number, so the identity comes from the copied row itself.
        QCOMPARE(look.Visits()->at(0).Uuid, visits.at(0).Uuid);
    }

    void aLookAtAnEarlierLayoutReadsItAsItStands_data() {
        QTest::addColumn<TEarlierLayout>("layout");
        QTest::addColumn<bool>("withVersionNumber");
        QTest::newRow("first layout") << TEarlierLayout::First << true;
        QTest::newRow("first layout, copied with dump") << TEarlierLayout::First << false;
        QTest::newRow("identity layout") << TEarlierLayout::Identity << true;
        QTest::newRow("identity layout, copied with dump") << TEarlierLayout::Identity << false;
        QTest::newRow("network layout") << TEarlierLayout::Network << true;
        QTest::newRow("network layout, copied with dump") << TEarlierLayout::Network << false;
    }

    void aLookAtAnEarlierLayoutReadsItAsItStands() {
        QFETCH(TEarlierLayout, layout);
        QFETCH(bool, withVersionNumber);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        // Gives back what it wrote, with an empty Uuid or Origin where the layout has none; the
        // loop below relies on that.
        const QList<TEarlierVisit> written = WriteEarlierHistory(path, layout, withVersionNumber);
        const QStringList before = FolderState(folder.path());
        QThread::msleep(30);

        THistoryStore look(path, THistoryAccess::ReadOnly);
        look.SetOrigin(u"this-laptop"_s);
        // Oldest first, so that index n here is the visit written as number n.
        const auto visits = look.Visits(std::nullopt, false);
        QVERIFY2(visits, qPrintable(look.ErrorText()));
        QCOMPARE(visits->size(), written.size());
        QSet<QString> uuids;
        for (int index = 0; index < written.size(); ++index) {
            const THistoryVisit &visit = visits->at(index);
            const TEarlierVisit &expected = written[index];
            QCOMPARE(visit.Id, expected.Id);
            QCOMPARE(visit.RecordedAt, expected.RecordedAt);
            QCOMPARE(visit.Node, expected.Node);
            QCOMPARE(visit.Version, expected.Version);
            QCOMPARE(visit.BatteryVolts, expected.BatteryVolts);
            QCOMPARE(visit.Source, expected.Source);
            QVERIFY(visit.Config);
            QCOMPARE(visit.Network, expected.Network);
            QVERIFY(!visit.ReceivedAt.isValid());
            // Where the file names no origin, the look fills in its own computer's name.
            QCOMPARE(visit.Origin, expected.Origin.isEmpty() ? u"this-laptop"_s : expected.Origin);
            // An old visit without an identity gets one computed from its contents (version 5,
            // SHA-1), which comes out the same at every look. One already stored is handed on
            // unchanged.
            if (expected.Uuid.isEmpty())
                QVERIFY2(QUuid::fromString(visit.Uuid).version() == QUuid::Sha1, qPrintable(visit.Uuid));
            else
                QCOMPARE(visit.Uuid, expected.Uuid);
            uuids.insert(visit.Uuid);
        }
        QCOMPARE(uuids.size(), written.size());

        const auto nodes = look.Nodes();
        QVERIFY2(nodes, qPrintable(look.ErrorText()));
        QCOMPARE(nodes->size(), 2);
        QCOMPARE(nodes->at(0).Node, quint16(12));
        QCOMPARE(nodes->at(0).Visits, 1);
        QCOMPARE(nodes->at(1).Node, quint16(7));
        QCOMPARE(nodes->at(1).Visits, 3);
        QCOMPARE(nodes->at(1).LastVisit, written[2].RecordedAt);
        QCOMPARE(look.Visits(7)->size(), 3);
        const auto networks = look.NetworkVisits();
        QVERIFY2(networks, qPrintable(look.ErrorText()));
        // Only the network layout can hold networks. For the others the answer is an empty list,
        // not an error about a missing column.
        QCOMPARE(networks->keys().size(), layout == TEarlierLayout::Network ? 2 : 0);
        // Closed before the folder is compared, so that anything written at closing would show as
        // well.
        look.Close();
        QCOMPARE(FolderState(folder.path()), before);
    }

    // A history of the first layout copied to other laptops (the file itself, or through .dump) is brought
    // up to date on each: every copy gives each visit the identity a look showed, so the team's server
    // gets each visit once.
    void aFirstLayoutVisitHasTheSameIdentityInEveryCopy() {
        QTemporaryDir folder;
        const QString original = folder.filePath(u"history.sqlite"_s);
        WriteEarlierHistory(original, TEarlierLayout::First);
        const QString fileCopy = folder.filePath(u"copy.sqlite"_s);
        const QString dumpCopy = folder.filePath(u"dump.sqlite"_s);
        // Copied before any store has opened the original for recording, so each copy still has
        // the first layout and is brought up to date by itself.
        QVERIFY(QFile::copy(original, fileCopy));
        DumpCopy(original, dumpCopy);
        const auto uuidsOf = [](const QList<THistoryVisit> &visits) {
            QStringList uuids;
            for (const THistoryVisit &visit : visits)
                uuids.append(visit.Uuid);
            return uuids;
        };
        // What a look shows while nothing has been stored yet; the upgraded files are measured
        // against this.
        const QStringList looked = uuidsOf(*THistoryStore(original, THistoryAccess::ReadOnly).Visits());
        QCOMPARE(QSet<QString>(looked.cbegin(), looked.cend()).size(), 4);

        int laptop = 0;
        for (const QString &path : {original, fileCopy, dumpCopy}) {
            THistoryStore store(path);
            // A different name for each computer: were the name part of the identity, the three
            // files would disagree.
            store.SetOrigin(u"laptop-%1"_s.arg(++laptop));
            QVERIFY2(store.Open(), qPrintable(store.ErrorText()));
            QCOMPARE(store.FileSchemaVersion(), HistorySchemaVersion);
            QCOMPARE(uuidsOf(*store.Visits()), looked);
            // Visits to send come oldest first, the opposite of Visits, hence the reversed list.
            QCOMPARE(uuidsOf(*store.VisitsToSend(0, 10)), QStringList(looked.crbegin(), looked.crend()));
        }
    }

    void aVisitAddedWithoutAnIdentityByAnotherProgramGetsOne() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        RecordVisits(path, 7, 1);
        // The insert names no uuid and does not pass through the store, so the database itself has
        // to supply one.
        Sql(path, {u"INSERT INTO visit (recorded_utc, node, source, outcome) VALUES "
                   u"('2026-12-16T09:00:00.000Z', 7, 'script', 'complete')"_s});
        // Two means that both visits have an identity and that the two differ; a missing one or a
        // shared one would give 1.
        QCOMPARE(Sql(path, {u"SELECT count(DISTINCT uuid) FROM visit WHERE uuid IS NOT NULL"_s}).toInt(), 2);
    }

    void visitsFromTheTeamServerAreAddedOnceAndNeverSentBack() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        RecordVisits(path, 7, 2);
        THistoryStore store(path);
        // Asks for what was recorded here after id 0, at most ten visits, oldest first.
        const QList<THistoryVisit> own = *store.VisitsToSend(0, 10);
        QCOMPARE(own.size(), 2);

        // The server's copies of this laptop's visits and two of another laptop's.
        QList<THistoryVisit> received;
        for (int index = 0; index < 4; ++index) {
            THistoryVisit visit =
                index < 2 ? own[index] : HistoryTestVisit(9, index, Start.addSecs(100 + index));
            if (index >= 2) {
                // Another laptop's visit arrives with the identity and the name it was given
                // there.
                visit.Uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
                visit.Origin = u"laptop-b"_s;
            }
            visit.Id = 100 + index; // the server's sequence
            received.append(visit);
        }
        // The answer counts the visits added: of the four, two are already here by their identity.
        // Handing the same batch in again adds none, so a pull may be repeated after a break.
        QCOMPARE(store.ReceiveVisits(u"server"_s, received, 103), 2);
        QCOMPARE(store.ReceiveVisits(u"server"_s, received, 103), 0);
        QCOMPARE(store.TeamSyncState(u"server"_s)->ReceivedThrough, 103);
        // Progress is kept for each server by name; one never heard of begins at 0.
        QCOMPARE(store.TeamSyncState(u"another server"_s)->ReceivedThrough, 0);

        const QList<THistoryVisit> nine = *store.Visits(9);
        QCOMPARE(nine.size(), 2);
        QCOMPARE(nine.at(0).Origin, u"laptop-b"_s);
        // The newest of node 9 is the one with index 3, at 103 s after the start.
        QCOMPARE(nine.at(0).Uuid, received.at(3).Uuid);
        QCOMPARE(nine.at(0).Config.has_value(), true);
        // Only what was recorded here goes out, and the mark only moves on.
        QCOMPARE(store.VisitsToSend(0, 10)->size(), 2);
        QVERIFY(store.MarkSent(u"server"_s, own.back().Id));
        // The older id comes second on purpose; following it would send the last visit again.
        QVERIFY(store.MarkSent(u"server"_s, own.front().Id));
        QCOMPARE(store.TeamSyncState(u"server"_s)->SentThrough, own.back().Id);
        QVERIFY(store.VisitsToSend(own.back().Id, 10)->isEmpty());
    }

    void aReceivedVisitUnderAnIdentityHeldHereForAnotherIsTold() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        RecordVisits(path, 7, 2);
        THistoryStore store(path);
        const QList<THistoryVisit> own = *store.VisitsToSend(0, 10);
        // Three cases in one batch: the same visit under another name, a different visit under an
        // identity already in use, and a new one.
        THistoryVisit same = own[0];
        same.Origin = u"named elsewhere"_s; // a name is no part of what was recorded
        THistoryVisit other = own[1];
        // One recorded value differs while the identity stays: that makes it a conflict and not a
        // copy.
        other.Node = 8;
        THistoryVisit fresh = HistoryTestVisit(9, 5, Start.addSecs(500));
        fresh.Uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QList<THistoryVisit> received{same, other, fresh};
        for (int index = 0; index < received.size(); ++index)
            received[index].Id = 200 + index;

        QList<THistoryVisit> conflicting;
        // Only the new visit is added. The copy is passed over silently, the conflicting one
        // passed over and told.
        QCOMPARE(store.ReceiveVisits(u"server"_s, received, 202, &conflicting), 1);
        QCOMPARE(conflicting.size(), 1);
        // What is handed out is the visit held here, with its own id and node 7, not the received
        // one with id 201 and node 8.
        QCOMPARE(conflicting[0].Id, own[1].Id);
        QCOMPARE(conflicting[0].Node, quint16(7));
        QCOMPARE(store.Visits(7)->size(), 2);
        QVERIFY(store.Visits(8)->isEmpty());
    }

    void aPullThatLeftItsIndexesOutEndsWithEachVisitOnce() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        RecordVisits(path, 7, 2);
        THistoryStore store(path);
        const QList<THistoryVisit> own = *store.VisitsToSend(0, 10);
        // From here on no index on the identity keeps a visit from being added twice, so received
        // visits go in unchecked until FinishReceiving sorts them out.
        QVERIFY(store.DeferIndexes());
        // Counts the two indexes in the file: none while they are left out, two once they are
        // back.
        const auto indexes = [&] {
            return Sql(path, {u"SELECT count(*) FROM sqlite_master WHERE name IN ('visit_by_uuid', "
                              u"'visit_by_node')"_s})
                .toInt();
        };
        QCOMPARE(indexes(), 0);

        // This laptop's own visit back from the server, another visit under the second's identity, a new one.
        THistoryVisit other = own[1];
        other.Node = 8;
        THistoryVisit fresh = HistoryTestVisit(9, 5, Start.addSecs(500));
        fresh.Uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QList<THistoryVisit> received{own[0], other, fresh};
        for (int index = 0; index < received.size(); ++index)
            received[index].Id = 300 + index;
        // All three go in, the doubles included; with the indexes in place only the new one would.
        QCOMPARE(store.ReceiveVisits(u"server"_s, received, 302), 3);
        // Two of this laptop's own and the three received.
        QCOMPARE(store.Visits()->size(), 5); // readable meanwhile, twice over

        QList<THistoryVisit> conflicting;
        // The answer is the number taken out again: the copy of the first visit and the one that
        // clashed with the second. Five visits become three, and only the clash is told.
        QCOMPARE(store.FinishReceiving(&conflicting), std::optional<int>(2));
        QCOMPARE(conflicting.size(), 1);
        QCOMPARE(conflicting[0].Id, own[1].Id);
        QCOMPARE(indexes(), 2);
        const QList<THistoryVisit> visits = *store.Visits(std::nullopt, false);
        QCOMPARE(visits.size(), 3);
        QCOMPARE(visits[0].Id, own[0].Id);
        QCOMPARE(visits[1].Id, own[1].Id);
        // Of two visits under one identity, the one that was here first stays.
        QCOMPARE(visits[1].Node, quint16(7));
        const QList<THistoryNode> nodes = *store.Nodes();
        QCOMPARE(nodes.size(), 2);
        QCOMPARE(nodes[0].Node, quint16(9));
        QCOMPARE(nodes[1].Visits, 2);
        // A second call finds nothing to take out, so finishing twice does no harm.
        QCOMPARE(store.FinishReceiving(), std::optional<int>(0));
        // The pull's mark stays where ReceiveVisits put it, though two of its visits were removed.
        QCOMPARE(store.TeamSyncState(u"server"_s)->ReceivedThrough, 302);
    }

    void aCopyWithoutItsIndexIsAdoptedWithIt() {
        QTemporaryDir folder;
        const QString original = folder.filePath(u"original.sqlite"_s);
        const QString path = folder.filePath(u"history.sqlite"_s);
        RecordVisits(original, 7, 2);
        DumpCopy(original, path);
        // The copy now lacks both its version number and an index. The tables still match, so the
        // store adopts it and makes the index again, instead of setting it aside.
        Sql(path, {u"DROP INDEX visit_by_node"_s});
        THistoryStore store(path);
        THistoryVisit visit = HistoryTestVisit(7, 2, Start.addSecs(2));
        QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
        store.Close();
        QCOMPARE(Sql(path, {u"SELECT count(*) FROM sqlite_master WHERE name = 'visit_by_node'"_s}).toInt(),
                 1);
        QCOMPARE(AllVisits(path).size(), 3);
    }

    void lookingLeavesTheFolderAsItWas_data() {
        QTest::addColumn<TLookedAt>("kind");
        QTest::newRow("closed history") << TLookedAt::ClosedHistory;
        QTest::newRow("log copied into the file") << TLookedAt::LogCopiedIn;
        QTest::newRow("writer stopped with its log") << TLookedAt::StoppedWriter;
        QTest::newRow("writer stopped, log without its index") << TLookedAt::StoppedWriterWithoutLogIndex;
        QTest::newRow("copy made with dump") << TLookedAt::DumpCopy;
        QTest::newRow("empty file") << TLookedAt::EmptyFile;
    }

    void lookingLeavesTheFolderAsItWas() {
        QFETCH(TLookedAt, kind);
        QTemporaryDir folder;
        // Returns how many visits the look has to find in this kind of history.
        const int expected = MakeHistoryToLookAt(kind, folder.path());
        const QStringList before = FolderState(folder.path());
        // Past the file system's clock step, so that a write would show in the times too.
        QThread::msleep(30);

        QString error;
        QCOMPARE(LookedAtVisits(folder.filePath(u"history.sqlite"_s), &error), std::optional<int>(expected));
        // Names, sizes, times, permissions and contents are all as before: a log index made for
        // the look, or a log copied in by it, would show.
        QCOMPARE(FolderState(folder.path()), before);
    }

    void aReadOnlyFileOrFolderCanBeLookedAtAndRecordedIntoLater_data() {
        QTest::addColumn<TLookedAt>("kind");
        QTest::addColumn<bool>("fileReadOnly");
        QTest::addColumn<bool>("folderReadOnly");
        // Two kinds of history times three ways of being read-only make six rows.
        for (const auto &[name, kind] :
             {std::pair{"closed history", TLookedAt::ClosedHistory},
              std::pair{"writer stopped with its log", TLookedAt::StoppedWriter}}) {
            QTest::addRow("%s, read-only file", name) << kind << true << false;
            QTest::addRow("%s, read-only folder", name) << kind << false << true;
            QTest::addRow("%s, read-only file and folder", name) << kind << true << true;
        }
    }

    void aReadOnlyFileOrFolderCanBeLookedAtAndRecordedIntoLater() {
#ifdef Q_OS_UNIX
        QFETCH(TLookedAt, kind);
        QFETCH(bool, fileReadOnly);
        QFETCH(bool, folderReadOnly);
        QTemporaryDir root;
        const QString folder = root.filePath(u"history"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/history.sqlite"_s;
        const int expected = MakeHistoryToLookAt(kind, folder);

        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        // On a folder, the execute right is the right to reach what is in it. Without it the look
        // could not open the file at all, which is a different case.
        const QFile::Permissions enterable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        // Everything the user's own, as the user's history is; then the file, the folder or both made
        // read-only.
        for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files))
            QFile::setPermissions(entry.filePath(), readable | writable);
        QFile::setPermissions(path, fileReadOnly ? readable : readable | writable);
        QFile::setPermissions(folder,
                              folderReadOnly ? readable | enterable : readable | writable | enterable);
        // Declared after root, so it runs before root is destroyed: the temporary folder could not
        // be deleted with a read-only folder inside. It also runs when a check returns early.
        const auto restore =
            qScopeGuard([&] { QFile::setPermissions(folder, readable | writable | enterable); });
        const QStringList before = FolderState(folder);
        QThread::msleep(30);
        {
            // An administrator is not held back by permissions, so the look runs as another user.
            // If the process is still the administrator after this, the test is skipped.
            TOrdinaryUser user(root.path());
            if (geteuid() == 0)
                QSKIP("runs as the administrator, who may write anything, and cannot become another user: "
                      "read-only would mean nothing");
            // Makes sure that the permissions really bind this user before the look is judged.
            QVERIFY(!QFileInfo(folderReadOnly ? folder : path).isWritable());
            QString error;
            QCOMPARE(LookedAtVisits(path, &error), std::optional<int>(expected));
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        QCOMPARE(FolderState(folder), before);

        // Made writable again, the history takes the next visit: nothing the look left behind stands in its
        // way.
        QFile::setPermissions(path, readable | writable);
        // Recording needs the folder writable as well as the file, since SQLite makes its log and
        // index there.
        QFile::setPermissions(folder, readable | writable | enterable);
        {
            TOrdinaryUser user(root.path());
            THistoryStore store(path);
            // A day later than the start and with a sequence no other visit here has.
            THistoryVisit visit = HistoryTestVisit(7, 99, Start.addDays(1));
            QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
        }
        QCOMPARE(LookedAtVisits(path), std::optional<int>(expected + 1));
#else
        QSKIP("file permissions are Unix ones");
#endif
    }

    void lookingAtAMissingHistoryCreatesNothing() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        THistoryStore store(path, THistoryAccess::ReadOnly);
        const auto visits = store.Visits();
        QVERIFY(visits && visits->isEmpty());
        QVERIFY(store.Nodes()->isEmpty());
        THistoryVisit visit = HistoryTestVisit(1, 0, Start);
        // A store opened for looking refuses to record. Otherwise it would have to create the
        // file.
        QVERIFY(!store.Record(visit));
        QVERIFY(!QFile::exists(path));
    }

    void unusableFilesAreReportedAndNeverOverwritten_data() {
        QTest::addColumn<TUnusable>("kind");
        QTest::addColumn<bool>("recorded");
        // In every row this equals recorded: a visit can be taken only where the old file is moved
        // away and a new one begun.
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<QString>("message");

        QTest::newRow("garbage") << TUnusable::Garbage << true << true << u"could not be read as a history"_s;
        QTest::newRow("short text") << TUnusable::ShortText << true << true
                                    << u"could not be read as a history"_s;
        QTest::newRow("another program's database")
            << TUnusable::ForeignDatabase << true << true << u"could not be read as a history"_s;
        // Without their version number, tables are ours only when they are exactly ours.
        QTest::newRow("our tables and another, no version")
            << TUnusable::OurTablesAndAnother << true << true << u"could not be read as a history"_s;
        QTest::newRow("our tables with another column, no version")
            << TUnusable::OurTablesWithAnotherColumn << true << true << u"could not be read as a history"_s;
        QTest::newRow("damaged inside")
            << TUnusable::DamagedInside << true << true << u"could not be read as a history"_s;
        // 99 is the number MakeUnusableFile writes. Such a file is sound and belongs to another
        // version of the program, so it stays where it is.
        QTest::newRow("newer schema") << TUnusable::NewerSchema << false << false
                                      << u"written by a newer version of the program (schema 99"_s;
        QTest::newRow("read-only") << TUnusable::ReadOnly << false << false << u"is read-only"_s;
    }

    void unusableFilesAreReportedAndNeverOverwritten() {
        QFETCH(TUnusable, kind);
        QFETCH(bool, recorded);
        QFETCH(bool, keptAside);
        QFETCH(QString, message);

        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        MakeUnusableFile(kind, path);
        const QByteArray before = FileBytes(path);
        // Gives the right to write back, whatever becomes of the test, so that the temporary
        // folder can be cleared.
        const auto writable =
            qScopeGuard([&] { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner); });

        THistoryVisit visit = HistoryTestVisit(4711, 1, Start);
        bool wasRecorded = false;
        QString said;
        {
            // Set for the read-only file alone, since permissions do not bind an administrator.
            // Declared before the store, it outlives it, so the store also closes as that user.
            std::optional<TOrdinaryUser> user;
            if (kind == TUnusable::ReadOnly)
                user.emplace(folder.path());
            THistoryStore store(path);
            wasRecorded = store.Record(visit);
            // After a success the message is the notice about the file set aside, after a failure
            // it is the error.
            said = wasRecorded ? store.NoticeText() : store.ErrorText();
            // value(0) gives an empty name when nothing was set aside, so the comparison fails
            // instead of reading past the end of the list.
            if (keptAside)
                QCOMPARE(store.KeptAsidePath(), folder.filePath(KeptAside(folder).value(0)));
        }
        QCOMPARE(wasRecorded, recorded);
        QVERIFY2(said.contains(message), qPrintable(said));
        QVERIFY2(said.contains(QDir::toNativeSeparators(path)), qPrintable(said));

        const QStringList aside = KeptAside(folder);
        if (keptAside) {
            QCOMPARE(aside.size(), 1);
            QVERIFY2(said.contains(aside[0]), qPrintable(said));
            // Moved as it was, byte for byte, so that something may still be recovered from it.
            QCOMPARE(FileBytes(folder.filePath(aside[0])), before);
            const QList<THistoryVisit> visits = AllVisits(path);
            // The new history begins with this one visit; nothing is carried over from the damaged
            // file.
            QCOMPARE(visits.size(), 1);
            QCOMPARE(visits[0].Id, visit.Id);
        } else {
            QCOMPARE(aside, QStringList());
            // Refused means untouched: neither an upgrade nor a version number was written.
            QCOMPARE(FileBytes(path), before);
        }
    }

    void lookingAtAnUnusableFileReportsItAndMovesNothing() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        MakeUnusableFile(TUnusable::Garbage, path);
        THistoryStore store(path, THistoryAccess::ReadOnly);
        // No value at all, unlike a missing or empty history, which gives an empty list.
        QVERIFY(!store.Visits());
        QVERIFY2(store.ErrorText().contains(u"could not be read as a history"_s),
                 qPrintable(store.ErrorText()));
        // Setting a file aside belongs to recording; a look only reports.
        QVERIFY(KeptAside(folder).isEmpty());
    }

    void aSecondDamagedFileOnTheSameSecondGetsItsOwnName() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        // The two rounds usually fall within one second, so the second file would get the first
        // one's name.
        for (int round = 0; round < 2; ++round) {
            MakeUnusableFile(TUnusable::ShortText, path);
            THistoryStore store(path);
            THistoryVisit visit = HistoryTestVisit(1, round, Start);
            QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
            store.Close();
            // What the first round's history leaves beside the file must not be taken for the log
            // of the next damaged one.
            QFile::remove(path + u"-wal"_s);
            QFile::remove(path + u"-shm"_s);
        }
        // Either two stamps, or one stamp and its "-2"; never one file written over the other.
        QCOMPARE(KeptAside(folder).size(), 2);
    }

    void aWriterHoldingTheLockIsWaitedForOnlyTheBusyTime() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        THistoryStore store(path);
        THistoryVisit first = HistoryTestVisit(1, 1, Start);
        // The store is open and its tables are made, so all that can wait below is the write of
        // one visit.
        QVERIFY(store.Record(first));
        {
            // Another program's write that does not end.
            QSqlDatabase holder = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"test-holder"_s);
            holder.setDatabaseName(path);
            QVERIFY(holder.open());
            QSqlQuery lock(holder);
            // Takes the write lock at once, without writing anything; a plain BEGIN would take it
            // only at the first write.
            QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));
            QElapsedTimer waited;
            waited.start();
            THistoryVisit blocked = HistoryTestVisit(1, 2, Start.addSecs(60));
            QVERIFY(!store.Record(blocked));
            // The 50 ms allow for a timer that ends slightly early. The upper bound shows that the
            // full wait was not gone through a second time.
            QVERIFY2(waited.elapsed() >= THistoryStore::BusyTimeoutMs - 50 &&
                         waited.elapsed() < 2 * THistoryStore::BusyTimeoutMs,
                     qPrintable(QString::number(waited.elapsed())));
            QVERIFY2(store.ErrorText().contains(u"locked"_s), qPrintable(store.ErrorText()));
            lock.exec(u"ROLLBACK"_s);
            holder.close();
        }
        QSqlDatabase::removeDatabase(u"test-holder"_s);
        // Once it has ended, the next visit goes in.
        THistoryVisit after = HistoryTestVisit(1, 3, Start.addSecs(120));
        QVERIFY(store.Record(after));
        // The first and the last visit: the blocked one failed for good and did not slip in
        // afterwards.
        QCOMPARE(store.Visits(1)->size(), 2);
    }

    void programsRecordingAtOnceLoseNoVisit() {
        constexpr int Each = 1000;
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        QProcess first;
        QProcess second;
        // Each writer gets a node of its own, by which its visits are counted at the end.
        first.start(QStringLiteral(HISTORY_WRITER), {path, u"1"_s, QString::number(Each)});
        second.start(QStringLiteral(HISTORY_WRITER), {path, u"2"_s, QString::number(Each)});
        // Waits until both programs run, so that the loop below records against them and not ahead
        // of them.
        QVERIFY(first.waitForStarted() && second.waitForStarted());

        // This process is the third writer, through its own connection.
        THistoryStore store(path);
        int failures = 0;
        for (int sequence = 0; sequence < Each; ++sequence) {
            THistoryVisit visit = HistoryTestVisit(3, sequence, QDateTime::currentDateTimeUtc());
            if (!store.Record(visit))
                qWarning("visit %d: %s", sequence, qPrintable(store.ErrorText())), ++failures;
        }
        // Up to four minutes for each writer, as each visit is a transaction of its own and the
        // three take turns at the lock.
        QVERIFY(first.waitForFinished(240000) && second.waitForFinished(240000));
        QCOMPARE(failures, 0);
        for (QProcess *writer : {&first, &second}) {
            QVERIFY2(writer->exitStatus() == QProcess::NormalExit && writer->exitCode() == 0,
                     writer->readAllStandardError().constData());
        }

        const QList<THistoryVisit> visits = AllVisits(path);
        QCOMPARE(visits.size(), 3 * Each);
        QHash<quint16, int> perNode;
        QSet<qint64> ids;
        for (const THistoryVisit &visit : visits) {
            ++perNode[visit.Node];
            ids.insert(visit.Id);
        }
        // Counted by node, because the right total could hide a visit lost by one writer and
        // doubled by another.
        QCOMPARE(perNode, (QHash<quint16, int>{{1, Each}, {2, Each}, {3, Each}}));
        // 3000 different ids: no two programs were given the same one.
        QCOMPARE(ids.size(), 3 * Each);
    }

    void programsFindingTheSameDamageKeepItAsideOnce() {
#if defined(Q_OS_WIN)
        QSKIP(
            "Windows moves no file that another program holds open, so the damaged file cannot be set aside "
            "while the other writers have it open");
#endif
        constexpr int Each = 200;
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        MakeUnusableFile(TUnusable::Garbage, path);
        const QByteArray garbage = FileBytes(path);
        QList<QProcess *> writers;
        for (int node = 1; node <= 3; ++node) {
            // Also owned by the test object, so that a check that returns early does not leave it
            // undeleted.
            auto *writer = new QProcess(this);
            writer->start(QStringLiteral(HISTORY_WRITER),
                          {path, QString::number(node), QString::number(Each)});
            writers.append(writer);
        }
        for (QProcess *writer : writers) {
            QVERIFY(writer->waitForFinished(120000));
            QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
        }
        const QStringList aside = KeptAside(folder);
        // A writer that found the damage must notice when another has already replaced the file.
        // Otherwise it would set the new history aside, with the visits in it.
        QCOMPARE(aside.size(), 1);
        // What was kept is the garbage itself and not a history just begun.
        QCOMPARE(FileBytes(folder.filePath(aside[0])), garbage);
        // 600 visits: none went into a file that was then moved away.
        QCOMPARE(AllVisits(path).size(), 3 * Each);
        qDeleteAll(writers);
    }
};

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
