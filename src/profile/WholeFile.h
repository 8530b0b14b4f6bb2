#pragma once

// Writing files so that a full disk or a file-size limit is reported where it happens. Qt 6.4's
// QSaveFile::commit() flushes its buffer itself and does not report a failure of that last flush, so a
// buffered write that ran out of space could be committed as a cut or empty file and reported as kept.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Writes every byte and pushes them to the system; false (the device's errorString() says why) when any
// byte did not reach it.
bool WriteAllBytes(QFileDevice &file, const QByteArray &bytes);

// Replaces the file at path whole, or leaves the old file as it was and no other file behind. Returns what
// went wrong, for the operator, or an empty string.
QString ReplaceFileWhole(const QString &path, const QByteArray &bytes);
