// zybeacon sync against a PostgreSQL server the test starts itself (loopback and a Unix socket in a
// temporary folder): laptops sharing their visits each once, a connection cut after the server committed,
// the technicians' role that may not change or remove a visit, and a server that is down or refuses the
// login leaving the laptop's history as it was.

#include "ClientRun.h"
#include "CuttingProxy.h"
#include "HistoryStore.h"
#include "PostgresServer.h"
#include "TeamSettings.h"
#include "TeamSync.h"
#include "TestFiles.h"
#include "UnreachablePorts.h"

#include <QAtomicInteger>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDateTime Start = QDateTime(QDate(2026, 12, 16), QTime(4, 8, 9), Qt::UTC);

// One technician's laptop: its data folder with the history, and its team settings.
class TLaptop {
public:
    explicit TLaptop(const QString &name) : FName(name) {
        FSettings.HistoryPath = FFolder.filePath(u"history.sqlite"_s);
        FSettings.TeamSettingsPath = FFolder.filePath(u"team.ini"_s);
        QSettings settings(FSettings.TeamSettingsPath, QSettings::IniFormat);
        settings.setValue(u"team/origin"_s, name);
    }

    // Visits of the node, recorded here a minute apart.
    void Record(quint16 node, int count) {
        THistoryStore store(FSettings.HistoryPath);
        store.SetOrigin(FName);
        for (int index = 0; index < count; ++index) {
            THistoryVisit visit;
            visit.RecordedAt = Start.addSecs(60 * FRecorded++);
            visit.Node = node;
            visit.Source = VisitSource::Window;
            visit.Outcome = VisitOutcome::ConfigAndInfoUnread;
            QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
        }
    }

    TRun Sync(const QString &url = {}) {
        return RunClient(url.isEmpty() ? QStringList{u"sync"_s} : QStringList{u"sync"_s, u"--server"_s, url},
                         {}, FSettings);
    }

    // Each visit as the history lists it: uuid -> origin.
    QMap<QString, QString> Listed() {
        const TRun run = RunClient({u"history"_s, u"--json"_s}, {}, FSettings);
        QMap<QString, QString> visits;
        const QJsonArray array = QJsonDocument::fromJson(run.Output.toUtf8()).array();
        for (const QJsonValue &visit : array)
            visits.insert(visit[u"uuid"_s].toString(), visit[u"origin"_s].toString());
        if (visits.size() != array.size())
            visits.insert(u"a uuid twice"_s, {});
        return visits;
    }

    QString HistoryPath() const { return FSettings.HistoryPath; }
    TCommandLineSettings &Settings() { return FSettings; }

private:
    QString FName;
    QTemporaryDir FFolder;
    TCommandLineSettings FSettings;
    int FRecorded = 0;
};

} // namespace

class TestCliSync : public QObject {
    Q_OBJECT

    TPostgresServer FServer;
    QString FDatabase;

    // A database of the test's own, with the team's schema made by the administrator's command.
    void NewTeamDatabase() {
        static QAtomicInteger<int> counter;
        FDatabase = u"fleet%1"_s.arg(counter.fetchAndAddRelaxed(1));
        QVERIFY2(FServer.Admin({u"CREATE DATABASE %1"_s.arg(FDatabase)}), qPrintable(FServer.ErrorText()));
        TLaptop administrator(u"admin"_s);
        const TRun run =
            RunClient({u"sync"_s, u"--create-schema"_s, u"--server"_s, FServer.AdminUrl(FDatabase)}, {},
                      administrator.Settings());
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        for (const QString &user : {u"tech1"_s, u"tech2"_s})
            FServer.RememberPassword(user, FDatabase, user + u"-password"_s);
    }

    QString Url(const QString &user = u"tech1"_s) const { return FServer.LoginUrl(user, FDatabase); }

    qint64 ServerCount(const QString &what = u"count(*)"_s) {
        const QString name = u"test-count"_s;
        qint64 count = -1;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            database.setHostName(FServer.SocketFolder());
            database.setPort(FServer.Port());
            database.setUserName(u"postgres"_s);
            database.setDatabaseName(FDatabase);
            QSqlQuery query(database);
            if (database.open() && query.exec(u"SELECT %1 FROM zybeacon.visit"_s.arg(what)) && query.next())
                count = query.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(name);
        return count;
    }

private slots:
    void initTestCase() {
        QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorText()));
        QVERIFY2(FServer.Admin(
                     {u"CREATE ROLE zybeacon_technician NOLOGIN"_s,
                      u"CREATE ROLE tech1 LOGIN PASSWORD 'tech1-password' IN ROLE zybeacon_technician"_s,
                      u"CREATE ROLE tech2 LOGIN PASSWORD 'tech2-password' IN ROLE zybeacon_technician"_s}),
                 qPrintable(FServer.ErrorText()));
    }

    void init() { NewTeamDatabase(); }

    void twoLaptopsListTheSameVisitsEachOnce() {
        TLaptop first(u"laptop-a"_s);
        TLaptop second(u"laptop-b"_s);
        first.Record(4711, 3);
        first.Record(12, 2);
        second.Record(4711, 2); // the same beacon as the first laptop's
        second.Record(30000, 1);

        TRun run = first.Sync(Url(u"tech1"_s));
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QCOMPARE(run.Output, u"5 sent, 0 received, 0 already there\n"_s);
        run = second.Sync(Url(u"tech2"_s));
        QCOMPARE(run.Output, u"3 sent, 5 received, 0 already there\n"_s);
        // The address was remembered: the next sync needs none.
        run = first.Sync();
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QCOMPARE(run.Output, u"0 sent, 3 received, 0 already there\n"_s);
        run = second.Sync();
        QCOMPARE(run.Output, u"0 sent, 0 received, 0 already there\n"_s);

        const QMap<QString, QString> listed = first.Listed();
        QCOMPARE(listed.size(), 8);
        QCOMPARE(second.Listed(), listed);
        QCOMPARE(listed.values().count(u"laptop-a"_s), 5);
        QCOMPARE(listed.values().count(u"laptop-b"_s), 3);
        QCOMPARE(ServerCount(), 8);

        // The other laptop's visits are in the beacon's own list too.
        THistoryStore store(first.HistoryPath(), THistoryAccess::ReadOnly);
        const auto nodes = store.Nodes();
        QVERIFY(nodes);
        const auto beacon = std::find_if(nodes->cbegin(), nodes->cend(),
                                         [](const THistoryNode &node) { return node.Node == 4711; });
        QVERIFY(beacon != nodes->cend());
        QCOMPARE(beacon->Visits, 5);
    }

    void syncsInBatches() {
        TLaptop first(u"laptop-a"_s);
        TLaptop second(u"laptop-b"_s);
        first.Record(1, 7);
        TSyncRequest request;
        request.HistoryPath = first.HistoryPath();
        QString why;
        request.Server = *ParseTeamServerAddress(Url(), why);
        request.BatchSize = 3;
        TSyncResult result = SyncHistory(request);
        QVERIFY2(result.Ok(), qPrintable(result.Error));
        QCOMPARE(result.Counts.Sent, 7);
        request.HistoryPath = second.HistoryPath();
        result = SyncHistory(request);
        QVERIFY2(result.Ok(), qPrintable(result.Error));
        QCOMPARE(result.Counts.Received, 7);
        QCOMPARE(second.Listed(), first.Listed());
    }

    void connectionCutAfterTheServerCommittedLosesAndDoublesNothing() {
        TLaptop laptop(u"laptop-a"_s);
        laptop.Record(4711, 4);
        TCuttingProxy proxy(FServer.Port());
        FServer.RememberPassword(u"tech1"_s, FDatabase, u"tech1-password"_s);
        const QString throughProxy =
            u"postgresql://tech1@127.0.0.1:%1/%2?sslmode=disable"_s.arg(proxy.Port()).arg(FDatabase);
        // The pgpass line names the proxy's port too.
        QFile pgpass(FServer.PasswordFile());
        QVERIFY(pgpass.open(QIODevice::Append));
        pgpass.write(u"127.0.0.1:%1:%2:tech1:tech1-password\n"_s.arg(proxy.Port()).arg(FDatabase).toUtf8());
        pgpass.close();

        proxy.CutWhenServerSays(QByteArray("COMMIT", 7)); // the commit's acknowledgement, with its NUL
        TRun run = laptop.Sync(throughProxy);
        QVERIFY(proxy.HasCut());
        QCOMPARE(run.Code, int(ExitSyncFailed));
        QVERIFY2(run.Errors.contains(u"cannot synchronise with the team server"_s), qPrintable(run.Errors));
        QCOMPARE(ServerCount(), 4); // committed, though the laptop never heard so

        laptop.Record(4711, 1);
        run = laptop.Sync(throughProxy);
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QCOMPARE(run.Output, u"1 sent, 0 received, 4 already there\n"_s);
        QCOMPARE(ServerCount(), 5);
        QCOMPARE(ServerCount(u"count(DISTINCT uuid)"_s), 5);
        QCOMPARE(laptop.Listed().size(), 5);
    }

    void technicianCannotChangeOrRemoveAVisit_data() {
        QTest::addColumn<QString>("statement");
        QTest::newRow("update") << u"UPDATE zybeacon.visit SET outcome = 'complete'"_s;
        QTest::newRow("delete") << u"DELETE FROM zybeacon.visit"_s;
        QTest::newRow("truncate") << u"TRUNCATE zybeacon.visit"_s;
        QTest::newRow("drop") << u"DROP TABLE zybeacon.visit"_s;
    }
    void technicianCannotChangeOrRemoveAVisit() {
        QFETCH(QString, statement);
        TLaptop laptop(u"laptop-a"_s);
        laptop.Record(4711, 2);
        QCOMPARE(laptop.Sync(Url()).Code, int(ExitSuccess));
        const QString name = u"test-technician"_s;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            database.setHostName(u"127.0.0.1"_s);
            database.setPort(FServer.Port());
            database.setUserName(u"tech1"_s);
            database.setDatabaseName(FDatabase);
            database.setConnectOptions(u"sslmode=disable"_s);
            QVERIFY2(database.open(), qPrintable(database.lastError().text()));
            QSqlQuery query(database);
            QVERIFY(!query.exec(statement));
            QVERIFY2(query.lastError().databaseText().contains(u"must be owner"_s) ||
                         query.lastError().databaseText().contains(u"permission denied"_s),
                     qPrintable(query.lastError().databaseText()));
        }
        QSqlDatabase::removeDatabase(name);
        QCOMPARE(ServerCount(u"count(*) FILTER (WHERE outcome = 'config-and-info-unread')"_s), 2);
    }

    void unreachableOrRefusingServerLeavesTheHistoryAsItWas_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server down") << u"postgresql://tech1@127.0.0.1:%1/fleet?sslmode=disable"_s.arg(
                                            RefusingPort())
                                     << u"Connection refused"_s;
        QTest::newRow("wrong password") << u"postgresql://tech3@127.0.0.1:%1/%2?sslmode=disable"_s
                                        << u"password authentication failed for user \"tech3\""_s;
    }
    void unreachableOrRefusingServerLeavesTheHistoryAsItWas() {
        QFETCH(QString, url);
        QFETCH(QString, reason);
        if (url.contains(u"%1"_s))
            url = url.arg(FServer.Port()).arg(FDatabase);
        FServer.RememberPassword(u"tech3"_s, FDatabase, u"not-the-password"_s);
        TLaptop laptop(u"laptop-a"_s);
        laptop.Record(4711, 2);
        const QByteArray before = FileBytes(laptop.HistoryPath());

        const TRun run = laptop.Sync(url);
        QCOMPARE(run.Code, int(ExitSyncFailed));
        QVERIFY2(run.Errors.contains(u"\nzybeacon: cannot synchronise with the team server "_s + url),
                 qPrintable(run.Errors));
        // sslmode=disable in the address: said once.
        QCOMPARE(run.Errors.count(u"not verified"_s), 1);
        QVERIFY2(run.Errors.contains(reason), qPrintable(run.Errors));
        QVERIFY(run.Output.isEmpty());
        QCOMPARE(FileBytes(laptop.HistoryPath()), before);
        // Not remembered: a later plain sync does not go there.
        QVERIFY(ReadTeamSettings(laptop.Settings().TeamSettingsPath).Server.isEmpty());
        // Visits are recorded while the server is away as they always were.
        laptop.Record(4711, 1);
        QCOMPARE(laptop.Listed().size(), 3);
    }

    void passwordIsAskedOnlyWhereThereIsATerminal() {
        QVERIFY(FServer.Admin(
            {u"CREATE ROLE tech4 LOGIN PASSWORD 'typed-password' IN ROLE zybeacon_technician"_s}));
        TLaptop laptop(u"laptop-a"_s);
        laptop.Record(4711, 1);
        const QString url = Url(u"tech4"_s); // in no password file

        TRun run = laptop.Sync(url);
        QCOMPARE(run.Code, int(ExitSyncFailed));
        QVERIFY2(run.Errors.contains(u".pgpass"_s), qPrintable(run.Errors));

        QStringList prompts;
        laptop.Settings().AskPassword = [&](const QString &prompt) -> std::optional<QString> {
            prompts.append(prompt);
            return u"typed-password"_s;
        };
        run = laptop.Sync(url);
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts.front().startsWith(u"Password for tech4@"_s), qPrintable(prompts.front()));
        // Only the address is remembered, never the password.
        QVERIFY(!FileBytes(laptop.Settings().TeamSettingsPath).contains("typed-password"));
        QCOMPARE(ReadTeamSettings(laptop.Settings().TeamSettingsPath).Server, url);
    }

    void serverAddressIsCheckedBeforeAnythingIsDone_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("password in the address")
            << QStringList{u"--server"_s, u"postgresql://tech1:secret@127.0.0.1/fleet"_s}
            << u"must not hold a password"_s;
        QTest::newRow("password option")
            << QStringList{u"--server"_s, u"postgresql://tech1@127.0.0.1/fleet?password=x"_s}
            << u"must not hold a password"_s;
        QTest::newRow("another scheme")
            << QStringList{u"--server"_s, u"mysql://tech1@127.0.0.1/fleet"_s} << u"no server address"_s;
        QTest::newRow("no server yet") << QStringList{} << u"no team server yet"_s;
        QTest::newRow("an argument") << QStringList{u"now"_s} << u"one too many"_s;
    }
    void serverAddressIsCheckedBeforeAnythingIsDone() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        TLaptop laptop(u"laptop-a"_s);
        const TRun run = RunClient(QStringList{u"sync"_s} + arguments, {}, laptop.Settings());
        QCOMPARE(run.Code, int(ExitUsage));
        QVERIFY2(run.Errors.contains(message), qPrintable(run.Errors));
        QVERIFY2(!run.Errors.contains(u"secret"_s), qPrintable(run.Errors));
        QVERIFY(!QFile::exists(laptop.HistoryPath()));
    }

    void schemaMayBeMadeAgain() {
        TLaptop laptop(u"laptop-a"_s);
        laptop.Record(4711, 1);
        QCOMPARE(laptop.Sync(Url()).Code, int(ExitSuccess));
        const TRun run =
            RunClient({u"sync"_s, u"--create-schema"_s, u"--server"_s, FServer.AdminUrl(FDatabase)}, {},
                      laptop.Settings());
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QCOMPARE(ServerCount(), 1);
        // A technician may not make it.
        const TRun refused = RunClient({u"sync"_s, u"--create-schema"_s, u"--server"_s, Url(u"tech2"_s)}, {},
                                       laptop.Settings());
        QCOMPARE(refused.Code, int(ExitSyncFailed));
        QVERIFY2(refused.Errors.contains(u"refused"_s), qPrintable(refused.Errors));
    }

    void cleanupTestCase() { FServer.Stop(); }
};

QTEST_GUILESS_MAIN(TestCliSync)
#include "tst_clisync.moc"
