/*
 * Turns keys and outcomes into text in the window's language. NetworkText and RoundText each look
 * in one section of the table, and the two outcome functions choose a key and fill in the reason.
 * RoundOutcomeText relies on JoinFailureText for networks that could not be joined.
 */
#include "app/networks/NetworkTexts.h"

#include "app/lang/TsiLang.h"

using namespace Qt::StringLiterals;

QString NetworkText(const TsiLang &lang, const QString &key) {
    return lang.AddedText(SECTION_BEACON_NETWORKS, key);
}

QString RoundText(const TsiLang &lang, const QString &key) {
    return lang.AddedText(SECTION_ROUND_IN_THE_FIELD, key);
}

// Outcomes with a text of their own return from the switch. The rest reach the general failure
// text, which quotes Detail, or result.Text() when Detail is empty.
QString JoinFailureText(const TJoinResult &result, const TsiLang &lang) {
    switch (result.Outcome) {
    case TJoinOutcome::WifiOff:
        return RoundText(lang, u"IDS_ROUND_WHY_WIFI_OFF"_s);
    case TJoinOutcome::NotAvailable:
        return NetworkText(lang, u"IDS_NET_WHY_NOT_AVAILABLE"_s);
    case TJoinOutcome::NotInRange:
        return NetworkText(lang, u"IDS_NET_WHY_NOT_IN_RANGE"_s);
    case TJoinOutcome::PassphraseNeeded:
        return NetworkText(lang, u"IDS_NET_WHY_PASSPHRASE_NEEDED"_s);
    case TJoinOutcome::PassphraseRefused:
        return NetworkText(lang, u"IDS_NET_WHY_PASSPHRASE_REFUSED"_s);
    case TJoinOutcome::NoAddress:
        return NetworkText(lang, u"IDS_NET_WHY_NO_ADDRESS"_s);
    case TJoinOutcome::TimedOut:
        return NetworkText(lang, u"IDS_NET_WHY_TIMED_OUT"_s);
    case TJoinOutcome::Cancelled:
        return NetworkText(lang, u"IDS_NET_WHY_CANCELLED"_s);
    case TJoinOutcome::Joined:
    case TJoinOutcome::Failed:
        break;
    }
    return NetworkText(lang, u"IDS_NET_WHY_FAILED"_s)
        .arg(result.Detail.isEmpty() ? result.Text() : result.Detail);
}

// A failed record whose Join is TimedOut gives the failure text with the timed-out reason inside
// it. The join result is built with an empty Detail, so a plain Failed falls back on its Text().
QString RoundOutcomeText(const TBeaconRecord &record, const TsiLang &lang) {
    switch (record.Outcome) {
    case TOutcome::Configured:
        return NetworkText(lang, u"IDS_NET_OUTCOME_CONFIGURED"_s);
    case TOutcome::AlreadyConfigured:
        return NetworkText(lang, u"IDS_NET_OUTCOME_ALREADY"_s);
    case TOutcome::Failed:
        break;
    }
    // A network that could not be joined: why, in the window's language.
    if (record.Join)
        return NetworkText(lang, u"IDS_NET_OUTCOME_FAILED"_s).arg(JoinFailureText({*record.Join, {}}, lang));
    // With no join outcome recorded, Reason is shown as it stands, untranslated.
    return NetworkText(lang, u"IDS_NET_OUTCOME_FAILED"_s).arg(record.Reason);
}
