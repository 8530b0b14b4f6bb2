// zybeacon report over a known history recorded through the simulated beacon with fixed clocks: the CSV's
// rows, order, trends, predicted dates and differences exactly; the summary; the HTML fetching nothing;
// the trend's least squares; the command line's errors.

#include "cli/ReportCommand.h"
#include "lang/TranslationTable.h"
#include "profile/HexBackup.h"
#include "profile/WholeFile.h"
#include "report/FleetReport.h"
#include "report/ReportHtml.h"
#include "report/ReportSource.h"
#include "report/ReportTexts.h"
#include "report/WordedOutcome.h"
#include "tests/support/ClientRun.h"
#include "tests/report/FleetHistory.h"
#include "tests/support/EarlierHistories.h"
#include "tests/support/PlatformTexts.h"
#include "tests/support/TestBeacon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Ends with the CRLF of its row, so expected output is built by appending rows directly, and a
// file that starts with this text is also shown to keep CRLF line ends.
const QString CsvHeader = u"node,network,last_visit,days_since_visit,last_outcome,battery_volts,"
                          u"trend_volts_per_month,low_date,clock_drift_seconds,standard_match,"
                          u"standard_differences\r\n"_s;

// Day(0) is the same instant as the default "now" of TFleetHistory, so visits built here and
// visits recorded there share one time scale. A negative argument gives a day in the future.
QDateTime Day(int daysAgo) {
    return QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC).addDays(-daysAgo);
}

// Builds a visit with no battery, clock, network or configuration; a test adds just the fields it
// is about, so the others cannot influence its result. The Uuid is new at each call, which keeps
// two otherwise equal visits distinct.
THistoryVisit VisitOf(quint16 node, const QDateTime &at, const QString &outcome = u"complete"_s) {
    THistoryVisit visit;
    visit.Node = node;
    visit.RecordedAt = at;
    visit.Source = VisitSource::Provision;
    visit.Outcome = outcome;
    visit.Uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return visit;
}

// Readings as (days ago, volts).
using TReadings = QList<QPair<int, double>>;

// Writes the PDF report of history with the program, as an operator runs it (no display, nothing set for
// Qt, the history in its data folder) into fleet.pdf, and reads it back with pdftotext and its options.
bool WritePdf(const TFleetHistory &history, const QStringList &options, const QString &pdftotext,
              const QStringList &readerOptions, QString &text) {
    // The copy of the history goes where the started program will look for it: a zybeaconcfg
    // folder under the directory that XDG_DATA_HOME names further down. The program is a separate
    // process and cannot be handed the settings object that RunClient takes.
    const QString dataHome = history.FilePath(u"data"_s);
    QDir().mkpath(dataHome + u"/zybeaconcfg"_s);
    // The history with its log beside it.
    const QFileInfo historyFile(history.Settings().HistoryPath);
    // The trailing * also matches files that SQLite keeps beside the database under its name with
    // a suffix. A write-ahead log can hold rows not yet moved into the main file, so a copy of the
    // main file alone could lack the latest visits.
    for (const QFileInfo &file :
         historyFile.dir().entryInfoList({historyFile.fileName() + u"*"_s}, QDir::Files)) {
        // QFile::copy refuses to overwrite. Without this removal a second call with the same
        // history, as the summary test makes, would fail here.
        QFile::remove(dataHome + u"/zybeaconcfg/"_s + file.fileName());
        if (!QFile::copy(file.filePath(), dataHome + u"/zybeaconcfg/"_s + file.fileName())) {
            text = u"cannot copy "_s + file.filePath();
            return false;
        }
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these variables gone, the program has to find by itself a way to draw without a screen;
    // a developer's desktop session or a test runner's platform setting cannot help it.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    environment.insert(u"XDG_DATA_HOME"_s, dataHome);
    const QString pdf = history.FilePath(u"fleet.pdf"_s);
    // A file left by an earlier call would otherwise pass the header check below even if this run
    // wrote nothing.
    QFile::remove(pdf);
    QProcess program;
    program.setProcessEnvironment(environment);
    // No --format is given here: the .pdf ending of the output file is what asks for a PDF, unless
    // the caller's options say more.
    program.start(QStringLiteral(ZYBEACON_PROGRAM), QStringList{u"report"_s, u"--output"_s, pdf} + options);
    // Failure is a program still running after 30 s or a nonzero exit code. On this and the other
    // failing paths, text carries the reason in place of the PDF's words, so callers can print it
    // as the test's message.
    if (!program.waitForFinished(30000) || program.exitCode() != 0) {
        text = QString::fromLocal8Bit(program.readAllStandardError());
        return false;
    }
    QFile written(pdf);
    // A PDF file opens with these five bytes. Checking them here separates a wrong output file
    // from a failure of pdftotext later.
    if (!written.open(QIODevice::ReadOnly) || !written.read(5).startsWith("%PDF-")) {
        text = u"not a PDF: "_s + pdf;
        return false;
    }
    QProcess reader;
    // The final "-" makes pdftotext write to standard output, so there is no text file to clean
    // up. Its options have to stand before the file names.
    reader.start(pdftotext, readerOptions + QStringList{pdf, u"-"_s});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
        text = u"pdftotext failed"_s;
        return false;
    }
    text = QString::fromUtf8(reader.readAllStandardOutput());
    return true;
}

} // namespace

// Each test builds a report either from the recorded fleet in FHistory, mostly through the command
// line, or from visits made in memory, straight through BuildFleetReport. Qt Test calls a function
// ending in _data first and then runs the test of the same name once for each row it added. Tests
// that need another history file take a copy of the settings or a path of their own, so the
// recorded fleet stays the same for the tests after them.
class TestFleetReport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the other tests and skips them if it fails, so they can rely on the
    // fleet being complete. Recording once also spares them a series of client runs each.
    void initTestCase() {
        QString failure;
        QVERIFY2(FHistory.Record(failure), qPrintable(failure));
    }

    // The monthly trend is the daily slope times a mean month of about 30.4 days: node 5 goes from
    // 11.392 V to 11.230 V in 30 days, -0.0054 V a day, hence -0.164; a month of 30 days would
    // give -0.162. Node 2 gains 0.162 V in 15 days, 0.0108 a day, hence 0.329. Node 5 was under
    // the mark at both its visits, and its low date is that of the later one.
    void csvHasOneRowPerBeaconInOrderWithTrendsDatesAndDifferences_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        // Node 5 is low now, node 1 falls below 11.5 V on 2027-01-08 (-0.0162 V a day from 11.878 V), node 3
        // has one visit (no trend) and node 2 a rising battery, so neither has a date; node 4 never read
        // its battery and comes last.
        QTest::newRow("no standard, English")
            << QStringList{}
            << CsvHeader + u"00005,,2026-12-06,10,complete,11.23,-0.164,2026-12-06,0,,\r\n"
                           u"00001,,2026-12-16,0,complete,11.88,-0.493,2027-01-08,420,,\r\n"
                           u"00003,,2026-09-07,100,complete,11.72,,,0,,\r\n"
                           u"00002,,2026-12-11,5,complete,12.20,0.329,,0,,\r\n"
                           u"00004,,2026-05-30,200,config-and-info-unread,,,,,,\r\n"_s;
        // The language reaches just the differences column: the header, the outcomes and yes, no
        // and "not read" stay as they are, so a spreadsheet or script can rely on them. The
        // difference contains a comma, so the field is quoted. A beacon whose configuration was
        // not read says so and is not reported as differing.
        QTest::newRow("standard, French differences")
            << QStringList{u"--standard"_s, FHistory.StandardFile(), u"--lang"_s, u"fr"_s}
            << CsvHeader + u"00005,,2026-12-06,10,complete,11.23,-0.164,2026-12-06,0,not read,\r\n"
                           u"00001,,2026-12-16,0,complete,11.88,-0.493,2027-01-08,420,yes,\r\n"
                           u"00003,,2026-09-07,100,complete,11.72,,,0,not read,\r\n"
                           u"00002,,2026-12-11,5,complete,12.20,0.329,,0,no,"
                           u"\"Cédule 3, début : 20:30 (standard : 21:30)\"\r\n"
                           u"00004,,2026-05-30,200,config-and-info-unread,,,,,not read,\r\n"_s;
        // A higher mark makes node 3 low now (since its one visit) and brings node 1's date forward to
        // 2026-12-21 (0.078 V at 0.0162 V a day); node 2 rises and never gets one.
        QTest::newRow("low mark 11.8")
            << QStringList{u"--low"_s, u"11.8"_s}
            << CsvHeader + u"00003,,2026-09-07,100,complete,11.72,,2026-09-07,0,,\r\n"
                           u"00005,,2026-12-06,10,complete,11.23,-0.164,2026-12-06,0,,\r\n"
                           u"00001,,2026-12-16,0,complete,11.88,-0.493,2026-12-21,420,,\r\n"
                           u"00002,,2026-12-11,5,complete,12.20,0.329,,0,,\r\n"
                           u"00004,,2026-05-30,200,config-and-info-unread,,,,,,\r\n"_s;
    }

    // The errors are compared before the code and the output, so a failed run shows its own
    // message first. The whole output is compared as one string, which pins the order of the rows
    // and their line ends as well as the values.
    void csvHasOneRowPerBeaconInOrderWithTrendsDatesAndDifferences() {
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        const TRun run =
            RunClient(QStringList{u"report"_s, u"--format"_s, u"csv"_s} + options, {}, FHistory.Settings());
        QCOMPARE(run.Errors, QString());
        QCOMPARE(run.Code, int(ExitSuccess));
        QCOMPARE(run.Output, expected);
    }

    // Goes through the library instead of the command line, over the same recorded history. Node 5
    // is low now and is not counted a second time as low soon. The low mark and the limits for
    // soon and stale are the defaults of TReportOptions, so a change of a default can show up
    // here.
    void summaryCountsLowStaleAndDiffering() {
        TReportOptions options;
        options.Now = FHistory.Now();
        options.Zone = QTimeZone::utc();
        options.Standard = TFleetHistory::Standard();
        // Opened read-only: this test must not alter the history that later tests compare against.
        THistoryStore store(FHistory.Settings().HistoryPath, THistoryAccess::ReadOnly);
        const TFleetReport report = BuildFleetReport(store.Visits().value(), options);
        QCOMPARE(report.Summary.Beacons, 5);
        QCOMPARE(report.Summary.LowNow, 1);    // node 5
        QCOMPARE(report.Summary.LowSoon, 1);   // node 1, 23 days from now
        QCOMPARE(report.Summary.Stale, 2);     // nodes 3 and 4
        QCOMPARE(report.Summary.Differing, 1); // node 2
    }

    // A trend's date is a promise to a manager: made only from enough readings over enough days that fall
    // by more than the fit's own noise.
    void trendPredictsADateOnlyWhenItIsMoreThanNoise_data() {
        // The first row is the plainest case that earns a date: the three readings lie exactly on
        // a line falling 0.2 V in 30 days, so the fit has no scatter at all. The rows after it
        // take away one condition or another.
        QTest::addColumn<TReadings>("readings");
        QTest::addColumn<bool>("dated");
        QTest::newRow("three on a falling line over 60 days")
            << TReadings{{60, 12.6}, {30, 12.4}, {0, 12.2}} << true;
        // -0.02 V a month under +/-0.15 V of scatter: the fit's error is ten times its slope.
        QTest::newRow("a small fall within its noise")
            << TReadings{{180, 12.50}, {160, 12.80}, {140, 12.35}, {120, 12.70}, {100, 12.40},
                         {80, 12.75},  {60, 12.30},  {40, 12.65},  {20, 12.45},  {0, 12.55}}
            << false;
        // The fitted line falls about 0.0075 V a day and no reading lies more than about 0.03 V
        // from it, so the fall of some 0.7 V over 90 days stands well clear of the scatter.
        QTest::newRow("a steady fall with small scatter")
            << TReadings{{90, 12.90}, {75, 12.82}, {60, 12.66}, {45, 12.60},
                         {30, 12.44}, {15, 12.38}, {0, 12.22}}
            << true;
        // The fall is steep, but a line through two points fits them exactly, so nothing is left
        // over from which to judge the noise.
        QTest::newRow("two readings") << TReadings{{60, 12.8}, {0, 12.0}} << false;
        // The same three voltages as in the first row, squeezed into ten days: what costs them the
        // date is the short span, not the fit.
        QTest::newRow("three readings within ten days")
            << TReadings{{10, 12.6}, {5, 12.4}, {0, 12.2}} << false;
        // A rising line would meet the low mark in the past, so there is no day to announce.
        QTest::newRow("rising") << TReadings{{60, 12.0}, {30, 12.2}, {0, 12.4}} << false;
    }

    // The last reading in every row is above the default mark of 11.5 V. So no beacon is low
    // already, which would give it a date without any prediction, and LowDate here can come from
    // the trend alone.
    void trendPredictsADateOnlyWhenItIsMoreThanNoise() {
        QFETCH(TReadings, readings);
        QFETCH(bool, dated);
        QList<THistoryVisit> visits;
        for (const auto &[daysAgo, volts] : std::as_const(readings)) {
            // All the readings go to one node, so the report must gather them into a single row,
            // as checked below.
            THistoryVisit visit = VisitOf(9, Day(daysAgo));
            visit.BatteryVolts = volts;
            visits.append(visit);
        }
        TReportOptions options;
        options.Now = Day(0);
        options.Zone = QTimeZone::utc();
        const TFleetReport report = BuildFleetReport(visits, options);
        QCOMPARE(report.Rows.size(), 1);
        QCOMPARE(report.Rows[0].LowDate.has_value(), dated);
        QCOMPARE(report.Rows[0].TrendSure, dated);
        QVERIFY(report.Rows[0].TrendPerMonth.has_value()); // the trend itself is still shown
    }

    // What a manager acts on: beacons whose last visit failed and beacons whose clock is off, each flagged
    // in its row and counted once in the summary.
    void summaryCountsLastVisitFailedAndClockDrift() {
        // Sets both clocks from the visit's own time, so the drift is exactly the given number of
        // seconds: positive when the beacon is fast, negative when it is slow.
        const auto withClock = [](THistoryVisit visit, qint64 drift) {
            visit.ComputerClock = visit.RecordedAt.toSecsSinceEpoch();
            visit.DeviceClock = qint32(*visit.ComputerClock + drift);
            return visit;
        };
        // The two flags look back differently. A failure is judged on the newest visit alone, so
        // node 1 is clear again after its earlier failure. Drift is judged on the newest visit
        // that read the clock, so node 4 keeps its 600 s although its latest visit read none,
        // while node 5 drops its 4000 s because a newer reading says 30.
        const QList<THistoryVisit> visits{
            // Failed before, fine now: not counted.
            VisitOf(1, Day(5), u"failed: no acknowledgement"_s), VisitOf(1, Day(1), u"configured"_s),
            // Fine before, failed now.
            VisitOf(2, Day(5)), VisitOf(2, Day(1), u"failed: connection lost (Connection refused)"_s),
            // Only the node answered.
            VisitOf(3, Day(1), VisitOutcome::ConfigAndInfoUnread),
            // Its clock 10 min slow at the last visit that read it, though a later one did not.
            withClock(VisitOf(4, Day(5)), -600), VisitOf(4, Day(1), VisitOutcome::InfoUnread),
            // Off before, right now.
            withClock(VisitOf(5, Day(5)), 4000), withClock(VisitOf(5, Day(1)), 30),
            // Just past the limit.
            withClock(VisitOf(6, Day(1)), ClockDriftLimitSeconds + 1)};
        TReportOptions options;
        options.Now = Day(0);
        const TFleetReport report = BuildFleetReport(visits, options);
        // Nodes 2 and 3: a visit that got nothing but the node address counts as failed too,
        // although its outcome does not begin with "failed".
        QCOMPARE(report.Summary.LastFailed, 2);
        // Nodes 4 and 6: slow and fast both count, so it is the size of the difference that
        // matters, not its sign.
        QCOMPARE(report.Summary.Drifting, 2);
        // Keyed by node, so the comparison does not depend on the order of the report's rows.
        QMap<quint16, QPair<bool, bool>> flags;
        for (const TBeaconRow &row : report.Rows)
            flags.insert(row.Node, {row.LastFailed, row.DriftFlagged()});
        const QMap<quint16, QPair<bool, bool>> expected{{1, {false, false}}, {2, {true, false}},
                                                        {3, {true, false}},  {4, {false, true}},
                                                        {5, {false, false}}, {6, {false, true}}};
        QCOMPARE(flags, expected);
    }

    // A laptop whose clock ran 4.4 years ahead: its visit, received from the team's server, says it was
    // recorded in 2031. The report places it at the server's receipt, with the mark, never in the future.
    void aVisitFromAComputerWhoseClockRanAheadIsAtItsReceipt_data() {
        // The %1 in the mark is filled in by the test with the date the laptop claimed, so the
        // wording and the date are checked together.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("mark");
        QTest::newRow("en") << int(LANGUAGE_ENGLISH)
                            << u"⚠ clock of origin laptop-b was wrong (it said %1)"_s;
        QTest::newRow("fr") << int(LANGUAGE_FRENCH)
                            << u"⚠ horloge de l'origine laptop-b fausse (elle indiquait %1)"_s;
    }
    // Node 7 has the fast laptop's visit as its latest once that visit is moved to its receipt,
    // three days ago against ten. Node 8 has a newer visit made here. Sorting by the claimed time
    // would put 2031 on top for both.
    void aVisitFromAComputerWhoseClockRanAheadIsAtItsReceipt() {
        QFETCH(int, language);
        QFETCH(QString, mark);
        // 1600 days after the fixed "now" is 2031-05-04, while ReceivedAt is three days before it.
        // A visit recorded later than it was received is what gives the wrong clock away.
        const auto fromTheFastLaptop = [](quint16 node) {
            THistoryVisit visit = VisitOf(node, Day(-1600));
            visit.Origin = u"laptop-b"_s;
            visit.ReceivedAt = Day(3);
            visit.Received = true;
            return visit;
        };
        // Node 8 was visited from here after the fast laptop's visit reached the server.
        const QList<THistoryVisit> visits{VisitOf(7, Day(10)), fromTheFastLaptop(7), fromTheFastLaptop(8),
                                          VisitOf(8, Day(1))};
        TReportOptions options;
        options.Now = Day(0);
        options.Language = language;
        options.Zone = QTimeZone::utc();
        const TFleetReport report = BuildFleetReport(visits, options);
        QCOMPARE(report.Rows.size(), 2);
        // Finds a row by its node, since the order of the rows is not what this test is about.
        const auto row = [&](quint16 node) {
            return *std::find_if(report.Rows.cbegin(), report.Rows.cend(),
                                 [node](const TBeaconRow &beacon) { return beacon.Node == node; });
        };
        // The receipt replaces the claimed time both as the date shown and in the count of days;
        // counted from 2031 the days would be negative.
        QCOMPARE(row(7).LastVisit, Day(3));
        QCOMPARE(row(7).DaysSinceVisit, 3);
        QCOMPARE(row(7).WrongClockOrigin, u"laptop-b"_s);
        QCOMPARE(row(8).LastVisit, Day(1));
        // The mark belongs to the visit that the row shows. Node 8 also has one from the fast
        // laptop, but its latest visit is sound, so it carries no mark.
        QVERIFY(row(8).WrongClockOrigin.isEmpty());

        const QString said = Day(-1600).date().toString(Qt::ISODate);
        const QStringList lines = TReportTexts(language).LastVisit(row(7));
        // A marked visit takes three lines, with the date first and the mark last; an ordinary
        // one, like node 8's below, takes two.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], Day(3).date().toString(Qt::ISODate));
        QCOMPARE(lines[2], mark.arg(said));
        QCOMPARE(TReportTexts(language).LastVisit(row(8)).size(), 2);
        const QString html = QString::fromUtf8(FleetReportHtml(report));
        // The English word must be in the English page and absent from the French one, so a mark
        // left untranslated fails here.
        QVERIFY2(html.contains(u"wrong"_s) == (language == LANGUAGE_ENGLISH), qPrintable(html));
        QVERIFY(html.contains(said));
        QCOMPARE(html.count(said), 1); // only in the mark, never as a visit's date
    }

    // The same visits in any order make the same report: the history is read as it lies in the file.
    void reportDoesNotDependOnTheVisitsOrder() {
        // Forty visits shared among three nodes, with a failure on the newest day and a network on
        // the odd days only. Last outcome, network and battery curve therefore each depend on
        // which visit the report takes as newest, and a report that trusted the order of its input
        // would change.
        QList<THistoryVisit> visits;
        for (int day = 0; day < 40; ++day) {
            THistoryVisit visit = VisitOf(quint16(1 + day % 3), Day(day),
                                          day == 0 ? u"failed: no acknowledgement"_s : u"complete"_s);
            // The ids fall as the visits get older, 100 for today down to 61, and so agree with
            // the times. Each visit has its own day, so no tie has to be broken.
            visit.Id = 100 - day;
            visit.BatteryVolts = 12.5 - 0.01 * (40 - day);
            visit.Network = day % 2 ? u"BALISE-%1"_s.arg(day) : QString();
            visits.append(visit);
        }
        TReportOptions options;
        options.Now = Day(0);
        options.Zone = QTimeZone::utc();
        const QByteArray newestFirst = FleetReportHtml(BuildFleetReport(visits, options));
        // Now oldest first, the opposite of the first run.
        std::reverse(visits.begin(), visits.end());
        QCOMPARE(FleetReportHtml(BuildFleetReport(visits, options)), newestFirst);
        // A third order, grouped by node from 3 down to 1. The sort is stable, so within a node
        // the visits stay oldest first. Neither a plain run through time nor its reverse is left.
        std::stable_sort(visits.begin(), visits.end(),
                         [](const THistoryVisit &a, const THistoryVisit &b) { return a.Node > b.Node; });
        QCOMPARE(FleetReportHtml(BuildFleetReport(visits, options)), newestFirst);
    }

    // A visit received from another laptop names a backup on that laptop: its path means nothing here and
    // may name anything (a device that never ends), so it is never opened.
    void receivedVisitsBackupIsNeverOpened_data() {
        // The two rows differ only in how the visit came into the history; the backup file is the
        // same. The first shows that the file can be read and does differ from the standard, so
        // the second row's result has to come from the file being left alone.
        QTest::addColumn<bool>("received");
        QTest::addColumn<int>("standard");
        QTest::newRow("recorded here") << false << int(TStandardState::Differs);
        QTest::newRow("received") << true << int(TStandardState::NeverRead);
    }

    void receivedVisitsBackupIsNeverOpened() {
        QFETCH(bool, received);
        QFETCH(int, standard);
        // A real, readable configuration is put at the path on purpose. With a missing file the
        // received visit would come out as not read for the wrong reason.
        const QString backup = FHistory.FilePath(u"received-backup.hex"_s);
        // ReplaceFileWhole gives back an empty text when the file was written.
        QVERIFY(ReplaceFileWhole(backup, ConfigToHex(TFleetHistory::AlwaysOn()) + '\n').isEmpty());
        // The flag becomes 0 or 1 in the name, so each data row has a database of its own and sees
        // one visit.
        const QString historyPath = FHistory.FilePath(u"received-%1.sqlite"_s.arg(received));
        {
            // The inner block closes the store before the report opens the same database by its
            // path.
            THistoryStore store(historyPath);
            THistoryVisit visit = VisitOf(8, Day(1));
            visit.BackupFile = backup;
            // Both branches store the same visit with the same backup path. ReceiveVisits is the
            // way visits from a server come in, Record the way of visits made on this computer.
            if (received) {
                visit.Origin = u"other-laptop"_s;
                visit.Id = 1;
                QVERIFY2(store.ReceiveVisits(u"server"_s, {visit}, 1), qPrintable(store.ErrorText()));
            } else {
                QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
            }
        }
        TReportOptions options;
        options.Now = Day(0);
        QString error;
        // Unlike BuildFleetReport, this takes paths: it reads the history, the standard and the
        // backups named in the visits, which is the step under test here.
        const auto report = FleetReportOfHistory(historyPath, FHistory.StandardFile(), options, error);
        QVERIFY2(report, qPrintable(error));
        QCOMPARE(report->Rows.size(), 1);
        QCOMPARE(int(report->Rows[0].Standard), standard);
    }

    // Outcomes as the history keeps them, in English, said in the report's language.
    void outcomesAreSaidInTheReportsLanguage_data() {
        // The stored text is the key: it stays English in the history, and WordedOutcome turns it
        // into words for either language when a report is made. English is worded as well, since
        // "failed:" becomes "Provisioning failed:".
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("english");
        QTest::newRow("complete") << u"complete"_s << u"Complète"_s << u"Complete"_s;
        QTest::newRow("node only") << u"config-and-info-unread"_s << u"Adresse seulement"_s
                                   << u"Node address only"_s;
        QTest::newRow("no acknowledgement")
            << u"failed: no acknowledgement"_s << u"Échec du provisionnement : aucun accusé de réception"_s
            << u"Provisioning failed: no acknowledgement"_s;
        // This outcome begins with the whole text of the row before it, so a match on the
        // beginning alone would lose the part about the node address.
        QTest::newRow("no acknowledgement and no node")
            << u"failed: no acknowledgement, and the node address was not read again"_s
            << u"Échec du provisionnement : aucun accusé de réception, et l'adresse de la balise n'a pas pu "
               u"être "
               u"relue"_s
            << u"Provisioning failed: no acknowledgement, and the node address was not read again"_s;
        // The system's own words stay as they came, in their parentheses.
        QTest::newRow("connection lost")
            << u"failed: connection lost (Connection refused)"_s
            << u"Échec du provisionnement : connexion perdue (Connection refused)"_s
            << u"Provisioning failed: connection lost (Connection refused)"_s;
        // The %2 stands for anything a system message may contain and has to come out unchanged.
        // Filling a template by one QString::arg after another would take it for a placeholder.
        // The French form also puts a space before the semicolon.
        QTest::newRow("no backup")
            << u"failed: no backup (disk full %2); nothing written"_s
            << u"Échec du provisionnement : aucune sauvegarde (disk full %2) ; rien n'a été écrit"_s
            << u"Provisioning failed: no backup (disk full %2); nothing written"_s;
        // The count in parentheses is translated along with the sentence, while the field name
        // Mode stays as stored. The next row checks the same outcome without a count.
        QTest::newRow("read-back differs at two fields")
            << u"failed: read-back differs at Mode (and 1 more)"_s
            << u"Échec du provisionnement : la relecture diffère du profil : Mode (et 1 autre)"_s
            << u"Provisioning failed: read-back differs at Mode (and 1 more)"_s;
        QTest::newRow("read-back differs at one field")
            << u"failed: read-back differs at Mode"_s
            << u"Échec du provisionnement : la relecture diffère du profil : Mode"_s
            << u"Provisioning failed: read-back differs at Mode"_s;
        // Two values sit in the middle of this sentence, the node and the network, and both must
        // land in their places in the translated one.
        QTest::newRow("another network's beacon")
            << u"failed: the beacon that answered (node 01003) is the one of network BALISE-2; nothing written"_s
            << u"Échec du provisionnement : la balise qui a répondu (nœud 01003) est celle du réseau "
               u"BALISE-2 ; "
               u"rien n'a été écrit"_s
            << u"Provisioning failed: the beacon that answered (node 01003) is the one of network BALISE-2; "
               u"nothing written"_s;
        // An unknown reason is kept word for word behind the translated opening, so a new kind of
        // failure is still shown and nothing is lost.
        QTest::newRow("a reason no row knows")
            << u"failed: something new"_s << u"Échec du provisionnement : something new"_s
            << u"Provisioning failed: something new"_s;
        // Without the "failed:" opening there is nothing to translate, so the text passes through
        // as it is in both languages.
        QTest::newRow("an outcome no row knows") << u"tested"_s << u"tested"_s << u"tested"_s;
    }

    void outcomesAreSaidInTheReportsLanguage() {
        QFETCH(QString, outcome);
        QFETCH(QString, french);
        QFETCH(QString, english);
        QCOMPARE(WordedOutcome(outcome, LANGUAGE_FRENCH), french);
        QCOMPARE(WordedOutcome(outcome, LANGUAGE_ENGLISH), english);
    }

    // Checks the finished page where the test above checks single phrases: an outcome that reached
    // the HTML without going through WordedOutcome would be found here.
    void frenchReportHoldsNoEnglishOutcomeWords() {
        // Three failures of different wording and one outcome that is not a failure, so both kinds
        // are covered.
        QList<THistoryVisit> visits{VisitOf(1, Day(1), u"failed: no acknowledgement"_s),
                                    VisitOf(2, Day(2), u"failed: stopped before writing; nothing written"_s),
                                    VisitOf(3, Day(3), u"failed: the beacon changed during the write"_s),
                                    VisitOf(4, Day(4), u"already-configured"_s)};
        TReportOptions options;
        options.Now = Day(0);
        options.Language = LANGUAGE_FRENCH;
        const QString html = QString::fromUtf8(FleetReportHtml(BuildFleetReport(visits, options)));
        // The search ignores case and covers the entire page, markup included. A style class
        // called "failed", for example, would make this test fail although no reader sees it.
        for (const QString &english : {u"failed"_s, u"acknowledgement"_s, u"nothing written"_s, u"stopped"_s,
                                       u"the beacon"_s, u"already"_s, u"Provisioning"_s})
            QVERIFY2(!html.contains(english, Qt::CaseInsensitive), qPrintable(english));
        // Each phrase kept whole on its line.
        QVERIFY(html.contains(u"<span class=\"phrase\">Échec du provisionnement :</span> "
                              u"<span class=\"phrase\">aucun accusé de réception</span>"_s));
    }

    // An empty network means that the visit did not learn one, not that the beacon lost its
    // network. So the report looks back past today's visit to the one three days ago, and the
    // still older name must not win over it.
    void networkIsTheNewestKnownOne() {
        // Newest first, as the history lists them: the newest visit was made without joining a network.
        QList<THistoryVisit> visits;
        // Days ago and network; the other fields are the same for the three visits.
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

    // The page must be complete in one file, so that it can be mailed or opened without a
    // connection. No --format is given either, which checks that html is the default on standard
    // output.
    void htmlFetchesNothing() {
        const TRun run =
            RunClient({u"report"_s, u"--standard"_s, FHistory.StandardFile()}, {}, FHistory.Settings());
        QCOMPARE(run.Code, int(ExitSuccess));
        const QString html = run.Output;
        QVERIFY(html.startsWith(u"<!DOCTYPE html>"_s));
        // The battery curves are drawn inside the page as SVG. The search for "http" further down
        // also rules out a namespace address on that element; SVG placed inside an HTML page does
        // not need one.
        QVERIFY(html.contains(u"<svg"_s));
        for (const char *node : {"00001", "00002", "00003", "00004", "00005"})
            QVERIFY2(html.contains(QString::fromLatin1(node)), node);
        // Nothing that a browser would go and get: no address, no source, no style or script from elsewhere.
        for (const QString &pattern : {u"http"_s, u"//"_s, u"<script"_s, u"<link"_s, u"<img"_s, u"<iframe"_s,
                                       u"<object"_s, u"@import"_s, u"url("_s, u"src="_s, u"href="_s})
            QVERIFY2(!html.contains(pattern, Qt::CaseInsensitive), qPrintable(pattern));
    }

    // The standard's name comes from a file name, which may hold any character. No visits are
    // needed, because the name is shown even when the report has no beacon.
    void htmlEscapesWhatItDidNotWrite() {
        TReportOptions options;
        options.Now = FHistory.Now();
        options.Standard = TFleetHistory::Standard();
        options.StandardName = u"<script>x</script>&.hex"_s;
        const QString html = QString::fromUtf8(FleetReportHtml(BuildFleetReport({}, options)));
        QVERIFY(!html.contains(u"<script>"_s));
        // The ampersand comes out as one &amp; and the brackets as plain &lt; and &gt;. Replacing
        // the ampersand after the brackets would escape the escapes and give &amp;lt; instead.
        QVERIFY(html.contains(u"&lt;script&gt;x&lt;/script&gt;&amp;.hex"_s));
    }

    void trendIsTheLeastSquaresSlope_data() {
        QTest::addColumn<QList<TBatteryPoint>>("points");
        QTest::addColumn<double>("perDay"); // NaN: no trend
        // The column holds plain doubles, so NaN stands for "no value expected" and the test turns
        // it into a check that the optional is empty.
        const double none = std::nan("");
        QTest::newRow("no reading") << QList<TBatteryPoint>{} << none;
        QTest::newRow("one reading") << QList<TBatteryPoint>{{Day(3), 12.0}} << none;
        // 23 hours and 59 minutes apart, one minute short of a day: the span is too short for a
        // slope per day. The next row, at exactly one day, gets one, which fixes the limit from
        // both sides.
        QTest::newRow("two readings within a day")
            << QList<TBatteryPoint>{{Day(1).addSecs(60), 12.0}, {Day(0), 11.0}} << none;
        QTest::newRow("two readings a day apart")
            << QList<TBatteryPoint>{{Day(1), 12.0}, {Day(0), 11.5}} << -0.5;
        // The line through the middle of three points that do not lie on one: slope 0.05 V a day.
        QTest::newRow("scattered") << QList<TBatteryPoint>{{Day(20), 12.0}, {Day(10), 12.8}, {Day(0), 13.0}}
                                   << 0.05;
        // The three points of the row above in another order. Counted from the middle day the
        // times are -10, 0 and 10, so the slope is (-10 x 12.0 + 0 x 12.8 + 10 x 13.0) / 200 =
        // 0.05. The sums do not care about order, and the middle reading shifts the line without
        // tilting it.
        QTest::newRow("order does not matter")
            << QList<TBatteryPoint>{{Day(0), 13.0}, {Day(20), 12.0}, {Day(10), 12.8}} << 0.05;
    }

    void trendIsTheLeastSquaresSlope() {
        QFETCH(QList<TBatteryPoint>, points);
        QFETCH(double, perDay);
        const std::optional<double> slope = VoltsPerDay(points);
        // NaN is not equal to itself, so it has to be asked for with isnan and cannot be compared.
        if (std::isnan(perDay)) {
            QVERIFY(!slope);
            return;
        }
        QVERIFY(slope);
        // The slope is the result of floating-point sums, so it is compared within a small margin
        // and not for equality.
        QVERIFY2(std::abs(*slope - perDay) < 1e-9, qPrintable(QString::number(*slope)));
    }

    // The HTML and the PDF draw each curve in this frame: every reading and the low mark inside the box,
    // time from left to right, higher volts higher up.
    void curveFrameKeepsReadingsAndLowMarkInsideTheBox_data() {
        // The rows with several readings list them oldest first, because the test takes the first
        // as the left edge and the last as the right one.
        QTest::addColumn<QList<TBatteryPoint>>("points");
        QTest::newRow("one reading") << QList<TBatteryPoint>{{Day(3), 12.0}};
        // The lowest reading is 12.4 V, so a frame fitted to the readings alone would leave the
        // 11.5 V mark outside.
        QTest::newRow("all above the mark")
            << QList<TBatteryPoint>{{Day(20), 13.1}, {Day(10), 12.6}, {Day(0), 12.4}};
        QTest::newRow("crossing the mark") << QList<TBatteryPoint>{{Day(20), 11.9}, {Day(0), 10.8}};
        // Two equal readings in a row, then a rise across the mark: the low end of the frame has
        // to stay below 11.0 V.
        QTest::newRow("rising") << QList<TBatteryPoint>{{Day(5), 11.0}, {Day(1), 11.0}, {Day(0), 12.0}};
    }

    void curveFrameKeepsReadingsAndLowMarkInsideTheBox() {
        QFETCH(QList<TBatteryPoint>, points);
        // The frame answers in fractions of the box: X from the left, Y from the top. Whoever
        // draws multiplies them by the size of the box, which is how two outputs of different size
        // can share one frame.
        const TCurveFrame frame(points, DefaultLowVolts);
        // Strictly between 0 and 1 for the volts, so a line or a point does not lie on the border.
        // The times may touch the edges.
        const auto inside = [](double fraction) { return fraction > 0 && fraction < 1; };
        QVERIFY(inside(frame.Y(DefaultLowVolts)));
        for (const TBatteryPoint &point : points) {
            QVERIFY(inside(frame.Y(point.Volts)));
            QVERIFY(frame.X(point.Time) >= 0 && frame.X(point.Time) <= 1);
        }
        // A single reading has no span of time to divide by, so it is placed in the middle and the
        // checks on the edges do not apply to it.
        if (points.size() == 1) {
            QCOMPARE(frame.X(points.front().Time), 0.5);
            return;
        }
        QCOMPARE(frame.X(points.front().Time), 0.0);
        QCOMPARE(frame.X(points.back().Time), 1.0);
        // Y grows downwards, so the higher voltage has the smaller value.
        QVERIFY(frame.Y(13.0) < frame.Y(12.0));
    }

    // The exit code tells the kinds of trouble apart: ExitUsage for a command line that makes no
    // sense, ExitBadInput for a file that cannot be read, ExitOutputFailed for a report that could
    // not be written. The text is matched in part only, so the rest of a message may change.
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
        // The message repeats the rejected value in quotes, so a typing mistake can be seen in it.
        QTest::newRow("low mark") << QStringList{u"report"_s, u"--low"_s, u"eleven"_s} << int(ExitUsage)
                                  << u"--low \"eleven\""_s;
        // Zero is a number but not an accepted count of days, so the range is checked as well as
        // the form.
        QTest::newRow("stale days") << QStringList{u"report"_s, u"--stale"_s, u"0"_s} << int(ExitUsage)
                                    << u"--stale \"0\""_s;
        QTest::newRow("an argument") << QStringList{u"report"_s, u"x"_s} << int(ExitUsage)
                                     << u"report takes no further argument"_s;
        // A report reads the history and talks to no beacon. An option known to other commands is
        // refused here and not silently ignored.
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
        // When the format and the file's name contradict each other, neither wins: the run is
        // refused, so no file ends up holding something other than its name says.
        QTest::newRow("format against the file's name")
            << QStringList{u"report"_s, u"--format"_s, u"html"_s, u"--output"_s, u"fleet.pdf"_s}
            << int(ExitUsage)
            << u"--format html does not agree with the output file fleet.pdf, whose name asks for pdf"_s;
        // The extension is recognised in capitals, and .htm counts as html; otherwise no conflict
        // with csv would be seen.
        QTest::newRow("csv format, html file")
            << QStringList{u"report"_s, u"--format"_s, u"csv"_s, u"--output"_s, u"fleet.HTM"_s}
            << int(ExitUsage) << u"does not agree"_s;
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
        // A failed run leaves standard output empty, so a script that redirects it does not get
        // half a report or an error text as data.
        QCOMPARE(run.Output, QString());
        QVERIFY2(run.Errors.contains(errorPart), qPrintable(run.Errors));
    }

    // The known extensions decide the format, whatever their case. Any other extension says
    // nothing about it: fleet.txt gets the default, html, while fleet.report follows --format csv
    // without a conflict.
    void formatFollowsTheOutputFilesExtension_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("format");
        QTest::addColumn<QString>("start");
        QTest::newRow("csv") << u"fleet.csv"_s << QStringList{} << CsvHeader;
        QTest::newRow("capital CSV") << u"FLEET.CSV"_s << QStringList{} << CsvHeader;
        QTest::newRow("html") << u"fleet.html"_s << QStringList{} << u"<!DOCTYPE html>"_s;
        QTest::newRow("htm") << u"fleet.htm"_s << QStringList{} << u"<!DOCTYPE html>"_s;
        QTest::newRow("another extension is html") << u"fleet.txt"_s << QStringList{} << u"<!DOCTYPE html>"_s;
        QTest::newRow("format agreeing")
            << u"fleet.csv"_s << QStringList{u"--format"_s, u"csv"_s} << CsvHeader;
        QTest::newRow("format where the name says nothing")
            << u"fleet.report"_s << QStringList{u"--format"_s, u"csv"_s} << CsvHeader;
    }

    void formatFollowsTheOutputFilesExtension() {
        QFETCH(QString, file);
        QFETCH(QStringList, format);
        QFETCH(QString, start);
        const QString path = FHistory.FilePath(file);
        // Two rows write fleet.csv in the same folder, so the old file is removed first; the check
        // must see what this run wrote.
        QFile::remove(path);
        const TRun run =
            RunClient(QStringList{u"report"_s, u"--output"_s, path} + format, {}, FHistory.Settings());
        QCOMPARE(run.Errors, QString());
        QCOMPARE(run.Code, int(ExitSuccess));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The beginning is enough to tell the formats apart; the content itself is compared in the
        // CSV and HTML tests.
        QVERIFY2(QString::fromUtf8(written.readAll()).startsWith(start), qPrintable(file));
    }

    // The program makes its graphical start before reading its command line: it must see a PDF coming
    // from the file's name alone too.
    void pdfIsAskedForByFormatOrByTheFilesName_data() {
        // Covers the ways of writing an option that must all be noticed: the value as the next
        // argument, after an equals sign, and after a single dash.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("pdf");
        QTest::newRow("format") << QStringList{u"report"_s, u"--format"_s, u"pdf"_s} << true;
        QTest::newRow("format=") << QStringList{u"report"_s, u"--format=pdf"_s} << true;
        QTest::newRow("output") << QStringList{u"report"_s, u"--output"_s, u"fleet.pdf"_s} << true;
        QTest::newRow("output=") << QStringList{u"report"_s, u"--output=/tmp/Fleet.PDF"_s} << true;
        QTest::newRow("single dash") << QStringList{u"report"_s, u"-output"_s, u"fleet.pdf"_s} << true;
        QTest::newRow("html file") << QStringList{u"report"_s, u"--output"_s, u"fleet.html"_s} << false;
        // Here "pdf" is part of the folder's name and the file has no extension, so a search
        // through the whole path would answer wrongly.
        QTest::newRow("pdf in the folder")
            << QStringList{u"report"_s, u"--output"_s, u"pdf/fleet"_s} << false;
        // The file's name counts only for the report command; other commands with an --output
        // ending in .pdf need no graphical start.
        QTest::newRow("not a report") << QStringList{u"read"_s, u"--output"_s, u"fleet.pdf"_s} << false;
    }

    void pdfIsAskedForByFormatOrByTheFilesName() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, pdf);
        // The first entry of argv is the program's own name, so the command has to come second, as
        // it does in main.
        arguments.prepend(u"zybeacon"_s);
        // This list owns the characters that argv points to. It is filled completely before the
        // first pointer is taken and left unchanged afterwards, as adding to it or changing a
        // string could move the data and leave the pointers dangling.
        QList<QByteArray> bytes;
        for (const QString &argument : std::as_const(arguments))
            bytes.append(argument.toLocal8Bit());
        QList<char *> argv;
        for (QByteArray &argument : bytes)
            argv.append(argument.data());
        QCOMPARE(AsksForPdfReport(int(argv.size()), argv.data()), pdf);
    }

    // Both runs take the time from the fixed clock in the settings, so the days and dates are
    // equal and the two outputs can be compared byte for byte. With --output, standard output
    // carries a confirmation in place of the report.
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

    // The same difference is worded as in the report, except that the expected value is called the
    // profile here and the standard there. Days are written out by name for both sides.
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

    // Gives a beacon the standard with three changes and compares it with the standard's file, so
    // exactly three lines are expected, in the order shown.
    void diffSaysTheDifferencesInTheTechniciansWords() {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        TBeaconConfig held = TFleetHistory::Standard();
        held.Slave1 = 13;
        held.Schedules[2].FromHour = 20;
        // 0x0a is binary 1010, bits 1 and 3. With Sunday as bit 0 these are Monday and Wednesday.
        held.Schedules[2].DaysOfWeek = 0x0a;
        // A beacon of its own, so the one inside FHistory keeps its state. It stops when the test
        // ends.
        TSimulatorThread beacon(StillBeacon({}, held));
        TCommandLineSettings settings = FHistory.Settings();
        const TRun run = RunClient({u"diff"_s, FHistory.StandardFile(), u"--lang"_s, language, u"--beacon"_s,
                                    u"127.0.0.1:%1"_s.arg(beacon.Port())},
                                   {}, settings);
        QCOMPARE(run.Errors, QString());
        QCOMPARE(run.Output, expected);
        // Differences have their own exit code although nothing went wrong: the error text is
        // empty, and a script can tell "differs" from both success and failure.
        QCOMPARE(run.Code, int(ExitDiffers));
    }

    // One row for each older layout of the database that a report still has to read.
    void aHistoryOfAnEarlierLayoutIsReportedAndLeftAsItIs_data() {
        QTest::addColumn<TEarlierLayout>("layout");
        QTest::newRow("first layout") << TEarlierLayout::First;
        QTest::newRow("identity layout") << TEarlierLayout::Identity;
        QTest::newRow("network layout") << TEarlierLayout::Network;
    }

    // Making a report must not upgrade the database, since an older program may still be using it.
    // The bytes of the file are therefore taken before the run and compared after it.
    void aHistoryOfAnEarlierLayoutIsReportedAndLeftAsItIs() {
        QFETCH(TEarlierLayout, layout);
        // A copy, so the changed path does not reach the settings that the other tests share.
        TCommandLineSettings settings = FHistory.Settings();
        settings.HistoryPath = FHistory.FilePath(u"earlier-%1.sqlite"_s.arg(int(layout)));
        WriteEarlierHistory(settings.HistoryPath, layout);
        QFile file(settings.HistoryPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        const TRun run = RunClient({u"report"_s, u"--format"_s, u"csv"_s}, {}, settings);
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        const QStringList rows = run.Output.split(u"\r\n"_s);
        // Two beacons give four pieces: the header, two rows, and an empty string after the last
        // CRLF.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0] + u"\r\n"_s, CsvHeader);
        QVERIFY2(rows[1].startsWith(u"00012,,2025-03-06,"_s), qPrintable(rows[1]));
        // The network column of node 7 is passed over here: just the node and the date are
        // checked, which hold for each of the three layouts.
        QVERIFY2(rows[2].startsWith(u"00007,"_s) && rows[2].contains(u",2025-03-04,"_s), qPrintable(rows[2]));
        // The file was closed after the first reading, so opening it again starts from the
        // beginning and sees what is on disk now.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void emptyHistoryGivesAHeaderAndNoRow() {
        TCommandLineSettings settings = FHistory.Settings();
        // Nothing creates this file: FilePath merely builds the path. A history that does not
        // exist yet counts as empty and is not an error.
        settings.HistoryPath = FHistory.FilePath(u"none.sqlite"_s);
        const TRun run = RunClient({u"report"_s, u"--format"_s, u"csv"_s}, {}, settings);
        QCOMPARE(run.Code, int(ExitSuccess));
        QCOMPARE(run.Output, CsvHeader);
    }

    // The program itself, as an operator runs it: no display, no -platform, nothing set for Qt, the format
    // from the file's name alone. The PDF's text, as pdftotext reads it, holds every node and the summary's
    // numbers.
    void pdfReportWrittenWithoutDisplayHoldsEveryNodeAndTheSummary() {
        // pdftotext is an outside tool, so the test is skipped and not failed on a computer that
        // lacks it.
        const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        // The started program goes by the real clock, not by the hook in the settings. The fleet
        // is therefore recorded relative to the present moment, otherwise days, stale beacons and
        // dates would shift with the day of the test run.
        TFleetHistory history(QDateTime::currentDateTimeUtc());
        QString failure;
        QVERIFY2(history.Record(failure), qPrintable(failure));
        QString text;
        QVERIFY2(
            WritePdf(history, {u"--standard"_s, history.StandardFile()}, pdftotext, {u"-layout"_s}, text),
            qPrintable(text));
        for (const char *node : {"00001", "00002", "00003", "00004", "00005"})
            QVERIFY2(text.contains(QString::fromLatin1(node)), qPrintable(text));
        // The summary under the heading: 5 beacons, 1 low now, 1 low soon, 2 stale, 1 whose last visit read
        // only the node, 1 whose clock drifts (node 1, 7 min), 1 differing.
        const QStringList lines = text.split(u'\n');
        // Matching with an expression makes indexOf find the line that begins with the heading,
        // whatever name or date follows it. The result is the anchor from which the summary's
        // numbers are found.
        qsizetype line = lines.indexOf(QRegularExpression(u"^Standard configuration: .*"_s));
        QVERIFY2(line > 0, qPrintable(text));
        // The number of blank lines depends on how pdftotext spaces the page, so they are skipped
        // up to the first line with text.
        while (++line < lines.size() && lines[line].trimmed().isEmpty()) {
        }
        // The numbers stand in separate columns; simplified reduces the gaps between them to one
        // space. If the text ended early, value gives an empty string and the comparison fails
        // cleanly instead of reading past the list.
        QCOMPARE(lines.value(line).simplified(), u"5 1 1 2 1 1 1"_s);
        QVERIFY2(text.contains(u"Differing from the"_s), qPrintable(text));
        // A cell's lines follow each other in the text's reading order.
        QString words;
        // Read again without -layout. In layout mode a text that wraps inside its cell is mixed
        // line by line with the neighbouring columns, so the sentence would not be found in one
        // piece.
        QVERIFY(WritePdf(history, {u"--standard"_s, history.StandardFile()}, pdftotext, {}, words));
        QVERIFY2(words.simplified().contains(u"Schedule 3, from: 20:30 (standard: 21:30)"_s),
                 qPrintable(words));
        QVERIFY(text.contains(u"Page 1 of 1"_s));
    }

    // What a manager hands over: every header on one line, every network whole, every outcome broken at
    // most between its phrases ("Provisioning failed:" / "no acknowledgement"), never inside one; the
    // trend's rule stated.
    void pdfCellsHoldTheirTextsWhole_data() {
        // Each entry must stand unbroken on one line of the page, as the test looks for it without
        // joining lines. Longer texts are listed by the pieces between which a break is allowed.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("whole");
        QTest::newRow("en") << u"en"_s
                            << QStringList{u"Beacon"_s,
                                           u"Network"_s,
                                           u"Last visit"_s,
                                           u"Outcome"_s,
                                           u"Battery"_s,
                                           u"Below 11.5 V"_s,
                                           u"Clock drift"_s,
                                           u"Provisioning failed:"_s,
                                           u"no acknowledgement"_s,
                                           u"connection lost"_s,
                                           u"(Connection refused)"_s,
                                           u"the node address was not read again"_s,
                                           u"BALISE-NORD-01006"_s,
                                           u"low 11.5 V"_s,
                                           u"Last visit failed"_s,
                                           u"clock off"_s};
        // The French sentences are longer and put the most strain on the column widths. The
        // decimal comma in 11,5 is checked here as well.
        QTest::newRow("fr") << u"fr"_s
                            << QStringList{u"Balise"_s,
                                           u"Réseau"_s,
                                           u"Dernière visite"_s,
                                           u"Résultat"_s,
                                           u"Batterie"_s,
                                           u"Sous 11,5 V"_s,
                                           u"Écart d'horloge"_s,
                                           u"Échec du provisionnement :"_s,
                                           u"aucun accusé de réception"_s,
                                           u"connexion perdue"_s,
                                           u"(Connection refused)"_s,
                                           u"et l'adresse de la balise n'a pas pu être relue"_s,
                                           u"BALISE-NORD-01006"_s,
                                           u"seuil 11,5 V"_s,
                                           u"Dernière visite en"_s,
                                           u"horloge décalée"_s};
    }

    void pdfCellsHoldTheirTextsWhole() {
        QFETCH(QString, language);
        QFETCH(QStringList, whole);
        const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        TFleetHistory history(QDateTime::currentDateTimeUtc());
        QString failure;
        QVERIFY2(history.Record(failure), qPrintable(failure));
        {
            // The failed visits are written straight into the store, as the simulated beacon gives
            // no such outcomes here. The block closes the store before WritePdf copies its files.
            THistoryStore store(history.Settings().HistoryPath);
            const QList<QPair<quint16, QString>> failed{
                {1006, u"failed: no acknowledgement"_s},
                {1007, u"failed: connection lost (Connection refused)"_s},
                {1008, u"failed: no acknowledgement, and the node address was not read again"_s},
                // A system's message too long for any column: broken at its words, the report still made.
                {1009, u"failed: connection lost (Connection timed out while waiting for the beacon at "
                       u"127.0.0.1 port 40020 to answer the read of its configuration after the write)"_s}};
            for (const auto &[node, outcome] : failed) {
                THistoryVisit visit = VisitOf(node, QDateTime::currentDateTimeUtc().addDays(-2), outcome);
                // Padded with zeros to five digits, so node 1006 gives BALISE-NORD-01006, one of
                // the texts looked for.
                visit.Network = u"BALISE-NORD-%1"_s.arg(node, 5, 10, QChar(u'0'));
                QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
            }
        }
        QString text;
        QVERIFY2(WritePdf(history, {u"--standard"_s, history.StandardFile(), u"--lang"_s, language},
                          pdftotext, {u"-layout"_s}, text),
                 qPrintable(text));
        // The searched piece is printed with the full text on failure, because the line where it
        // was broken shows which column is too narrow.
        for (const QString &piece : std::as_const(whole))
            QVERIFY2(text.contains(piece), qPrintable(piece + u"\n"_s + text));
        // The wording of the rule for predicted dates: a reader must be able to see what a date is
        // based on.
        QVERIFY2(text.contains(language == u"en" ? u"standard error"_s : u"erreur type"_s), qPrintable(text));
        // The end of the overlong message must have arrived, which shows that it was wrapped and
        // not cut off. Line breaks count as spaces here, since this text may break between words.
        QVERIFY2(text.simplified().contains(u"configuration after the write)"_s), qPrintable(text));
        // Nothing of the other language's outcome words.
        QVERIFY2(!text.contains(language == u"en" ? u"Échec"_s : u"acknowledgement"_s), qPrintable(text));
    }

private:
    // Lives as long as the test object, so its temporary folder, which holds the history and the
    // files that tests write through FilePath, is removed at the end of the run.
    TFleetHistory FHistory;
};

// Starts without a graphical application. The row "pdf without its start" depends on that, and it
// is why the PDF tests launch the real program through WritePdf and do not call RunClient.
QTEST_GUILESS_MAIN(TestFleetReport)
#include "tst_report.moc"
