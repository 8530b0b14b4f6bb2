/*
 * Looks the name up on first use, and again while it is empty, then keeps it.
 */
#include "history/VisitOrigin.h"

#include "history/TeamSettings.h"

#include <utility>

const QString &TVisitOrigin::Name() {
    if (FName.isEmpty())
        FName = LocalOriginName();
    return FName;
}

THistoryVisit TVisitOrigin::Given(THistoryVisit visit) {
    if (visit.Origin.isEmpty())
        visit.Origin = Name();
    return visit;
}
