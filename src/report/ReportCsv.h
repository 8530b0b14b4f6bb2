#pragma once

// The fleet report as CSV (RFC 4180, UTF-8, CRLF): one header naming the columns in English, one row per
// beacon and nothing else, for a spreadsheet. Dates are YYYY-MM-DD, numbers use '.', and a value that
// does not exist is an empty field; the differences are in the report's language, joined by "; ".

#include "report/FleetReport.h"

#include <QByteArray>

QByteArray FleetReportCsv(const TFleetReport &report);
