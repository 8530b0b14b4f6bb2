#pragma once

// What the window, the client and the report read from the history: the visits, the nodes and the
// networks. Each is one SELECT through SelectFromHistory, which takes the file as a look sees it now
// (whatever its layout) and hands on each row.

#include "history/HistoryVisit.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class QSqlQuery;
class THistoryFile;
class TVisitOrigin;

struct THistoryNode {
    quint16 Node = 0;
    int Visits = 0;
    QDateTime LastVisit; // UTC
};

// Runs the statement on the file, with the values bound in turn, and hands each row to row; restart is
// called before each reading (a look reads again when a writer changed the file under it). The
// statement is made once the file is open, from what it holds: nothing is run when it is empty, nor
// for a look at a file that holds no history yet. False with the file's error when it fails.
bool SelectFromHistory(THistoryFile &file, const std::function<QString()> &statement,
                       const QVariantList &values, const std::function<void()> &restart,
                       const std::function<void(const QSqlQuery &)> &row);

class THistoryQueries {
public:
    THistoryQueries(THistoryFile &file, TVisitOrigin &origin) : FFile(file), FOrigin(origin) {}

    // The visits of one node, or of all; newest first unless told otherwise.
    std::optional<QList<THistoryVisit>> Visits(std::optional<quint16> node, bool newestFirst);
    // Every visit, in the file's own order, each telling whether it was received from the team's server.
    bool EachVisit(const std::function<void()> &restart,
                   const std::function<void(const THistoryVisit &)> &take);
    // Every node with visits, the most recently visited first.
    std::optional<QList<THistoryNode>> Nodes();
    // The newest visit recorded on each Wi-Fi network, by network name.
    std::optional<QHash<QString, THistoryVisit>> NetworkVisits();

private:
    THistoryVisit VisitOfRow(const QSqlQuery &row);

    THistoryFile &FFile;
    TVisitOrigin &FOrigin;
};
