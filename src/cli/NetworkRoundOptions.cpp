/*
 * Checks the options of the network round and copies them into the request, stopping at the first
 * wrong one; without --networks the three options that depend on it are refused, and the request
 * is left as it was.
 */
#include "NetworkRoundOptions.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int LongestIdleSeconds = 24 * 3600;

} // namespace

QString ReadNetworkRoundOptions(const TCommandArguments &arguments, TProvisionRequest &request) {
    if (!arguments.IsSet(u"networks"_s)) {
        for (const QString &option : {u"idle"_s, u"resume"_s, u"passphrase-file"_s}) {
            if (arguments.IsSet(option))
                return u"--%1 applies to provision --networks"_s.arg(option);
        }
        return {};
    }
    request.NetworkPattern = arguments.Value(u"networks"_s);
    if (request.NetworkPattern->isEmpty())
        return u"--networks needs a PATTERN, such as 'BALISE-*'"_s;
    if (arguments.IsSet(u"idle"_s)) {
        const QString text = arguments.Value(u"idle"_s);
        bool ok = false;
        const int seconds = text.toInt(&ok);
        // The ok test comes first because front() must not run on an empty text. toInt accepts a
        // sign, so the digit test is what refuses "+60"; 86400 passes, 0 and 86401 do not.
        if (!ok || seconds < 1 || seconds > LongestIdleSeconds || !text.front().isDigit())
            return u"--idle \"%1\": expected seconds from 1 to %2"_s.arg(text).arg(LongestIdleSeconds);
        request.IdleSeconds = seconds;
    }
    request.ResumeLog = arguments.Value(u"resume"_s);
    if (arguments.IsSet(u"resume"_s) && request.ResumeLog.isEmpty())
        return u"--resume needs a LOG"_s;
    request.PassphraseFile = arguments.Value(u"passphrase-file"_s);
    if (arguments.IsSet(u"passphrase-file"_s) && request.PassphraseFile.isEmpty())
        return u"--passphrase-file needs a FILE"_s;
    return {};
}
