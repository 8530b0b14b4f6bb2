/*
 * Runs one sync as a fixed sequence: connect, open the local history, read the two cursors kept
 * for this server, send batches until none is left, then receive batches until none is left. Each
 * loop moves its own cursor to the Id of a batch's last visit, so it relies on batches arriving in
 * ascending Id order. A failure returns at once, and one inside the loops carries the counts
 * reached so far.
 */
#include "TeamSync.h"

#include "HistoryStore.h"
#include "TeamServer.h"

using namespace Qt::StringLiterals;

namespace {

TSyncResult Failed(TSyncFailure failure, const QString &error, const TSyncCounts &counts = {}) {
    return {failure, error, counts};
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

} // namespace

TSyncResult SyncHistory(const TSyncRequest &request) {
    TSyncResult result;
    TTeamServer server(request.Server);
    // The server first: a laptop that cannot reach it leaves its own history as it was.
    if (!ConnectAskingOnce(server, request, result))
        return result;
    THistoryStore store(request.HistoryPath, THistoryAccess::Record);
    if (!request.Origin.isEmpty())
        store.SetOrigin(request.Origin);
    // Both cursors are stored under this key, so progress with one server does not count for
    // another.
    const QString key = request.Server.Key();
    const auto state = store.TeamSyncState(key);
    if (!state)
        return Failed(TSyncFailure::History, store.ErrorText());

    TSyncCounts &counts = result.Counts;
    for (qint64 sentThrough = state->SentThrough;;) {
        const auto visits = store.VisitsToSend(sentThrough, request.BatchSize);
        if (!visits)
            return Failed(TSyncFailure::History, store.ErrorText(), counts);
        if (visits->isEmpty())
            break;
        const std::optional<int> added = server.Send(*visits);
        if (!added)
            return Failed(TSyncFailure::Server, server.ErrorText(), counts);
        counts.Sent += *added;
        // If 1000 visits go out and the server adds 990, Sent grows by 990 and AlreadyThere by 10.
        counts.AlreadyThere += int(visits->size()) - *added;
        sentThrough = visits->back().Id;
        // Marked only after the server has taken the batch. Marking first would skip these visits
        // for good if the send then failed.
        if (!store.MarkSent(key, sentThrough))
            return Failed(TSyncFailure::History, store.ErrorText(), counts);
    }
    for (qint64 receivedThrough = state->ReceivedThrough;;) {
        const auto visits = server.VisitsAfter(receivedThrough, request.BatchSize);
        if (!visits)
            return Failed(TSyncFailure::Server, server.ErrorText(), counts);
        if (visits->isEmpty())
            break;
        // Taken from the batch, not from the number added, so a batch of visits already held here
        // still moves the loop on.
        receivedThrough = visits->back().Id;
        const std::optional<int> added = store.ReceiveVisits(key, *visits, receivedThrough);
        if (!added)
            return Failed(TSyncFailure::History, store.ErrorText(), counts);
        counts.Received += *added;
    }
    return result;
}

QString SyncCountsText(const TSyncCounts &counts) {
    return u"%1 sent, %2 received, %3 already there"_s.arg(counts.Sent)
        .arg(counts.Received)
        .arg(counts.AlreadyThere);
}
