/*
 * Wraps the calls to the beacon and the reading of operator input so that commands share the same
 * error lines. Exchange turns a failure into an exit code, whereas ReadNodeQuietly turns the same
 * two failures into a text, which RecordVisit prints without failing the command. The input
 * helpers report a bad file or format before anything is sent. Streams, settings and clock come
 * from the command's context.
 */
#include "cli/BeaconCalls.h"

#include "history/HistoryRecorder.h"
#include "link/BeaconEndpoint.h"

#include <cstring>

using namespace Qt::StringLiterals;

// A false result means that no valid answer came, and TConnectError that no connection was made;
// each has its own exit code. Any other exception passes through to the caller.
int Exchange(const TCommandContext &context, const TServerInfo &beacon, const std::function<bool()> &call) {
    try {
        if (call())
            return ExitSuccess;
        const int attempts = context.Settings.Runner.MaxAttempts;
        context.Errors << "zybeacon: no valid answer from the beacon at " << EndpointText(beacon) << " after "
                       << attempts << (attempts == 1 ? " attempt" : " attempts") << Qt::endl;
        return ExitNoAnswer;
    } catch (const TConnectError &error) {
        context.Errors << "zybeacon: cannot connect to the beacon at " << EndpointText(beacon) << ": "
                       << QString::fromUtf8(error.what()) << Qt::endl;
        return ExitConnectFailed;
    }
}

// Catches the connection error itself, so a caller needs no try block. Whenever nothing is
// returned, why has been filled.
std::optional<quint16> ReadNodeQuietly(const TCommandContext &context, const TServerInfo &beacon,
                                       QString &why) {
    TNodeIdent node{};
    try {
        if (ReadNode(beacon, node, context.Settings.Runner))
            return quint16(node.NodeAddress); // a copy: the record is packed
        why = u"the node address could not be read: no valid answer to the node address read"_s;
    } catch (const TConnectError &error) {
        why = u"the node address could not be read: "_s + QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

void RecordVisit(const TCommandContext &context, const TServerInfo &beacon, THistoryVisit &visit,
                 const QString &source, std::optional<quint16> knownNode) {
    // A caller that passes the node address saves one more exchange with the beacon. Past this
    // block knownNode holds a value.
    if (!knownNode) {
        QString why;
        knownNode = ReadNodeQuietly(context, beacon, why);
        if (!knownNode) {
            context.Errors << "zybeacon: visit not recorded: " << why << Qt::endl;
            return;
        }
    }
    // Overwrites these four fields of the caller's visit; the others go to the recorder as the
    // command filled them.
    visit.Node = *knownNode;
    visit.Source = source;
    visit.Outcome = VisitOutcome::Complete;
    visit.RecordedAt = context.Settings.ComputerClock();
    QTextStream &errors = context.Errors;
    THistoryRecorder recorder(context.Settings.HistoryPath, [&errors](const THistoryReport &report) {
        errors << "zybeacon: " << report.Text << Qt::endl;
    });
    recorder.Record(visit);
}

bool AsksToRecordVisit(int argc, char **argv) {
    for (int index = 1; index < argc; ++index) {
        // Both spellings count because the dispatcher reads single-dash words as long options. The
        // match is exact, so "--record=x" does not count.
        if (std::strcmp(argv[index], "--record") == 0 || std::strcmp(argv[index], "-record") == 0)
            return true;
    }
    return false;
}

std::optional<TBeaconConfig> ReadInputConfig(const TCommandContext &context, const QString &inputName,
                                             std::optional<TConfigFormat> format) {
    const TConfigInput input =
        inputName == u"-" ? ReadConfigDevice(context.Input, format) : ReadConfigFile(inputName, format);
    if (input.Config)
        return input.Config;
    const QString source = inputName == u"-" ? u"standard input"_s : inputName;
    // The line is printed here, so a caller that gets nothing back has only its exit code left to
    // choose.
    context.Errors << "zybeacon: " << source << ": " << input.Error.Text() << "; nothing was sent"
                   << Qt::endl;
    return std::nullopt;
}

// When the option is absent or wrong, format keeps what the caller put in it. The comparison minds
// case: "JSON" is refused.
QString ReadFormatOption(const TCommandArguments &arguments, std::optional<TConfigFormat> &format) {
    if (!arguments.IsSet(u"format"_s))
        return {};
    const QString value = arguments.Value(u"format"_s);
    if (value == u"json")
        format = TConfigFormat::Json;
    else if (value == u"hex")
        format = TConfigFormat::Hex;
    else
        return u"--format \"%1\": expected json or hex"_s.arg(value);
    return {};
}
