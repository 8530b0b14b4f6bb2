/*
 * Compares the configuration a beacon holds with one from a file or standard input and reports the
 * differing fields as text or JSON. TakePositional and TakeOptions store what was asked and return
 * an empty text when it is acceptable; Run relies on both having been called.
 */
#include "cli/DiffCommand.h"

#include "cli/BeaconCalls.h"
#include "link/BeaconEndpoint.h"
#include "profile/ConfigDiff.h"
#include "report/WordedDifference.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

QString TDiffCommand::TakePositional(const QString &command, const QStringList &positional) {
    if (positional.size() != 1)
        return u"%1 needs one FILE, or - for standard input"_s.arg(command);
    FInputName = positional.front();
    return {};
}

QString TDiffCommand::TakeOptions(const TCommandArguments &arguments) {
    FBeacon = arguments.Beacon;
    FJson = arguments.IsSet(u"json"_s);
    if (arguments.IsSet(u"lang"_s)) {
        // Zero doubles as "no language", so an unknown code has to be refused here; otherwise Run
        // would silently print the field names.
        FLanguage = LanguageByCode(arguments.Value(u"lang"_s));
        if (!FLanguage)
            return u"--lang \"%1\": expected fr or en"_s.arg(arguments.Value(u"lang"_s));
    }
    return ReadFormatOption(arguments, FFormat);
}

int TDiffCommand::Run(const TCommandContext &context) {
    const auto expected = ReadInputConfig(context, FInputName, FFormat);
    // The input is checked before the beacon is contacted, so a bad file costs no connection.
    if (!expected)
        return ExitBadInput;
    TBeaconConfig actual{};
    const int result =
        Exchange(context, FBeacon, [&] { return ReadConfig(FBeacon, actual, context.Settings.Runner); });
    if (result != ExitSuccess)
        return result;

    // The beacon's side goes first: it becomes Actual, and the file's becomes Expected.
    const QList<TFieldDifference> differences = ConfigDifferences(actual, *expected);
    if (FJson) {
        QJsonArray list;
        for (const TFieldDifference &difference : differences) {
            QJsonObject object{{u"field"_s, difference.Field},
                               {u"beacon"_s, difference.Actual},
                               {u"profile"_s, difference.Expected}};
            // The worded text is an addition: field, beacon and profile keep their keys with or
            // without --lang.
            if (FLanguage)
                object.insert(u"text"_s, WordedDifference(difference, FLanguage, TComparedWith::Profile));
            list.append(object);
        }
        context.Output << QJsonDocument(
                              QJsonObject{{u"identical"_s, differences.isEmpty()}, {u"differences"_s, list}})
                              .toJson();
    } else if (differences.isEmpty()) {
        context.Output << "The beacon at " << EndpointText(FBeacon) << " holds this configuration."
                       << Qt::endl;
    } else {
        for (const TFieldDifference &difference : differences)
            context.Output << (FLanguage
                                   ? WordedDifference(difference, FLanguage, TComparedWith::Profile)
                                   : DifferenceText(difference, u"on the beacon"_s, u"in the profile"_s))
                           << Qt::endl;
    }
    context.Output.flush();
    // The exit code depends on the comparison alone, so scripts get the same one for text and
    // JSON.
    return differences.isEmpty() ? ExitSuccess : ExitDiffers;
}
