// zybeacon sync, visit by visit, against a PostgreSQL server the test starts itself: a visit the server
// refuses is set aside while the rest is sent and received; another visit under an identity the server
// holds is told as a conflict; what a sync has just sent is not read back, and the cursor still moves past
// it.

#include "history/HistoryStore.h"
#include "history/TeamServer.h"
#include "history/TeamSettings.h"
#include "history/TeamSync.h"
#include "tests/support/ClientRun.h"
#include "tests/support/EarlierHistories.h"
#include "tests/support/PostgresServer.h"

#include <QAtomicInteger>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The test server has no TLS, so its address says sslmode=disable and every sync warns once.
QString WithoutTlsWarning(QString errors) {
    // Only the first such line is cut, through its newline, so whatever else the program printed
    // stays and a second copy of the warning would still fail the tests that compare what is left.
    const qsizetype start = errors.indexOf(u"zybeacon: warning: the team server was not verified"_s);
    if (start >= 0)
        errors.remove(start, errors.indexOf(u'\n', start) + 1 - start);
    return errors;
}

// A fixed time in UTC keeps the recorded visits the same from run to run, whatever the clock or
// time zone of the machine.
const QDateTime Start = QDateTime(QDate(2026, 11, 2), QTime(7, 45), Qt::UTC);

// A laptop's history and settings in a folder of its own.
struct THistoryFolder {
    // The origin is kept twice: in the settings file for runs through RunClient(), and in Origin
    // for Record() and Sync(), which never read that file. The temporary QSettings writes its file
    // when it is destroyed at the end of the statement. No history file is made here.
    explicit THistoryFolder(const QString &origin) : Origin(origin) {
        Settings.HistoryPath = Folder.filePath(u"history.sqlite"_s);
        Settings.TeamSettingsPath = Folder.filePath(u"team.ini"_s);
        QSettings(Settings.TeamSettingsPath, QSettings::IniFormat).setValue(u"team/origin"_s, origin);
    }

    // Opens the store anew for each visit and closes it on return, so nothing holds the file when
    // a sync or a raw SQL statement follows. The visit is returned after the store has had it, and
    // its Uuid can then be looked up on the server.
    THistoryVisit Record(quint16 node, const QString &network = {}) {
        THistoryStore store(Settings.HistoryPath);
        store.SetOrigin(Origin);
        THistoryVisit visit;
        // One minute apart in order of recording: the first visit is at 07:45, the second at
        // 07:46. The counter belongs to the folder, so two laptops can hold visits of the same
        // time.
        visit.RecordedAt = Start.addSecs(60 * Recorded++);
        visit.Node = node;
        visit.Network = network;
        visit.Source = VisitSource::Window;
        visit.Outcome = VisitOutcome::ConfigAndInfoUnread;
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // visit; qFatal ends the whole run instead.
        if (!store.Record(visit))
            qFatal("cannot record: %s", qPrintable(store.ErrorText()));
        return visit;
    }

    // A history that cannot be read gives an empty list, which the callers notice through the
    // number of visits they expect.
    QList<THistoryVisit> Visits() const {
        THistoryStore store(Settings.HistoryPath, THistoryAccess::ReadOnly);
        return store.Visits(std::nullopt, false).value_or(QList<THistoryVisit>{});
    }

    QString Origin;
    QTemporaryDir Folder;
    TCommandLineSettings Settings;
    int Recorded = 0;
};

} // namespace

// One server runs for the whole class, and each test row works in a database of its own. Tests
// call SyncHistory() for its counts and conflicts, and go through RunClient() where the printed
// text, the exit code or the settings file matters.
class TestSyncVisits : public QObject {
    Q_OBJECT

    TPostgresServer FServer;
    // Set by init() before each test; Url() and OnServer() follow it to the current database.
    QString FDatabase;

    QString Url() const { return FServer.LoginUrl(u"tech1"_s, FDatabase); }

    // Syncs within the process, with the address and origin handed over directly, so the laptop's
    // settings file is neither needed nor changed. The default batch is far larger than any
    // history here; a small one makes the receiving take several rounds.
    TSyncResult Sync(const THistoryFolder &laptop, int receiveBatch = 10000) {
        TSyncRequest request;
        request.HistoryPath = laptop.Settings.HistoryPath;
        QString why;
        request.Server = *ParseTeamServerAddress(Url(), why);
        request.Origin = laptop.Origin;
        request.ReceiveBatchSize = receiveBatch;
        return SyncHistory(request);
    }

    // Asks the server as its administrator, independently of the code under test, and returns the
    // first column of the first row. A failed connection or query gives an invalid QVariant, whose
    // toInt() is 0.
    QVariant OnServer(const QString &select) {
        const QString name = u"test-server"_s;
        QVariant value;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            database.setHostName(FServer.AdminHost());
            database.setPort(FServer.Port());
            database.setUserName(u"postgres"_s);
            database.setDatabaseName(FDatabase);
            QSqlQuery query(database);
            if (database.open() && query.exec(select) && query.next())
                value = query.value(0);
        }
        // The connection can only be removed once the database and query objects that use it are
        // gone, hence the block above. Removing it lets the next call use the same name for
        // another database.
        QSqlDatabase::removeDatabase(name);
        return value;
    }

private slots:
    // Roles belong to the whole server and not to one database, so they are made once here, while
    // databases are made in init(). The tests sync as tech1, an ordinary member of the technician
    // role.
    void initTestCase() {
        QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorText()));
        QVERIFY2(FServer.Admin(
                     {u"CREATE ROLE zybeacon_technician NOLOGIN"_s,
                      u"CREATE ROLE tech1 LOGIN PASSWORD 'tech1-password' IN ROLE zybeacon_technician"_s}),
                 qPrintable(FServer.ErrorText()));
    }

    // Qt Test runs this before every data row as well as every plain test, so the second row of a
    // test does not find the visits of the first.
    void init() {
        static QAtomicInteger<int> counter;
        // The counter is static and so goes on from test to test: visits0, visits1 and so on,
        // never a name already taken on this server.
        FDatabase = u"visits%1"_s.arg(counter.fetchAndAddRelaxed(1));
        QVERIFY2(FServer.Admin({u"CREATE DATABASE %1"_s.arg(FDatabase)}), qPrintable(FServer.ErrorText()));
        QString why;
        // The schema is made by the administrator, since the login the tests sync with is only a
        // technician's.
        TTeamServer administrator(*ParseTeamServerAddress(FServer.AdminUrl(FDatabase), why));
        QVERIFY2(administrator.Connect() && administrator.CreateSchema(),
                 qPrintable(administrator.ErrorText()));
        // The password is registered for one database, so each new one needs it again; Url() names
        // only the role and the database.
        FServer.RememberPassword(u"tech1"_s, FDatabase, u"tech1-password"_s);
    }

    void aVisitTheServerRefusesIsSetAsideAndTheSyncGoesOn_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // PostgreSQL's own wording, so this row relies on the server giving its messages in
        // English. The reason in the next row is not the server's: it speaks of the team server
        // from outside.
        QTest::newRow("malformed uuid") << u"uuid"_s << u"invalid input syntax for type uuid"_s;
        QTest::newRow("NUL in the network name")
            << u"network"_s << u"its network name holds a NUL character, which the team server cannot keep"_s;
    }

    void aVisitTheServerRefusesIsSetAsideAndTheSyncGoesOn() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        THistoryFolder other(u"laptop-b"_s);
        // Sent before the other laptop syncs, these two are the visits it is to receive.
        other.Record(30);
        other.Record(31);
        QVERIFY(Sync(other).Ok());

        THistoryFolder laptop(u"laptop-a"_s);
        laptop.Record(7);
        laptop.Record(7, u"BALISE-07"_s);
        const QString network = u"BALISE"_s + QChar(u'\0') + u"-08"_s;
        if (kind == u"network"_s) {
            laptop.Record(8, network);
        } else {
            // Another program's row, with an identity the server cannot read.
            laptop.Record(8);
            // Changed in the file after recording, because Record() in the helper offers no way to
            // choose the identity.
            RunOnSqliteFile(laptop.Settings.HistoryPath,
                            {u"UPDATE visit SET uuid = 'not-a-uuid' WHERE node = 8"_s});
        }
        laptop.Record(9);
        laptop.Record(10);
        // Read back after the change, so refused.Uuid is the text the message must name,
        // 'not-a-uuid' in that row. The visit is the middle one of five, at index 2 from either
        // end of the list.
        const THistoryVisit refused = laptop.Visits().at(2);
        QCOMPARE(refused.Node, quint16(8));
        if (kind == u"network"_s)
            QCOMPARE(refused.Network, network); // kept whole here

        // The address is given here only; the second run below has no --server and depends on this
        // one having remembered it.
        TRun run = RunClient({u"sync"_s, u"--server"_s, Url()}, {}, laptop.Settings);
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        run.Errors = WithoutTlsWarning(run.Errors);
        // Five visits were recorded and one is refused, which leaves 4 sent; the 2 received are
        // the other laptop's.
        QCOMPARE(run.Output, u"4 sent, 2 received, 0 already there, 1 set aside\n"_s);
        QVERIFY2(
            run.Errors.startsWith(
                u"zybeacon: visit 3 (%1) set aside, the team server did not take it: "_s.arg(refused.Uuid)),
            qPrintable(run.Errors));
        QVERIFY2(run.Errors.contains(reason), qPrintable(run.Errors));
        // Once the TLS warning is gone, one line is left: the refusal is told once and nothing is
        // said of the visits around it.
        QCOMPARE(run.Errors.count(u'\n'), 1);
        // Two from the other laptop and four from this one. The laptop ends with seven: its own
        // five, the refused one included, and the two received.
        QCOMPARE(OnServer(u"SELECT count(*) FROM zybeacon.visit"_s).toInt(), 6);
        QCOMPARE(OnServer(u"SELECT count(*) FROM zybeacon.visit WHERE node = 8"_s).toInt(), 0);
        QCOMPARE(laptop.Visits().size(), 7);

        // Set aside, not tried again at every sync; the visits recorded later go as ever.
        laptop.Record(11);
        const TRun next = RunClient({u"sync"_s}, {}, laptop.Settings);
        // The part about visits set aside is left out when there are none, so the refused visit is
        // not counted again either.
        QCOMPARE(next.Output, u"1 sent, 0 received, 0 already there\n"_s);
        QCOMPARE(WithoutTlsWarning(next.Errors), QString());
    }

    void anotherVisitUnderAnIdentityTheServerHoldsIsAConflict() {
        THistoryFolder first(u"laptop-a"_s);
        const THistoryVisit original = first.Record(7);
        QVERIFY(Sync(first).Ok());

        THistoryFolder second(u"laptop-b"_s);
        // Shares only its identity with the original: time, node, source and outcome all differ.
        // It goes straight into the store because the helper cannot set a Uuid.
        THistoryVisit impostor;
        impostor.Uuid = original.Uuid;
        impostor.RecordedAt = original.RecordedAt.addDays(3);
        impostor.Node = 99;
        impostor.Source = VisitSource::Read;
        impostor.Outcome = VisitOutcome::Complete;
        THistoryStore(second.Settings.HistoryPath).Record(impostor);
        second.Record(12);
        const TSyncResult result = Sync(second);
        QVERIFY2(result.Ok(), qPrintable(result.Error));
        // The one sent is node 12. The impostor counts both as already there and as a conflict, so
        // the counts add up to more than the two visits in the file.
        QCOMPARE(result.Counts.Sent, 1);
        QCOMPARE(result.Counts.AlreadyThere, 1);
        QCOMPARE(result.Counts.Conflicts, 1);
        QCOMPARE(result.Conflicts.size(), 1);
        QCOMPARE(result.Conflicts[0].Uuid, original.Uuid);
        // A conflict names the visit by its number in the laptop's own file, which Record() has
        // put into impostor.
        QCOMPARE(result.Conflicts[0].Id, impostor.Id);
        QVERIFY2(result.Conflicts[0].Reason.contains(u"another visit under the same identity"_s),
                 qPrintable(result.Conflicts[0].Reason));
        // Nothing is received although the server holds a visit from laptop-a: its identity is
        // already taken in this laptop's file.
        QCOMPARE(SyncCountsText(result.Counts), u"1 sent, 0 received, 1 already there, 1 in conflict"_s);
        // The server keeps the first; each laptop its own.
        QCOMPARE(OnServer(u"SELECT node FROM zybeacon.visit WHERE uuid = '%1'"_s.arg(original.Uuid)).toInt(),
                 7);
        QCOMPARE(second.Visits().size(), 2);
        QCOMPARE(second.Visits().at(1).Uuid, original.Uuid);
        QCOMPARE(second.Visits().at(1).Node, quint16(99));

        // Sent again unchanged, the first laptop's visit is what the server holds.
        THistoryFolder again(u"laptop-a"_s);
        THistoryVisit resent = original;
        // The row number belonged to the first laptop's file. Identity and content stay as they
        // were, which is what makes this a repeat and not a conflict.
        resent.Id = 0;
        THistoryStore(again.Settings.HistoryPath).Record(resent);
        const TSyncResult plain = Sync(again);
        QCOMPARE(plain.Counts.AlreadyThere, 1);
        QCOMPARE(plain.Counts.Conflicts, 0);
    }

    // A sync sends, then receives: the visits it has just sent are left out of what it receives, and a
    // batch that held only those still moves the cursor past them.
    void whatASyncSentIsNotReadBack() {
        THistoryFolder laptop(u"laptop-a"_s);
        THistoryFolder other(u"laptop-b"_s);
        for (int index = 0; index < 5; ++index)
            laptop.Record(7);
        // Sent first, so that the laptop's five visits come to lie between two of the other
        // laptop's in the server's order.
        other.Record(30);
        QVERIFY(Sync(other).Ok());

        QString why;
        TTeamServer server(*ParseTeamServerAddress(Url(), why));
        QVERIFY2(server.Connect(), qPrintable(server.ErrorText()));
        THistoryStore store(laptop.Settings.HistoryPath);
        // Sending by hand, outside SyncHistory(), leaves room for the other laptop to add a visit
        // before the receiving starts. The limit of 10 takes in all five.
        const std::optional<TSentVisits> sent = server.Send(*store.VisitsToSend(0, 10));
        QVERIFY2(sent, qPrintable(server.ErrorText()));
        QCOMPARE(sent->Added, 5);
        QCOMPARE(sent->AddedSequences.size(), 5);
        other.Record(31); // one more of the other laptop's, after them
        QVERIFY(Sync(other).Ok());
        const QList<TSequenceRun> own = SequenceRuns(sent->AddedSequences);
        // The five were numbered without a gap, so a single run describes them all.
        QCOMPARE(own.size(), 1);

        QList<qint64> seen;
        qint64 through = 0;
        int batches = 0;
        // With the visits numbered 1 to 7 and 2 to 6 being the laptop's own, batches of 2 go: 1
        // and 2 give one visit, 3 and 4 none, 5 and 6 none, 7 gives one. A fifth call does not
        // move the cursor and ends the loop before it is counted, hence 4 batches.
        for (;; ++batches) {
            const auto batch = server.VisitsAfter(through, 2, own);
            QVERIFY2(batch, qPrintable(server.ErrorText()));
            // An empty batch is not the end, since it may have held only own visits; a cursor that
            // stays where it was is.
            if (batch->Through == through)
                break;
            for (const THistoryVisit &visit : batch->Visits) {
                QCOMPARE(visit.Origin, u"laptop-b"_s);
                // In a batch from the server Id holds the server's sequence number, which is why
                // it can be compared with the runs and the cursor below.
                seen.append(visit.Id);
            }
            through = batch->Through;
        }
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen.back() > own.back().Last); // recorded after them
        QCOMPARE(through, seen.back());
        QCOMPARE(batches, 4);

        // The whole sync, in batches smaller than what it sent: the other laptop's two visits come.
        THistoryFolder third(u"laptop-c"_s);
        for (int index = 0; index < 4; ++index)
            third.Record(40);
        // Four sent and batches of 3, so a batch can consist of own visits alone. The 7 received
        // are laptop-a's five and laptop-b's two, and with its own four the third laptop holds 11.
        const TSyncResult result = Sync(third, 3);
        QVERIFY2(result.Ok(), qPrintable(result.Error));
        QCOMPARE(result.Counts.Sent, 4);
        QCOMPARE(result.Counts.Received, 7);
        QCOMPARE(third.Visits().size(), 11);
        // Nothing comes a second time, so the cursor has also passed the laptop's own four at the
        // end.
        QCOMPARE(Sync(third, 3).Counts.Received, 0);
    }

    // A pull of many more visits than the file holds makes the file's indexes at its end; a laptop whose
    // history was put back from a copy gets its own visits back from the server and keeps each once.
    void aLargePullKeepsEachVisitOnce() {
        THistoryFolder other(u"laptop-b"_s);
        // Nodes 30, 31 and 32 in turn, four visits each.
        for (int index = 0; index < 12; ++index)
            other.Record(quint16(30 + index % 3));
        QVERIFY(Sync(other).Ok());
        THistoryFolder laptop(u"laptop-a"_s);
        laptop.Record(7);
        laptop.Record(8);
        QVERIFY(Sync(laptop).Ok());

        THistoryFolder restored(u"laptop-a"_s);
        // QFile::copy does not overwrite, so the target must not exist. Usually there is nothing
        // to remove, which the second condition allows for.
        QVERIFY(QFile::remove(restored.Settings.HistoryPath) ||
                !QFile::exists(restored.Settings.HistoryPath));
        // The file and its log, as a copy of the folder has them.
        for (const QString &suffix : {QString(), u"-wal"_s}) {
            // With a write-ahead log, the latest visits may be only in the -wal file, so the main
            // file alone could lack them.
            if (QFile::exists(laptop.Settings.HistoryPath + suffix))
                QVERIFY(QFile::copy(laptop.Settings.HistoryPath + suffix,
                                    restored.Settings.HistoryPath + suffix));
        }
        // Takes the copy back to before its first sync: the sync state and the twelve received
        // visits go, the two own visits stay, and the per-node counts are made to agree with them.
        RunOnSqliteFile(restored.Settings.HistoryPath,
                        {u"DELETE FROM team_sync"_s, u"DELETE FROM visit WHERE team_seq IS NOT NULL"_s,
                         u"UPDATE visit_node SET visits = 1"_s,
                         u"DELETE FROM visit_node WHERE node >= 30"_s});
        // Built by hand because Sync() does not set DeferIndexesFrom. The twelve visits to come
        // are well above the 4 given here and need several batches of 5.
        TSyncRequest request;
        request.HistoryPath = restored.Settings.HistoryPath;
        QString why;
        request.Server = *ParseTeamServerAddress(Url(), why);
        request.Origin = restored.Origin;
        request.ReceiveBatchSize = 5;
        request.DeferIndexesFrom = 4;
        const TSyncResult result = SyncHistory(request);
        QVERIFY2(result.Ok(), qPrintable(result.Error));
        // The restored laptop sends its two visits again, and the server knows them by their
        // identities.
        QCOMPARE(result.Counts.AlreadyThere, 2);
        QCOMPARE(result.Counts.Received, 12);
        QCOMPARE(result.Conflicts.size(), 0);
        const QList<THistoryVisit> visits = restored.Visits();
        QCOMPARE(visits.size(), 14);
        QSet<QString> uuids;
        for (const THistoryVisit &visit : visits)
            uuids.insert(visit.Uuid);
        // A set drops repeats, so 14 identities for 14 visits means none is held twice.
        QCOMPARE(uuids.size(), 14);
        THistoryStore store(restored.Settings.HistoryPath, THistoryAccess::ReadOnly);
        const QList<THistoryNode> nodes = *store.Nodes();
        // Nodes 7 and 8 with one visit each, and 30 to 32 with four each. This checks the counts
        // kept per node, which could be wrong even with the right visits in the file.
        QCOMPARE(nodes.size(), 5);
        for (const THistoryNode &node : nodes)
            QCOMPARE(node.Visits, node.Node >= 30 ? 4 : 1);
        QCOMPARE(Sync(restored).Counts.Received, 0);
    }

    void theRememberedAddressHoldsNoSecretAndOnlyItsOwnerReadsIt() {
        THistoryFolder laptop(u"laptop-a"_s);
        laptop.Record(7);
        // Left readable by others by an earlier program.
        QVERIFY(QFile::setPermissions(laptop.Settings.TeamSettingsPath, QFile::ReadOwner | QFile::WriteOwner |
                                                                            QFile::ReadGroup |
                                                                            QFile::ReadOther));
        // Url() already has an option, sslmode, so more are added with an ampersand. One of the
        // two is secret and one is not, to show that only the secret is dropped.
        const QString url = Url() + u"&sslpassword=key-passphrase&application_name=fleet"_s;
        const TRun run = RunClient({u"sync"_s, u"--server"_s, url}, {}, laptop.Settings);
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QVERIFY2(run.Errors.contains(u"without the key's passphrase"_s), qPrintable(run.Errors));
        QFile file(laptop.Settings.TeamSettingsPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        QVERIFY2(!kept.contains("key-passphrase") && !kept.contains("sslpassword"), kept.constData());
        QCOMPARE(ReadTeamSettings(laptop.Settings.TeamSettingsPath).Server,
                 Url() + u"&application_name=fleet"_s);
        QCOMPARE(ReadTeamSettings(laptop.Settings.TeamSettingsPath).Origin, u"laptop-a"_s);
#ifdef Q_OS_UNIX
        // Qt reports the current user's rights beside the owner's, so those bits are masked out;
        // any right left for the group or others fails the comparison.
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
#endif
        // The next sync goes to the remembered address.
        QCOMPARE(RunClient({u"sync"_s}, {}, laptop.Settings).Code, int(ExitSuccess));
    }

    void optionsCarryingASecretAreLeftOutOfTheRememberedAddress_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("no options") << u"postgresql://tech1@fleet.example/fleet"_s
                                    << u"postgresql://tech1@fleet.example/fleet"_s;
        // With no option left the question mark goes too.
        QTest::newRow("only the passphrase") << u"postgresql://tech1@fleet.example/fleet?sslpassword=x"_s
                                             << u"postgresql://tech1@fleet.example/fleet"_s;
        QTest::newRow("between other options")
            << u"postgresql://tech1@fleet.example/fleet?sslmode=verify-full&sslpassword=x&sslcert=/k/c.crt"_s
            << u"postgresql://tech1@fleet.example/fleet?sslmode=verify-full&sslcert=/k/c.crt"_s;
        // %73 is an escaped s, so names must be decoded before they are compared, or this spelling
        // would reach the settings file.
        QTest::newRow("its name escaped")
            << u"postgresql://h/fleet?%73slpassword=x&port=5433"_s << u"postgresql://h/fleet?port=5433"_s;
        QTest::newRow("a password option")
            << u"postgresql://h/fleet?password=x"_s << u"postgresql://h/fleet"_s;
    }

    void optionsCarryingASecretAreLeftOutOfTheRememberedAddress() {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        QCOMPARE(TeamServerWithoutSecrets(given), kept);
    }

    // Runs include both ends and come in ascending order, which whatASyncSentIsNotReadBack()
    // relies on when it takes the last run's end as the highest number.
    void sequenceNumbersAreKeptAsRuns_data() {
        QTest::addColumn<QList<qint64>>("sequences");
        QTest::addColumn<QList<TSequenceRun>>("runs");
        QTest::newRow("none") << QList<qint64>{} << QList<TSequenceRun>{};
        QTest::newRow("one run") << QList<qint64>{5, 6, 7} << QList<TSequenceRun>{{5, 7}};
        // Sorted, these are 1, 3, 4, 10, 11, 12; the gaps after 1 and 4 split them into three
        // runs.
        QTest::newRow("out of order, with gaps")
            << QList<qint64>{12, 3, 4, 10, 11, 1} << QList<TSequenceRun>{{1, 1}, {3, 4}, {10, 12}};
        // A repeated number neither breaks a run nor starts a new one.
        QTest::newRow("twice the same") << QList<qint64>{2, 2, 3} << QList<TSequenceRun>{{2, 3}};
    }

    void sequenceNumbersAreKeptAsRuns() {
        QFETCH(QList<qint64>, sequences);
        QFETCH(QList<TSequenceRun>, runs);
        QCOMPARE(SequenceRuns(sequences), runs);
    }

    void cleanupTestCase() {
        FServer.Stop();
    }
};

QTEST_GUILESS_MAIN(TestSyncVisits)
#include "tst_syncvisits.moc"
