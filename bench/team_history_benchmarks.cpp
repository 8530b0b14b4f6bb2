// A team's history at scale, and its sync with the team server:
//  - a laptop's file of 1,000,000 visits of 10,000 beacons: the history dialog opened on a beacon until
//    shown, `zybeacon history NODE` as a process, each against the floor of the same without the
//    visits (an empty history);
//  - with the test's own PostgreSQL server (one started in a temporary folder, on loopback): 100,000
//    visits pushed in one sync, then a sync with nothing new.
// Prints the median of each, the targets beside them. Run on demand (bench/team-history.sh), never as a
// test. Arguments: the zybeacon program; optionally a file to keep the million visits in between runs.
// ZY_BENCH_NO_SYNC=1 leaves the sync out.

#include "HistoryDialog.h"
#include "HistoryStore.h"
#include "PostgresServer.h"
#include "TeamServer.h"
#include "TeamSync.h"
#include "TsiLang.h"
#include "VisitRow.h"
#include "WindowExposure.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int Beacons = 10000;
constexpr int VisitsPerBeacon = 100;

double MedianMs(int runs, const std::function<bool()> &measure) {
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        if (!measure())
            return -1;
        times.append(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

THistoryVisit SampleVisit(quint16 node, int sequence) {
    THistoryVisit visit;
    visit.RecordedAt =
        QDateTime(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(sequence) * 3600 + node);
    visit.Node = node;
    TBeaconInfo info{};
    info.Clock = static_cast<std::int32_t>(visit.RecordedAt.toSecsSinceEpoch() + sequence % 200);
    info.Version[0] = 2;
    info.Version[1] = 4;
    info.Version[2] = 1;
    info.BatteryRaw = static_cast<std::uint16_t>(800 - sequence % 100);
    visit.SetInfo(info, visit.RecordedAt);
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 0x10;
    config.Slave1 = static_cast<std::uint16_t>(sequence / 10);
    config.Schedules[0] = {1, 1, 5, 21, 30, 15, 8, 5, 45, 0x60, 0x30};
    visit.Config = config;
    visit.Uuid = NewVisitUuid();
    visit.Origin = u"laptop-%1"_s.arg(sequence % 7);
    visit.Source = VisitSource::Window;
    visit.Outcome = VisitOutcome::Complete;
    return visit;
}

// The visits go in as one transaction through a connection of the benchmark's own: recording them one
// by one, as the programs do, would take an hour. The store makes the file and its layout first.
bool FillHistory(const QString &path, int beacons, int visitsPerBeacon) {
    {
        THistoryStore store(path);
        if (!store.Open()) {
            std::fprintf(stderr, "team_history_benchmarks: %s\n", qPrintable(store.ErrorText()));
            return false;
        }
    }
    bool filled = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fill"_s);
        database.setDatabaseName(path);
        database.open();
        QSqlQuery query(database);
        query.exec(u"PRAGMA synchronous = OFF"_s);
        database.transaction();
        query.prepare(u"INSERT INTO visit (%1) VALUES %2"_s.arg(
            VisitValueColumns(), VisitValuePlaceholders(TVisitDatabase::Sqlite)));
        filled = true;
        for (int sequence = 0; sequence < visitsPerBeacon && filled; ++sequence) {
            for (int node = 0; node < beacons && filled; ++node) {
                BindVisit(query, 0, SampleVisit(quint16(node), sequence));
                filled = query.exec();
            }
        }
        if (!filled)
            std::fprintf(stderr, "team_history_benchmarks: %s\n", qPrintable(query.lastError().text()));
        database.commit();
        query.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    }
    QSqlDatabase::removeDatabase(u"fill"_s);
    return filled;
}

void Report(const char *what, double measured, double floor, const char *target) {
    std::printf("%-58s %9.1f ms   (floor %7.1f ms)   target %s\n", what, measured, floor, target);
}

void MeasureScale(const TsiLang &lang, const QString &client, const QString &kept) {
    QTemporaryDir folder;
    const QString big = folder.filePath(u"million.sqlite"_s);
    const QString empty = folder.filePath(u"empty.sqlite"_s);
    QElapsedTimer clock;
    clock.start();
    // Making the file takes a minute or two: a copy may be kept between runs.
    if (!kept.isEmpty() && QFile::exists(kept)) {
        QFile::copy(kept, big);
    } else {
        if (!FillHistory(big, Beacons, VisitsPerBeacon))
            return;
        if (!kept.isEmpty())
            QFile::copy(big, kept);
    }
    if (!FillHistory(empty, 0, 0))
        return;
    std::printf("history of %d visits of %d beacons ready in %.1f s\n", Beacons * VisitsPerBeacon, Beacons,
                double(clock.elapsed()) / 1000);

    int node = 1;
    const auto dialogOn = [&](const QString &path, bool expectVisits) {
        THistoryDialog dialog(path, quint16(node), lang);
        node = (node * 7919) % Beacons;
        dialog.show();
        return WaitUntilExposed(dialog) && (dialog.ShownVisits().size() == VisitsPerBeacon || !expectVisits);
    };
    dialogOn(big, true); // the file into the system's cache, as on a laptop that has used it
    const double dialog = MedianMs(15, [&] { return dialogOn(big, true); });
    const double dialogFloor = MedianMs(15, [&] { return dialogOn(empty, false); });
    Report("history dialog opened on a beacon (1,000,000 visits)", dialog, dialogFloor, "< 100 ms");

    // The client reads the history where the programs keep it: the data folder is pointed at each file.
    const auto history = [&] {
        QProcess process;
        process.start(client, {u"history"_s, QString::number(node), u"--json"_s});
        node = (node * 7919) % Beacons;
        return process.waitForFinished(10000) && process.exitCode() == 0;
    };
    QDir(folder.path()).mkpath(u"big/zybeaconcfg"_s);
    QDir(folder.path()).mkpath(u"empty/zybeaconcfg"_s);
    QFile::rename(big, folder.filePath(u"big/zybeaconcfg/history.sqlite"_s));
    QFile::rename(empty, folder.filePath(u"empty/zybeaconcfg/history.sqlite"_s));
    qputenv("XDG_DATA_HOME", folder.filePath(u"big"_s).toLocal8Bit());
    history();
    const double client1 = MedianMs(15, history);
    qputenv("XDG_DATA_HOME", folder.filePath(u"empty"_s).toLocal8Bit());
    const double clientFloor = MedianMs(15, history);
    Report("zybeacon history NODE --json (1,000,000 visits)", client1, clientFloor, "< 100 ms");
}

void MeasureSync() {
    TPostgresServer server;
    if (!server.Start()) {
        std::printf("sync: no PostgreSQL server: %s\n", qPrintable(server.ErrorText()));
        return;
    }
    QString why;
    server.Admin({u"CREATE DATABASE fleet"_s});
    TTeamServer administrator(*ParseTeamServerAddress(server.AdminUrl(u"fleet"_s), why));
    if (!administrator.Connect() || !administrator.CreateSchema()) {
        std::printf("sync: %s\n", qPrintable(administrator.ErrorText()));
        return;
    }
    server.Admin({u"CREATE ROLE bench LOGIN PASSWORD 'bench-password' IN ROLE zybeacon_technician"_s});
    server.RememberPassword(u"bench"_s, u"fleet"_s, u"bench-password"_s);

    QTemporaryDir folder;
    const QString laptop = folder.filePath(u"history.sqlite"_s);
    constexpr int Pushed = 100000;
    if (!FillHistory(laptop, 1000, Pushed / 1000))
        return;
    TSyncRequest request;
    request.HistoryPath = laptop;
    request.Server = *ParseTeamServerAddress(server.LoginUrl(u"bench"_s, u"fleet"_s), why);
    request.Origin = u"laptop-0"_s;

    // The push alone, as the sync does it: batches of the visits recorded here, each one transaction.
    {
        THistoryStore store(laptop);
        TTeamServer team(request.Server);
        if (!team.Connect()) {
            std::printf("sync: %s\n", qPrintable(team.ErrorText()));
            return;
        }
        QElapsedTimer clock;
        clock.start();
        int sent = 0;
        for (qint64 after = 0;;) {
            const auto visits = store.VisitsToSend(after, request.BatchSize);
            if (!visits || visits->isEmpty())
                break;
            if (const auto batch = team.Send(*visits))
                sent += batch->Added;
            after = visits->back().Id;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        std::printf("%-58s %9.1f ms   %.0f visits/s   target >= 10,000/s\n",
                    "push: 100,000 visits to the server", ms, sent / (ms / 1000));
    }
    // The first whole sync of a second laptop: the 100,000 visits received.
    const QString second = folder.filePath(u"second.sqlite"_s);
    FillHistory(second, 0, 0);
    request.HistoryPath = second;
    QElapsedTimer clock;
    clock.start();
    const TSyncResult first = SyncHistory(request);
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;
    if (!first.Ok()) {
        std::printf("sync: %s\n", qPrintable(first.Error));
        return;
    }
    std::printf("%-58s %9.1f ms   %.0f visits/s\n", "sync: 100,000 visits received by another laptop",
                firstMs, first.Counts.Received / (firstMs / 1000));
    const double empty = MedianMs(15, [&] { return SyncHistory(request).Ok(); });
    // Its floor: logging in to the server and no more (a new connection, the password's exchange).
    const double login = MedianMs(15, [&] {
        TTeamServer team(request.Server);
        return team.Connect();
    });
    Report("sync with nothing new", empty, login, "< 100 ms");
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString client = arguments.value(1);
    QTemporaryDir settings;
    // The benchmark's own settings and data, never the user's.
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());

    QWidget form;
    TsiLangDispatcher dispatcher;
    TsiLang lang(&form);
    lang.SetLangDispatcher(&dispatcher);
    dispatcher.SetActiveLanguage(2);

    if (!client.isEmpty())
        MeasureScale(lang, client, arguments.value(2));
    else
        std::printf("usage: team_history_benchmarks PATH-TO-zybeacon (the scale measures need the client)\n");
    if (qEnvironmentVariableIsEmpty("ZY_BENCH_NO_SYNC"))
        MeasureSync();
    return 0;
}
