#pragma once

// One field of CSV output (the history listing, the provisioning log, the fleet report), and the rows of CSV
// text read back (the provisioning log, for --resume).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The field as CSV: in double quotes (doubled inside) when it holds a comma, a quote or a line break.
QString CsvField(const QString &text);
// A whole row: its fields as CsvField writes them, separated by commas, ended by CRLF, in UTF-8.
QByteArray CsvLine(const QStringList &fields);

// RFC 4180 rows: fields separated by commas, quoted where they hold commas, quotes or line breaks; lines end
// in CRLF or LF. Empty lines are no rows; a quote left open runs to the end of the text.
QList<QStringList> CsvRows(QStringView text);
