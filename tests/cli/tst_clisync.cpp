// zybeacon sync against a PostgreSQL server the test starts itself (loopback and a Unix socket in a
// temporary folder): laptops sharing their visits each once, a connection cut after the server committed,
// the technicians' role that may not change or remove a visit, and a server that is down or refuses the
// login leaving the laptop's history as it was.

#include "tests/support/ClientRun.h"
#ifndef Q_OS_WIN
#include "tests/cli/CuttingProxy.h"
#endif
#include "history/HistoryStore.h"
#include "history/TeamServer.h"
#include "history/TeamSettings.h"
#include "history/TeamSync.h"
#include "sim/UnreachablePorts.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestFiles.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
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
            database.setHostName(FServer.AdminHost());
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

    // A connection of the user's own over loopback, as a technician's own SQL would come; closed when
    // the object goes.
    class TSession {
    public:
        TSession(quint16 port, const QString &user, const QString &database) {
            static QAtomicInteger<int> counter;
            FName = u"test-session-%1"_s.arg(counter.fetchAndAddRelaxed(1));
            QSqlDatabase connection = QSqlDatabase::addDatabase(u"QPSQL"_s, FName);
            connection.setHostName(u"127.0.0.1"_s);
            connection.setPort(port);
            connection.setUserName(user);
            connection.setDatabaseName(database);
            connection.setConnectOptions(u"sslmode=disable"_s);
            FOpen = connection.open();
            FError = connection.lastError().databaseText();
        }
        ~TSession() {
            {
                QSqlDatabase connection = QSqlDatabase::database(FName, false);
                connection.close();
            }
            QSqlDatabase::removeDatabase(FName);
        }
        bool IsOpen() const { return FOpen; }
        // Runs the statement; its first value, or the server's reason after "error: ".
        QString Run(const QString &statement) {
            QSqlQuery query(QSqlDatabase::database(FName, false));
            if (!query.exec(statement))
                return u"error: "_s + query.lastError().databaseText();
            return query.next() ? query.value(0).toString() : QString();
        }
        const QString &ErrorText() const { return FError; }

    private:
        QString FName;
        bool FOpen = false;
        QString FError;
    };

    // The database through the server's own dump and restore tools, as the superuser over the socket.
    bool RunTool(const QString &tool, const QStringList &arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(u"/usr/lib/postgresql/15/bin/"_s + tool,
                      QStringList{u"-h"_s, FServer.SocketFolder(), u"-p"_s, QString::number(FServer.Port()),
                                  u"-U"_s, u"postgres"_s} +
                          arguments);
        const bool done = process.waitForFinished(60000) && process.exitCode() == 0;
        if (!done)
            qWarning("%s: %s", qPrintable(tool), process.readAll().constData());
        return done;
    }

    TRun CreateSchema(const QString &url, TLaptop &laptop) {
        return RunClient({u"sync"_s, u"--create-schema"_s, u"--server"_s, url}, {}, laptop.Settings());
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
#ifdef Q_OS_WIN
        QSKIP("the cutting proxy is written on POSIX sockets");
#else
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
#endif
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
        // Refused for another reason, and the message shows the address without what was typed as a password.
        QTest::newRow("mistyped, with a password")
            << QStringList{u"--server"_s, u"postgresql://tech1:secret@db example/fleet"_s}
            << u"\"postgresql://tech1:***@db example/fleet\" is no server address"_s;
        QTest::newRow("password option spelt escaped")
            << QStringList{u"--server"_s, u"postgresql://tech1@127.0.0.1/fleet?%70assword=secret"_s}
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

    void aReplacedOrRestoredStoreGetsWhatItLacks_data() {
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("throughService");
        QTest::newRow("restored from a dump") << true << false;
        QTest::newRow("a new store at the address") << false << false;
        QTest::newRow("restored, through a service file") << true << true;
        QTest::newRow("a new store, through a service file") << false << true;
    }
    void aReplacedOrRestoredStoreGetsWhatItLacks() {
        QFETCH(bool, restored);
        QFETCH(bool, throughService);
        if (restored && FServer.External())
            QSKIP("pg_dump and psql are programs of the server's machine, not of this one");
        QTemporaryDir folder;
        QString urlA = Url(u"tech1"_s);
        QString urlB = Url(u"tech2"_s);
        if (throughService) {
            QFile services(folder.filePath(u"pg_service.conf"_s));
            QVERIFY(services.open(QIODevice::WriteOnly));
            for (const QString &user : {u"tech1"_s, u"tech2"_s})
                services.write(u"# the team\n[team-%1]\nhost=127.0.0.1\nport=%2\ndbname=%3\nuser=%1\n"
                               u"sslmode=disable\n\n"_s.arg(user)
                                   .arg(FServer.Port())
                                   .arg(FDatabase)
                                   .toUtf8());
            services.close();
            qputenv("PGSERVICEFILE", QFile::encodeName(services.fileName()));
            urlA = u"postgresql://?service=team-tech1"_s;
            urlB = u"postgresql://?service=team-tech2"_s;
        }
        const auto cleanup = qScopeGuard([] { qunsetenv("PGSERVICEFILE"); });
        TLaptop first(u"laptop-a"_s);
        TLaptop second(u"laptop-b"_s);
        first.Record(4711, 3);
        QCOMPARE(first.Sync(urlA).Output, u"3 sent, 0 received, 0 already there\n"_s);
        second.Record(12, 2);
        QCOMPARE(second.Sync(urlB).Output, u"2 sent, 3 received, 0 already there\n"_s);
        const QString dump = folder.filePath(u"fleet.sql"_s);
        if (!FServer.External())
            QVERIFY(RunTool(u"pg_dump"_s, {u"-d"_s, FDatabase, u"-f"_s, dump}));
        // After the copy was taken: visits the restored store will not have, and numbers it never gave.
        first.Record(4711, 2);
        QCOMPARE(first.Sync().Output, u"2 sent, 2 received, 0 already there\n"_s);
        QCOMPARE(second.Sync().Output, u"0 sent, 2 received, 0 already there\n"_s);

        QVERIFY2(FServer.Admin({u"DROP DATABASE %1 WITH (FORCE)"_s.arg(FDatabase),
                                u"CREATE DATABASE %1"_s.arg(FDatabase)}),
                 qPrintable(FServer.ErrorText()));
        if (restored) {
            QVERIFY(RunTool(u"psql"_s,
                            {u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-d"_s, FDatabase, u"-f"_s, dump}));
            QCOMPARE(ServerCount(), 5);
        } else {
            TLaptop administrator(u"admin"_s);
            QCOMPARE(CreateSchema(FServer.AdminUrl(FDatabase), administrator).Code, int(ExitSuccess));
        }

        first.Record(30000, 1);
        const TRun run = first.Sync();
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QVERIFY2(run.Output == (restored ? u"3 sent, 0 received, 3 already there\n"_s
                                         : u"6 sent, 0 received, 0 already there\n"_s),
                 qPrintable(run.Output));
        const TRun secondRun = second.Sync();
        QVERIFY2(secondRun.Code == ExitSuccess, qPrintable(secondRun.Errors));
        QCOMPARE(first.Sync().Code, int(ExitSuccess));
        QCOMPARE(ServerCount(), 8);
        QCOMPARE(ServerCount(u"count(DISTINCT uuid)"_s), 8);
        const QMap<QString, QString> listed = first.Listed();
        QCOMPARE(listed.size(), 8);
        QCOMPARE(second.Listed(), listed);
    }

    void aStoreRestoredAheadOfItsServerWaitsForItsAdministrator() {
        TLaptop laptop(u"laptop-a"_s);
        laptop.Record(4711, 2);
        QCOMPARE(laptop.Sync(Url()).Code, int(ExitSuccess));
        // As a copy from a server that had run far more transactions would hold them.
        QVERIFY(FServer.Admin({u"UPDATE zybeacon.visit SET seq = seq + (1::bigint << 60)"_s}, FDatabase));
        TLaptop other(u"laptop-b"_s);
        other.Record(12, 1);
        TRun run = other.Sync(Url(u"tech2"_s));
        QCOMPARE(run.Code, int(ExitSyncFailed));
        QVERIFY2(run.Errors.contains(u"restored onto another server"_s), qPrintable(run.Errors));
        TLaptop administrator(u"admin"_s);
        QCOMPARE(CreateSchema(FServer.AdminUrl(FDatabase), administrator).Code, int(ExitSuccess));
        run = other.Sync(Url(u"tech2"_s)); // not remembered: the first sync failed
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QCOMPARE(run.Output, u"1 sent, 2 received, 0 already there\n"_s);
        QCOMPARE(laptop.Sync().Output, u"0 sent, 1 received, 0 already there\n"_s);
    }

    void theServerNumbersAndStampsWhateverTheInsertSays() {
        TLaptop first(u"laptop-a"_s);
        TLaptop second(u"laptop-b"_s);
        first.Record(4711, 1);
        QCOMPARE(first.Sync(Url()).Code, int(ExitSuccess));
        QCOMPARE(second.Sync(Url(u"tech2"_s)).Output, u"0 sent, 1 received, 0 already there\n"_s);
        TSession technician(FServer.Port(), u"tech1"_s, FDatabase);
        QVERIFY2(technician.IsOpen(), qPrintable(technician.ErrorText()));
        QCOMPARE(
            technician.Run(
                u"INSERT INTO zybeacon.visit (seq, uuid, origin, recorded_utc, node, source, outcome, "
                u"received_utc, sent_by) VALUES (9000000000000000000, gen_random_uuid(), 'forged', "
                u"'2026-12-16T04:08:09Z', 7, 'read', 'complete', '2001-01-01', 'tech2') RETURNING seq < "
                u"9000000000000000000 AND sent_by = 'tech1' AND received_utc > now() - interval '1 hour'"_s),
            u"true"_s);
        // The genuine visits after it still reach every laptop.
        first.Record(4711, 2);
        QCOMPARE(first.Sync().Output, u"2 sent, 1 received, 0 already there\n"_s);
        QCOMPARE(second.Sync().Output, u"0 sent, 3 received, 0 already there\n"_s);
        QCOMPARE(second.Listed().size(), 4);
    }

    void aLaptopWhoseClockRanAheadIsToldByTheServersReceipt() {
        TLaptop ahead(u"laptop-ahead"_s);
        TLaptop other(u"laptop-b"_s);
        {
            THistoryStore store(ahead.HistoryPath());
            store.SetOrigin(u"laptop-ahead"_s);
            // Its clock 4 years fast, then an hour before now: plausible.
            for (const QDateTime &at : {QDateTime::currentDateTimeUtc().addYears(4),
                                        QDateTime::currentDateTimeUtc().addSecs(-3600)}) {
                THistoryVisit visit;
                visit.RecordedAt = at;
                visit.Node = 4711;
                visit.Source = VisitSource::Read;
                visit.Outcome = VisitOutcome::Complete;
                QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
            }
        }
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
        QCOMPARE(ahead.Sync(Url()).Code, int(ExitSuccess));
        QCOMPARE(other.Sync(Url(u"tech2"_s)).Output, u"0 sent, 2 received, 0 already there\n"_s);
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(60);

        THistoryStore received(other.HistoryPath(), THistoryAccess::ReadOnly);
        const auto visits = received.Visits(4711);
        QVERIFY(visits);
        QCOMPARE(visits->size(), 2);
        for (const THistoryVisit &visit : *visits) {
            QVERIFY2(visit.ReceivedAt >= before && visit.ReceivedAt <= after,
                     qPrintable(visit.ReceivedAt.toString()));
            QVERIFY(visit.TrustedTime() <= after); // never in the future
        }
        QCOMPARE(visits->at(0).RecordedAfterReceipt(), true); // newest first: the one 4 years ahead
        QCOMPARE(visits->at(0).TrustedTime(), visits->at(0).ReceivedAt);
        QCOMPARE(visits->at(1).RecordedAfterReceipt(), false);
        QCOMPARE(visits->at(1).TrustedTime(), visits->at(1).RecordedAt);
        // The laptop's own visits were never received: they have no receipt time of their own.
        THistoryStore own(ahead.HistoryPath(), THistoryAccess::ReadOnly);
        const auto mine = own.Visits(4711);
        QVERIFY(mine && mine->size() == 2);
        QVERIFY(!mine->at(0).ReceivedAt.isValid());
    }

    void aTechnicianReachesNothingBeyondTheVisits_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a temporary table")
            << u"CREATE TEMPORARY TABLE mine (id integer)"_s << u"permission denied to create temporary"_s;
        QTest::newRow("a table of the team's")
            << u"CREATE TABLE zybeacon.mine (id integer)"_s << u"permission denied for schema zybeacon"_s;
        QTest::newRow("the store's identity")
            << u"UPDATE zybeacon.store SET identity = gen_random_uuid()"_s << u"permission denied"_s;
        QTest::newRow("the numbering")
            << u"DROP TRIGGER stamp_visit ON zybeacon.visit"_s << u"must be owner"_s;
    }
    void aTechnicianReachesNothingBeyondTheVisits() {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        TSession technician(FServer.Port(), u"tech1"_s, FDatabase);
        QVERIFY2(technician.IsOpen(), qPrintable(technician.ErrorText()));
        const QString outcome = technician.Run(statement);
        QVERIFY2(outcome.startsWith(u"error: "_s) && outcome.contains(reason), qPrintable(outcome));
    }

    void onlyTechniciansMayConnectAndTheirIdleTransactionsEnd() {
        QVERIFY(FServer.Admin({u"CREATE ROLE outsider LOGIN PASSWORD 'outsider-password'"_s}));
        FServer.RememberPassword(u"outsider"_s, FDatabase, u"outsider-password"_s);
        TSession outsider(FServer.Port(), u"outsider"_s, FDatabase);
        QVERIFY(!outsider.IsOpen());
        QVERIFY2(outsider.ErrorText().contains(u"permission denied for database"_s),
                 qPrintable(outsider.ErrorText()));
        QVERIFY(FServer.Admin({u"DROP ROLE outsider"_s}));
        // Even a technician's own session, which never ran the program's settings.
        TSession technician(FServer.Port(), u"tech2"_s, FDatabase);
        QCOMPARE(technician.Run(u"SHOW idle_in_transaction_session_timeout"_s), u"1min"_s);
    }

    void noTechnicianCanHoldTheOthersUp_data() {
        QTest::addColumn<QString>("hold");
        QTest::newRow("a sync stopped before its COMMIT")
            << u"INSERT INTO zybeacon.visit (uuid, origin, recorded_utc, node, source, outcome) VALUES "
               u"(gen_random_uuid(), 'laptop-c', '2026-12-16T04:08:09Z', 99, 'read', 'complete')"_s;
        QTest::newRow("advisory locks") << u"SELECT pg_advisory_lock(hashtext('zybeacon.visit')), "
                                           u"pg_advisory_xact_lock(1), pg_advisory_lock(0)"_s;
        QTest::newRow("the visits' table locked") << u"LOCK TABLE zybeacon.visit IN ROW EXCLUSIVE MODE"_s;
    }
    void noTechnicianCanHoldTheOthersUp() {
        QFETCH(QString, hold);
        TLaptop first(u"laptop-a"_s);
        TLaptop second(u"laptop-b"_s);
        TSession stalled(FServer.Port(), u"tech2"_s, FDatabase);
        QVERIFY2(stalled.IsOpen(), qPrintable(stalled.ErrorText()));
        QCOMPARE(stalled.Run(u"BEGIN"_s), QString());
        const QString held = stalled.Run(hold);
        QVERIFY2(!held.startsWith(u"error"_s), qPrintable(held));
        const bool holdsAVisit = hold.startsWith(u"INSERT"_s);

        // Another laptop's sync goes through while the transaction stays open, in far less than the
        // 30 s a waiting sync would need to be given up on.
        QElapsedTimer clock;
        clock.start();
        first.Record(4711, 3);
        TRun run = first.Sync(Url());
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QCOMPARE(run.Output, u"3 sent, 0 received, 0 already there\n"_s);
        run = second.Sync(Url(u"tech2"_s));
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(stalled.Run(u"COMMIT"_s), QString());

        // Nothing the open transaction added is skipped once it has ended, though the others' visits
        // were numbered above it.
        run = second.Sync();
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QCOMPARE(second.Listed().size(), 3 + (holdsAVisit ? 1 : 0));
        QCOMPARE(first.Sync().Code, int(ExitSuccess));
        QCOMPARE(first.Listed().size(), 3 + (holdsAVisit ? 1 : 0));
    }

    void anOlderStoreIsUpgradedInPlace() {
        QVERIFY2(FServer.Admin({u"DROP SCHEMA zybeacon CASCADE"_s}, FDatabase),
                 qPrintable(FServer.ErrorText()));
        QFile layout1(QFINDTESTDATA("team-store-layout1.sql"));
        QVERIFY(layout1.open(QIODevice::ReadOnly));
        QVERIFY2(FServer.Admin(SqlStatements(QString::fromUtf8(layout1.readAll())), FDatabase),
                 qPrintable(FServer.ErrorText()));
        TSession technician(FServer.Port(), u"tech1"_s, FDatabase);
        QCOMPARE(
            technician.Run(u"INSERT INTO zybeacon.visit (uuid, origin, recorded_utc, node, source, outcome) "
                           u"VALUES (gen_random_uuid(), 'laptop-old', '2026-12-16T04:08:09Z', 99, 'read', "
                           u"'complete'), (gen_random_uuid(), 'laptop-old', '2026-12-16T04:09:09Z', 99, "
                           u"'read', 'complete') RETURNING seq"_s),
            u"1"_s);
        TLaptop laptop(u"laptop-a"_s);
        laptop.Record(4711, 1);
        TRun run = laptop.Sync(Url());
        QCOMPARE(run.Code, int(ExitSyncFailed));
        QVERIFY2(run.Errors.contains(u"older layout"_s) && run.Errors.contains(u"--create-schema"_s),
                 qPrintable(run.Errors));

        TLaptop administrator(u"admin"_s);
        run = CreateSchema(FServer.AdminUrl(FDatabase), administrator);
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QCOMPARE(technician.Run(u"SELECT layout FROM zybeacon.store"_s), u"2"_s);
        run = laptop.Sync(Url());
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QCOMPARE(run.Output, u"1 sent, 2 received, 0 already there\n"_s);
        QCOMPARE(ServerCount(), 3);
        // Once more changes nothing.
        QCOMPARE(CreateSchema(FServer.AdminUrl(FDatabase), administrator).Code, int(ExitSuccess));
        QCOMPARE(laptop.Sync().Output, u"0 sent, 0 received, 0 already there\n"_s);
    }

    void aSchemaOfAnotherOwnerIsRefused() {
        QVERIFY2(FServer.Admin({u"DROP SCHEMA zybeacon CASCADE"_s, u"CREATE ROLE intruder NOLOGIN"_s,
                                u"CREATE SCHEMA zybeacon AUTHORIZATION intruder"_s},
                               FDatabase),
                 qPrintable(FServer.ErrorText()));
        TLaptop administrator(u"admin"_s);
        const TRun run = CreateSchema(FServer.AdminUrl(FDatabase), administrator);
        QVERIFY(FServer.Admin({u"DROP SCHEMA zybeacon"_s, u"DROP ROLE intruder"_s}, FDatabase));
        QCOMPARE(run.Code, int(ExitSyncFailed));
        QVERIFY2(run.Errors.contains(u"belongs to intruder, not to zybeacon_owner"_s),
                 qPrintable(run.Errors));
    }

    void theDatabaseOwnerWithCreateRoleMayMakeTheStore() {
        const QString database = FDatabase + u"_own"_s;
        QVERIFY2(FServer.Admin({u"CREATE ROLE fleetadmin LOGIN CREATEROLE PASSWORD 'fleetadmin-password'"_s,
                                u"CREATE DATABASE %1 OWNER fleetadmin"_s.arg(database)}),
                 qPrintable(FServer.ErrorText()));
        QString url = u"postgresql://fleetadmin@/%1?host=%2&port=%3"_s.arg(database, FServer.SocketFolder())
                          .arg(FServer.Port());
        if (FServer.External()) { // no socket: over loopback with its password
            FServer.RememberPassword(u"fleetadmin"_s, database, u"fleetadmin-password"_s);
            url = u"postgresql://fleetadmin@127.0.0.1:%1/%2?sslmode=disable"_s.arg(FServer.Port())
                      .arg(database);
        }
        TLaptop administrator(u"admin"_s);
        TRun run = CreateSchema(url, administrator);
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QVERIFY2(run.Output.contains(u"createuser --pwprompt"_s), qPrintable(run.Output));
        run = CreateSchema(url, administrator);
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        FServer.RememberPassword(u"tech1"_s, database, u"tech1-password"_s);
        TLaptop laptop(u"laptop-a"_s);
        laptop.Record(4711, 1);
        run = laptop.Sync(FServer.LoginUrl(u"tech1"_s, database));
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
    }

    void cleanupTestCase() {
        FServer.Stop();
    }
};

QTEST_GUILESS_MAIN(TestCliSync)
#include "tst_clisync.moc"
