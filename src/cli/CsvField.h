#pragma once

// One field of the client's CSV output (the history listing, the provisioning log).

#include <QString>

// The field as CSV: in double quotes (doubled inside) when it holds a comma, a quote or a line break.
QString CsvField(const QString &text);
