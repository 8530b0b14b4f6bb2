#pragma once

// The modules the programs load at run time (the history dialog's chart, the PDF writer, the keyring, the
// demonstration's beacon) so that they start without the libraries those bring. A module is looked for
// beside the program first (the build tree, a portable copy), then in the program's module folder where
// the package installs it, and is taken only at the interface version this program was built with. A
// loaded module stays loaded for the rest of the run: what it made runs its code. QtCore only.

#include <QFunctionPointer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Beside the program whose folder is given, then its module folder.
QStringList ModuleFolders(const QString &programFolder);

// The symbols of a module, by name.
using TModuleSymbols = std::function<QFunctionPointer(const char *symbol)>;

// Loads lib<name> from the first folder that has it with interfaceSymbol() returning interfaceVersion and
// every symbol given; otherwise nothing, and why: what each folder said.
std::optional<TModuleSymbols> LoadModule(const QStringList &folders, const QString &name,
                                         const char *interfaceSymbol, int interfaceVersion,
                                         const QList<const char *> &symbols, QString &why);
