/*
 * Gets the chart from a separately loaded module through a plain function pointer, so this code
 * needs only the TBatteryChart interface.
 */
#include "app/history/BatteryChart.h"

#include "modules/ModuleLoader.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

using TMake = TBatteryChart *(*)(const QString &title, QWidget *parent);

struct TModule {
    TMake Make = nullptr;
    QString Why;
};

TModule LoadChartModule() {
    TModule module;
    const auto symbols =
        LoadModule(ModuleFolders(QCoreApplication::applicationDirPath()), u"zybatterychart"_s,
                   "ZyBatteryChartInterface", BatteryChartInterface, {"ZyMakeBatteryChart"}, module.Why);
    if (symbols)
        module.Make = reinterpret_cast<TMake>((*symbols)("ZyMakeBatteryChart"));
    return module;
}

} // namespace

std::unique_ptr<TBatteryChart> MakeBatteryChart(const QString &title, QWidget &parent, QString &why) {
    // Loaded once per program, and a failure is kept too: later calls return null with the same
    // reason instead of trying again.
    static const TModule module = LoadChartModule();
    if (!module.Make) {
        why = module.Why;
        return nullptr;
    }
    return std::unique_ptr<TBatteryChart>(module.Make(title, &parent));
}
