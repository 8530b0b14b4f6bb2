#pragma once

// Bringing the laptop's history and the team server up to date with each other. The laptop's file stays
// the truth on the laptop (beacons are visited offline); a sync, whenever the laptop is online:
//  1. sends the visits recorded here that the server has not had from this laptop, in batches, each one
//     transaction on the server where a visit it already holds is left as it is;
//     A batch the server refuses for what a visit holds is halved until that visit is found; it is set
//     aside (reported, not sent again) and the others go on;
//  2. receives the visits the server got since the last one seen here, in batches, each batch and the
//     cursor one transaction in the file, a visit already here left as it is; what this sync has just sent
//     is not read back.
// A connection lost at any point loses nothing and doubles nothing: what was not confirmed is sent or
// received again next time, and the visit's identity keeps it once.
//
// The laptop's place (what it sent, what it read) is kept per store, by the store's identity, never by
// its address. A store that is not where the laptop left it (another store at the address, a store
// restored from an older copy: it lacks the last visit sent from here, or its numbers stop short of the
// last one read here) is treated as new: everything recorded here is sent again (the visits it holds are
// left as they are) and it is read from its start, the visits already here kept once by their uuid.

#include "history/TeamServerAddress.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct TSyncCounts {
    int Sent = 0;         // visits the server did not have
    int Received = 0;     // other laptops' visits new to this one
    int AlreadyThere = 0; // visits sent that the server had already
    int SetAside = 0;     // visits the server refused, each told in TSyncResult::SetAside
    int Conflicts = 0;    // identities held for two different visits, each told in TSyncResult::Conflicts
};

// A visit the sync could not bring across as it is, and why.
struct TSyncIssue {
    qint64 Id = 0; // in this laptop's history
    QString Uuid;
    QString Reason;
};

enum class TSyncFailure {
    None,
    Server,   // the server could not be reached, refused the login, or failed in the middle
    Password, // the server wants a password and there is none and nobody to ask
    History,  // the laptop's own history could not be read or written
};

struct TSyncResult {
    TSyncFailure Failure = TSyncFailure::None;
    QString Error; // the reason, the server's own words where it gave them
    TSyncCounts Counts;
    // Said once, whatever the outcome: the server was not checked against the team's root certificate,
    // because the address asked for a weaker TLS mode.
    QString Warning;
    QString SslMode; // that mode, when there is a warning
    // Visits recorded here that the server refused: skipped, so that the rest is sent and received.
    QList<TSyncIssue> SetAside;
    // Visits whose identity the server or this laptop already holds for another visit: each side keeps its
    // own, and the technician is told.
    QList<TSyncIssue> Conflicts;
    bool Ok() const { return Failure == TSyncFailure::None; }
};

struct TSyncRequest {
    QString HistoryPath;
    TTeamServerAddress Server;
    QString Origin; // this computer's name, for its visits recorded before names were kept
    // Asks the operator for the password when the server wants one; empty where nobody can be asked.
    std::function<std::optional<QString>(const QString &prompt)> AskPassword;
    int BatchSize = 1000;         // visits sent in one statement
    int ReceiveBatchSize = 10000; // visits received in one transaction of the history
    // A pull of at least this many visits, more than the file holds, makes the file's indexes at its end.
    qint64 DeferIndexesFrom = 50000;
};

TSyncResult SyncHistory(const TSyncRequest &request);

// "12 sent, 30 received, 0 already there", and what was set aside or found in conflict when there was any
QString SyncCountsText(const TSyncCounts &counts);
