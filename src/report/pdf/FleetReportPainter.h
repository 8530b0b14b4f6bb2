#pragma once

// Paints the fleet report on A4 pages of a QPdfWriter: the title and summary on the first page, then one
// row per beacon, the table's header again on every page, "Page N of M" at the foot. Needs a
// QGuiApplication (fonts).

#include "report/FleetReport.h"

#include <QByteArray>
#include <QString>

// The PDF file's bytes, or false with why.
bool PaintFleetReportPdf(const TFleetReport &report, QByteArray &pdf, QString &why);
