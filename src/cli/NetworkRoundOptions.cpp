#include "NetworkRoundOptions.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int LongestIdleSeconds = 24 * 3600;

} // namespace

QString ReadNetworkRoundOptions(const QCommandLineParser &parser, const TNetworkRoundOptionSet &options,
                                const QString &command, TProvisionRequest &request) {
    for (const QCommandLineOption &option : options.All()) {
        if (parser.values(option).size() > 1)
            return u"--%1 may be given once"_s.arg(option.names().front());
    }
    if (command != u"provision" || !parser.isSet(options.Networks)) {
        for (const QCommandLineOption &option : options.All()) {
            if (parser.isSet(option))
                return command == u"provision" && option.names() != options.Networks.names()
                           ? u"--%1 applies to provision --networks"_s.arg(option.names().front())
                           : u"--%1 applies to provision"_s.arg(option.names().front());
        }
        return {};
    }
    request.NetworkPattern = parser.value(options.Networks);
    if (request.NetworkPattern->isEmpty())
        return u"--networks needs a PATTERN, such as 'BALISE-*'"_s;
    if (parser.isSet(options.Idle)) {
        const QString text = parser.value(options.Idle);
        bool ok = false;
        const int seconds = text.toInt(&ok);
        if (!ok || seconds < 1 || seconds > LongestIdleSeconds || !text.front().isDigit())
            return u"--idle \"%1\": expected seconds from 1 to %2"_s.arg(text).arg(LongestIdleSeconds);
        request.IdleSeconds = seconds;
    }
    request.ResumeLog = parser.value(options.Resume);
    if (parser.isSet(options.Resume) && request.ResumeLog.isEmpty())
        return u"--resume needs a LOG"_s;
    request.PassphraseFile = parser.value(options.PassphraseFile);
    if (parser.isSet(options.PassphraseFile) && request.PassphraseFile.isEmpty())
        return u"--passphrase-file needs a FILE"_s;
    return {};
}
