/*
 * Sorts indexes instead of visits, then walks them oldest first, remembering for each node the
 * last visit that carried a configuration. Results are written at the visit's own index, so the
 * caller's order survives.
 */
#include "history/VisitComparison.h"

#include <QHash>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

QList<TVisitComparison> CompareWithPreviousVisits(const QList<THistoryVisit> &visits) {
    QList<qsizetype> order(visits.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const THistoryVisit &first = visits[a];
        const THistoryVisit &second = visits[b];
        return first.RecordedAt != second.RecordedAt ? first.RecordedAt < second.RecordedAt
                                                     : first.Id < second.Id;
    });

    QList<TVisitComparison> comparisons(visits.size());
    QHash<quint16, qsizetype> lastWithConfig;
    for (const qsizetype index : order) {
        const THistoryVisit &visit = visits[index];
        // A visit without a configuration keeps the default NotRead and is not remembered. With
        // configurations A, none, A for one node, the third visit is compared with the first and
        // comes out Same.
        if (!visit.Config)
            continue;
        TVisitComparison &comparison = comparisons[index];
        const auto previous = lastWithConfig.constFind(visit.Node);
        if (previous == lastWithConfig.cend()) {
            comparison.Change = TConfigChange::First;
        } else {
            comparison.Previous = *previous;
            comparison.Change = SameConfig(*visits[*previous].Config, *visit.Config) ? TConfigChange::Same
                                                                                     : TConfigChange::Changed;
        }
        // Stored only after the comparison, or the visit would be compared with itself.
        lastWithConfig.insert(visit.Node, index);
    }
    return comparisons;
}

QString ConfigChangeName(TConfigChange change) {
    switch (change) {
    case TConfigChange::First:
        return u"first"_s;
    case TConfigChange::Same:
        return u"same"_s;
    case TConfigChange::Changed:
        return u"changed"_s;
    case TConfigChange::NotRead:
        // NotRead gives the empty string below.
        break;
    }
    return {};
}
