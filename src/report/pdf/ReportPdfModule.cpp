// The module zyreportpdf: the fleet report's PDF writer, and the application object a program without
// QtGui needs to use it (ReportPdf.h).

#include "report/ReportPdf.h"
#include "report/pdf/FleetReportPainter.h"

#include <QGuiApplication>

extern "C" {

Q_DECL_EXPORT int ZyReportPdfInterface() {
    return ReportPdfInterface;
}

// Offscreen: the program shows nothing, and a PDF must be written on a machine without a display too.
// On Windows that platform reads its fonts from one folder (Qt's own lib/fonts unless told otherwise),
// so it is pointed at the system's fonts; a folder given already is kept.
Q_DECL_EXPORT QCoreApplication *ZyMakeReportApplication(int &argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(Q_OS_WIN)
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR") && !qEnvironmentVariableIsEmpty("WINDIR"))
        qputenv("QT_QPA_FONTDIR", (qEnvironmentVariable("WINDIR") + QStringLiteral("\\Fonts")).toLocal8Bit());
#endif
    return new QGuiApplication(argc, argv);
}

Q_DECL_EXPORT bool ZyWriteFleetReportPdf(const TFleetReport &report, QByteArray &pdf, QString &why) {
    return PaintFleetReportPdf(report, pdf, why);
}
}
