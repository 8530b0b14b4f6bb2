/*
 * Turns the window program's arguments into one result that either holds the settings to run with
 * or asks to leave with a text and an exit code. Checks run from the general to the particular,
 * and the first that fails or answers ends the parse. Nothing is printed here and the process is
 * never ended, which leaves both to the caller.
 */
#include "app/startup/WindowCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace Qt::StringLiterals;

TCommandLine ParseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Reads and changes the configuration of a flashing light beacon over its Wi-Fi access point."_s);
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s}, u"Show this help and exit."_s);
    const QCommandLineOption version(u"version"_s, u"Show the program's version and exit."_s);
    const QCommandLineOption beacon(
        u"beacon"_s,
        u"Talk to the beacon at HOST[:PORT] (an IPv4 address or localhost; "
        "port %1 when left out) instead of %2."_s.arg(QString::number(DefaultBeaconPort),
                                                      EndpointText(DefaultBeaconEndpoint())),
        u"HOST[:PORT]"_s);
    const QCommandLineOption demo(u"demo"_s,
                                  u"Start a simulated beacon inside the program and talk to it: every "
                                  "feature works without hardware."_s);
    const QCommandLineOption lang(u"lang"_s, u"Language of the window: fr (default) or en."_s, u"en|fr"_s);
    const QCommandLineOption verbose(
        u"verbose"_s, u"Log every frame sent and received, and every attempt, on the terminal."_s);
    parser.addOptions({help, version, beacon, demo, lang, verbose});

    TCommandLine result;
    // Fills the shared result and returns a copy. Settings read before the failure stay in it, so
    // ExitNow has to be looked at first.
    const auto fail = [&result](const QString &message) {
        result.ExitNow = true;
        result.ExitCode = 2;
        result.Output = message + u"\nTry --help."_s;
        return result;
    };
    // parse() only reports an error, where process() would print it and exit by itself.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(u"unexpected argument '%1'"_s.arg(parser.positionalArguments().first()));
    // Help comes before the checks on values: "--help --lang de" prints the help with code 0,
    // while "--help extra" has already failed with code 2.
    if (parser.isSet(help)) {
        result.ExitNow = true;
        result.Output = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.ExitNow = true;
        // Both are the application's static properties and have to be set before this call to show
        // here.
        result.Output = QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion();
        return result;
    }
    if (parser.isSet(beacon) && parser.isSet(demo))
        return fail(u"--beacon and --demo cannot be used together"_s);
    if (parser.isSet(beacon)) {
        QString why;
        result.Endpoint = ParseBeaconEndpoint(parser.value(beacon), &why);
        if (!result.Endpoint)
            return fail(u"invalid --beacon '%1': %2"_s.arg(parser.value(beacon), why));
    }
    if (parser.isSet(lang)) {
        // Case is ignored, so "EN" gives 1, but the error quotes the value as typed. When the
        // option is repeated, value() returns the last one.
        const QString value = parser.value(lang).toLower();
        if (value != u"en"_s && value != u"fr"_s)
            return fail(u"invalid --lang '%1': expected en or fr"_s.arg(parser.value(lang)));
        result.Language = value == u"en"_s ? 1 : 2;
    }
    result.Demo = parser.isSet(demo);
    result.Verbose = parser.isSet(verbose);
    return result;
}
