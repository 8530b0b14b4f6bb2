#pragma once

// zybeacon's side of the visit history: "zybeacon history" lists the visits, "--record" adds one for
// info and read, and "info" tells the clock's drift.

#include "cli/ClientCommand.h"
#include "history/ClockDrift.h"
#include "history/HistoryVisit.h"

#include <QString>
#include <QTextStream>
#include <QTimeZone>

#include <optional>

enum class THistoryListFormat { Text, Json, Csv };

struct THistoryListRequest {
    QString Path;
    std::optional<quint16> Node; // all nodes when empty
    THistoryListFormat Format = THistoryListFormat::Text;
    std::optional<QTimeZone> Zone; // of the times in the text output (empty: local time); JSON and CSV: UTC
    QString DecimalSeparator;      // of the voltages in the text output
};

// Lists the visits, newest first. Returns a TExitCode: bad input when the file cannot be read as a
// history.
int ListHistory(const THistoryListRequest &request, QTextStream &output, QTextStream &errors);

// The voltage as a plain number with up to four decimals (the conversion has four): 12.202, not
// 12.201999664306641. The JSON of history and info.
double RoundedVolts(double volts);

// "7 min fast", "2 min 1 s slow", "none".
QString DriftWords(const TClockDrift &drift);
// The fourth line of "info": "Clock drift: 7 min fast (more than 2 min)".
QString ClockDriftLine(const TClockDrift &drift);

// "04711" or "4711" to a node address; empty when it is none.
std::optional<quint16> ParseNodeAddress(const QString &text);

// zybeacon history [NODE]: the recorded visits, newest first.
class THistoryCommand final : public TClientCommand {
public:
    QString TakePositional(const QString &command, const QStringList &positional) override;
    QString TakeOptions(const TCommandArguments &arguments) override;
    int Run(const TCommandContext &context) override;

private:
    std::optional<quint16> FNode;
    THistoryListFormat FFormat = THistoryListFormat::Text;
};
