/*
 * Records visits itself and hands everything else to helpers built afresh for each call on the
 * same FFile and FOrigin. Reads go to THistoryQueries whatever access the store was made with; the
 * calls for the team server first pass OpenToRecord, so a store made only for looking answers them
 * with false or nothing. Since the helpers are gone when a call returns, what must last from one
 * call to the next rests in FFile, FOrigin or the history file.
 */
#include "history/HistoryStore.h"

#include "history/SqliteResult.h"
#include "history/TeamPull.h"
#include "history/VisitRow.h"
#include "profile/BackupFolder.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

using namespace Qt::StringLiterals;

THistoryStore::THistoryStore(QString path, THistoryAccess access) : FFile(std::move(path), access) {}

THistoryStore::~THistoryStore() = default;

QString THistoryStore::DefaultPath() {
    return ZyDataFolder() + u"/history.sqlite"_s;
}

// The access is tested first, so a store made for looking does not open its file on this way.
bool THistoryStore::OpenToRecord() {
    return FFile.Access() == THistoryAccess::Record && FFile.Open();
}

// Takes the write lock, inserts and commits as one transaction. Sets unreadable only on failure,
// so the caller gives it a starting value. The time, uuid and origin filled in here stay in visit
// when the insert fails, so Record's second try writes the same identity; Id changes only after
// the commit.
bool THistoryStore::InsertVisit(THistoryVisit &visit, bool *unreadable) {
    QSqlQuery query(FFile.Database());
    const auto fail = [&](const QSqlError &error, bool rollback) {
        *unreadable = SqliteSaysUnreadable(error);
        // No rollback when BeginWrite failed, as no transaction was begun. The error was copied
        // out of the query beforehand, so running ROLLBACK on that query does not replace the text
        // of a failed COMMIT.
        if (rollback)
            query.exec(u"ROLLBACK"_s);
        return FFile.FailTo(u"write to"_s, error.text(),
                            SqlitePrimaryCode(error) == SqliteReadOnly ? THistoryProblem::ReadOnly
                                                                       : THistoryProblem::Other);
    };
    // The write lock first, so a writer that has to wait does so before anything is written.
    if (!FFile.BeginWrite(query))
        return fail(query.lastError(), false);
    // Prepared at the first visit of the connection rather than parsed again at each one.
    static const QString statement = u"INSERT INTO visit (%1) VALUES %2"_s.arg(
        VisitValueColumns(), VisitValuePlaceholders(TVisitDatabase::Sqlite));
    QSqlError unprepared;
    QSqlQuery *insert = FFile.Prepared(statement, unprepared);
    if (!insert)
        return fail(unprepared, true);
    // Only what the caller left empty is filled in: a visit that brings its own time, uuid or
    // origin keeps them.
    if (!visit.RecordedAt.isValid())
        visit.RecordedAt = QDateTime::currentDateTimeUtc();
    if (visit.Uuid.isEmpty())
        visit.Uuid = NewVisitUuid();
    if (visit.Origin.isEmpty())
        visit.Origin = FOrigin.Name();
    BindVisit(*insert, 0, visit);
    if (!insert->exec())
        return fail(insert->lastError(), true);
    // Read before finish(), which makes the query inactive: an inactive one has no id to give, and
    // the conversion would turn that into 0.
    const qint64 id = insert->lastInsertId().toLongLong();
    insert->finish();
    if (!query.exec(u"COMMIT"_s))
        return fail(query.lastError(), true);
    visit.Id = id;
    // After the commit, so the visit counts as recorded however this goes.
    FFile.KeepLogShort();
    return true;
}

// Tries the insert at most twice: the second time only when the first failed because the file is
// unreadable and a new one could take its place. Other failures, such as a file that cannot be
// written, leave the file where it is and return false.
bool THistoryStore::Record(THistoryVisit &visit) {
    if (FFile.Access() != THistoryAccess::Record)
        return FFile.Fail(
            u"the history file %1 is open for reading only"_s.arg(QDir::toNativeSeparators(FFile.Path())),
            THistoryProblem::ReadOnly);
    // Another program may have moved the file aside, deleted it or put another in its place while it was
    // open here: the visit belongs in the file at the path, so that one is opened.
    if (FFile.IsOpen() && !FFile.StillTheOpenedFile())
        FFile.Close();
    if (!FFile.Open())
        return false;
    bool unreadable = false;
    if (InsertVisit(visit, &unreadable))
        return true;
    if (!unreadable)
        return false;
    // Damage deeper in the file than opening looks: keep the file aside and start a new history.
    return FFile.ReplaceDamagedFile() && InsertVisit(visit, &unreadable);
}

std::optional<QList<THistoryVisit>> THistoryStore::Visits(std::optional<quint16> node, bool newestFirst) {
    return THistoryQueries(FFile, FOrigin).Visits(node, newestFirst);
}

// Whatever take has gathered must be dropped in restart, or visits from a reading that was begun
// again would be counted twice.
bool THistoryStore::EachVisit(const std::function<void()> &restart,
                              const std::function<void(const THistoryVisit &)> &take) {
    return THistoryQueries(FFile, FOrigin).EachVisit(restart, take);
}

std::optional<QList<THistoryNode>> THistoryStore::Nodes() {
    return THistoryQueries(FFile, FOrigin).Nodes();
}

std::optional<QHash<QString, THistoryVisit>> THistoryStore::NetworkVisits() {
    return THistoryQueries(FFile, FOrigin).NetworkVisits();
}

std::optional<TTeamSyncState> THistoryStore::TeamSyncState(const QString &server) {
    if (!OpenToRecord())
        return std::nullopt;
    return TTeamCursors(FFile, FOrigin).State(server);
}

// Nothing means failure, an empty list that no visit is left to send; a caller sending in portions
// has to tell them apart.
std::optional<QList<THistoryVisit>> THistoryStore::VisitsToSend(qint64 afterId, int limit) {
    if (!OpenToRecord())
        return std::nullopt;
    return TTeamCursors(FFile, FOrigin).VisitsToSend(afterId, limit);
}

bool THistoryStore::MarkSent(const QString &server, qint64 throughId) {
    return OpenToRecord() && TTeamCursors(FFile, FOrigin).MarkSent(server, throughId);
}

bool THistoryStore::ForgetTeamSyncState(const QString &server) {
    return OpenToRecord() && TTeamCursors(FFile, FOrigin).Forget(server);
}

std::optional<int> THistoryStore::ReceiveVisits(const QString &server, const QList<THistoryVisit> &visits,
                                                qint64 throughSeq, QList<THistoryVisit> *conflicting) {
    if (!OpenToRecord())
        return std::nullopt;
    return TTeamPull(FFile, FOrigin).Receive(server, visits, throughSeq, conflicting);
}

bool THistoryStore::DeferIndexes() {
    return OpenToRecord() && TTeamPull(FFile, FOrigin).DeferIndexes();
}

// Runs on another TTeamPull than DeferIndexes did, so which indexes are lacking cannot be handed
// over in the helper.
std::optional<int> THistoryStore::FinishReceiving(QList<THistoryVisit> *conflicting) {
    if (!OpenToRecord())
        return std::nullopt;
    return TTeamPull(FFile, FOrigin).Finish(conflicting);
}

std::optional<qint64> THistoryStore::VisitCount() {
    if (!OpenToRecord())
        return std::nullopt;
    return TTeamPull(FFile, FOrigin).VisitCount();
}
