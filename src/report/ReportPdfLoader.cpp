/*
 * Hands the PDF work to two functions of a module that is loaded at run time, on the first call of
 * either public function. A program that needs the module to make its application calls
 * MakeReportPdfApplication first, with argv; FleetReportPdf then uses the module already loaded.
 * Both calls share one static TModule, which also keeps a failed load and its reason.
 */
#include "report/ReportPdf.h"

#include "modules/ModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

using TMakeApplication = QCoreApplication *(*)(int &argc, char **argv);
using TWrite = bool (*)(const TFleetReport &report, QByteArray &pdf, QString &why);

// After a failed load both pointers stay null and Why holds the reason; the callers test the
// pointer they need before using it.
struct TModule {
    TMakeApplication MakeApplication = nullptr;
    TWrite Write = nullptr;
    QString Why;
};

TModule LoadPdfModule(const QString &programFolder) {
    TModule module;
    QString why;
    const auto symbols =
        LoadModule(ModuleFolders(programFolder), u"zyreportpdf"_s, "ZyReportPdfInterface", ReportPdfInterface,
                   {"ZyMakeReportApplication", "ZyWriteFleetReportPdf"}, why);
    if (!symbols) {
        module.Why = u"the PDF writer module is missing (%1)"_s.arg(why);
        return module;
    }
    // The compiler cannot check these casts, so the two aliases above must match the module's
    // functions exactly.
    module.MakeApplication = reinterpret_cast<TMakeApplication>((*symbols)("ZyMakeReportApplication"));
    module.Write = reinterpret_cast<TWrite>((*symbols)("ZyWriteFleetReportPdf"));
    return module;
}

// Loaded once and kept for the rest of the run.
const TModule &Module(const QString &programFolder = {}) {
    // Only the first call's folder counts; later arguments are ignored. An empty folder means
    // applicationDirPath, which needs the application object to exist.
    static const TModule module =
        LoadPdfModule(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
    return module;
}

// A bare name such as "zybeacon" was found through PATH, so it is looked up there again. The path
// is then made canonical, so a link leads to the folder of the real program.
QString ProgramFolder(const char *programFile) {
    QString program = QString::fromLocal8Bit(programFile);
    if (!program.contains(u'/') && !program.contains(u'\\'))
        program = QStandardPaths::findExecutable(program);
    return QFileInfo(program).canonicalPath();
}

} // namespace

std::unique_ptr<QCoreApplication> MakeReportPdfApplication(int &argc, char **argv, QString &why) {
    const TModule &module = Module(argc > 0 ? ProgramFolder(argv[0]) : QString());
    if (!module.MakeApplication) {
        why = module.Why;
        return nullptr;
    }
    // The module's function returns a plain pointer; from here on the caller owns the application.
    return std::unique_ptr<QCoreApplication>(module.MakeApplication(argc, argv));
}

bool FleetReportPdf(const TFleetReport &report, QByteArray &pdf, QString &why) {
    const TModule &module = Module();
    if (!module.Write) {
        why = module.Why;
        return false;
    }
    return module.Write(report, pdf, why);
}
