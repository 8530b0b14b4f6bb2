#pragma once

// The name this computer gives the visits it records: the setting, or the computer's host name, looked
// up once when first needed. The visits of a file from before names were kept are read with it too.

#include "history/HistoryVisit.h"

#include <QString>

class TVisitOrigin {
public:
    const QString &Name();
    void Set(const QString &name) { FName = name; }
    // The visit, under this name when it has none of its own.
    THistoryVisit Given(THistoryVisit visit);

private:
    QString FName;
};
