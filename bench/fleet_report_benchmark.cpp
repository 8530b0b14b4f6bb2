// The fleet report over a large history: 1,000 beacons with 20 visits each by default, recorded in a real
// history file first (not measured), then the whole of zybeacon report measured per format: reading the
// history, building the report and writing it (HTML, PDF, CSV). Prints one line per format with the best
// and the median of the runs. With --write FOLDER it also keeps the three files there (the pictures in the
// README come from --beacons 14 --visits 12 --lang fr --write FOLDER), with --keep-history FOLDER the
// history (to time the zybeacon program on it: XDG_DATA_HOME=FOLDER/.. with FOLDER ending in zybeaconcfg).
//
//   fleet_report_benchmark [--beacons N] [--visits N] [--runs N] [--lang fr|en] [--write FOLDER]
//                          [--keep-history FOLDER]

#include "history/HistoryStore.h"
#include "history/VisitRow.h"
#include "lang/TranslationTable.h"
#include "profile/HexBackup.h"
#include "profile/WholeFile.h"
#include "report/FleetReport.h"
#include "report/ReportCsv.h"
#include "report/ReportHtml.h"
#include "report/ReportPdf.h"
#include "report/ReportSource.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

TBeaconConfig Standard() {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    TBeaconSchedule &slot = config.Schedules[2];
    slot.Enabled = 1;
    slot.FromDay = 1;
    slot.FromHour = 21;
    slot.FromMinute = 30;
    slot.ToDay = 31;
    slot.ToMonth = 11;
    slot.ToHour = 6;
    slot.DaysOfWeek = 0x7f;
    slot.FlashMode = 0x10;
    return config;
}

// Each beacon a battery that falls (most), holds or rises, visits every two weeks or so, a clock that
// drifts a little (and now and then a lot), its Wi-Fi network, now and then a configuration that is not
// the standard and a last visit that failed.
bool FillHistory(const QString &path, int beacons, int visits, const QDateTime &now) {
    THistoryStore store(path);
    QRandomGenerator random(20261216);
    // Stored as a team's server hands visits over, thousands to a transaction: a million visits recorded
    // one by one would take minutes. They are read back as any other visit.
    constexpr qsizetype BatchSize = 10000;
    QList<THistoryVisit> batch;
    qint64 sequence = 0;
    const auto storeBatch = [&] {
        if (batch.isEmpty())
            return true;
        sequence += batch.size();
        const bool stored = store.ReceiveVisits(u"benchmark"_s, batch, sequence).has_value();
        batch.clear();
        if (!stored)
            std::fprintf(stderr, "fleet_report_benchmark: %s\n", qPrintable(store.ErrorText()));
        return stored;
    };
    for (int node = 1; node <= beacons; ++node) {
        const double start = 12.5 + random.bounded(0.7);
        const double perDay = -0.001 - random.bounded(0.0065) + (node % 9 == 0 ? 0.008 : 0.0);
        TBeaconConfig config = Standard();
        if (node % 7 == 0)
            config.Schedules[2].FromHour = 20;
        if (node % 11 == 0)
            config.Slave1 = quint16(node);
        const int lastDaysAgo = node % 13 == 0 ? 120 : int(random.bounded(30));
        for (int visit = 0; visit < visits; ++visit) {
            const int daysAgo = lastDaysAgo + (visits - 1 - visit) * 14;
            THistoryVisit record;
            record.Node = quint16(node);
            record.RecordedAt = now.addDays(-daysAgo);
            const double volts = start + perDay * double((visits - 1) * 14 - (daysAgo - lastDaysAgo));
            record.BatteryVolts = volts;
            record.BatteryRaw = quint16((volts - 0.7) / 0.0162);
            record.Version = u"2.4.1"_s;
            record.ComputerClock = record.RecordedAt.toSecsSinceEpoch();
            record.DeviceClock = qint32(*record.ComputerClock + (node % 6 == 0 ? 900 : node % 5 * 40));
            record.Config = config;
            record.Network = u"BALISE-%1"_s.arg(node, 5, 10, QChar(u'0'));
            record.Source = VisitSource::Window;
            record.Outcome = VisitOutcome::Complete;
            if (visit == visits - 1 && node % 8 == 0) {
                record.Source = VisitSource::Provision;
                record.Outcome = node % 16 == 0 ? u"failed: no acknowledgement"_s
                                                : u"failed: connection lost (Connection refused)"_s;
            }
            record.Uuid = NewVisitUuid();
            record.Id = sequence + batch.size() + 1;
            batch.append(record);
            if (batch.size() == BatchSize && !storeBatch())
                return false;
        }
    }
    return storeBatch();
}

struct TFormat {
    const char *Name;
    std::function<bool(const TFleetReport &, QByteArray &, QString &)> Write;
};

} // namespace

int main(int argc, char *argv[]) {
    QString why;
    std::unique_ptr<QCoreApplication> application = MakeReportPdfApplication(argc, argv, why);
    if (!application) {
        std::fprintf(stderr, "fleet_report_benchmark: %s\n", qPrintable(why));
        return 1;
    }
    QCommandLineParser parser;
    const QCommandLineOption beaconsOption(u"beacons"_s, {}, u"N"_s, u"1000"_s);
    const QCommandLineOption visitsOption(u"visits"_s, {}, u"N"_s, u"20"_s);
    const QCommandLineOption runsOption(u"runs"_s, {}, u"N"_s, u"5"_s);
    const QCommandLineOption writeOption(u"write"_s, {}, u"FOLDER"_s);
    const QCommandLineOption langOption(u"lang"_s, {}, u"LANG"_s, u"en"_s);
    const QCommandLineOption keepOption(u"keep-history"_s, {}, u"FOLDER"_s);
    parser.addOptions({beaconsOption, visitsOption, runsOption, writeOption, langOption, keepOption});
    parser.process(*application);
    const int beacons = parser.value(beaconsOption).toInt();
    const int visits = parser.value(visitsOption).toInt();
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QTemporaryDir folder;
    const QString history = folder.filePath(u"history.sqlite"_s);
    const QString standard = folder.filePath(u"standard.hex"_s);
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    QElapsedTimer filling;
    filling.start();
    if (!FillHistory(history, beacons, visits, now) ||
        !ReplaceFileWhole(standard, ConfigToHex(Standard())).isEmpty())
        return 1;
    std::printf("history of %d beacons x %d visits recorded in %.1f s (not measured)\n", beacons, visits,
                double(filling.elapsed()) / 1000.0);
    if (parser.isSet(keepOption)) {
        // The file with its log beside it, and the standard.
        const QDir kept(parser.value(keepOption));
        for (const QFileInfo &file : QDir(folder.path()).entryInfoList(QDir::Files)) {
            QFile::remove(kept.filePath(file.fileName()));
            if (!QFile::copy(file.filePath(), kept.filePath(file.fileName())))
                return 1;
        }
    }

    const QList<TFormat> formats{
        {"html",
         [](const TFleetReport &report, QByteArray &bytes, QString &) {
             bytes = FleetReportHtml(report);
             return true;
         }},
        {"pdf", [](const TFleetReport &report, QByteArray &bytes,
                   QString &error) { return FleetReportPdf(report, bytes, error); }},
        {"csv",
         [](const TFleetReport &report, QByteArray &bytes, QString &) {
             bytes = FleetReportCsv(report);
             return true;
         }},
    };
    for (const TFormat &format : formats) {
        QList<double> seconds;
        QByteArray bytes;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            TReportOptions options;
            options.Now = now;
            options.Language = parser.value(langOption) == u"fr" ? LANGUAGE_FRENCH : LANGUAGE_ENGLISH;
            QString error;
            const auto report = FleetReportOfHistory(history, standard, options, error);
            if (!report || !format.Write(*report, bytes, error)) {
                std::fprintf(stderr, "fleet_report_benchmark: %s: %s\n", format.Name, qPrintable(error));
                return 1;
            }
            seconds.append(double(timer.nsecsElapsed()) / 1e9);
        }
        std::sort(seconds.begin(), seconds.end());
        std::printf(
            "report %-4s %5d beacons x %2d visits: best %.3f s, median %.3f s over %d runs, %lld bytes\n",
            format.Name, beacons, visits, seconds.front(), seconds[seconds.size() / 2], runs,
            static_cast<long long>(bytes.size()));
        if (parser.isSet(writeOption)) {
            const QString path =
                parser.value(writeOption) + u"/fleet-report."_s + QString::fromLatin1(format.Name);
            if (const QString error = ReplaceFileWhole(path, bytes); !error.isEmpty()) {
                std::fprintf(stderr, "fleet_report_benchmark: %s\n", qPrintable(error));
                return 1;
            }
        }
    }
    return 0;
}
