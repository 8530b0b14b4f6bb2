#include "history/TeamSync.h"

#include "history/HistoryStore.h"
#include "history/TeamServer.h"

#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

TSyncResult Failed(TSyncFailure failure, const QString &error, const TSyncCounts &counts = {}) {
    TSyncResult result;
    result.Failure = failure;
    result.Error = error;
    result.Counts = counts;
    return result;
}

// Tries without a password first, then asks at most once. On false, result holds the failure:
// Password if the server still wants one after the last attempt, otherwise Server with its own
// text. On true, result is untouched.
bool ConnectAskingOnce(TTeamServer &server, const TSyncRequest &request, TSyncResult &result) {
    if (server.Connect())
        return true;
    if (server.NeedsPassword() && request.AskPassword) {
        const QString who = request.Server.User.isEmpty() ? QString() : request.Server.User + u'@';
        const std::optional<QString> password =
            request.AskPassword(u"Password for %1%2: "_s.arg(who, request.Server.Key()));
        if (password && server.Connect(*password))
            return true;
    }
    if (server.NeedsPassword())
        result =
            Failed(TSyncFailure::Password,
                   u"the server asks for a password: keep it in ~/.pgpass (mode 0600) or a service file, "
                   u"or run zybeacon sync on a terminal to type it"_s);
    else
        result = Failed(TSyncFailure::Server, server.ErrorText());
    return false;
}

// PostgreSQL's text cannot hold the character U+0000: bound, it would be cut there or refused.
QString WhyTheServerCannotKeep(const THistoryVisit &visit) {
    const QList<std::pair<const QString *, QString>> texts{
        {&visit.Network, u"network name"_s}, {&visit.Origin, u"origin"_s},
        {&visit.Version, u"version"_s},      {&visit.Source, u"source"_s},
        {&visit.Outcome, u"outcome"_s},      {&visit.BackupFile, u"backup file name"_s}};
    for (const auto &[text, name] : texts) {
        if (text->contains(QChar(u'\0')))
            return u"its %1 holds a NUL character, which the team server cannot keep"_s.arg(name);
    }
    return {};
}

TSyncIssue ConflictOf(const THistoryVisit &visit, qint64 id, const QString &side) {
    return {id, visit.Uuid,
            u"%1 holds another visit under the same identity; each side keeps its own"_s.arg(side)};
}

// Sends the visits; a batch the server refuses for what one of its visits holds is halved until that
// visit is found, which is set aside. The server's numbers of the visits it added go to sentSequences.
bool SendSettingAside(TTeamServer &server, const QList<THistoryVisit> &visits, TSyncResult &result,
                      QList<qint64> &sentSequences) {
    if (visits.isEmpty())
        return true;
    const std::optional<TSentVisits> sent = server.Send(visits);
    if (sent) {
        result.Counts.Sent += sent->Added;
        result.Counts.AlreadyThere += int(visits.size()) - sent->Added;
        sentSequences += sent->AddedSequences;
        for (const THistoryVisit &conflicting : sent->Conflicting) {
            const auto here = std::find_if(visits.cbegin(), visits.cend(), [&](const THistoryVisit &visit) {
                return visit.Uuid.compare(conflicting.Uuid, Qt::CaseInsensitive) == 0;
            });
            result.Conflicts.append(ConflictOf(*here, here->Id, u"the team server"_s));
        }
        return true;
    }
    if (!server.RefusedVisits())
        return false;
    if (visits.size() == 1) {
        result.SetAside.append({visits.front().Id, visits.front().Uuid, server.ErrorText()});
        return true;
    }
    const qsizetype half = visits.size() / 2;
    return SendSettingAside(server, visits.first(half), result, sentSequences) &&
           SendSettingAside(server, visits.sliced(half), result, sentSequences);
}

QString UnverifiedWarning(const TTeamServer &server) {
    return u"the team server was not verified (sslmode=%1 in its address or service): anyone posing as it "
           u"could read the visits and the password; ask your administrator for the team's root certificate "
           u"and drop sslmode"_s.arg(server.SslMode());
}

// Whether the store is still where this laptop left it: it holds the last visit sent from here, and its
// numbers reach the last one read here.
// Empty, with the side that failed, when either could not be asked.
std::optional<bool> StoreAsLeft(TTeamServer &server, THistoryStore &store, const TTeamSyncState &state,
                                TSyncFailure &failure) {
    failure = TSyncFailure::Server;
    if (state.ReceivedThrough > 0) {
        const std::optional<qint64> highest = server.HighestNumber();
        if (!highest)
            return std::nullopt;
        if (*highest < state.ReceivedThrough)
            return false;
    }
    if (state.SentThrough > 0) {
        // The last few visits sent: a store that holds none of them lost them (one of them alone may have
        // been set aside).
        constexpr int Witnesses = 16;
        const auto lastSent =
            store.VisitsToSend(std::max<qint64>(0, state.SentThrough - Witnesses), Witnesses);
        if (!lastSent) {
            failure = TSyncFailure::History;
            return std::nullopt;
        }
        QStringList uuids;
        for (const THistoryVisit &visit : *lastSent) {
            // Another program's row may hold an identity the server cannot read (such a visit is set aside).
            if (visit.Id <= state.SentThrough && !QUuid::fromString(visit.Uuid).isNull())
                uuids.append(visit.Uuid);
        }
        if (!uuids.isEmpty())
            return server.HoldsAny(uuids);
    }
    return true;
}

} // namespace

TSyncResult SyncHistory(const TSyncRequest &request) {
    TSyncResult result;
    TTeamServer server(request.Server);
    // The server first: a laptop that cannot reach it leaves its own history as it was.
    const bool connected = ConnectAskingOnce(server, request, result);
    if (!server.ServerVerified()) {
        result.Warning = UnverifiedWarning(server);
        result.SslMode = server.SslMode();
    }
    if (!connected)
        return result;

    TSyncCounts &counts = result.Counts;
    const auto counted = [&] {
        counts.SetAside = int(result.SetAside.size());
        counts.Conflicts = int(result.Conflicts.size());
    };
    const auto failed = [&](TSyncFailure failure, const QString &error) {
        counted();
        result.Failure = failure;
        result.Error = error;
        return result;
    };
    const std::optional<QString> key = server.StoreIdentity();
    if (!key)
        return failed(TSyncFailure::Server, server.ErrorText());
    THistoryStore store(request.HistoryPath, THistoryAccess::Record);
    if (!request.Origin.isEmpty())
        store.SetOrigin(request.Origin);
    auto state = store.TeamSyncState(*key);
    if (!state)
        return failed(TSyncFailure::History, store.ErrorText());
    const auto tellConflicts = [&](const QList<THistoryVisit> &conflicting) {
        for (const THistoryVisit &here : conflicting) {
            // Told once: the same identity may have been found in conflict as it was sent.
            const bool told = std::any_of(result.Conflicts.cbegin(), result.Conflicts.cend(),
                                          [&](const TSyncIssue &issue) { return issue.Uuid == here.Uuid; });
            if (!told)
                result.Conflicts.append(ConflictOf(here, here.Id, u"this laptop's history"_s));
        }
    };
    // The indexes of a pull cut short (a lost connection, a closed lid) are made before anything else.
    QList<THistoryVisit> conflictingBefore;
    if (!store.FinishReceiving(&conflictingBefore))
        return failed(TSyncFailure::History, store.ErrorText());
    tellConflicts(conflictingBefore);
    TSyncFailure which = TSyncFailure::None;
    const std::optional<bool> asLeft = StoreAsLeft(server, store, *state, which);
    if (!asLeft)
        return failed(which, which == TSyncFailure::History ? store.ErrorText() : server.ErrorText());
    if (!*asLeft) {
        if (!store.ForgetTeamSyncState(*key))
            return failed(TSyncFailure::History, store.ErrorText());
        state = TTeamSyncState{};
    }

    QList<qint64> sentSequences;
    for (qint64 sentThrough = state->SentThrough;;) {
        const auto visits = store.VisitsToSend(sentThrough, request.BatchSize);
        if (!visits)
            return failed(TSyncFailure::History, store.ErrorText());
        if (visits->isEmpty())
            break;
        QList<THistoryVisit> sendable;
        for (const THistoryVisit &visit : *visits) {
            const QString why = WhyTheServerCannotKeep(visit);
            if (why.isEmpty())
                sendable.append(visit);
            else
                result.SetAside.append({visit.Id, visit.Uuid, why});
        }
        if (!SendSettingAside(server, sendable, result, sentSequences))
            return failed(TSyncFailure::Server, server.ErrorText());
        sentThrough = visits->back().Id;
        if (!store.MarkSent(*key, sentThrough))
            return failed(TSyncFailure::History, store.ErrorText());
    }
    // What this sync has just sent is here already: it is not read back.
    const QList<TSequenceRun> sentRuns = SequenceRuns(sentSequences);
    // Many more visits to come than the file holds (a new laptop's first pull): its indexes are made
    // once at the end rather than kept up batch after batch.
    const auto held = store.VisitCount();
    if (!held)
        return failed(TSyncFailure::History, store.ErrorText());
    const qint64 enough = std::max(request.DeferIndexesFrom, *held + 1);
    const auto coming = server.VisitCountAfter(state->ReceivedThrough, enough);
    if (!coming)
        return failed(TSyncFailure::Server, server.ErrorText());
    if (*coming >= enough && !store.DeferIndexes())
        return failed(TSyncFailure::History, store.ErrorText());
    for (qint64 receivedThrough = state->ReceivedThrough;;) {
        const auto batch = server.VisitsAfter(receivedThrough, request.ReceiveBatchSize, sentRuns);
        if (!batch)
            return failed(TSyncFailure::Server, server.ErrorText());
        if (batch->Through == receivedThrough)
            break;
        receivedThrough = batch->Through;
        QList<THistoryVisit> conflicting;
        const std::optional<int> added =
            store.ReceiveVisits(*key, batch->Visits, receivedThrough, &conflicting);
        if (!added)
            return failed(TSyncFailure::History, store.ErrorText());
        counts.Received += *added;
        tellConflicts(conflicting);
    }
    QList<THistoryVisit> conflicting;
    const std::optional<int> twice = store.FinishReceiving(&conflicting);
    if (!twice)
        return failed(TSyncFailure::History, store.ErrorText());
    counts.Received -= *twice;
    tellConflicts(conflicting);
    counted();
    return result;
}

QString SyncCountsText(const TSyncCounts &counts) {
    QString text = u"%1 sent, %2 received, %3 already there"_s.arg(counts.Sent)
                       .arg(counts.Received)
                       .arg(counts.AlreadyThere);
    if (counts.SetAside > 0)
        text += u", %1 set aside"_s.arg(counts.SetAside);
    if (counts.Conflicts > 0)
        text += u", %1 in conflict"_s.arg(counts.Conflicts);
    return text;
}
