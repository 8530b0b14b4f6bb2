#include "profile/WholeFile.h"

#include <QDir>
#include <QSaveFile>

using namespace Qt::StringLiterals;

bool WriteAllBytes(QFileDevice &file, const QByteArray &bytes) {
    return file.write(bytes) == bytes.size() && file.flush();
}

QString ReplaceFileWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && WriteAllBytes(file, bytes);
    if (written && file.commit())
        return {};
    const QString why = file.errorString(); // before the cancel, which puts a reason of its own
    if (!written)
        file.cancelWriting(); // the temporary file goes, the old file stays
    return u"cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), why);
}
