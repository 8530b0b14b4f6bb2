#include "cli/NetworkRoundOptions.h"

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int LongestIdleSeconds = 24 * 3600;
constexpr int LongestTimeoutSeconds = 600;

// A whole number from lowest to highest, or why not; nothing when the option is not given.
QString ReadWhole(const TCommandArguments &arguments, const QString &option, int lowest, int highest,
                  const QString &unit, std::optional<int> &into, int scale) {
    if (!arguments.IsSet(option))
        return {};
    const QString text = arguments.Value(option);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest || text.isEmpty() || !text.front().isDigit())
        return u"--%1 \"%2\": expected %3 from %4 to %5"_s.arg(option, text, unit).arg(lowest).arg(highest);
    into = value * scale;
    return {};
}

} // namespace

QString ReadNetworkRoundOptions(const TCommandArguments &arguments, TProvisionRequest &request) {
    if (const QString why = ReadWhole(arguments, u"attempt-timeout"_s, 100, 60000, u"milliseconds"_s,
                                      request.AttemptTimeoutMs, 1);
        !why.isEmpty())
        return why;
    if (!arguments.IsSet(u"networks"_s)) {
        for (const QString &option :
             {u"idle"_s, u"resume"_s, u"passphrase-file"_s, u"join-timeout"_s, u"answer-timeout"_s}) {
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
        if (!ok || seconds < 1 || seconds > LongestIdleSeconds || !text.front().isDigit())
            return u"--idle \"%1\": expected seconds from 1 to %2"_s.arg(text).arg(LongestIdleSeconds);
        request.IdleSeconds = seconds;
    }
    for (const auto &[option, into] : {std::pair{u"join-timeout"_s, &request.JoinTimeoutMs},
                                       std::pair{u"answer-timeout"_s, &request.AnswerTimeoutMs}}) {
        if (const QString why =
                ReadWhole(arguments, option, 1, LongestTimeoutSeconds, u"seconds"_s, *into, 1000);
            !why.isEmpty())
            return why;
    }
    request.ResumeLog = arguments.Value(u"resume"_s);
    if (arguments.IsSet(u"resume"_s) && request.ResumeLog.isEmpty())
        return u"--resume needs a LOG"_s;
    request.PassphraseFile = arguments.Value(u"passphrase-file"_s);
    if (arguments.IsSet(u"passphrase-file"_s) && request.PassphraseFile.isEmpty())
        return u"--passphrase-file needs a FILE"_s;
    return {};
}
