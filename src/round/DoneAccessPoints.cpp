/*
 * Matches a listed network against finished access points, by name alone or by name plus
 * upper-cased BSSID.
 */
#include "round/DoneAccessPoints.h"

#include "wifi/Wifi.h"

QString AccessPointKey(const QString &name, const QString &bssid) {
    return name + u'\n' + bssid.toUpper();
}

bool TDoneAccessPoints::Contains(const TWifiNetwork &network) const {
    return Names.contains(network.Name) || AccessPoints.contains(AccessPointKey(network.Name, network.Bssid));
}
