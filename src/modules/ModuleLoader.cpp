/*
 * Tries the folders in order and hands back a symbol lookup for the first library that loads, has
 * every wanted symbol and reports the wanted interface version; each refusal is noted for the
 * caller.
 */
#include "modules/ModuleLoader.h"

#include <QLibrary>

#include <algorithm>

using namespace Qt::StringLiterals;

QStringList ModuleFolders(const QString &programFolder) {
    return {programFolder, programFolder + u'/' + QStringLiteral(ZY_MODULE_FOLDER_FROM_PROGRAM)};
}

std::optional<TModuleSymbols> LoadModule(const QStringList &folders, const QString &name,
                                         const char *interfaceSymbol, int interfaceVersion,
                                         const QList<const char *> &symbols, QString &why) {
    using TInterface = int (*)();
    QStringList tried;
    for (const QString &folder : folders) {
        QLibrary library(folder + u'/' + name);
        if (!library.load()) {
            tried.append(library.errorString());
            continue;
        }
        const auto interface = reinterpret_cast<TInterface>(library.resolve(interfaceSymbol));
        const bool whole = std::all_of(symbols.cbegin(), symbols.cend(),
                                       [&library](const char *symbol) { return library.resolve(symbol); });
        // The order matters: the version function is called only once it is known to have been
        // found.
        if (!interface || !whole || interface() != interfaceVersion) {
            tried.append(u"%1 is of another version of the program"_s.arg(library.fileName()));
            continue;
        }
        const QString file = library.fileName();
        // Only the file name is captured. QLibrary's destructor does not unload, so a new QLibrary
        // on the same file reaches the library already loaded.
        return [file](const char *symbol) { return QLibrary(file).resolve(symbol); };
    }
    why = tried.join(u"; "_s);
    return std::nullopt;
}
