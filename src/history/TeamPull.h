#pragma once

// The visits a pull from the team's server brings into the history: each added once, the received
// cursor moved with them in one transaction, and for a pull far larger than the file the indexes left
// out while the visits come and made once at the end. Every call needs the file open for recording.

#include "history/HistoryVisit.h"

#include <QList>
#include <QString>

#include <optional>

class THistoryFile;
class TVisitOrigin;

class TTeamPull {
public:
    TTeamPull(THistoryFile &file, TVisitOrigin &origin) : FFile(file), FOrigin(origin) {}

    // Adds the visits received from the server (Id: the server's sequence number) that are not here yet,
    // and moves the cursor to throughSeq, all of it or nothing. How many were new. A visit whose uuid is
    // here for another visit is left out too, and this history's visit goes to conflicting.
    std::optional<int> Receive(const QString &server, const QList<THistoryVisit> &visits, qint64 throughSeq,
                               QList<THistoryVisit> *conflicting);
    // Leaves out the indexes each received visit would change all over (its identity, its node).
    bool DeferIndexes();
    // Makes the indexes a pull left out, also after one cut short, keeping one visit of each identity (the
    // one recorded here, else the first received). How many were left out.
    std::optional<int> Finish(QList<THistoryVisit> *conflicting);
    // How many visits the file holds.
    std::optional<qint64> VisitCount();

private:
    bool HasIndex(const QString &name);
    // Within a write: leaves one visit of each identity held more than once. How many went.
    std::optional<int> RemoveVisitsReceivedTwice(QList<THistoryVisit> *conflicting);

    THistoryFile &FFile;
    TVisitOrigin &FOrigin;
};
