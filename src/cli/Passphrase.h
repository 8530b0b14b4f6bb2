#pragma once

// The passphrase of secured beacon networks, a secret: read from a file only its owner can read (its first
// line); otherwise it is asked on the terminal without echo (TerminalPassword.h). Never taken from the
// command line, never written anywhere by us.

#include <QString>

struct TPassphraseFile {
    QString Passphrase;
    QString Error; // for the operator; empty when the passphrase was read
};

TPassphraseFile ReadPassphraseFile(const QString &path);
