#pragma once

// Each visit against the same node's visit before it that read a configuration: was the configuration
// changed in between? Shared by the history window and zybeacon history, so both say the same.

#include "history/HistoryVisit.h"

#include <QList>

enum class TConfigChange {
    NotRead, // this visit read no configuration
    First,   // the node's first visit with a configuration
    Same,
    Changed,
};

struct TVisitComparison {
    TConfigChange Change = TConfigChange::NotRead;
    qsizetype Previous = -1; // index in the list of the visit compared against; -1 when none
};

// visits: of any nodes, in any order; the result follows that order. Time order is the visits' times
// (then their ids), so a list read newest first compares the same way as one read oldest first.
QList<TVisitComparison> CompareWithPreviousVisits(const QList<THistoryVisit> &visits);

// "changed", "same", "first", "" for the command-line client and the tests.
QString ConfigChangeName(TConfigChange change);
