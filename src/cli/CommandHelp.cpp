// zybeacon --help and --version: the commands and options from their table, around the fixed texts.

#include "cli/CommandLine.h"
#include "cli/CommandTable.h"
#include "link/BeaconEndpoint.h"

using namespace Qt::StringLiterals;

namespace {

// One entry of a list in the help: its synopsis, then its lines in a column; a synopsis too wide for
// the column stands on a line of its own.
QString HelpEntry(const QString &synopsis, const QString &help, qsizetype column) {
    const QString indent(column, u' ');
    QString text = u"  "_s + synopsis;
    if (text.size() + 2 <= column)
        text += QString(column - text.size(), u' ');
    else
        text += u'\n' + indent;
    text += help.split(u'\n').join(u'\n' + indent);
    return text + u'\n';
}

// The default endpoint and port where a text names them (%1, %2): one command's help may name neither.
QString WithDefaultEndpoint(QString text) {
    return text.replace(u"%1"_s, EndpointText(DefaultBeaconEndpoint()))
        .replace(u"%2"_s, QString::number(DefaultBeaconPort));
}

} // namespace

QString ZyBeaconVersion() {
    return QStringLiteral(ZY_VERSION);
}

QString ZyBeaconCommandHelpText(const TCommandRow &command) {
    QString options;
    for (const TOptionRow &row : OptionTable()) {
        if (row.Everywhere || command.Options.contains(row.LongName()))
            options += HelpEntry(row.Synopsis, row.Help, 24);
    }
    return WithDefaultEndpoint(u"Usage: zybeacon "_s + command.Synopsis + u" [options]\n\n"_s + command.Help +
                               u"\n\nOptions:\n"_s + options +
                               u"\nzybeacon --help lists every command, the exit codes and the "
                               u"time-outs.\n"_s);
}

QString ZyBeaconHelpText() {
    QString commands;
    for (const TCommandRow &row : CommandTable())
        commands += HelpEntry(row.Synopsis, row.Help, 16);
    QString options;
    for (const TOptionRow &row : OptionTable())
        options += HelpEntry(row.Synopsis, row.Help, 24);
    const QString head = uR"(Usage: zybeacon COMMAND [options]

Reads and writes a flashing light beacon's configuration over the beacon's Wi-Fi network.

Commands (zybeacon help COMMAND or zybeacon COMMAND --help tells one):
)"_s;
    const QString tail = uR"(
Each exchange is tried up to 3 times, with a 3 s connect and a 2 s reply time-out and
a 0.5 s pause after each failed attempt, as the window does.

Exit codes:
  0  success (diff: the beacon holds the configuration of FILE)
  1  the beacon did not answer correctly after every attempt, or (write --verify)
     it does not hold what was written
  2  the connection to the beacon could not be opened
  3  bad input: the profile or backup is unreadable or wrong (nothing was sent), or
     the history cannot be read
  4  bad command line
  5  diff: the beacon's configuration differs from FILE
  6  read --backup: the configuration was printed but its backup could not be written
  7  report: the report could not be made or written (its file, the PDF module)
  8  sync: the team server could not be reached, refused the login or failed
  9  networks, provision --networks: joining networks is not available here
provision: 0 when no beacon failed, 1 when one did, 3 for a bad profile (nothing sent).

The profile format is described in docs/command-line.md.
)"_s;
    return WithDefaultEndpoint(head + commands + u"\nOptions:\n"_s + options + tail);
}
