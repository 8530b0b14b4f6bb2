#pragma once

// The access points a round counts as done: by name and BSSID, or by name alone for the rows of logs begun
// before access points were recorded, where every access point of that name counts as done.

#include <QSet>
#include <QString>

struct TWifiNetwork;

struct TDoneAccessPoints {
    QSet<QString> AccessPoints; // AccessPointKey()
    QSet<QString> Names;
    bool Contains(const TWifiNetwork &network) const;
    qsizetype Size() const { return AccessPoints.size() + Names.size(); }
};
// An access point as the round tells them apart: its name and BSSID.
QString AccessPointKey(const QString &name, const QString &bssid);
