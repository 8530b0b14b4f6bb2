#include "SimulatorCommandLine.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

std::optional<TListenAddress> ParseListenAddress(const QString &text, quint16 defaultPort) {
    QString host = text;
    QString port;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            port = rest.mid(1);
            if (port.isEmpty())
                return std::nullopt;
        }
    } else if (text.count(u':') == 1) {
        host = text.section(u':', 0, 0);
        port = text.section(u':', 1);
        if (port.isEmpty())
            return std::nullopt;
    }
    QHostAddress address;
    if (host.isEmpty() || !address.setAddress(host))
        return std::nullopt;
    TListenAddress result{address, defaultPort};
    if (!port.isEmpty()) {
        bool ok = false;
        const uint number = port.toUInt(&ok);
        if (!ok || number > 65535 || !port.front().isDigit())
            return std::nullopt;
        result.Port = static_cast<quint16>(number);
    }
    return result;
}

TSimulatorCommandLine ParseSimulatorCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    const QCommandLineOption version(QStringList{u"v"_s, u"version"_s});
    const QCommandLineOption verbose(u"verbose"_s);
    const QCommandLineOption listen(u"listen"_s, {}, u"ADDRESS[:PORT]"_s);
    const QCommandLineOption state(u"state"_s, {}, u"FILE"_s);
    const QCommandLineOption fault(u"fault"_s, {}, u"FAULT"_s);
    parser.addOptions({help, version, verbose, listen, state, fault});

    TSimulatorCommandLine result;
    result.Options.Port = DefaultSimulatorPort;
    if (!parser.parse(arguments)) {
        result.Error = parser.errorText();
        return result;
    }
    result.Help = parser.isSet(help);
    result.Version = parser.isSet(version);
    result.Verbose = parser.isSet(verbose);
    if (!parser.positionalArguments().isEmpty()) {
        result.Error = u"unexpected argument \"%1\""_s.arg(parser.positionalArguments().front());
        return result;
    }
    if (parser.values(listen).size() > 1 || parser.values(state).size() > 1) {
        result.Error = u"--listen and --state may be given once each"_s;
        return result;
    }
    if (parser.isSet(listen)) {
        const auto address = ParseListenAddress(parser.value(listen), DefaultSimulatorPort);
        if (!address) {
            result.Error =
                u"--listen \"%1\": expected ADDRESS or ADDRESS:PORT, such as 127.0.0.1:40020"_s.arg(
                    parser.value(listen));
            return result;
        }
        result.Options.Address = address->Address;
        result.Options.Port = address->Port;
    }
    result.Options.StateFile = parser.value(state);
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

QString SimulatorHelpText() {
    return uR"(Usage: zybeacon-sim [options]

A simulated beacon: answers the four beacon requests (node address, read configuration, write
configuration, device information) from a state of its own. A configuration written to it replaces
the one it holds; its clock follows the computer's.

Options:
  --listen ADDRESS[:PORT]  Where to listen (default 127.0.0.1:40020). Port 0 picks a free port.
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
  --verbose                Log every connection, request, reply and fault on stderr.
  -h, --help               Show this help and exit.
  -v, --version            Show the version and exit.

Ctrl+C stops the simulator. Exit codes: 0 stopped, 1 cannot listen, 2 bad arguments or state file.
)"_s;
}
