#pragma once

// Where LoadSystemKeyring() looks for the keyring module. Tests point it elsewhere (an empty folder: the
// module is missing); an empty list restores the program's own folders.

#include <QStringList>

void SetKeyringModuleFolders(const QStringList &folders);
