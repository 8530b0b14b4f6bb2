#pragma once

// One field of CSV output (the history listing, the provisioning log, the fleet report).

#include <QString>

// The field as CSV: in double quotes (doubled inside) when it holds a comma, a quote or a line break.
QString CsvField(const QString &text);
