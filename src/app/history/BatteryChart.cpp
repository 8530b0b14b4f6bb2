#include "BatteryChart.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

using TInterface = int (*)();
using TMake = TBatteryChart *(*)(const QString &title, QWidget *parent);

struct TModule {
    TMake Make = nullptr;
    QString Why;
};

// Loaded once and kept for the rest of the run: the charts it made use its code until they are gone.
TModule LoadModule() {
    TModule module;
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList tried;
    const QStringList folders{programFolder,
                              programFolder + u'/' + QStringLiteral(ZY_MODULE_FOLDER_FROM_PROGRAM)};
    for (const QString &folder : folders) {
        QLibrary library(folder + u"/zybatterychart"_s);
        if (!library.load()) {
            tried.append(library.errorString());
            continue;
        }
        const auto interface = reinterpret_cast<TInterface>(library.resolve("ZyBatteryChartInterface"));
        const auto make = reinterpret_cast<TMake>(library.resolve("ZyMakeBatteryChart"));
        if (!interface || !make || interface() != BatteryChartInterface) {
            tried.append(u"%1 is of another version of the program"_s.arg(library.fileName()));
            continue;
        }
        module.Make = make;
        return module;
    }
    module.Why = tried.join(u"; "_s);
    return module;
}

} // namespace

std::unique_ptr<TBatteryChart> MakeBatteryChart(const QString &title, QWidget &parent, QString &why) {
    static const TModule module = LoadModule();
    if (!module.Make) {
        why = module.Why;
        return nullptr;
    }
    return std::unique_ptr<TBatteryChart>(module.Make(title, &parent));
}
