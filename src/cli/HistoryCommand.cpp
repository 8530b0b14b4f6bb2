/*
 * Lists recorded visits as JSON, CSV or an aligned text table, and supplies the clock drift
 * wording and node address parsing that go with them. THistoryCommand turns the command line into
 * a request, and ListHistory reads the visits, compares them with earlier ones and passes both
 * lists to one writer. The writers pair the lists by index, so neither may be sorted or filtered
 * alone.
 */
#include "cli/HistoryCommand.h"

#include "cli/ExitCodes.h"
#include "history/HistoryStore.h"
#include "history/VisitComparison.h"
#include "link/BeaconText.h"
#include "profile/CsvField.h"
#include "profile/HexBackup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString UtcText(const QDateTime &time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// An absent value becomes an empty field, which keeps it apart from a measured 0, written as "0".
template <class T>
QString OptionalNumber(const std::optional<T> &value) {
    return value ? QString::number(*value) : QString();
}

QJsonValue OptionalJson(const std::optional<qint64> &value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

// Text has no separate state for "not known", so an empty one stands for it and becomes null in
// the JSON.
QJsonValue TextOrNull(const QString &text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// Every object has the same keys; what a visit lacks is null rather than left out, so a reader
// need not test for the key. Without visits the output is an empty array.
void WriteJson(const QList<THistoryVisit> &visits, const QList<TVisitComparison> &comparisons,
               QTextStream &output) {
    QJsonArray array;
    for (qsizetype index = 0; index < visits.size(); ++index) {
        const THistoryVisit &visit = visits[index];
        const auto drift = visit.ClockDrift();
        QJsonObject object{
            {u"id"_s, visit.Id},
            {u"uuid"_s, visit.Uuid},
            {u"origin"_s, visit.Origin},
            {u"time"_s, UtcText(visit.RecordedAt)},
            {u"node"_s, int(visit.Node)},
            {u"version"_s, TextOrNull(visit.Version)},
            {u"batteryRaw"_s, visit.BatteryRaw ? QJsonValue(int(*visit.BatteryRaw)) : QJsonValue()},
            {u"batteryVolts"_s,
             visit.BatteryVolts ? QJsonValue(RoundedVolts(*visit.BatteryVolts)) : QJsonValue()},
            {u"deviceClock"_s, visit.DeviceClock ? QJsonValue(qint64(*visit.DeviceClock)) : QJsonValue()},
            {u"computerClock"_s, OptionalJson(visit.ComputerClock)},
            {u"clockDrift"_s, drift ? QJsonValue(drift->Seconds) : QJsonValue()},
            {u"clockDriftFlagged"_s, drift ? QJsonValue(drift->Flagged()) : QJsonValue()},
            {u"source"_s, visit.Source},
            {u"outcome"_s, visit.Outcome},
            {u"configurationChanged"_s, TextOrNull(ConfigChangeName(comparisons[index].Change))},
            {u"backupFile"_s, TextOrNull(visit.BackupFile)},
            {u"configuration"_s,
             visit.Config ? QJsonValue(QString::fromLatin1(ConfigToHex(*visit.Config))) : QJsonValue()},
        };
        array.append(object);
    }
    output << QJsonDocument(array).toJson();
}

void WriteCsv(const QList<THistoryVisit> &visits, const QList<TVisitComparison> &comparisons,
              QTextStream &output) {
    // The names here and the fields below are matched by position only, so a new column has to be
    // added at the same place in both. An empty history still gives this header row.
    output << "id,time,node,version,battery_raw,battery_volts,device_clock,computer_clock,clock_drift,"
              "source,outcome,configuration_changed,backup_file,configuration,uuid,origin\r\n";
    for (qsizetype index = 0; index < visits.size(); ++index) {
        const THistoryVisit &visit = visits[index];
        const auto drift = visit.ClockDrift();
        const QStringList fields{
            QString::number(visit.Id),
            UtcText(visit.RecordedAt),
            QString::number(visit.Node),
            CsvField(visit.Version),
            OptionalNumber(visit.BatteryRaw),
            visit.BatteryVolts ? QString::number(RoundedVolts(*visit.BatteryVolts)) : QString(),
            OptionalNumber(visit.DeviceClock),
            OptionalNumber(visit.ComputerClock),
            drift ? QString::number(drift->Seconds) : QString(),
            CsvField(visit.Source),
            CsvField(visit.Outcome),
            ConfigChangeName(comparisons[index].Change),
            CsvField(visit.BackupFile),
            visit.Config ? QString::fromLatin1(ConfigToHex(*visit.Config)) : QString(),
            visit.Uuid,
            CsvField(visit.Origin),
        };
        output << fields.join(u',') << "\r\n";
    }
}

void WriteText(const QList<THistoryVisit> &visits, const QList<TVisitComparison> &comparisons,
               const THistoryListRequest &request, QTextStream &output) {
    // The dash marks an unknown value. An unknown drift gives an empty text and so "-", while a
    // drift of exactly zero reads "none".
    const auto orDash = [](const QString &text) { return text.isEmpty() ? u"-"_s : text; };
    QList<QStringList> rows{{u"Time"_s, u"Node"_s, u"Version"_s, u"Battery"_s, u"Clock drift"_s,
                             u"Configuration"_s, u"Source"_s, u"Outcome"_s}};
    for (qsizetype index = 0; index < visits.size(); ++index) {
        const THistoryVisit &visit = visits[index];
        const auto drift = visit.ClockDrift();
        QString driftText = drift ? DriftWords(*drift) : QString();
        if (drift && drift->Flagged())
            driftText += u" (!)"_s;
        const QDateTime when =
            request.Zone ? visit.RecordedAt.toTimeZone(*request.Zone) : visit.RecordedAt.toLocalTime();
        rows.append(
            {when.toString(u"yyyy-MM-dd HH:mm:ss"_s), NodeAddressText(visit.Node), orDash(visit.Version),
             visit.BatteryVolts ? VoltageText(float(*visit.BatteryVolts), request.DecimalSeparator) : u"-"_s,
             orDash(driftText), orDash(ConfigChangeName(comparisons[index].Change)), visit.Source,
             visit.Outcome});
    }
    // The heading row is measured with the others, so a column is never narrower than its title:
    // "Clock drift" has 11 characters, which makes that column at least 13 wide with the gap of
    // two.
    QList<qsizetype> widths(rows.front().size(), 0);
    for (const QStringList &row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    for (const QStringList &row : rows) {
        QString line;
        // The last column is not padded, which avoids trailing spaces.
        for (qsizetype column = 0; column < row.size(); ++column)
            line += column + 1 < row.size() ? row[column].leftJustified(widths[column] + 2) : row[column];
        output << line << Qt::endl;
    }
}

} // namespace

double RoundedVolts(double volts) {
    return std::round(volts * 10000.0) / 10000.0;
}

// Opens the history read-only, so listing does not change it. A failed read gives the store's
// message and ExitBadInput, whereas a history without visits is a success in all three formats.
int ListHistory(const THistoryListRequest &request, QTextStream &output, QTextStream &errors) {
    THistoryStore store(request.Path, THistoryAccess::ReadOnly);
    const auto visits = store.Visits(request.Node);
    if (!visits) {
        errors << "zybeacon: " << store.ErrorText() << Qt::endl;
        return ExitBadInput;
    }
    const QList<TVisitComparison> comparisons = CompareWithPreviousVisits(*visits);
    switch (request.Format) {
    case THistoryListFormat::Json:
        WriteJson(*visits, comparisons, output);
        break;
    case THistoryListFormat::Csv:
        WriteCsv(*visits, comparisons, output);
        break;
    case THistoryListFormat::Text:
        if (visits->isEmpty())
            output << (request.Node
                           ? u"No visit of node %1 is recorded."_s.arg(NodeAddressText(*request.Node))
                           : u"No visit is recorded."_s)
                   << Qt::endl;
        else
            WriteText(*visits, comparisons, request, output);
        break;
    }
    output.flush();
    return ExitSuccess;
}

// Zero is settled first because it is neither fast nor slow; otherwise the direction is given as a
// word after the amount.
QString DriftWords(const TClockDrift &drift) {
    if (drift.Seconds == 0)
        return u"none"_s;
    return DriftAmountText(drift.Seconds) + (drift.Fast() ? u" fast"_s : u" slow"_s);
}

QString ClockDriftLine(const TClockDrift &drift) {
    QString line = u"Clock drift: "_s + DriftWords(drift);
    if (drift.Flagged())
        line += u" (more than %1)"_s.arg(DriftAmountText(ClockDriftLimitSeconds));
    return line;
}

// Accepts one to five digits and nothing else, so "", "-1" and "+5" are refused while "007" gives
// 7. No value means the text is not an address.
std::optional<quint16> ParseNodeAddress(const QString &text) {
    static const QRegularExpression digits(u"^[0-9]{1,5}$"_s);
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    // Five digits reach 99999 at most, so the conversion cannot overflow, but the range still
    // needs the test below: 70000 passes the pattern and is refused there.
    const uint value = text.toUInt();
    if (value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

QString THistoryCommand::TakePositional(const QString &, const QStringList &positional) {
    if (positional.size() > 1)
        return u"history takes at most one NODE, \"%1\" is one too many"_s.arg(positional[1]);
    if (positional.size() == 1) {
        FNode = ParseNodeAddress(positional[0]);
        // An empty FNode means all nodes, so a mistyped address has to stop here; it would
        // otherwise list the whole history.
        if (!FNode)
            return u"history \"%1\": a node address is a number from 0 to 65535"_s.arg(positional[0]);
    }
    return {};
}

QString THistoryCommand::TakeOptions(const TCommandArguments &arguments) {
    const bool json = arguments.IsSet(u"json"_s);
    const bool csv = arguments.IsSet(u"csv"_s);
    if (json && csv)
        return u"--json and --csv contradict each other"_s;
    FFormat = json ? THistoryListFormat::Json : csv ? THistoryListFormat::Csv : THistoryListFormat::Text;
    return {};
}

int THistoryCommand::Run(const TCommandContext &context) {
    const TCommandLineSettings &settings = context.Settings;
    // The braces fill the request by position, so their order has to follow its fields.
    return ListHistory({settings.HistoryPath, FNode, FFormat, settings.Zone, settings.DecimalSeparator},
                       context.Output, context.Errors);
}
