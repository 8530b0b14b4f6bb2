/*
 * Puts a join's outcome into English words for the operator, with two of the messages kept as
 * functions so that other code can say the same without a join result.
 */
#include "wifi/Wifi.h"

using namespace Qt::StringLiterals;

QString WifiNotAvailableText() {
    return u"joining networks is not available here"_s;
}

QString WifiOffText() {
    return u"Wi-Fi is switched off"_s;
}

QString TJoinResult::Text() const {
    QString text;
    switch (Outcome) {
    case TJoinOutcome::Joined:
        // Returns at once, so a Detail is never added to a success.
        return u"joined"_s;
    case TJoinOutcome::NotAvailable:
        text = WifiNotAvailableText();
        break;
    case TJoinOutcome::WifiOff:
        text = WifiOffText();
        break;
    case TJoinOutcome::NotInRange:
        text = u"network no longer in range"_s;
        break;
    case TJoinOutcome::PassphraseNeeded:
        text = u"secured network and no passphrase"_s;
        break;
    case TJoinOutcome::PassphraseRefused:
        text = u"passphrase refused"_s;
        break;
    case TJoinOutcome::NoAddress:
        text = u"joined but no address was given"_s;
        break;
    case TJoinOutcome::TimedOut:
        text = u"network did not come up in time"_s;
        break;
    case TJoinOutcome::Cancelled:
        text = u"stopped while joining"_s;
        break;
    case TJoinOutcome::Failed:
        text = u"could not join"_s;
        break;
    }
    // PassphraseRefused with Detail "bad key" reads "passphrase refused (bad key)"; without a
    // Detail there are no empty brackets.
    return Detail.isEmpty() ? text : text + u" ("_s + Detail + u')';
}
