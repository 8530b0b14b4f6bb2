// The dispatcher: reads the command line against the table of commands, checks what applies to the
// command named, and runs it.

#include "cli/CommandLine.h"

#include "cli/CommandTable.h"
#include "cli/TrafficLog.h"
#include "link/BeaconEndpoint.h"

#include <QCommandLineParser>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Returns the exit code so that a failed check can print and leave in one statement.
int Usage(QTextStream &errors, const QString &message) {
    errors << "zybeacon: " << message << Qt::endl << "Try 'zybeacon --help'." << Qt::endl;
    return ExitUsage;
}

// The usage error for an option the command does not take; empty when it takes it.
QString Refusal(const TCommandRow &command, const TOptionRow &option) {
    if (option.Everywhere || command.Options.contains(option.LongName()))
        return {};
    const QString where = CommandsTaking(option.LongName(), u"and"_s);
    // The command's own wording wins over the option's, and the general sentence comes last. arg()
    // is called only where %1 occurs, since Qt warns when there is no marker to replace.
    for (const TOptionRefusal &refusal : command.Refusals) {
        if (refusal.Option == option.LongName())
            return refusal.Text.contains(u"%1"_s) ? refusal.Text.arg(where) : refusal.Text;
    }
    if (!option.Refusal.isEmpty())
        return option.Refusal;
    return u"--%1 applies to %2"_s.arg(option.LongName(), where);
}

// The checks run in a fixed order and the first failure decides the message; the command runs only
// after all of them have passed.
int Dispatch(const QStringList &arguments, QIODevice &input, QTextStream &output, QTextStream &errors,
             const TCommandLineSettings &settings) {
    QCommandLineParser parser;
    // Makes "-record" mean "--record"; by default Qt would read it as the six letters r, e, c, o,
    // r, d.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option with an empty ValueName is a plain flag to Qt; the others need a value.
    for (const TOptionRow &option : OptionTable())
        parser.addOption(QCommandLineOption(option.Names, {}, option.ValueName));
    // The parser takes the first element for the program's name, so an empty list gets one and
    // ends at "a command is needed".
    if (!parser.parse(arguments.isEmpty() ? QStringList{u"zybeacon"_s} : arguments))
        return Usage(errors, parser.errorText());
    QStringList positional = parser.positionalArguments();
    // "zybeacon help [COMMAND]" and "zybeacon COMMAND --help": one command's help when one is named.
    const bool helpCommand = !positional.isEmpty() && positional.front() == u"help";
    // "help read" loses its first word and "read --help" has none to lose, so both arrive at the
    // same lookup with "read" in front.
    if (helpCommand || parser.isSet(u"help"_s)) {
        if (helpCommand)
            positional.removeFirst();
        if (positional.isEmpty()) {
            output << ZyBeaconHelpText() << Qt::flush;
            return ExitSuccess;
        }
        const TCommandRow *row = FindCommand(positional.front());
        if (!row)
            return Usage(errors, u"unknown command \"%1\"; the commands are %2"_s.arg(
                                     positional.front(), CommandNames(u"and"_s)));
        if (helpCommand && positional.size() > 1)
            return Usage(errors, u"help takes one command"_s);
        output << ZyBeaconCommandHelpText(*row) << Qt::flush;
        return ExitSuccess;
    }
    if (parser.isSet(u"version"_s)) {
        output << "zybeacon " << ZyBeaconVersion() << Qt::endl;
        return ExitSuccess;
    }

    if (positional.isEmpty())
        return Usage(errors, u"a command is needed: "_s + CommandNames(u"or"_s));
    const QString name = positional.takeFirst();
    const TCommandRow *row = FindCommand(name);
    if (!row)
        return Usage(errors,
                     u"unknown command \"%1\"; the commands are %2"_s.arg(name, CommandNames(u"and"_s)));
    // The object carries what the two Take calls learn over to Run, whose context holds no
    // arguments, so all three must use this same one.
    const std::unique_ptr<TClientCommand> command = row->Make();
    if (const QString error = command->TakePositional(name, positional); !error.isEmpty())
        return Usage(errors, error);

    TCommandArguments given;
    // Goes through the table, not the command line, so with several mistakes the table's order
    // picks the one reported. A repeated option is refused here, before the next loop asks whether
    // the command takes it at all.
    for (const TOptionRow &option : OptionTable()) {
        if (!parser.isSet(option.LongName()))
            continue;
        given.Given.insert(option.LongName(), parser.values(option.LongName()));
        if (option.Once && parser.values(option.LongName()).size() > 1)
            return Usage(errors, u"--%1 may be given once"_s.arg(option.LongName()));
    }
    for (const TOptionRow &option : OptionTable()) {
        if (!given.IsSet(option.LongName()))
            continue;
        if (const QString error = Refusal(*row, option); !error.isEmpty())
            return Usage(errors, error);
    }
    // Set before TakeOptions, which thus sees the endpoint the command will use, the default or
    // the one given.
    given.Beacon = DefaultBeaconEndpoint();
    if (given.IsSet(u"beacon"_s)) {
        const QString text = given.Value(u"beacon"_s);
        QString why;
        const auto endpoint = ParseBeaconEndpoint(text, &why);
        if (!endpoint)
            return Usage(errors, u"--beacon \"%1\": %2"_s.arg(text, why));
        given.Beacon = *endpoint;
    }
    if (const QString error = command->TakeOptions(given); !error.isEmpty())
        return Usage(errors, error);

    // Declared after the command and outside the if, so that it lives through Run and is destroyed
    // before the command.
    std::optional<TTrafficLog> traffic;
    if (given.IsSet(u"verbose"_s))
        traffic.emplace(errors);
    // The braces fill TCommandContext by position, so their order must follow its members. It
    // holds references, valid here because the caller owns the streams and settings.
    return command->Run({input, output, errors, settings});
}

} // namespace

int RunZyBeacon(const QStringList &arguments, QIODevice &input, QTextStream &output, QTextStream &errors,
                const TCommandLineSettings &settings) {
    // Dispatch has returned by the flushes, so whatever the command and the traffic log wrote,
    // even while being destroyed, is included.
    const int result = Dispatch(arguments, input, output, errors, settings);
    output.flush();
    errors.flush();
    return result;
}
