#pragma once

// The passphrase of secured beacon networks, a secret: read from a regular file of the running user that no
// one else may read or change (its first line); otherwise it is asked on the terminal without echo
// (TerminalPassword.h). Never taken from the command line, never written anywhere by us.

#include <QString>

struct TPassphraseFile {
    QString Passphrase;
    QString Error; // for the operator; empty when the passphrase was read
};

TPassphraseFile ReadPassphraseFile(const QString &path);
