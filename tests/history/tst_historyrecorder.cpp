// Recording beside an operation: a store that cannot be used is reported once, not at every visit, and
// again after it has worked; a damaged file moved aside is told; nothing escapes as an exception.

#include "HistoryRecorder.h"
#include "HistoryTestVisits.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

THistoryVisit Visit(int sequence) {
    return HistoryTestVisit(4711, sequence, QDateTime::currentDateTimeUtc());
}

void MarkAsNewer(const QString &path) {
    const QString name = u"test-newer"_s;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(path);
        QVERIFY(database.open());
        QSqlQuery(database).exec(u"PRAGMA user_version = 5"_s);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

class TestHistoryRecorder : public QObject {
    Q_OBJECT

private slots:
    void aStoreThatCannotBeWrittenIsReportedOnceUntilItWorksAgain() {
        QTemporaryDir folder;
        const QString sub = folder.filePath(u"sub"_s);
        const QString path = sub + u"/history.sqlite"_s;
        QVERIFY(QDir().mkpath(sub));
        MarkAsNewer(path);
        QStringList reports;
        QList<THistoryProblem> problems;
        THistoryRecorder recorder(path, [&](const THistoryReport &report) {
            reports.append(report.Text);
            problems.append(report.Problem);
        });
        QVERIFY(!recorder.Record(Visit(1)));
        QVERIFY(!recorder.Record(Visit(2)));
        QVERIFY(!recorder.Record(Visit(3)));
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0].startsWith(u"History: visit not recorded: "_s), qPrintable(reports[0]));
        QVERIFY2(reports[0].contains(u"newer version"_s), qPrintable(reports[0]));
        QVERIFY(problems[0] == THistoryProblem::Newer);

        // Mended (here: removed) between two visits: recording resumes without a word...
        QVERIFY(QDir(sub).removeRecursively());
        QVERIFY(recorder.Record(Visit(4)));
        QVERIFY(recorder.Record(Visit(5)));
        QCOMPARE(reports.size(), 1);

        // ...and a new failure is worth telling again: here the file is gone and its folder cannot be made.
        QVERIFY(QDir(sub).removeRecursively());
        QFile blocker(sub);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!recorder.Record(Visit(6)));
        QCOMPARE(reports.size(), 2);
        QVERIFY(problems[1] == THistoryProblem::CannotCreate);
    }

    void aFolderThatCannotBeMadeIsReportedAndNothingThrows() {
        QTemporaryDir folder;
        QFile blocker(folder.filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QStringList reports;
        THistoryRecorder recorder(folder.filePath(u"file/history.sqlite"_s),
                                  [&](const THistoryReport &report) { reports.append(report.Text); });
        QVERIFY(!recorder.Record(Visit(0)));
        QVERIFY(!recorder.Record(Visit(1)));
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0].contains(u"cannot create the folder"_s), qPrintable(reports[0]));
    }

    void aReportThatThrowsDoesNotReachTheCaller() {
        QTemporaryDir folder;
        QFile blocker(folder.filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        THistoryRecorder recorder(folder.filePath(u"file/history.sqlite"_s),
                                  [](const THistoryReport &) { throw std::runtime_error("report failed"); });
        QVERIFY(!recorder.Record(Visit(0)));
    }

    void aDamagedFileMovedAsideIsToldAndTheVisitKept() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();

        QList<THistoryReport> reports;
        THistoryRecorder recorder(path, [&](const THistoryReport &report) { reports.append(report); });
        QVERIFY(recorder.Record(Visit(0)));
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports[0].KeptAside);
        QVERIFY2(reports[0].Text.contains(u"it is kept as"_s), qPrintable(reports[0].Text));
        QVERIFY(QFile::exists(reports[0].KeptAsidePath));
        QVERIFY(recorder.Record(Visit(1)));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(QDir(folder.path()).entryList({u"history-damaged-*"_s}).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestHistoryRecorder)
#include "tst_historyrecorder.moc"
