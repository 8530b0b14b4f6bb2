#pragma once

// The texts of the beacon networks and the round, from their own section of the translation table, in the
// window's active language.

#include "round/Provisioning.h"
#include "wifi/Wifi.h"

#include <QString>
#include <QStringView>

class TsiLang;

inline constexpr QStringView SECTION_BEACON_NETWORKS = u"BeaconNetworks";
// The accessible names of the dialog's controls (ApplyAccessibleNames).
inline constexpr QStringView SECTION_NETWORK_ACCESSIBLE_NAMES = u"BeaconNetworksAccessibleNames";

// The texts of the round in the field: which configuration Apply to all writes, the Wi-Fi switched off.
inline constexpr QStringView SECTION_ROUND_IN_THE_FIELD = u"RoundInTheField";

// The text of a key of the section; the key itself when the table lacks it.
QString NetworkText(const TsiLang &lang, const QString &key);
QString RoundText(const TsiLang &lang, const QString &key);

// Why a join failed, in a few words: "la phrase secrète a été refusée".
QString JoinFailureText(const TJoinResult &result, const TsiLang &lang);

// A round's outcome for one network: "Configurée", "Échec : no acknowledgement". The reasons the beacon
// link gives stay in its words; those of the Wi-Fi are said in the window's language.
QString RoundOutcomeText(const TBeaconRecord &record, const TsiLang &lang);
