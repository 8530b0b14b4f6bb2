// The history store: visits come back as recorded, the file's schema and journal, files that cannot be
// used (each reported, none overwritten, a damaged one kept aside), and several programs recording into
// one file at once.

#include "BeaconText.h"
#include "HistorySchema.h"
#include "HistoryStore.h"
#include "HistoryTestVisits.h"
#include "OrdinaryUser.h"
#include "TestFiles.h"

#include <QDir>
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
#include <QTimeZone>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

const QDateTime Start = QDateTime(QDate(2026, 12, 16), QTime(4, 8, 9), Qt::UTC);

void WriteBytes(const QString &path, const QByteArray &bytes, qint64 offset = 0) {
    QFile file(path);
    if (!file.open(offset == 0 ? QIODevice::WriteOnly : QIODevice::ReadWrite) || !file.seek(offset) ||
        file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Runs statements on the file through a connection of the test's own, outside the store; the value of
// the last one's first row.
QVariant Sql(const QString &path, const QStringList &statements) {
    const QString name = u"test-direct"_s;
    QVariant value;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(path);
        if (!database.open())
            qFatal("cannot open %s", qPrintable(path));
        {
            QSqlQuery query(database);
            for (const QString &statement : statements) {
                if (!query.exec(statement))
                    qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
            }
            if (query.next())
                value = query.value(0);
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

void RecordVisits(const QString &path, quint16 node, int count) {
    THistoryStore store(path);
    for (int sequence = 0; sequence < count; ++sequence) {
        THistoryVisit visit = HistoryTestVisit(node, sequence, Start.addSecs(sequence));
        if (!store.Record(visit))
            qFatal("cannot record: %s", qPrintable(store.ErrorText()));
    }
}

QList<THistoryVisit> AllVisits(const QString &path) {
    THistoryStore store(path, THistoryAccess::ReadOnly);
    const auto visits = store.Visits();
    if (!visits)
        qFatal("cannot read %s: %s", qPrintable(path), qPrintable(store.ErrorText()));
    return *visits;
}

QStringList KeptAside(const QTemporaryDir &folder) {
    return QDir(folder.path()).entryList({u"history-damaged-*.sqlite"_s}, QDir::Files);
}

bool SameBytes(const TBeaconConfig &a, const TBeaconConfig &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

enum class TUnusable { Garbage, ShortText, ForeignDatabase, NewerSchema, ReadOnly, DamagedInside };

// Makes the kind of file a technician's disk may hold instead of a sound history.
void MakeUnusableFile(TUnusable kind, const QString &path) {
    switch (kind) {
    case TUnusable::Garbage: {
        QByteArray bytes(8192, Qt::Uninitialized);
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
    case TUnusable::NewerSchema:
        RecordVisits(path, 7, 1);
        Sql(path, {u"PRAGMA user_version = 99"_s});
        break;
    case TUnusable::ReadOnly:
        RecordVisits(path, 7, 1);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        break;
    case TUnusable::DamagedInside:
        // Its first page (header, version, table list) reads well; the visits' pages are garbage.
        RecordVisits(path, 7, 300);
        WriteBytes(path, QByteArray(3 * 4096, '\xA5'), 4096);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(TUnusable)

class TestHistoryStore : public QObject {
    Q_OBJECT

private slots:
    void aVisitComesBackAsRecorded() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        THistoryVisit full = HistoryTestVisit(4711, 3, Start.addMSecs(123));
        full.BackupFile = u"/data/backups/04711/20261216-040809.hex"_s;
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
        QCOMPARE(minutesOf(*store.Visits(2, false)), (QList<qint64>{1, 9}));
        QVERIFY(store.Visits(3)->isEmpty());

        const QList<THistoryNode> nodes = *store.Nodes();
        QCOMPARE(nodes.size(), 2);
        QCOMPARE(nodes[0].Node, quint16(2));
        QCOMPARE(nodes[0].Visits, 2);
        QCOMPARE(nodes[0].LastVisit, Start.addSecs(9 * 60));
        QCOMPARE(nodes[1].Node, quint16(1));
    }

    void aNewFileHasTheCurrentSchemaAndAWriteAheadLog() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"sub/folder/history.sqlite"_s);
        THistoryStore store(path);
        QVERIFY2(store.Open(), qPrintable(store.ErrorText()));
        QCOMPARE(store.FileSchemaVersion(), HistorySchemaVersion);
        QCOMPARE(HistorySchemaSteps().size(), qsizetype(HistorySchemaVersion));
        store.Close();
        QCOMPARE(Sql(path, {u"PRAGMA user_version"_s}).toInt(), HistorySchemaVersion);
        QCOMPARE(Sql(path, {u"PRAGMA journal_mode"_s}).toString(), u"wal"_s);
    }

    void anEmptyFileIsANewHistoryNotADamagedOne() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        WriteBytes(path, {});
        {
            THistoryStore look(path, THistoryAccess::ReadOnly);
            const auto visits = look.Visits();
            QVERIFY2(visits && visits->isEmpty(), qPrintable(look.ErrorText()));
        }
        THistoryStore store(path);
        THistoryVisit visit = HistoryTestVisit(1, 0, Start);
        QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
        QVERIFY(store.NoticeText().isEmpty());
        QVERIFY(KeptAside(folder).isEmpty());
    }

    void lookingAtAMissingHistoryCreatesNothing() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        THistoryStore store(path, THistoryAccess::ReadOnly);
        const auto visits = store.Visits();
        QVERIFY(visits && visits->isEmpty());
        QVERIFY(store.Nodes()->isEmpty());
        THistoryVisit visit = HistoryTestVisit(1, 0, Start);
        QVERIFY(!store.Record(visit));
        QVERIFY(!QFile::exists(path));
    }

    void unusableFilesAreReportedAndNeverOverwritten_data() {
        QTest::addColumn<TUnusable>("kind");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<QString>("message");

        QTest::newRow("garbage") << TUnusable::Garbage << true << true << u"could not be read as a history"_s;
        QTest::newRow("short text") << TUnusable::ShortText << true << true
                                    << u"could not be read as a history"_s;
        QTest::newRow("another program's database")
            << TUnusable::ForeignDatabase << true << true << u"could not be read as a history"_s;
        QTest::newRow("damaged inside")
            << TUnusable::DamagedInside << true << true << u"could not be read as a history"_s;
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
        const auto writable =
            qScopeGuard([&] { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner); });

        THistoryVisit visit = HistoryTestVisit(4711, 1, Start);
        bool wasRecorded = false;
        QString said;
        {
            std::optional<TOrdinaryUser> user;
            if (kind == TUnusable::ReadOnly)
                user.emplace(folder.path());
            THistoryStore store(path);
            wasRecorded = store.Record(visit);
            said = wasRecorded ? store.NoticeText() : store.ErrorText();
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
            QCOMPARE(FileBytes(folder.filePath(aside[0])), before);
            const QList<THistoryVisit> visits = AllVisits(path);
            QCOMPARE(visits.size(), 1);
            QCOMPARE(visits[0].Id, visit.Id);
        } else {
            QCOMPARE(aside, QStringList());
            QCOMPARE(FileBytes(path), before);
        }
    }

    void lookingAtAnUnusableFileReportsItAndMovesNothing() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        MakeUnusableFile(TUnusable::Garbage, path);
        THistoryStore store(path, THistoryAccess::ReadOnly);
        QVERIFY(!store.Visits());
        QVERIFY2(store.ErrorText().contains(u"could not be read as a history"_s),
                 qPrintable(store.ErrorText()));
        QVERIFY(KeptAside(folder).isEmpty());
    }

    void aSecondDamagedFileOnTheSameSecondGetsItsOwnName() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        for (int round = 0; round < 2; ++round) {
            MakeUnusableFile(TUnusable::ShortText, path);
            THistoryStore store(path);
            THistoryVisit visit = HistoryTestVisit(1, round, Start);
            QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
            store.Close();
            QFile::remove(path + u"-wal"_s);
            QFile::remove(path + u"-shm"_s);
        }
        // Either two stamps, or one stamp and its "-2"; never one file written over the other.
        QCOMPARE(KeptAside(folder).size(), 2);
    }

    void programsRecordingAtOnceLoseNoVisit() {
        constexpr int Each = 1000;
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        QProcess first;
        QProcess second;
        first.start(QStringLiteral(HISTORY_WRITER), {path, u"1"_s, QString::number(Each)});
        second.start(QStringLiteral(HISTORY_WRITER), {path, u"2"_s, QString::number(Each)});
        QVERIFY(first.waitForStarted() && second.waitForStarted());

        // This process is the third writer, through its own connection.
        THistoryStore store(path);
        int failures = 0;
        for (int sequence = 0; sequence < Each; ++sequence) {
            THistoryVisit visit = HistoryTestVisit(3, sequence, QDateTime::currentDateTimeUtc());
            if (!store.Record(visit))
                qWarning("visit %d: %s", sequence, qPrintable(store.ErrorText())), ++failures;
        }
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
        QCOMPARE(perNode, (QHash<quint16, int>{{1, Each}, {2, Each}, {3, Each}}));
        QCOMPARE(ids.size(), 3 * Each);
    }

    void programsFindingTheSameDamageKeepItAsideOnce() {
        constexpr int Each = 200;
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        MakeUnusableFile(TUnusable::Garbage, path);
        const QByteArray garbage = FileBytes(path);
        QList<QProcess *> writers;
        for (int node = 1; node <= 3; ++node) {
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
        QCOMPARE(aside.size(), 1);
        QCOMPARE(FileBytes(folder.filePath(aside[0])), garbage);
        QCOMPARE(AllVisits(path).size(), 3 * Each);
        qDeleteAll(writers);
    }
};

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
