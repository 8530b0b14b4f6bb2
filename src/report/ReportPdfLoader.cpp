/*
 * Finds the PDF module at run time, checks its interface number and forwards two calls to it
 * through function pointers. The first call to Module settles the result for the whole run,
 * success or failure. A program without an application object must therefore call
 * MakeReportPdfApplication before FleetReportPdf, which passes no folder of its own.
 */
#include "ReportPdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

using TInterface = int (*)();
using TMakeApplication = QCoreApplication *(*)(int &argc, char **argv);
using TWrite = bool (*)(const TFleetReport &report, QByteArray &pdf, QString &why);

// Either both pointers are set and Why is empty, or both are null and Why tells what was tried.
struct TModule {
    TMakeApplication MakeApplication = nullptr;
    TWrite Write = nullptr;
    QString Why;
};

// Beside the program first (the build tree and a portable copy), then where the package installs it.
TModule LoadModule(const QString &programFolder) {
    TModule module;
    QStringList tried;
    const QStringList folders{programFolder,
                              programFolder + u'/' + QStringLiteral(ZY_MODULE_FOLDER_FROM_PROGRAM)};
    for (const QString &folder : folders) {
        QLibrary library(folder + u"/zyreportpdf"_s);
        if (!library.load()) {
            tried.append(library.errorString());
            continue;
        }
        const auto interface = reinterpret_cast<TInterface>(library.resolve("ZyReportPdfInterface"));
        const auto make = reinterpret_cast<TMakeApplication>(library.resolve("ZyMakeReportApplication"));
        const auto write = reinterpret_cast<TWrite>(library.resolve("ZyWriteFleetReportPdf"));
        // The number is compared before the other two functions are used, because the report's
        // types cross this boundary by reference and both sides must lay them out alike.
        if (!interface || !make || !write || interface() != ReportPdfInterface) {
            tried.append(u"%1 is of another version of the program"_s.arg(library.fileName()));
            continue;
        }
        // The pointers outlive library: QLibrary's destructor does not unload the module.
        module.MakeApplication = make;
        module.Write = write;
        return module;
    }
    module.Why = u"the PDF writer module is missing (%1)"_s.arg(tried.join(u"; "_s));
    return module;
}

// Loaded once and kept for the rest of the run.
const TModule &Module(const QString &programFolder = {}) {
    // programFolder counts on the first call alone. An empty one falls back to applicationDirPath,
    // which needs an existing application object.
    static const TModule module =
        LoadModule(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
    return module;
}

QString ProgramFolder(const char *programFile) {
    QString program = QString::fromLocal8Bit(programFile);
    // A bare name was found through PATH, so it is searched there again. canonicalPath then
    // follows symbolic links to the real program's folder.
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
