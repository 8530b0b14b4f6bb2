/*
 * Sends one configuration to a beacon and, if asked, reads it back to compare. The Take methods
 * store the arguments that Run uses, so they come first. Run parses the input before its first
 * exchange, so input that cannot be read ends the command with nothing sent.
 */
#include "cli/WriteCommand.h"

#include "cli/BeaconCalls.h"
#include "link/BeaconEndpoint.h"
#include "profile/ConfigDiff.h"

using namespace Qt::StringLiterals;

// Returns the text of the complaint; an empty string means the arguments were accepted.
QString TWriteCommand::TakePositional(const QString &command, const QStringList &positional) {
    if (positional.size() != 1)
        return u"%1 needs one FILE, or - for standard input"_s.arg(command);
    FInputName = positional.front();
    return {};
}

QString TWriteCommand::TakeOptions(const TCommandArguments &arguments) {
    FBeacon = arguments.Beacon;
    FVerify = arguments.IsSet(u"verify"_s);
    return ReadFormatOption(arguments, FFormat);
}

int TWriteCommand::Run(const TCommandContext &context) {
    const TRunnerSettings &runner = context.Settings.Runner;
    const auto config = ReadInputConfig(context, FInputName, FFormat);
    if (!config)
        return ExitBadInput;
    int result = Exchange(context, FBeacon, [&] { return WriteConfig(FBeacon, *config, runner); });
    if (result != ExitSuccess)
        return result;
    if (!FVerify) {
        context.Output << "Configuration written to the beacon at " << EndpointText(FBeacon) << "."
                       << Qt::endl;
        return ExitSuccess;
    }

    TBeaconConfig held{};
    // A second exchange fills held from the beacon itself, since an acknowledgement alone does not
    // show what it stored.
    result = Exchange(context, FBeacon, [&] { return ReadConfig(FBeacon, held, runner); });
    if (result != ExitSuccess) {
        context.Errors << "zybeacon: the configuration was written and acknowledged, but could not be read "
                          "back to verify it"
                       << Qt::endl;
        // The read's own exit code is returned, although the write went through.
        return result;
    }
    // The beacon's configuration goes first, matching the order of the two labels given to
    // DifferenceText below.
    const QList<TFieldDifference> differences = ConfigDifferences(held, *config);
    if (!differences.isEmpty()) {
        context.Errors << "zybeacon: verification failed: the beacon at " << EndpointText(FBeacon)
                       << " acknowledged the write but holds another configuration; "
                       << DifferenceText(differences.front(), u"on the beacon"_s, u"written"_s);
        // Just the first difference is spelled out: with three, the line ends in "(and 2 more)".
        if (differences.size() > 1)
            context.Errors << " (and " << differences.size() - 1 << " more)";
        context.Errors << Qt::endl;
        return ExitNoAnswer;
    }
    context.Output << "Configuration written to the beacon at " << EndpointText(FBeacon) << " and verified."
                   << Qt::endl;
    return ExitSuccess;
}
