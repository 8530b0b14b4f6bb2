// Recording beside an operation: a store that cannot be used is reported once, not at every visit, and
// again after it has worked; a damaged file moved aside is told; nothing escapes as an exception; a
// recorder kept open follows the file at its path; a visit the disk cannot take is a failure, never a
// success, and costs the history nothing.

#include "history/HistoryRecorder.h"
#include "tests/history/HistoryTestVisits.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include "tests/support/FileSizeLimit.h"
#endif

using namespace Qt::StringLiterals;

namespace {

// The time is the current one, so a test tells these visits apart by the version's last number,
// which is the sequence.
THistoryVisit Visit(int sequence) {
    return HistoryTestVisit(4711, sequence, QDateTime::currentDateTimeUtc());
}

// Makes a database that holds nothing but a version number, for the recorder to refuse as newer.
// The number has to stay above the program's own schema version. Opening creates the file when
// there is none.
void MarkAsNewer(const QString &path) {
    const QString name = u"test-newer"_s;
    {
        // The block ends the life of the connection and its query before removeDatabase, which
        // otherwise warns that the connection is still in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(path);
        QVERIFY(database.open());
        QSqlQuery(database).exec(u"PRAGMA user_version = 5"_s);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Reads through a store of its own, newest visit first. A file that cannot be read ends the
// program, so that it is never mistaken for an empty history.
QList<THistoryVisit> VisitsAt(const QString &path) {
    THistoryStore look(path, THistoryAccess::ReadOnly);
    const auto visits = look.Visits();
    if (!visits)
        qFatal("cannot read %s: %s", qPrintable(path), qPrintable(look.ErrorText()));
    return *visits;
}

// Each visit by node and version: the version's last number is the visit's sequence.
QStringList VisitNames(const QList<THistoryVisit> &visits) {
    QStringList names;
    for (const THistoryVisit &visit : visits)
        names.append(u"%1/%2"_s.arg(visit.Node).arg(visit.Version));
    return names;
}

// Only the Unix file size limit's test uses it.
[[maybe_unused]] QString IntegrityOf(const QString &path) {
    // Gives SQLite's own verdict, "ok" for a sound file, and an empty string when the file cannot
    // be opened or asked, so that comparing with "ok" fails then too.
    const QString name = u"test-integrity"_s;
    QString result;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(path);
        // Opened for reading only, a missing file is a failure rather than a new, empty and
        // therefore sound database. The option counts only when set before open.
        database.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (database.open()) {
            QSqlQuery query(database);
            if (query.exec(u"PRAGMA integrity_check"_s) && query.next())
                result = query.value(0).toString();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// What another program does to the history while the recorder holds it open; each value is one row
// of the test's table.
enum class TMovedBy { MovedAsideAndNewHistory, DeletedAndNewHistory, MovedAsideOnly };

} // namespace

// Needed for the value to travel through the test table's QVariant.
Q_DECLARE_METATYPE(TMovedBy)

class TestHistoryRecorder : public QObject {
    Q_OBJECT

private slots:
    // Takes one recorder through refused, working and refused again: the first failure of each bad
    // spell is reported, those after it are silent, and a success ends the spell.
    void aStoreThatCannotBeWrittenIsReportedOnceUntilItWorksAgain() {
        QTemporaryDir folder;
        const QString sub = folder.filePath(u"sub"_s);
        const QString path = sub + u"/history.sqlite"_s;
        QVERIFY(QDir().mkpath(sub));
        MarkAsNewer(path);
        QStringList reports;
        QList<THistoryProblem> problems;
        // Both lists grow together, so problems[i] belongs to reports[i].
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

#if defined(Q_OS_WIN)
        QSKIP(
            "the rest removes the refused file, which the recorder holds open: Windows removes no open file");
#endif
        // Mended (here: removed) between two visits: recording resumes without a word...
        QVERIFY(QDir(sub).removeRecursively());
        // File and folder are both gone, so the same recorder has to make both anew.
        QVERIFY(recorder.Record(Visit(4)));
        QVERIFY(recorder.Record(Visit(5)));
        QCOMPARE(reports.size(), 1);

        // ...and a new failure is worth telling again: here the file is gone and its folder cannot be made.
        QVERIFY(QDir(sub).removeRecursively());
        // A plain file under the folder's name: no folder can be made there, whoever runs the
        // test.
        QFile blocker(sub);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!recorder.Record(Visit(6)));
        QCOMPARE(reports.size(), 2);
        // The second report gives the new reason, not the one remembered from the first spell.
        QVERIFY(problems[1] == THistoryProblem::CannotCreate);
    }

    void aFolderThatCannotBeMadeIsReportedAndNothingThrows() {
        QTemporaryDir folder;
        // The history's folder is the name of a plain file. Unlike missing permissions, this stops
        // an administrator too.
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
        // The exception has to end inside Record, which still answers that the visit is not in.
        QVERIFY(!recorder.Record(Visit(0)));
    }

    void aDamagedFileMovedAsideIsToldAndTheVisitKept() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // Filled with one letter, the file lacks SQLite's header and cannot be opened as a
        // database.
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();

        QList<THistoryReport> reports;
        THistoryRecorder recorder(path, [&](const THistoryReport &report) { reports.append(report); });
        QVERIFY(recorder.Record(Visit(0)));
        // Here a report comes with a success: the visit is in a new file, and the user is told
        // where the old one went.
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports[0].KeptAside);
        QVERIFY2(reports[0].Text.contains(u"it is kept as"_s), qPrintable(reports[0].Text));
        QVERIFY(QFile::exists(reports[0].KeptAsidePath));
        QVERIFY(recorder.Record(Visit(1)));
        // The new file is sound, so the second visit brings no further report and sets nothing
        // aside.
        QCOMPARE(reports.size(), 1);
        QCOMPARE(QDir(folder.path()).entryList({u"history-damaged-*"_s}).size(), 1);
    }

    void aVisitGoesToTheFileAtThePathWhenAnotherProgramMovedTheOpenOne_data() {
        QTest::addColumn<TMovedBy>("moved");
        QTest::newRow("moved aside with its log, a new history begun") << TMovedBy::MovedAsideAndNewHistory;
        QTest::newRow("deleted, a new history begun") << TMovedBy::DeletedAndNewHistory;
        QTest::newRow("moved aside, nothing in its place") << TMovedBy::MovedAsideOnly;
    }

    // On Unix an open file stays open when it is renamed or deleted. A recorder that simply went
    // on writing would put the second visit into the file set aside, or into one that no longer
    // has a name, and call it recorded.
    void aVisitGoesToTheFileAtThePathWhenAnotherProgramMovedTheOpenOne() {
#if defined(Q_OS_WIN)
        QSKIP("Windows lets no other program move or delete a file that is open");
#endif
        QFETCH(TMovedBy, moved);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        const QString aside = folder.filePath(u"history-damaged-20261216-040809.sqlite"_s);
        THistoryRecorder recorder(
            path, [](const THistoryReport &report) { qWarning("%s", qPrintable(report.Text)); });
        QVERIFY(recorder.Record(Visit(1))); // the recorder now holds the file open

        // What another program does to it meanwhile; moving, it takes the log along and drops its index,
        // as the store does with a damaged file.
        if (moved == TMovedBy::DeletedAndNewHistory) {
            // The database, its log and the log's index: all three go, so that nothing of the old
            // history lies beside the new one.
            for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
                QFile::remove(path + suffix);
        } else {
            // The log has to go along under the matching name: the first visit may be in the log
            // only, and the check of the file aside at the end looks for it.
            QVERIFY(QFile::rename(path, aside));
            QFile::rename(path + u"-wal"_s, aside + u"-wal"_s);
            QFile::remove(path + u"-shm"_s);
        }
        if (moved != TMovedBy::MovedAsideOnly) {
            THistoryStore other(path);
            // Another node, so that this visit cannot be mistaken for one of the recorder's.
            THistoryVisit visit = HistoryTestVisit(12, 7, QDateTime::currentDateTimeUtc().addSecs(-60));
            QVERIFY2(other.Record(visit), qPrintable(other.ErrorText()));
        }

        QVERIFY(recorder.Record(Visit(2)));
        const QStringList atPath = VisitNames(VisitsAt(path));
        QVERIFY2(atPath.contains(u"4711/2.4.2"_s), qPrintable(atPath.join(u", "_s)));
        // The second visit is alone when nothing had taken the old file's place; otherwise the
        // other program's visit is there too.
        QCOMPARE(atPath.size(), moved == TMovedBy::MovedAsideOnly ? 1 : 2);
        if (moved != TMovedBy::DeletedAndNewHistory)
            QCOMPARE(VisitNames(VisitsAt(aside)), QStringList{u"4711/2.4.1"_s});
    }

    void aVisitTheDiskCannotTakeFailsAndLeavesTheHistoryWhole_data() {
        QTest::addColumn<int>("bytes");          // what any file may reach...
        QTest::addColumn<bool>("beyondLargest"); // ...counted from the size of the largest file there
        QTest::addColumn<bool>("mayRecord");     // whether the visit fits at all

        QTest::newRow("nothing may be written") << 0 << false << false;
        QTest::newRow("1 KiB") << 1024 << false << false;
        // mayRecord allows a success but does not demand one: a visit may still fit into space the
        // files already have. The test accepts either outcome, as long as what Record said matches
        // what the file holds.
        QTest::newRow("no file may grow") << 0 << true << true;
        QTest::newRow("room for a few pages") << 64 * 1024 << true << true;
    }

    void aVisitTheDiskCannotTakeFailsAndLeavesTheHistoryWhole() {
#ifdef Q_OS_UNIX
        QFETCH(int, bytes);
        QFETCH(bool, beyondLargest);
        QFETCH(bool, mayRecord);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        {
            // Gone before the sizes are taken, so that whatever closing does to the files is
            // already in them.
            THistoryRecorder recorder(path);
            for (int sequence = 0; sequence < 40; ++sequence)
                QVERIFY(recorder.Record(Visit(sequence)));
        }
        const QStringList before = VisitNames(VisitsAt(path));
        // The limit applies to each file by itself, so the log and its index are measured too, not
        // just the history.
        qint64 largest = 0;
        for (const QFileInfo &file : QDir(folder.path()).entryInfoList(QDir::Files))
            largest = std::max(largest, file.size());
        // With a largest file of 100000 bytes, the last row allows 100000 + 65536 = 165536 bytes,
        // the second one only 1024.
        const qint64 limit = beyondLargest ? largest + bytes : bytes;

        bool recorded = false;
        QList<THistoryReport> reports;
        {
            // Declared before the recorder and so destroyed after it; the checks that read the
            // history come after this block.
            const TFileSizeLimit sizeLimit(static_cast<rlim_t>(limit));
            QVERIFY(sizeLimit.Applied());
            // Closed within the limit too: what a program writes when it ends is part of recording.
            THistoryRecorder recorder(path, [&](const THistoryReport &report) { reports.append(report); });
            // Sequence 100 is none of the forty before, so its version 2.4.100 names this visit
            // alone.
            recorded = recorder.Record(Visit(100));
        }

        const QStringList after = VisitNames(VisitsAt(path));
        if (recorded) {
            QVERIFY2(mayRecord, "a visit recorded although no file could take it");
            // The new visit stands first, as the list begins with the newest.
            QCOMPARE(after, QStringList{u"4711/2.4.100"_s} + before);
        } else {
            QCOMPARE(after, before);
            QCOMPARE(reports.size(), 1);
            QVERIFY(reports[0].Problem != THistoryProblem::None);
            QVERIFY2(reports[0].Text.startsWith(u"History: visit not recorded: "_s),
                     qPrintable(reports[0].Text));
        }
        QCOMPARE(IntegrityOf(path), u"ok"_s);
        // A full disk must not pass for a damaged file, or a sound history would be moved out of
        // the way.
        QCOMPARE(QDir(folder.path()).entryList({u"history-damaged-*"_s}), QStringList());
#else
        QSKIP("the file size limit is a Unix one");
#endif
    }
};

QTEST_GUILESS_MAIN(TestHistoryRecorder)
#include "tst_historyrecorder.moc"
