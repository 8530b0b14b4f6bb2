// Where the history stands with each team server: a cursor only ever moves on, each server's are its
// own, forgetting one server starts it afresh, the visits to send are this history's own after the sent
// cursor, and a look can reach none of it.

#include "history/HistoryFile.h"
#include "history/HistoryStore.h"
#include "history/TeamCursors.h"
#include "history/VisitOrigin.h"
#include "tests/history/HistoryTestVisits.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed moment in UTC gives the visits the same times in each run and time zone.
const QDateTime Start = QDateTime(QDate(2026, 12, 16), QTime(4, 8, 9), Qt::UTC);

// Moves the cursor as a pull does, within a write of its own.
bool MoveOn(THistoryFile &file, const QString &server, TTeamCursor cursor, qint64 value) {
    // The sent cursor is moved through an object made for the file, and no write is begun here for
    // it; the other one is moved by a static function on a query whose write the caller begins and
    // commits.
    if (cursor == TTeamCursor::Sent) {
        TVisitOrigin origin;
        return TTeamCursors(file, origin).MarkSent(server, value);
    }
    QSqlQuery query(file.Database());
    // The order matters: begin, move, commit. A step that fails stops the chain, so a failed move
    // is not committed.
    return file.BeginWrite(query) && TTeamCursors::MoveOn(query, server, cursor, value) &&
           query.exec(u"COMMIT"_s);
}

qint64 Through(const TTeamSyncState &state, TTeamCursor cursor) {
    return cursor == TTeamCursor::Sent ? state.SentThrough : state.ReceivedThrough;
}

} // namespace

// Lets the cursor be held in a QVariant, as the test table's column and QFETCH need. The macro
// must stand outside any namespace.
Q_DECLARE_METATYPE(TTeamCursor)

class TestTeamCursors : public QObject {
    Q_OBJECT

private slots:
    void aCursorOnlyMovesOn_data() {
        QTest::addColumn<TTeamCursor>("cursor");
        QTest::addColumn<QList<qint64>>("moves");
        QTest::addColumn<qint64>("through");
        // The same four cases are made for both cursors, with names such as "sent: back is
        // refused".
        for (const auto &[cursor, name] :
             {std::pair{TTeamCursor::Sent, "sent"}, std::pair{TTeamCursor::Received, "received"}}) {
            QTest::addRow("%s: on", name) << cursor << QList<qint64>{3, 5} << qint64(5);
            // Refused does not mean an error: the test requires each move to succeed, so moving to
            // 3 after 5 returns true and leaves the cursor at 5.
            QTest::addRow("%s: back is refused", name) << cursor << QList<qint64>{5, 3} << qint64(5);
            QTest::addRow("%s: to where it stands", name) << cursor << QList<qint64>{7, 7} << qint64(7);
            QTest::addRow("%s: nowhere yet", name) << cursor << QList<qint64>{0} << qint64(0);
        }
    }

    void aCursorOnlyMovesOn() {
        QFETCH(TTeamCursor, cursor);
        QFETCH(QList<qint64>, moves);
        QFETCH(qint64, through);
        // Declared before the file, so it is destroyed after it and the folder is removed once the
        // file object is gone.
        QTemporaryDir folder;
        THistoryFile file(folder.filePath(u"history.sqlite"_s), THistoryAccess::Record);
        QVERIFY2(file.Open(), qPrintable(file.ErrorText()));
        for (const qint64 value : moves)
            QVERIFY2(MoveOn(file, u"server"_s, cursor, value), qPrintable(file.ErrorText()));
        TVisitOrigin origin;
        const std::optional<TTeamSyncState> state = TTeamCursors(file, origin).State(u"server"_s);
        // State gives an optional, so this check has to come before the dereferences below.
        QVERIFY(state);
        QCOMPARE(Through(*state, cursor), through);
        // The other cursor of the server stays where it was.
        const TTeamCursor other = cursor == TTeamCursor::Sent ? TTeamCursor::Received : TTeamCursor::Sent;
        // One cursor alone was moved, and a cursor that was not moved reads 0.
        QCOMPARE(Through(*state, other), qint64(0));
    }

    void eachServerHasItsOwnAndForgettingOneStartsItAfresh() {
        QTemporaryDir folder;
        THistoryFile file(folder.filePath(u"history.sqlite"_s), THistoryAccess::Record);
        QVERIFY(file.Open());
        TVisitOrigin origin;
        TTeamCursors cursors(file, origin);
        for (const QString &server : {u"a"_s, u"b"_s}) {
            // Gives 11 and 12 for a, 21 and 22 for b: four different values, so a mix-up of
            // servers or of cursors would show.
            const qint64 base = server == u"a"_s ? 10 : 20;
            QVERIFY(MoveOn(file, server, TTeamCursor::Sent, base + 1));
            QVERIFY(MoveOn(file, server, TTeamCursor::Received, base + 2));
        }
        QCOMPARE(cursors.State(u"a"_s)->SentThrough, 11);
        QCOMPARE(cursors.State(u"b"_s)->ReceivedThrough, 22);
        // An unknown server has a state with zeros, not an empty optional.
        QCOMPARE(cursors.State(u"never met"_s)->SentThrough, 0);

        QVERIFY2(cursors.Forget(u"a"_s), qPrintable(file.ErrorText()));
        // Both cursors of a must be back at 0 while b keeps 21 and 22, which shows that the
        // removal is limited to one server.
        QCOMPARE(cursors.State(u"a"_s)->SentThrough, 0);
        QCOMPARE(cursors.State(u"a"_s)->ReceivedThrough, 0);
        QCOMPARE(cursors.State(u"b"_s)->SentThrough, 21);
        QCOMPARE(cursors.State(u"b"_s)->ReceivedThrough, 22);
        // Forgotten, it moves from the beginning again, below where it stood.
        QVERIFY(MoveOn(file, u"a"_s, TTeamCursor::Sent, 4));
        QCOMPARE(cursors.State(u"a"_s)->SentThrough, 4);
    }

    void theVisitsToSendAreThisHistorysOwnAfterTheCursor_data() {
        QTest::addColumn<int>("after"); // how many of the own visits the cursor has passed
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<int>>("sent"); // which of the own visits, by their order
        QTest::newRow("all") << 0 << 10 << QList<int>{0, 1, 2};
        QTest::newRow("the first two") << 0 << 2 << QList<int>{0, 1};
        QTest::newRow("after the first") << 1 << 10 << QList<int>{1, 2};
        // Nothing left to send is a list without entries, not a failure: the test still requires
        // the optional to hold a value.
        QTest::newRow("after the last") << 3 << 10 << QList<int>{};
    }

    void theVisitsToSendAreThisHistorysOwnAfterTheCursor() {
        QFETCH(int, after);
        QFETCH(int, limit);
        QFETCH(QList<int>, sent);
        QTemporaryDir folder;
        THistoryStore store(folder.filePath(u"history.sqlite"_s));
        // Set before the first Record, since the visits recorded are expected to carry this origin
        // further down.
        store.SetOrigin(u"this-laptop"_s);
        QList<THistoryVisit> own;
        for (int sequence = 0; sequence < 3; ++sequence) {
            THistoryVisit visit = HistoryTestVisit(quint16(sequence + 1), sequence, Start.addSecs(sequence));
            // Record comes before the copy into own, because the Id in that copy serves later as
            // the cursor and as the expected result.
            QVERIFY(store.Record(visit));
            own.append(visit);
            // Between the own visits, one received from the server, which is never sent back.
            THistoryVisit received = HistoryTestVisit(9, sequence, Start.addSecs(sequence));
            // Each received visit needs a Uuid of its own, here ending in 0, 1 or 2, to be counted
            // as a new one.
            received.Uuid = u"00000000-0000-4000-8000-00000000000%1"_s.arg(sequence);
            received.Origin = u"another-laptop"_s;
            // The server's number for the visit, 100 to 102, also passed below as the point
            // received through.
            received.Id = 100 + sequence;
            QCOMPARE(store.ReceiveVisits(u"server"_s, {received}, received.Id), std::optional<int>(1));
        }
        // The received visits lie between the own ones, so the Ids need not be 1, 2, 3; the cursor
        // is taken from the recorded visit. With after 1 it is the Id of own[0], and own[1] and
        // own[2] are expected.
        const qint64 afterId = after == 0 ? 0 : own[after - 1].Id;
        // The cursor's own visit is left out, and the limit counts own visits: with a limit of 2
        // the first two own ones come back, though a received one was stored between them.
        const std::optional<QList<THistoryVisit>> toSend = store.VisitsToSend(afterId, limit);
        QVERIFY2(toSend, qPrintable(store.ErrorText()));
        QList<qint64> ids;
        for (const THistoryVisit &visit : *toSend) {
            ids.append(visit.Id);
            QCOMPARE(visit.Origin, u"this-laptop"_s);
        }
        QList<qint64> expected;
        for (const int index : sent)
            expected.append(own[index].Id);
        // Comparing lists checks the order too: the visits come in the order they were recorded.
        QCOMPARE(ids, expected);
    }

    void aLookReachesNoCursor() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        {
            // There is no file yet. Reading and writing calls alike must report failure, by an
            // empty optional or by false.
            THistoryStore look(path, THistoryAccess::ReadOnly);
            QVERIFY(!look.TeamSyncState(u"server"_s));
            QVERIFY(!look.MarkSent(u"server"_s, 1));
            QVERIFY(!look.ForgetTeamSyncState(u"server"_s));
            QVERIFY(!look.VisitsToSend(0, 10));
        }
        // The refused calls must not have created a file either.
        QVERIFY(QDir(folder.path()).isEmpty());
        {
            // A recording store now makes the file with a cursor in it, and is gone before the
            // next look is opened.
            THistoryStore store(path);
            QVERIFY(store.MarkSent(u"server"_s, 1));
        }
        // The file and the cursor now exist, so a refusal here comes from the read-only access and
        // not from a missing file.
        THistoryStore look(path, THistoryAccess::ReadOnly);
        QVERIFY(!look.TeamSyncState(u"server"_s));
        QVERIFY(!look.ForgetTeamSyncState(u"server"_s));
        THistoryStore store(path);
        // Still 1, so the refused ForgetTeamSyncState changed nothing.
        QCOMPARE(store.TeamSyncState(u"server"_s)->SentThrough, 1);
    }
};

QTEST_GUILESS_MAIN(TestTeamCursors)
#include "tst_teamcursors.moc"
