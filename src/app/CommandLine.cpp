/*
 * Turns the program's arguments into a TCommandLine without printing or exiting itself: the
 * outcome goes back in ExitNow, ExitCode and Output. Checks run in a fixed order, and the first
 * that fails or answers ends the parse: syntax, stray words, help, version, then the values of the
 * remaining options. ParseBeaconEndpoint handles the --beacon value and reports a refusal through
 * its error argument and an empty result.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

using namespace Qt::StringLiterals;

std::optional<TServerInfo> ParseBeaconEndpoint(const QString &text, QString &error) {
    // With no colon the whole text is the host and the default port stays. "localhost:" is
    // refused, because its empty port text is not a number.
    const qsizetype colon = text.lastIndexOf(u':');
    const QString host = colon < 0 ? text : text.left(colon);
    quint16 port = DefaultBeaconPort;
    if (colon >= 0) {
        bool ok = false;
        const uint value = text.mid(colon + 1).toUInt(&ok);
        // Checked before narrowing to 16 bits, where 65537 would silently become port 1.
        if (!ok || value == 0 || value > 65535) {
            error = u"invalid port in --beacon '%1': expected a number from 1 to 65535"_s.arg(text);
            return std::nullopt;
        }
        port = quint16(value);
    }
    QHostAddress address;
    const bool isLocalhost = host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0;
    // Four dotted numbers only: the short forms QHostAddress also takes ("127.1") are more likely typing
    // slips.
    const bool dotted = host.count(u'.') == 3;
    // setAddress fills address as a side effect, so its protocol is read only after it succeeds.
    // The protocol test matters because IPv6 text can also contain three dots.
    if (!isLocalhost &&
        (!dotted || !address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol)) {
        error = u"invalid host in --beacon '%1': expected an IPv4 address such as 127.0.0.1"_s.arg(text);
        return std::nullopt;
    }
    return TServerInfo{isLocalhost ? u"127.0.0.1"_s : address.toString(), port};
}

TCommandLine ParseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Reads and changes the configuration of a flashing light beacon over its Wi-Fi access point."_s);
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s}, u"Show this help and exit."_s);
    const QCommandLineOption version(u"version"_s, u"Show the program's version and exit."_s);
    const QCommandLineOption beacon(u"beacon"_s,
                                    u"Talk to the beacon at HOST[:PORT] (an IPv4 address or localhost; "
                                    "port 40020 when left out) instead of 192.168.12.1:40020."_s,
                                    u"HOST[:PORT]"_s);
    const QCommandLineOption demo(u"demo"_s,
                                  u"Start a simulated beacon inside the program and talk to it: every "
                                  "feature works without hardware."_s);
    const QCommandLineOption lang(u"lang"_s, u"Language of the window: fr (default) or en."_s, u"en|fr"_s);
    const QCommandLineOption verbose(
        u"verbose"_s, u"Log every frame sent and received, and every attempt, on the terminal."_s);
    parser.addOptions({help, version, beacon, demo, lang, verbose});

    TCommandLine result;
    // Returns a copy of result as filled so far, with exit code 2; help and version leave it at 0.
    const auto fail = [&result](const QString &message) {
        result.ExitNow = true;
        result.ExitCode = 2;
        result.Output = message + u"\nTry --help."_s;
        return result;
    };
    // parse() hands errors back, where process() would end the program. The first argument is
    // taken as the program's name and skipped.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(u"unexpected argument '%1'"_s.arg(parser.positionalArguments().first()));
    // Answered before the option values are checked, so --help works beside a bad --lang, but not
    // beside an unknown option.
    if (parser.isSet(help)) {
        result.ExitNow = true;
        result.Output = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.ExitNow = true;
        result.Output = QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion();
        return result;
    }
    if (parser.isSet(beacon) && parser.isSet(demo))
        return fail(u"--beacon and --demo cannot be used together"_s);
    if (parser.isSet(beacon)) {
        QString error;
        result.Endpoint = ParseBeaconEndpoint(parser.value(beacon), error);
        if (!result.Endpoint)
            return fail(error);
    }
    if (parser.isSet(lang)) {
        const QString value = parser.value(lang).toLower();
        if (value != u"en"_s && value != u"fr"_s)
            return fail(u"invalid --lang '%1': expected en or fr"_s.arg(parser.value(lang)));
        // 1 is English and 2 French; case is ignored, so "EN" gives 1.
        result.Language = value == u"en"_s ? 1 : 2;
    }
    result.Demo = parser.isSet(demo);
    result.Verbose = parser.isSet(verbose);
    return result;
}
