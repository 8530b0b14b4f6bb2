#include "TeamSync.h"

#include "HistoryStore.h"
#include "TeamServer.h"

using namespace Qt::StringLiterals;

namespace {

TSyncResult Failed(TSyncFailure failure, const QString &error, const TSyncCounts &counts = {}) {
    return {failure, error, counts, {}, {}};
}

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
        const auto lastSent = store.VisitsToSend(state.SentThrough - 1, 1);
        if (!lastSent) {
            failure = TSyncFailure::History;
            return std::nullopt;
        }
        if (!lastSent->isEmpty() && lastSent->front().Id == state.SentThrough) {
            const std::optional<bool> held = server.Holds(lastSent->front().Uuid);
            if (!held || !*held)
                return held;
        }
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
    const auto failed = [&](TSyncFailure failure, const QString &error) {
        TSyncResult outcome = Failed(failure, error, result.Counts);
        outcome.Warning = result.Warning;
        outcome.SslMode = result.SslMode;
        return outcome;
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
    TSyncFailure which = TSyncFailure::None;
    const std::optional<bool> asLeft = StoreAsLeft(server, store, *state, which);
    if (!asLeft)
        return failed(which, which == TSyncFailure::History ? store.ErrorText() : server.ErrorText());
    if (!*asLeft) {
        if (!store.ForgetTeamSyncState(*key))
            return failed(TSyncFailure::History, store.ErrorText());
        state = TTeamSyncState{};
    }

    TSyncCounts &counts = result.Counts;
    for (qint64 sentThrough = state->SentThrough;;) {
        const auto visits = store.VisitsToSend(sentThrough, request.BatchSize);
        if (!visits)
            return failed(TSyncFailure::History, store.ErrorText());
        if (visits->isEmpty())
            break;
        const std::optional<int> added = server.Send(*visits);
        if (!added)
            return failed(TSyncFailure::Server, server.ErrorText());
        counts.Sent += *added;
        counts.AlreadyThere += int(visits->size()) - *added;
        sentThrough = visits->back().Id;
        if (!store.MarkSent(*key, sentThrough))
            return failed(TSyncFailure::History, store.ErrorText());
    }
    for (qint64 receivedThrough = state->ReceivedThrough;;) {
        const auto visits = server.VisitsAfter(receivedThrough, request.BatchSize);
        if (!visits)
            return failed(TSyncFailure::Server, server.ErrorText());
        if (visits->isEmpty())
            break;
        receivedThrough = visits->back().Id;
        const std::optional<int> added = store.ReceiveVisits(*key, *visits, receivedThrough);
        if (!added)
            return failed(TSyncFailure::History, store.ErrorText());
        counts.Received += *added;
    }
    return result;
}

QString SyncCountsText(const TSyncCounts &counts) {
    return u"%1 sent, %2 received, %3 already there"_s.arg(counts.Sent)
        .arg(counts.Received)
        .arg(counts.AlreadyThere);
}
