// The one way every read reaches the history file: the values bound in turn, nothing run on a file that
// holds no history yet, a failing statement told with the file's name, and a look read again, from the
// beginning, when a writer changed the file under it.

#include "history/HistoryFile.h"
#include "history/HistoryStore.h"
#include "tests/history/HistoryTestVisits.h"
#include "tests/support/EarlierHistories.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// A fixed start, from which each visit's time is counted in seconds.
const QDateTime Start = QDateTime(QDate(2026, 12, 16), QTime(4, 8, 9), Qt::UTC);

// Records one visit for each node in the order given, one second apart, so that ordering by id
// gives the list back. A failure ends the program, because a QVERIFY in a helper would return from
// the helper only and let the test go on.
void RecordVisits(const QString &path, const QList<quint16> &nodes) {
    THistoryStore store(path);
    int sequence = 0;
    for (const quint16 node : nodes) {
        THistoryVisit visit = HistoryTestVisit(node, sequence, Start.addSecs(sequence));
        ++sequence;
        if (!store.Record(visit))
            qFatal("cannot record: %s", qPrintable(store.ErrorText()));
    }
}

// What one select handed on.
struct TSelected {
    // What SelectFromHistory answered; false means the statement failed, and the reason is in the
    // file's ErrorText.
    bool Done = false;
    // How often the rows gathered so far were to be thrown away. The start of a read counts too,
    // so a read that goes through the first time gives 1.
    int Restarts = 0;
    // How often the statement's text was asked for; it stays 0 when the file holds no history.
    int Statements = 0;
    QList<int> Nodes;
};

// Runs one select and counts the calls it makes back: for the statement's text, at each beginning,
// and for each row, of which the first column is kept.
TSelected SelectNodes(THistoryFile &file, const QString &statement, const QVariantList &values = {}) {
    TSelected selected;
    selected.Done = SelectFromHistory(
        file,
        [&] {
            ++selected.Statements;
            return statement;
        },
        values,
        [&] {
            ++selected.Restarts;
            // Without this, the rows of a read that was given up would stand in front of those of
            // the next one.
            selected.Nodes.clear();
        },
        [&](const QSqlQuery &row) { selected.Nodes.append(row.value(0).toInt()); });
    return selected;
}

} // namespace

// Lets a test table carry the value in a QVariant, which addColumn and QFETCH need; the macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(THistoryAccess)

class TestHistoryQueries : public QObject {
    Q_OBJECT

private slots:
    void theValuesAreBoundInTurnAndEachRowHandedOn_data() {
        QTest::addColumn<THistoryAccess>("access");
        QTest::newRow("recording") << THistoryAccess::Record;
        QTest::newRow("looking") << THistoryAccess::ReadOnly;
    }

    void theValuesAreBoundInTurnAndEachRowHandedOn() {
        QFETCH(THistoryAccess, access);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        RecordVisits(path, {4, 1, 3, 2, 5});
        THistoryFile file(path, access);

        // The order of the values is the order of the placeholders: swapped, nothing lies between them.
        const TSelected between = SelectNodes(
            file, u"SELECT node FROM visit WHERE node >= ? AND node <= ? ORDER BY node"_s, {2, 4});
        QVERIFY2(between.Done, qPrintable(file.ErrorText()));
        QCOMPARE(between.Nodes, QList<int>({2, 3, 4}));
        // The one restart is the beginning of the read itself.
        QCOMPARE(between.Restarts, 1);
        const TSelected swapped = SelectNodes(
            file, u"SELECT node FROM visit WHERE node >= ? AND node <= ? ORDER BY node"_s, {4, 2});
        QVERIFY(swapped.Done);
        QVERIFY(swapped.Nodes.isEmpty());
        // Without values, the statement runs as it is.
        const TSelected all = SelectNodes(file, u"SELECT node FROM visit ORDER BY id"_s);
        QVERIFY(all.Done);
        QCOMPARE(all.Nodes, QList<int>({4, 1, 3, 2, 5}));
    }

    void nothingIsRunOnAFileWithoutHistory_data() {
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("missing") << false;
        QTest::newRow("empty, as a program left it before preparing it") << true;
    }

    void nothingIsRunOnAFileWithoutHistory() {
        QFETCH(bool, fileThere);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        if (fileThere) {
            // Opening for writing makes the file, and it is closed with nothing in it at the end
            // of this block.
            QFile empty(path);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        THistoryFile file(path, THistoryAccess::ReadOnly);
        // There is no such table, so the statement would fail if it were run: Done being true
        // shows that it was not.
        const TSelected selected = SelectNodes(file, u"SELECT node FROM nowhere"_s);
        QVERIFY2(selected.Done, qPrintable(file.ErrorText()));
        QCOMPARE(selected.Statements, 0);
        // The caller's result is begun afresh even when there is nothing to read.
        QCOMPARE(selected.Restarts, 1);
        QVERIFY(selected.Nodes.isEmpty());
        // A look makes neither the missing file nor a log beside an empty one.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 fileThere ? QStringList{u"history.sqlite"_s} : QStringList());
    }

    void anEmptyStatementReadsNothing() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        RecordVisits(path, {1, 2});
        THistoryFile file(path, THistoryAccess::ReadOnly);
        // The text is asked for once, found empty and not run, and the select still counts as
        // done.
        const TSelected selected = SelectNodes(file, QString());
        QVERIFY(selected.Done);
        QCOMPARE(selected.Statements, 1);
        QVERIFY(selected.Nodes.isEmpty());
    }

    void aFailingStatementIsToldWithTheFile_data() {
        QTest::addColumn<THistoryAccess>("access");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("recording") << THistoryAccess::Record << QVariantList();
        QTest::newRow("recording, with a value") << THistoryAccess::Record << QVariantList{1};
        QTest::newRow("looking") << THistoryAccess::ReadOnly << QVariantList();
        QTest::newRow("looking, with a value") << THistoryAccess::ReadOnly << QVariantList{1};
    }

    void aFailingStatementIsToldWithTheFile() {
        QFETCH(THistoryAccess, access);
        QFETCH(QVariantList, values);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        RecordVisits(path, {1});
        THistoryFile file(path, access);
        // With a value the statement is bound, without one it runs as it is; a failure has to be
        // told in the same words either way.
        const QString statement =
            values.isEmpty() ? u"SELECT node FROM nowhere"_s : u"SELECT node FROM nowhere WHERE node = ?"_s;
        const TSelected selected = SelectNodes(file, statement, values);
        QVERIFY(!selected.Done);
        QVERIFY(selected.Nodes.isEmpty());
        QVERIFY2(file.ErrorText().startsWith(
                     u"cannot read the history file %1: "_s.arg(QDir::toNativeSeparators(path))),
                 qPrintable(file.ErrorText()));
        // A faulty statement is no sign of a damaged or newer file.
        QCOMPARE(file.Problem(), THistoryProblem::Other);
        // The file itself is sound: the next read goes through.
        QVERIFY(SelectNodes(file, u"SELECT node FROM visit"_s).Done);
    }

    void aLookIsReadAgainWhenAWriterChangedTheFileUnderIt() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        RecordVisits(path, {1, 2, 3});
        // The log copied into the file and gone, so that the look reads the file as it stands, unlocked.
        RunOnSqliteFile(path, {u"PRAGMA user_version"_s});
        // The case depends on this: with a log still beside the file, the look would not read it
        // in the way this test is about.
        QVERIFY(!QFile::exists(path + u"-wal"_s));

        THistoryStore writer(path);
        THistoryFile file(path, THistoryAccess::ReadOnly);
        // Never set back, unlike nodes: the write below happens at the very first row only.
        // Counted anew at each restart, it would change the file under every read.
        int rows = 0;
        QList<int> nodes;
        int restarts = 0;
        const bool done = SelectFromHistory(
            file, [] { return u"SELECT node FROM visit ORDER BY id"_s; }, {},
            [&] {
                ++restarts;
                nodes.clear();
            },
            [&](const QSqlQuery &row) {
                nodes.append(row.value(0).toInt());
                if (++rows == 1) {
                    THistoryVisit visit = HistoryTestVisit(4, 3, Start.addSecs(3));
                    // Inside the lambda a failed check returns from the lambda only; the test goes
                    // on, already marked as failed.
                    QVERIFY(writer.Record(visit));
                }
            });
        QVERIFY2(done, qPrintable(file.ErrorText()));
        // One beginning and one reading again.
        QCOMPARE(restarts, 2);
        // The second read sees the new visit, and the row handed on before the restart is not
        // there twice.
        QCOMPARE(nodes, QList<int>({1, 2, 3, 4}));
    }
};

QTEST_GUILESS_MAIN(TestHistoryQueries)
#include "tst_historyqueries.moc"
