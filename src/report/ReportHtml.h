#pragma once

// The fleet report as one self-contained HTML file: its style inline, each beacon's battery curve as
// inline SVG, nothing fetched from anywhere (no script, font, picture or link to another file). Reads on a
// phone (the table turns into one card per beacon) and prints on A4.

#include "report/FleetReport.h"

#include <QByteArray>

QByteArray FleetReportHtml(const TFleetReport &report);
