// The module zyreportpdf: the fleet report's PDF writer, and the application object a program without
// QtGui needs to use it (ReportPdf.h).

#include "FleetReportPainter.h"
#include "ReportPdf.h"

#include <QGuiApplication>

extern "C" {

Q_DECL_EXPORT int ZyReportPdfInterface() {
    return ReportPdfInterface;
}

// Offscreen: the program shows nothing, and a PDF must be written on a machine without a display too.
Q_DECL_EXPORT QCoreApplication *ZyMakeReportApplication(int &argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
}

Q_DECL_EXPORT bool ZyWriteFleetReportPdf(const TFleetReport &report, QByteArray &pdf, QString &why) {
    return PaintFleetReportPdf(report, pdf, why);
}
}
