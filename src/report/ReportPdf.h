#pragma once

// The fleet report as PDF: A4 pages through Qt's own PDF writer, with page numbers and the battery curves
// drawn as vectors. The writer needs QtGui, which zybeacon must not link; so it lives in a module of its
// own (zyreportpdf), loaded at run time only when a PDF is asked for, looked for beside the program, then
// where it is installed (<prefix>/lib/<multiarch triplet>/zybeaconcfg). Painting text needs a
// QGuiApplication: a program without one has the module make it, on the offscreen platform, so a PDF is
// written without a display and without the operator passing -platform.

#include "report/FleetReport.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QCoreApplication;

// What the program and the module must agree on; raised with every change of the report's types.
inline constexpr int ReportPdfInterface = 2;

// programFile: argv[0] (the application object does not exist yet). The application for a program that
// will write a PDF report: a QGuiApplication on the offscreen platform made by the module; nothing when the
// module cannot be loaded (why says why), and the caller makes its ordinary one.
std::unique_ptr<QCoreApplication> MakeReportPdfApplication(int &argc, char **argv, QString &why);

// The report's PDF bytes; false with why in the operator's words.
bool FleetReportPdf(const TFleetReport &report, QByteArray &pdf, QString &why);
