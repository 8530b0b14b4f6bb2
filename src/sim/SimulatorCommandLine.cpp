/*
 * Turns the simulator's arguments into a TSimulatorCommandLine and holds the help text. Parsing
 * runs in stages: the syntax, the flags, stray arguments, options given twice, the fleet options,
 * the listen address and last the faults. The first problem fills Error and returns at once, so
 * the fields of later stages are then not filled in. Nothing here prints, exits or opens a file;
 * that is left to the caller.
 */
#include "sim/SimulatorCommandLine.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

std::optional<TListenAddress> ParseListenAddress(const QString &text, quint16 defaultPort) {
    QString host = text;
    QString port;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        // For "[::1]:4000" the bracket closes at index 4, so three characters from index 1 are the
        // host and ":4000" is the rest.
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            // After the bracket only a colon and a port may follow, so "[::1]4000" is refused.
            if (!rest.startsWith(u':'))
                return std::nullopt;
            port = rest.mid(1);
            if (port.isEmpty())
                return std::nullopt;
        }
    } else if (text.count(u':') == 1) {
        // Exactly one colon means ADDRESS:PORT. An IPv6 address without brackets has at least two,
        // so "::1" skips this branch, stays whole as the host and gets the default port.
        host = text.section(u':', 0, 0);
        port = text.section(u':', 1);
        if (port.isEmpty())
            return std::nullopt;
    }
    QHostAddress address;
    // setAddress() reads numeric addresses and looks up no names, so "localhost" is refused.
    if (host.isEmpty() || !address.setAddress(host))
        return std::nullopt;
    TListenAddress result{address, defaultPort};
    if (!port.isEmpty()) {
        bool ok = false;
        const uint number = port.toUInt(&ok);
        // The limit makes the cast to 16 bits exact, and the first character must be a digit,
        // which refuses "+80". Port 0 passes.
        if (!ok || number > 65535 || !port.front().isDigit())
            return std::nullopt;
        result.Port = static_cast<quint16>(number);
    }
    return result;
}

namespace {

// One hour, the upper limit for both --stay and --away.
constexpr int LongestFleetWaitMs = 3600000;

// --fleet, --stay and --away; an empty text when they are right.
QString ReadFleetOptions(const QCommandLineParser &parser, const QCommandLineOption &fleet,
                         const QCommandLineOption &stay, const QCommandLineOption &away,
                         const QCommandLineOption &state, const QCommandLineOption &presentFile,
                         TSimulatorCommandLine &result) {
    // The other fleet options mean nothing without --fleet, so they are refused rather than
    // ignored.
    if (!parser.isSet(fleet)) {
        if (parser.isSet(stay) || parser.isSet(away))
            return u"--stay and --away apply to --fleet"_s;
        if (parser.isSet(presentFile))
            return u"--present-file applies to --fleet"_s;
        return {};
    }
    if (parser.isSet(presentFile) && (parser.isSet(stay) || parser.isSet(away)))
        return u"--present-file follows the joined network: --stay and --away do not apply"_s;
    result.PresentFile = parser.value(presentFile);
    // An option that is not given also yields an empty value, so isSet() is needed to tell "not
    // given" from "given as empty".
    if (parser.isSet(presentFile) && result.PresentFile.isEmpty())
        return u"--present-file needs a FILE"_s;
    if (parser.isSet(state))
        return u"--fleet and --state exclude each other: a fleet's beacons are not saved"_s;
    result.FleetFile = parser.value(fleet);
    // Reads one waiting time. An option that is not given leaves the target as it was, so the
    // default in TSimulatorCommandLine stands.
    const auto milliseconds = [&](const QCommandLineOption &option, int &into) -> QString {
        if (!parser.isSet(option))
            return {};
        bool ok = false;
        const QString text = parser.value(option);
        const int number = text.toInt(&ok);
        // front() is safe to call because an empty text already fails toInt(). "0" and "3600000"
        // pass; "-5", "+5" and "3600001" do not.
        if (!ok || number < 0 || number > LongestFleetWaitMs || !text.front().isDigit())
            return u"--%1 \"%2\": expected milliseconds from 0 to %3"_s.arg(option.names().front(), text)
                .arg(LongestFleetWaitMs);
        into = number;
        return {};
    };
    // --stay is checked first, so when both values are wrong its error is the one reported.
    if (QString error = milliseconds(stay, result.StayMs); !error.isEmpty())
        return error;
    return milliseconds(away, result.AwayMs);
}

} // namespace

// The arguments must begin with the program's name, as QCoreApplication::arguments() gives them,
// because QCommandLineParser skips the first entry.
TSimulatorCommandLine ParseSimulatorCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    // Makes "-listen" mean the same as "--listen"; by default Qt would read it as a row of
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    const QCommandLineOption version(QStringList{u"v"_s, u"version"_s});
    const QCommandLineOption verbose(u"verbose"_s);
    const QCommandLineOption listen(u"listen"_s, {}, u"ADDRESS[:PORT]"_s);
    const QCommandLineOption state(u"state"_s, {}, u"FILE"_s);
    const QCommandLineOption fault(u"fault"_s, {}, u"FAULT"_s);
    const QCommandLineOption fleet(u"fleet"_s, {}, u"FILE"_s);
    const QCommandLineOption stay(u"stay"_s, {}, u"MS"_s);
    const QCommandLineOption away(u"away"_s, {}, u"MS"_s);
    const QCommandLineOption presentFile(u"present-file"_s, {}, u"FILE"_s);
    parser.addOptions({help, version, verbose, listen, state, fault, fleet, stay, away, presentFile});

    TSimulatorCommandLine result;
    // Set before parsing, so the port holds its default when --listen is absent.
    result.Options.Port = DefaultSimulatorPort;
    // parse() returns false on an unknown option or a missing value, whereas process() would print
    // the error and end the program itself.
    if (!parser.parse(arguments)) {
        result.Error = parser.errorText();
        return result;
    }
    // The flags are read before the remaining checks, so Help and Version are filled in even when
    // one of those checks then sets Error.
    result.Help = parser.isSet(help);
    result.Version = parser.isSet(version);
    result.Verbose = parser.isSet(verbose);
    if (!parser.positionalArguments().isEmpty()) {
        result.Error = u"unexpected argument \"%1\""_s.arg(parser.positionalArguments().front());
        return result;
    }
    // value() returns the last of several values, so without this check an earlier --listen or
    // --state would be dropped without a word. --fault is not in the list because it may be
    // repeated.
    for (const QCommandLineOption &once : {listen, state, fleet, stay, away, presentFile}) {
        if (parser.values(once).size() > 1) {
            result.Error = u"--%1 may be given once"_s.arg(once.names().front());
            return result;
        }
    }
    // Comes after the check for repeated options, because it reads each with value() and relies on
    // there being only one.
    if (const QString error = ReadFleetOptions(parser, fleet, stay, away, state, presentFile, result);
        !error.isEmpty()) {
        result.Error = error;
        return result;
    }
    if (parser.isSet(listen)) {
        const auto address = ParseListenAddress(parser.value(listen), DefaultSimulatorPort);
        if (!address) {
            // Both texts go in through one arg() call, which replaces the markers in a single
            // pass, so a "%2" inside the user's text stays as typed.
            result.Error = u"--listen \"%1\": expected ADDRESS or ADDRESS:PORT, such as 127.0.0.1:%2"_s.arg(
                parser.value(listen), QString::number(DefaultSimulatorPort));
            return result;
        }
        // Reached only with --listen; otherwise Address keeps the default that Options was made
        // with.
        result.Options.Address = address->Address;
        result.Options.Port = address->Port;
    }
    // Empty when --state is not given. Together with a fleet it is always empty, as
    // ReadFleetOptions has already refused that pair.
    result.Options.StateFile = parser.value(state);
    // Faults are kept in the order given. The first bad one ends the parsing, though the good ones
    // before it are already in Options.
    for (const QString &text : parser.values(fault)) {
        const TFaultParseResult parsed = ParseFault(text);
        if (!parsed.Fault) {
            result.Error = parsed.Error;
            return result;
        }
        result.Options.Faults.append(*parsed.Fault);
    }
    return result;
}

// The raw string is shown as it stands, so its line breaks and indentation are part of the output.
// arg() puts the default port in place of %1, and would do so for a second %1 as well. Options,
// defaults and limits are repeated here by hand and must be kept in step with the parsing above.
QString SimulatorHelpText() {
    return uR"(Usage: zybeacon-sim [options]

A simulated beacon: answers the four beacon requests (node address, read configuration, write
configuration, device information) from a state of its own. A configuration written to it replaces
the one it holds; its clock follows the computer's.

Options:
  --listen ADDRESS[:PORT]  Where to listen (default 127.0.0.1:%1). Port 0 picks a free port.
                           Only a loopback address keeps the simulator to this computer.
  --state FILE             Load the state from FILE (JSON) and save it there after every write.
                           A missing FILE is created with the default state.
  --fault FAULT            Make a fault; may be given several times. FAULT is
                           KIND[=VALUE][,command=NAME][,every=N] with KIND one of
                             silent           read the request, never answer
                             close-after=K    send only the first K reply bytes, then close
                             corrupt=I        invert every bit of reply byte I (0 = first)
                             nak              refuse writes with NAK (02 29 15 03)
                             extra=N          append N bytes (0x55) to the reply
                             delay=MS         wait MS milliseconds before answering
                             drip=MS          wait MS milliseconds between reply bytes
                             refuse           close every connection as soon as it is accepted
                           NAME is node, read-config, write-config or info (default: every
                           request); N makes the fault fire on every Nth match only.
  --fleet FILE             Play several beacons one after the other, from FILE (JSON, see
                           docs/simulator.md): each stays until its time is up or SIGUSR1,
                           then the simulator is gone for a while and comes back as the next.
  --stay MS                With --fleet: how long each beacon stays (default: until SIGUSR1).
  --away MS                With --fleet: how long the simulator is gone between two beacons
                           (default 3000; 0: the next one answers at once).
  --present-file FILE      With --fleet: play the beacon whose "network" FILE names (the
                           Wi-Fi network joined, written by a mocked NetworkManager), and
                           be gone while it names none of the fleet's networks.
  --verbose                Log every connection, request, reply and fault on stderr.
  -h, --help               Show this help and exit.
  -v, --version            Show the version and exit.

Ctrl+C stops the simulator. Exit codes: 0 stopped, 1 cannot listen, 2 bad arguments or state file.
)"_s.arg(DefaultSimulatorPort);
}
