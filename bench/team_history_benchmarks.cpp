// A team's history at scale, and its sync with the team server:
//  - a laptop's file of 1,000,000 visits of 10,000 beacons: the history dialog opened on a beacon until
//    shown, `zybeacon history NODE` as a process, each against the floor of the same without the
//    visits (an empty history);
//  - with the bench's own PostgreSQL server (one started in a temporary folder, on loopback): 100,000
//    visits pushed, a new laptop's first pull of 1,000,000 visits (time, bytes written, peak memory), a
//    sync with nothing new; the push and the pull each beside PostgreSQL's own COPY of the same rows.
// Prints the median of each, the targets beside them. Run on demand (bench/team-history.sh), never as a
// test. Arguments: the zybeacon program; optionally a file to keep the million visits in between runs.
// ZY_BENCH_NO_SYNC=1 leaves the sync out; ZY_BENCH_NO_SCALE=1 the file of a million visits.

#include "app/history/HistoryDialog.h"
#include "app/lang/TsiLang.h"
#include "bench/WindowExposure.h"
#include "history/HistoryStore.h"
#include "history/TeamServer.h"
#include "history/TeamSync.h"
#include "history/VisitRow.h"
#include "profile/HexBackup.h"
#include "tests/support/PostgresServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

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

    // The fleet report over every visit, as a process: its time, and the largest memory of the processes
    // run so far (the report's; the others only list one beacon).
    qputenv("XDG_DATA_HOME", folder.filePath(u"big"_s).toLocal8Bit());
    const auto report = [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(client, {u"report"_s, u"--format"_s, u"csv"_s});
        return process.waitForFinished(120000) && process.exitCode() == 0;
    };
    const double reportMs = MedianMs(3, report);
    long peakKiB = -1;
#ifdef Q_OS_UNIX
    rusage children{};
    if (getrusage(RUSAGE_CHILDREN, &children) == 0)
        peakKiB = children.ru_maxrss;
#endif
    std::printf("%-58s %9.1f ms   (peak %5ld MB)        target < 5 s, < 300 MB\n",
                "zybeacon report --format csv (1,000,000 visits)", reportMs, peakKiB / 1024);
}

// What the process has written (every write call: the history's file, its log, the few bytes of the
// statements) and its peak memory since the peak was last reset (Linux).
qint64 ProcessField(const QString &file, const QString &field) {
    QFile status(file);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field.toLatin1() + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}
qint64 WrittenBytes() {
    return ProcessField(u"/proc/self/io"_s, u"wchar"_s);
}
qint64 PeakMemoryKiB() {
    return ProcessField(u"/proc/self/status"_s, u"VmHWM"_s);
}
qint64 MemoryKiB() {
    return ProcessField(u"/proc/self/status"_s, u"VmRSS"_s);
}
void ResetPeakMemory() {
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// psql as the server's superuser over its socket; the seconds it took, or a negative number.
double PsqlSeconds(const TPostgresServer &server, const QString &command) {
    QProcess psql;
    QElapsedTimer clock;
    clock.start();
    psql.start(u"psql"_s, {u"-X"_s, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-h"_s, server.SocketFolder(),
                           u"-p"_s, QString::number(server.Port()), u"-U"_s, u"postgres"_s, u"-d"_s,
                           u"fleet"_s, u"-c"_s, command});
    if (!psql.waitForFinished(600000) || psql.exitCode() != 0) {
        std::fprintf(stderr, "team_history_benchmarks: psql: %s\n", psql.readAllStandardError().constData());
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

struct TTableRow {
    QString What;
    QString Figure;
    QString Floor;
    QString Target;
};

void PrintTable(const QList<TTableRow> &rows) {
    std::printf("\n| %-44s | %-34s | %-38s | %-10s |\n", "measure", "figure", "floor", "target");
    std::printf("|%s|%s|%s|%s|\n", QByteArray(46, '-').constData(), QByteArray(36, '-').constData(),
                QByteArray(40, '-').constData(), QByteArray(12, '-').constData());
    for (const TTableRow &row : rows)
        std::printf("| %-44s | %-34s | %-38s | %-10s |\n", qPrintable(row.What), qPrintable(row.Figure),
                    qPrintable(row.Floor), qPrintable(row.Target));
}

QString PerSecond(double count, double seconds) {
    return u"%1 visits/s"_s.arg(QLocale(QLocale::English).toString(qint64(count / seconds)));
}

// The sync against the bench's own PostgreSQL server, each figure beside PostgreSQL's own COPY of the
// same rows on this machine (its floor):
//  - push: 100,000 visits of one laptop sent, as the sync sends them, against COPY into a table of the
//    same shape and indexes;
//  - first pull: a new laptop receiving 1,000,000 visits of other laptops, against COPY of them out of
//    the server; with what it wrote beside the file it made, and its peak memory beside that before;
//  - a sync with nothing new, against logging in.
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
    QList<TTableRow> table;

    QTemporaryDir folder;
    const QString laptop = folder.filePath(u"history.sqlite"_s);
    constexpr int Pushed = 100000;
    constexpr int Pulled = 1000000;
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
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const QString columns = VisitValueColumns();
        const QString rows = folder.filePath(u"rows.copy"_s);
        // The same rows copied into a table of the same shape and indexes, numbered by a sequence of its
        // own (the team's table numbers its visits in a trigger, which a copy of its shape lacks).
        double copy = -1;
        if (PsqlSeconds(server, u"\\copy (SELECT %1 FROM zybeacon.visit ORDER BY seq) TO '%2'"_s.arg(
                                    columns, rows)) >= 0 &&
            PsqlSeconds(server,
                        u"CREATE TABLE zybeacon.copy_floor (LIKE zybeacon.visit INCLUDING ALL); "
                        u"CREATE SEQUENCE zybeacon.copy_floor_seq; ALTER TABLE zybeacon.copy_floor "
                        u"ALTER seq SET DEFAULT nextval('zybeacon.copy_floor_seq'), "
                        u"ALTER received_utc SET DEFAULT now(), ALTER sent_by SET DEFAULT session_user"_s) >=
                0)
            copy = PsqlSeconds(server, u"\\copy zybeacon.copy_floor (%1) FROM '%2'"_s.arg(columns, rows));
        PsqlSeconds(
            server,
            u"DROP TABLE IF EXISTS zybeacon.copy_floor; DROP SEQUENCE IF EXISTS zybeacon.copy_floor_seq"_s);
        table.append({u"push: 100,000 visits"_s,
                      u"%1 (%2 s)"_s.arg(PerSecond(sent, seconds)).arg(seconds, 0, 'f', 1),
                      copy < 0 ? u"-"_s : u"COPY in: "_s + PerSecond(Pushed, copy), u"-"_s});
    }

    // The server's other 900,000 visits, made by the server itself.
    const QString config = QString::fromLatin1(ConfigToHex(*SampleVisit(1, 1).Config));
    if (!server.Admin({uR"(INSERT INTO zybeacon.visit (uuid, origin, recorded_utc, node, version, battery_raw,
                              battery_volts, device_clock, computer_clock, source, outcome, config_hex, network)
                           SELECT gen_random_uuid(), 'laptop-' || (1 + g % 6),
                                  timestamptz '2021-01-01 08:00Z' + g * interval '1 minute', g % 10000, '2.4.1',
                                  800 - g % 100, (800 - g % 100) * 0.0171, 1609488000 + g * 60 + g % 200,
                                  1609488000 + g * 60, 'window', 'complete', '%1', 'BALISE-' || (g % 10000)
                           FROM generate_series(1, %2) AS g)"_s.arg(config)
                           .arg(Pulled - Pushed)},
                      u"fleet"_s)) {
        std::printf("sync: %s\n", qPrintable(server.ErrorText()));
        return;
    }
    // As a server that has had its visits a while: the planner's statistics of them taken.
    server.Admin({u"ANALYZE zybeacon.visit"_s}, u"fleet"_s);
    const double copyOut =
        PsqlSeconds(server, u"\\copy (SELECT %1 FROM zybeacon.visit ORDER BY seq) TO '/dev/null'"_s.arg(
                                VisitSelectList(TVisitDatabase::Postgres, u"seq"_s)));

    // What the pull's reading from the server takes alone, batch by batch as the sync reads.
    double readSeconds = -1;
    if (TTeamServer team(request.Server); team.Connect()) {
        QElapsedTimer clock;
        clock.start();
        qint64 read = 0;
        for (qint64 through = 0;;) {
            const auto batch = team.VisitsAfter(through, request.ReceiveBatchSize);
            if (!batch || batch->Through == through)
                break;
            read += batch->Visits.size();
            through = batch->Through;
        }
        if (read == Pulled)
            readSeconds = double(clock.nsecsElapsed()) / 1e9;
    }

    // The first whole sync of a new laptop: the 1,000,000 visits received.
    const QString second = folder.filePath(u"second.sqlite"_s);
    FillHistory(second, 0, 0);
    request.HistoryPath = second;
    request.Origin = u"laptop-new"_s;
    const qint64 memoryBefore = MemoryKiB();
    ResetPeakMemory();
    const qint64 writtenBefore = WrittenBytes();
    QElapsedTimer clock;
    clock.start();
    const TSyncResult first = SyncHistory(request);
    const double firstSeconds = double(clock.nsecsElapsed()) / 1e9;
    const qint64 written = WrittenBytes() - writtenBefore;
    const qint64 peak = PeakMemoryKiB();
    if (!first.Ok()) {
        std::printf("sync: %s\n", qPrintable(first.Error));
        return;
    }
    const qint64 fileBytes = QFileInfo(second).size() + QFileInfo(second + u"-wal"_s).size();
    table.append(
        {u"first pull: %1 visits"_s.arg(QLocale(QLocale::English).toString(first.Counts.Received)),
         u"%1 s, %2"_s.arg(firstSeconds, 0, 'f', 1).arg(PerSecond(first.Counts.Received, firstSeconds)),
         copyOut < 0 ? u"-"_s : u"COPY out: "_s + PerSecond(Pulled, copyOut), u"< 15 s"_s});
    table.append({u"first pull: the reading from the server alone"_s,
                  u"%1 s, %2"_s.arg(readSeconds, 0, 'f', 1).arg(PerSecond(Pulled, readSeconds)),
                  copyOut < 0 ? u"-"_s : u"COPY out: "_s + PerSecond(Pulled, copyOut), u"-"_s});
    table.append(
        {u"first pull: bytes written"_s,
         u"%1 MB, %2 x the file"_s.arg(written / 1000000).arg(double(written) / double(fileBytes), 0, 'f', 2),
         u"the file: %1 MB"_s.arg(fileBytes / 1000000), u"<= 3 x"_s});
    table.append({u"first pull: peak memory"_s, u"%1 MB"_s.arg(peak / 1024),
                  u"before the pull: %1 MB"_s.arg(memoryBefore / 1024), u"flat"_s});

    const double empty = MedianMs(15, [&] { return SyncHistory(request).Ok(); });
    // Its floor: logging in to the server and no more (a new connection, the password's exchange).
    const double login = MedianMs(15, [&] {
        TTeamServer team(request.Server);
        return team.Connect();
    });
    table.append({u"sync with nothing new"_s, u"%1 ms"_s.arg(empty, 0, 'f', 1),
                  u"logging in: %1 ms"_s.arg(login, 0, 'f', 1), u"< 100 ms"_s});
    PrintTable(table);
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

    const bool scale = qEnvironmentVariableIsEmpty("ZY_BENCH_NO_SCALE");
    if (scale && !client.isEmpty())
        MeasureScale(lang, client, arguments.value(2));
    else if (scale)
        std::printf("usage: team_history_benchmarks PATH-TO-zybeacon (the scale measures need the client)\n");
    if (qEnvironmentVariableIsEmpty("ZY_BENCH_NO_SYNC"))
        MeasureSync();
    return 0;
}
