// Loading the history's driver ahead, on a thread of its own: nothing when the run records nothing;
// otherwise the driver is loaded, the warm-up leaves no connection behind, and visits recorded while it
// is still loading, or after it, are in the file. A program of its own, so that what it finds loaded is the
// warm-up's doing.

#include "history/HistoryDriverWarmUp.h"
#include "history/HistoryRecorder.h"
#include "tests/history/HistoryTestVisits.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Whether the process has mapped Qt's SQLite driver; nothing when the system keeps no such list.
// (Under wine, /proc/self/maps is Linux's list for wine's own process, not the Windows program's.)
std::optional<bool> DriverMapped() {
#if defined(Q_OS_LINUX)
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;
    return maps.readAll().contains("libqsqlite");
#else
    return std::nullopt;
#endif
}

qsizetype VisitCount(const QString &path) {
    THistoryStore look(path, THistoryAccess::ReadOnly);
    const auto visits = look.Visits();
    return visits ? visits->size() : -1;
}

} // namespace

class TestHistoryDriverWarmUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingIsLoadedForARunThatRecordsNothing();
    void visitsAreRecordedWhileAndAfterTheDriverLoads();
};

void TestHistoryDriverWarmUp::nothingIsLoadedForARunThatRecordsNothing() {
    { const THistoryDriverWarmUp warmUp(false); }
    const std::optional<bool> mapped = DriverMapped();
    if (!mapped)
        QSKIP("no list of the process's mapped files here");
    QVERIFY(!*mapped);
}

void TestHistoryDriverWarmUp::visitsAreRecordedWhileAndAfterTheDriverLoads() {
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"history.sqlite"_s);
    QStringList reports;
    const auto report = [&reports](const THistoryReport &problem) { reports.append(problem.Text); };
    {
        const THistoryDriverWarmUp warmUp(true);
        // Recorded at once, while the warm-up may still be loading the driver.
        THistoryRecorder recorder(path, report);
        QVERIFY(recorder.Record(HistoryTestVisit(4711, 1, QDateTime::currentDateTimeUtc())));
    }
    if (const std::optional<bool> mapped = DriverMapped())
        QVERIFY(*mapped);
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());

    const THistoryDriverWarmUp again(true);
    THistoryRecorder recorder(path, report);
    QVERIFY(recorder.Record(HistoryTestVisit(4711, 2, QDateTime::currentDateTimeUtc())));
    QCOMPARE(reports, QStringList());
    QCOMPARE(VisitCount(path), 2);
}

QTEST_GUILESS_MAIN(TestHistoryDriverWarmUp)
#include "tst_historydriverwarmup.moc"
