#pragma once

// The fleet report of a history file: the visits read without changing the file, the standard profile or
// backup read and checked, the report built. Shared by zybeacon report and the window.

#include "report/FleetReport.h"

#include <QString>

#include <optional>

// standardFile: empty for none. On failure error says why in the operator's words (English), and
// standardUnreadable tells whether the standard was the cause.
std::optional<TFleetReport> FleetReportOfHistory(const QString &historyPath, const QString &standardFile,
                                                 TReportOptions options, QString &error,
                                                 bool *standardUnreadable = nullptr);
