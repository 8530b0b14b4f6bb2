// zybeacon report over a known history recorded through the simulated beacon with fixed clocks: the CSV's
// rows, order, trends, predicted dates and differences exactly; the summary; the HTML fetching nothing;
// the trend's least squares; the command line's errors.

#include "ClientRun.h"
#include "FleetHistory.h"
#include "FleetReport.h"
#include "PlatformTexts.h"
#include "ReportHtml.h"
#include "TestBeacon.h"
#include "TranslationTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString CsvHeader = u"node,network,last_visit,days_since_visit,last_outcome,battery_volts,"
                          u"trend_volts_per_month,low_date,clock_drift_seconds,standard_match,"
                          u"standard_differences\r\n"_s;

QDateTime Day(int daysAgo) {
    return QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC).addDays(-daysAgo);
}

} // namespace

class TestFleetReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QString failure;
        QVERIFY2(FHistory.Record(failure), qPrintable(failure));
    }

    void csvHasOneRowPerBeaconInOrderWithTrendsDatesAndDifferences_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        // Node 5 is low now, node 1 falls below 11.5 V on 2027-01-08 (-0.0162 V a day from 11.878 V), node 3
        // has one visit (no trend) and node 2 a rising battery, so neither has a date; node 4 never read
        // its battery and comes last.
        QTest::newRow("no standard, English")
            << QStringList{}
            << CsvHeader + u"5,,2026-12-06,10,complete,11.23,-0.164,2026-12-06,0,,\r\n"
                           u"1,,2026-12-16,0,complete,11.88,-0.493,2027-01-08,420,,\r\n"
                           u"3,,2026-09-07,100,complete,11.72,,,0,,\r\n"
                           u"2,,2026-12-11,5,complete,12.20,0.329,,0,,\r\n"
                           u"4,,2026-05-30,200,config-and-info-unread,,,,,,\r\n"_s;
        QTest::newRow("standard, French differences")
            << QStringList{u"--standard"_s, FHistory.StandardFile(), u"--lang"_s, u"fr"_s}
            << CsvHeader + u"5,,2026-12-06,10,complete,11.23,-0.164,2026-12-06,0,not read,\r\n"
                           u"1,,2026-12-16,0,complete,11.88,-0.493,2027-01-08,420,yes,\r\n"
                           u"3,,2026-09-07,100,complete,11.72,,,0,not read,\r\n"
                           u"2,,2026-12-11,5,complete,12.20,0.329,,0,no,"
                           u"\"Cédule 3, début : 20:30 (standard : 21:30)\"\r\n"
                           u"4,,2026-05-30,200,config-and-info-unread,,,,,not read,\r\n"_s;
        // A higher mark makes node 3 low now (since its one visit) and brings node 1's date forward to
        // 2026-12-21 (0.078 V at 0.0162 V a day); node 2 rises and never gets one.
        QTest::newRow("low mark 11.8")
            << QStringList{u"--low"_s, u"11.8"_s}
            << CsvHeader + u"3,,2026-09-07,100,complete,11.72,,2026-09-07,0,,\r\n"
                           u"5,,2026-12-06,10,complete,11.23,-0.164,2026-12-06,0,,\r\n"
                           u"1,,2026-12-16,0,complete,11.88,-0.493,2026-12-21,420,,\r\n"
                           u"2,,2026-12-11,5,complete,12.20,0.329,,0,,\r\n"
                           u"4,,2026-05-30,200,config-and-info-unread,,,,,,\r\n"_s;
    }

    void csvHasOneRowPerBeaconInOrderWithTrendsDatesAndDifferences() {
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        const TRun run =
            RunClient(QStringList{u"report"_s, u"--format"_s, u"csv"_s} + options, {}, FHistory.Settings());
        QCOMPARE(run.Errors, QString());
        QCOMPARE(run.Code, int(ExitSuccess));
        QCOMPARE(run.Output, expected);
    }

    void summaryCountsLowStaleAndDiffering() {
        TReportOptions options;
        options.Now = FHistory.Now();
        options.Zone = QTimeZone::utc();
        options.Standard = TFleetHistory::Standard();
        THistoryStore store(FHistory.Settings().HistoryPath, THistoryAccess::ReadOnly);
        const TFleetReport report = BuildFleetReport(store.Visits().value(), options);
        QCOMPARE(report.Summary.Beacons, 5);
        QCOMPARE(report.Summary.LowNow, 1);    // node 5
        QCOMPARE(report.Summary.LowSoon, 1);   // node 1, 23 days from now
        QCOMPARE(report.Summary.Stale, 2);     // nodes 3 and 4
        QCOMPARE(report.Summary.Differing, 1); // node 2
    }

    void networkIsTheNewestKnownOne() {
        // Newest first, as the history lists them: the newest visit was made without joining a network.
        QList<THistoryVisit> visits;
        for (const auto &[daysAgo, network] :
             {std::pair{0, u""_s}, {3, u"BALISE-07"_s}, {9, u"OLD-NAME"_s}}) {
            THistoryVisit visit;
            visit.Node = 7;
            visit.RecordedAt = Day(daysAgo);
            visit.Source = u"provision"_s;
            visit.Outcome = u"complete"_s;
            visit.Network = network;
            visits.append(visit);
        }
        TReportOptions options;
        options.Now = Day(0);
        const TFleetReport report = BuildFleetReport(visits, options);
        QCOMPARE(report.Rows.size(), 1);
        QCOMPARE(report.Rows[0].Network, u"BALISE-07"_s);
    }

    void htmlFetchesNothing() {
        const TRun run =
            RunClient({u"report"_s, u"--standard"_s, FHistory.StandardFile()}, {}, FHistory.Settings());
        QCOMPARE(run.Code, int(ExitSuccess));
        const QString html = run.Output;
        QVERIFY(html.startsWith(u"<!DOCTYPE html>"_s));
        QVERIFY(html.contains(u"<svg"_s));
        for (const char *node : {"00001", "00002", "00003", "00004", "00005"})
            QVERIFY2(html.contains(QString::fromLatin1(node)), node);
        // Nothing that a browser would go and get: no address, no source, no style or script from elsewhere.
        for (const QString &pattern : {u"http"_s, u"//"_s, u"<script"_s, u"<link"_s, u"<img"_s, u"<iframe"_s,
                                       u"<object"_s, u"@import"_s, u"url("_s, u"src="_s, u"href="_s})
            QVERIFY2(!html.contains(pattern, Qt::CaseInsensitive), qPrintable(pattern));
    }

    void htmlEscapesWhatItDidNotWrite() {
        TReportOptions options;
        options.Now = FHistory.Now();
        options.Standard = TFleetHistory::Standard();
        options.StandardName = u"<script>x</script>&.hex"_s;
        const QString html = QString::fromUtf8(FleetReportHtml(BuildFleetReport({}, options)));
        QVERIFY(!html.contains(u"<script>"_s));
        QVERIFY(html.contains(u"&lt;script&gt;x&lt;/script&gt;&amp;.hex"_s));
    }

    void trendIsTheLeastSquaresSlope_data() {
        QTest::addColumn<QList<TBatteryPoint>>("points");
        QTest::addColumn<double>("perDay"); // NaN: no trend
        const double none = std::nan("");
        QTest::newRow("no reading") << QList<TBatteryPoint>{} << none;
        QTest::newRow("one reading") << QList<TBatteryPoint>{{Day(3), 12.0}} << none;
        QTest::newRow("two readings within a day")
            << QList<TBatteryPoint>{{Day(1).addSecs(60), 12.0}, {Day(0), 11.0}} << none;
        QTest::newRow("two readings a day apart")
            << QList<TBatteryPoint>{{Day(1), 12.0}, {Day(0), 11.5}} << -0.5;
        // The line through the middle of three points that do not lie on one: slope 0.05 V a day.
        QTest::newRow("scattered") << QList<TBatteryPoint>{{Day(20), 12.0}, {Day(10), 12.8}, {Day(0), 13.0}}
                                   << 0.05;
        QTest::newRow("order does not matter")
            << QList<TBatteryPoint>{{Day(0), 13.0}, {Day(20), 12.0}, {Day(10), 12.8}} << 0.05;
    }

    void trendIsTheLeastSquaresSlope() {
        QFETCH(QList<TBatteryPoint>, points);
        QFETCH(double, perDay);
        const std::optional<double> slope = VoltsPerDay(points);
        if (std::isnan(perDay)) {
            QVERIFY(!slope);
            return;
        }
        QVERIFY(slope);
        QVERIFY2(std::abs(*slope - perDay) < 1e-9, qPrintable(QString::number(*slope)));
    }

    // The HTML and the PDF draw each curve in this frame: every reading and the low mark inside the box,
    // time from left to right, higher volts higher up.
    void curveFrameKeepsReadingsAndLowMarkInsideTheBox_data() {
        QTest::addColumn<QList<TBatteryPoint>>("points");
        QTest::newRow("one reading") << QList<TBatteryPoint>{{Day(3), 12.0}};
        QTest::newRow("all above the mark")
            << QList<TBatteryPoint>{{Day(20), 13.1}, {Day(10), 12.6}, {Day(0), 12.4}};
        QTest::newRow("crossing the mark") << QList<TBatteryPoint>{{Day(20), 11.9}, {Day(0), 10.8}};
        QTest::newRow("rising") << QList<TBatteryPoint>{{Day(5), 11.0}, {Day(1), 11.0}, {Day(0), 12.0}};
    }

    void curveFrameKeepsReadingsAndLowMarkInsideTheBox() {
        QFETCH(QList<TBatteryPoint>, points);
        const TCurveFrame frame(points, DefaultLowVolts);
        const auto inside = [](double fraction) { return fraction > 0 && fraction < 1; };
        QVERIFY(inside(frame.Y(DefaultLowVolts)));
        for (const TBatteryPoint &point : points) {
            QVERIFY(inside(frame.Y(point.Volts)));
            QVERIFY(frame.X(point.Time) >= 0 && frame.X(point.Time) <= 1);
        }
        if (points.size() == 1) {
            QCOMPARE(frame.X(points.front().Time), 0.5);
            return;
        }
        QCOMPARE(frame.X(points.front().Time), 0.0);
        QCOMPARE(frame.X(points.back().Time), 1.0);
        QVERIFY(frame.Y(13.0) < frame.Y(12.0));
    }

    void reportCommandLineErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("pdf to standard output") << QStringList{u"report"_s, u"--format"_s, u"pdf"_s}
                                                << int(ExitUsage) << u"needs --output FILE"_s;
        QTest::newRow("json format") << QStringList{u"report"_s, u"--format"_s, u"json"_s} << int(ExitUsage)
                                     << u"report expects html, pdf or csv"_s;
        QTest::newRow("language") << QStringList{u"report"_s, u"--lang"_s, u"de"_s} << int(ExitUsage)
                                  << u"expected fr or en"_s;
        QTest::newRow("low mark") << QStringList{u"report"_s, u"--low"_s, u"eleven"_s} << int(ExitUsage)
                                  << u"--low \"eleven\""_s;
        QTest::newRow("stale days") << QStringList{u"report"_s, u"--stale"_s, u"0"_s} << int(ExitUsage)
                                    << u"--stale \"0\""_s;
        QTest::newRow("an argument") << QStringList{u"report"_s, u"x"_s} << int(ExitUsage)
                                     << u"report takes no further argument"_s;
        QTest::newRow("beacon") << QStringList{u"report"_s, u"--beacon"_s, u"127.0.0.1"_s} << int(ExitUsage)
                                << u"--beacon does not apply to report"_s;
        QTest::newRow("lang for read") << QStringList{u"read"_s, u"--lang"_s, u"fr"_s} << int(ExitUsage)
                                       << u"--lang applies to diff and report"_s;
        QTest::newRow("unreadable standard")
            << QStringList{u"report"_s, u"--standard"_s, u"/nonexistent/standard.json"_s} << int(ExitBadInput)
            << u"/nonexistent/standard.json"_s;
        // In a program that did not start as zybeacon does for a PDF (this test's own): told, nothing
        // written.
        QTest::newRow("pdf without its start")
            << QStringList{u"report"_s, u"--format"_s, u"pdf"_s, u"--output"_s, FHistory.FilePath(u"x.pdf"_s)}
            << int(ExitOutputFailed) << u"the PDF report cannot be made"_s;
        QTest::newRow("output in a missing folder")
            << QStringList{u"report"_s, u"--output"_s, u"/nonexistent/report.html"_s} << int(ExitOutputFailed)
            << u"cannot write the report"_s;
    }

    void reportCommandLineErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, errorPart);
        const TRun run = RunClient(arguments, {}, FHistory.Settings());
        QCOMPARE(run.Code, code);
        QCOMPARE(run.Output, QString());
        QVERIFY2(run.Errors.contains(errorPart), qPrintable(run.Errors));
    }

    void outputFileHoldsWhatStandardOutputWouldShow() {
        const QString path = FHistory.FilePath(u"fleet.csv"_s);
        const TRun toFile =
            RunClient({u"report"_s, u"--format"_s, u"csv"_s, u"--output"_s, path}, {}, FHistory.Settings());
        QCOMPARE(toFile.Code, int(ExitSuccess));
        QCOMPARE(toFile.Output, u"Report of 5 beacons written to %1.\n"_s.arg(ShownPath(path)));
        const TRun toOutput = RunClient({u"report"_s, u"--format"_s, u"csv"_s}, {}, FHistory.Settings());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), toOutput.Output);
    }

    void diffSaysTheDifferencesInTheTechniciansWords_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fr") << u"fr"_s
                            << u"Envoyer la cédule à l'appareil 1 : 13 (profil : 0)\n"
                               u"Cédule 3, début : 20:30 (profil : 21:30)\n"
                               u"Cédule 3, jours : Lun, Mer (profil : Dim, Lun, Mar, Mer, Jeu, Ven, Sam)\n"_s;
        QTest::newRow("en") << u"en"_s
                            << u"Send schedule to device 1: 13 (profile: 0)\n"
                               u"Schedule 3, from: 20:30 (profile: 21:30)\n"
                               u"Schedule 3, days: Mon, Wed (profile: Sun, Mon, Tue, Wed, Thu, Fri, Sat)\n"_s;
    }

    void diffSaysTheDifferencesInTheTechniciansWords() {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        TBeaconConfig held = TFleetHistory::Standard();
        held.Slave1 = 13;
        held.Schedules[2].FromHour = 20;
        held.Schedules[2].DaysOfWeek = 0x0a;
        TSimulatorThread beacon(StillBeacon({}, held));
        TCommandLineSettings settings = FHistory.Settings();
        const TRun run = RunClient({u"diff"_s, FHistory.StandardFile(), u"--lang"_s, language, u"--beacon"_s,
                                    u"127.0.0.1:%1"_s.arg(beacon.Port())},
                                   {}, settings);
        QCOMPARE(run.Errors, QString());
        QCOMPARE(run.Output, expected);
        QCOMPARE(run.Code, int(ExitDiffers));
    }

    void emptyHistoryGivesAHeaderAndNoRow() {
        TCommandLineSettings settings = FHistory.Settings();
        settings.HistoryPath = FHistory.FilePath(u"none.sqlite"_s);
        const TRun run = RunClient({u"report"_s, u"--format"_s, u"csv"_s}, {}, settings);
        QCOMPARE(run.Code, int(ExitSuccess));
        QCOMPARE(run.Output, CsvHeader);
    }

    // The program itself, as an operator runs it: no display, no -platform, nothing set for Qt. The PDF's
    // text, as pdftotext reads it, holds every node and the summary's numbers.
    void pdfReportWrittenWithoutDisplayHoldsEveryNodeAndTheSummary() {
        const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        // Recorded against today's clock, since the program reads the computer's own.
        TFleetHistory history(QDateTime::currentDateTimeUtc());
        QString failure;
        QVERIFY2(history.Record(failure), qPrintable(failure));
        const QString dataHome = history.FilePath(u"data"_s);
        QVERIFY(QDir().mkpath(dataHome + u"/zybeaconcfg"_s));
        // The history with its log beside it.
        const QFileInfo historyFile(history.Settings().HistoryPath);
        for (const QFileInfo &file :
             historyFile.dir().entryInfoList({historyFile.fileName() + u"*"_s}, QDir::Files))
            QVERIFY(QFile::copy(file.filePath(), dataHome + u"/zybeaconcfg/"_s + file.fileName()));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
            environment.remove(name);
        environment.insert(u"XDG_DATA_HOME"_s, dataHome);
        const QString pdf = history.FilePath(u"fleet.pdf"_s);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ZYBEACON_PROGRAM), {u"report"_s, u"--format"_s, u"pdf"_s, u"--output"_s,
                                                         pdf, u"--standard"_s, history.StandardFile()});
        QVERIFY(program.waitForFinished(30000));
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());

        QProcess reader;
        reader.start(pdftotext, {u"-layout"_s, pdf, u"-"_s});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        for (const char *node : {"00001", "00002", "00003", "00004", "00005"})
            QVERIFY2(text.contains(QString::fromLatin1(node)), qPrintable(text));
        // The summary under the heading: 5 beacons, 1 low now, 1 low soon, 2 stale, 1 differing.
        const QStringList lines = text.split(u'\n');
        qsizetype line = lines.indexOf(QRegularExpression(u"^Standard configuration: .*"_s));
        QVERIFY2(line > 0, qPrintable(text));
        while (++line < lines.size() && lines[line].trimmed().isEmpty()) {
        }
        QCOMPARE(lines.value(line).simplified(), u"5 1 1 2 1"_s);
        QVERIFY2(text.contains(u"Differing from the"_s), qPrintable(text));
        // A cell's lines follow each other in the text's reading order.
        QProcess raw;
        raw.start(pdftotext, {pdf, u"-"_s});
        QVERIFY(raw.waitForFinished(30000));
        const QString words = QString::fromUtf8(raw.readAllStandardOutput()).simplified();
        QVERIFY2(words.contains(u"Schedule 3, from: 20:30 (standard: 21:30)"_s), qPrintable(words));
        QVERIFY(text.contains(u"Page 1 of 1"_s));
    }

private:
    TFleetHistory FHistory;
};

QTEST_GUILESS_MAIN(TestFleetReport)
#include "tst_report.moc"
