#include "WholeFile.h"

#include <QDir>
#include <QSaveFile>

using namespace Qt::StringLiterals;

bool WriteAllBytes(QFileDevice &file, const QByteArray &bytes) {
    return file.write(bytes) == bytes.size() && file.flush();
}

QString ReplaceFileWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return u"cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
    if (!WriteAllBytes(file, bytes)) {
        const QString why = file.errorString();
        file.cancelWriting(); // the temporary file goes, the old file stays
        return u"cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), why);
    }
    if (!file.commit())
        return u"cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
    return {};
}
