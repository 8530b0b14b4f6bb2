/*
 * Gets the simulator from its module through an exported function, or returns null with the reason
 * in why.
 */
#include "app/startup/DemoSimulator.h"

#include "modules/ModuleLoader.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

std::unique_ptr<TDemoSimulator> MakeDemoSimulator(QString &why) {
    using TMake = TDemoSimulator *(*)();
    const auto symbols =
        LoadModule(ModuleFolders(QCoreApplication::applicationDirPath()), u"zydemobeacon"_s,
                   "ZyDemoSimulatorInterface", DemoSimulatorInterface, {"ZyMakeDemoSimulator"}, why);
    if (!symbols)
        return nullptr;
    // The cast checks nothing: TMake must match the exported function's signature.
    const auto make = reinterpret_cast<TMake>((*symbols)("ZyMakeDemoSimulator"));
    return std::unique_ptr<TDemoSimulator>(make());
}
