// Several laptops syncing with the team server at once, round after round, some of their zybeacon sync
// processes killed at a random moment, while another laptop's sync stays in its transaction across each
// round: at the end every visit is on every laptop exactly once. Laptops reading while a transaction that
// holds a smaller number is still open is what this catches: a reader that moved past that number would
// never receive its visits.

#include "history/HistoryStore.h"
#include "history/TeamServer.h"
#include "tests/support/PostgresServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Laptops = 4;
// About a minute on a loaded machine, whatever the number of rounds that takes.
constexpr qint64 RoundsForMs = 40000;

class TLaptop {
public:
    explicit TLaptop(QString name) : FName(std::move(name)) {
        QDir().mkpath(FFolder.filePath(u"config/zybeaconcfg"_s));
        QSettings settings(FFolder.filePath(u"config/zybeaconcfg/team.ini"_s), QSettings::IniFormat);
        settings.setValue(u"team/origin"_s, FName);
    }
    QString HistoryPath() const { return FFolder.filePath(u"data/zybeaconcfg/history.sqlite"_s); }

    bool Record(int count) {
        THistoryStore store(HistoryPath());
        store.SetOrigin(FName);
        for (int index = 0; index < count; ++index) {
            THistoryVisit visit;
            visit.RecordedAt = QDateTime::currentDateTimeUtc();
            visit.Node = static_cast<quint16>(QRandomGenerator::global()->bounded(1, 60000));
            visit.Source = VisitSource::Read;
            visit.Outcome = VisitOutcome::Complete;
            if (!store.Record(visit))
                return false;
        }
        return true;
    }

    // zybeacon sync as its own process, with this laptop's folders.
    std::unique_ptr<QProcess> StartSync(const QString &url) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, FFolder.filePath(u"data"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, FFolder.filePath(u"config"_s));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(ZYBEACON_PROGRAM), {u"sync"_s, u"--server"_s, url});
        return process;
    }

    // The uuids of the visits the laptop holds, and how many rows hold them.
    std::pair<QSet<QString>, int> Visits() const {
        THistoryStore store(HistoryPath(), THistoryAccess::ReadOnly);
        const auto visits = store.Visits();
        QSet<QString> uuids;
        if (!visits)
            return {uuids, -1};
        for (const THistoryVisit &visit : *visits)
            uuids.insert(visit.Uuid);
        return {uuids, int(visits->size())};
    }

private:
    QString FName;
    QTemporaryDir FFolder;
};

} // namespace

class TestTeamConcurrency : public QObject {
    Q_OBJECT

    TPostgresServer FServer;

private slots:
    void initTestCase() {
        QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorText()));
        QVERIFY2(FServer.Admin({u"CREATE DATABASE fleet"_s}), qPrintable(FServer.ErrorText()));
        QVERIFY2(FServer.Admin(SqlStatements(TeamSchemaSql()), u"fleet"_s), qPrintable(FServer.ErrorText()));
        QVERIFY2(
            FServer.Admin({u"CREATE ROLE tech LOGIN PASSWORD 'tech-password' IN ROLE zybeacon_technician"_s}),
            qPrintable(FServer.ErrorText()));
        FServer.RememberPassword(u"tech"_s, u"fleet"_s, u"tech-password"_s);
    }

    void everyVisitReachesEveryLaptopOnce() {
        const QString url = FServer.LoginUrl(u"tech"_s, u"fleet"_s);
        std::vector<std::unique_ptr<TLaptop>> laptops;
        for (int index = 0; index < Laptops; ++index)
            laptops.push_back(std::make_unique<TLaptop>(u"laptop-%1"_s.arg(index)));

        // The laptop whose sync stays in its transaction while the others sync.
        QSqlDatabase slow = QSqlDatabase::addDatabase(u"QPSQL"_s, u"slow-laptop"_s);
        slow.setHostName(u"127.0.0.1"_s);
        slow.setPort(FServer.Port());
        slow.setUserName(u"tech"_s);
        slow.setDatabaseName(u"fleet"_s);
        slow.setConnectOptions(u"sslmode=disable"_s);
        QVERIFY2(slow.open(), qPrintable(slow.lastError().text()));
        QSqlQuery slowQuery(slow);
        int slowVisits = 0;

        QRandomGenerator random(20261216);
        QElapsedTimer clock;
        clock.start();
        int rounds = 0;
        int killed = 0;
        int recorded = 0;
        while (clock.elapsed() < RoundsForMs) {
            ++rounds;
            for (const auto &laptop : laptops) {
                const int count = random.bounded(1, 6);
                QVERIFY(laptop->Record(count));
                recorded += count;
            }
            QVERIFY(slowQuery.exec(u"BEGIN"_s));
            const int added = random.bounded(1, 4);
            for (int index = 0; index < added; ++index)
                QVERIFY2(
                    slowQuery.exec(u"INSERT INTO zybeacon.visit (uuid, origin, recorded_utc, node, source, "
                                   u"outcome) VALUES (gen_random_uuid(), 'slow', now(), 1, 'read', "
                                   u"'complete')"_s),
                    qPrintable(slowQuery.lastError().text()));
            slowVisits += added;
            recorded += added;

            std::vector<std::unique_ptr<QProcess>> syncs;
            for (const auto &laptop : laptops)
                syncs.push_back(laptop->StartSync(url));
            // Some are killed in the middle (a lid closed, a crash), the others left to finish; the open
            // transaction ends meanwhile.
            QTest::qWait(random.bounded(5, 80));
            for (auto &sync : syncs) {
                if (random.bounded(4) == 0 && sync->state() == QProcess::Running) {
                    sync->kill();
                    ++killed;
                }
            }
            QTest::qWait(random.bounded(0, 150));
            QVERIFY(slowQuery.exec(u"COMMIT"_s));
            for (auto &sync : syncs)
                QVERIFY(sync->state() == QProcess::NotRunning || sync->waitForFinished(60000));
        }
        slow.close();
        slowQuery = QSqlQuery();
        slow = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"slow-laptop"_s);

        // Once nothing runs any more, two plain syncs each bring every laptop up to date.
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto &laptop : laptops) {
                const auto sync = laptop->StartSync(url);
                QVERIFY(sync->state() == QProcess::NotRunning || sync->waitForFinished(60000));
                QVERIFY2(sync->exitCode() == 0, sync->readAll().constData());
            }
        }
        qInfo("%d rounds, %d syncs killed, %d visits held open across a round", rounds, killed, slowVisits);

        const auto [first, firstRows] = laptops.front()->Visits();
        for (const auto &laptop : laptops) {
            const auto [uuids, rows] = laptop->Visits();
            QCOMPARE(rows, int(uuids.size()));     // none twice
            QCOMPARE(int(uuids.size()), recorded); // none missing
            QVERIFY(uuids == first);
        }
    }

    void cleanupTestCase() { FServer.Stop(); }
};

QTEST_GUILESS_MAIN(TestTeamConcurrency)
#include "tst_teamconcurrency.moc"
