#include "Passphrase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// A passphrase of WPA2 is at most 63 characters; a file much longer is not a passphrase file.
constexpr qint64 LongestPassphraseFile = 4096;

} // namespace

TPassphraseFile ReadPassphraseFile(const QString &path) {
    TPassphraseFile result;
    const QString name = QDir::toNativeSeparators(path);
    QFile file(path);
#ifndef _WIN32
    // Like ssh with its keys: a secret others can read is no longer only ours, so it is refused.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (QFileInfo::exists(path) && (file.permissions() & others)) {
        result.Error = u"%1 may be read by others; make it readable by you only (chmod 600 %1)"_s.arg(name);
        return result;
    }
#endif
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = u"cannot read %1: %2"_s.arg(name, file.errorString());
        return result;
    }
    QByteArray line = file.read(LongestPassphraseFile);
    if (const qsizetype end = line.indexOf('\n'); end >= 0)
        line.truncate(end);
    if (line.endsWith('\r'))
        line.chop(1);
    result.Passphrase = QString::fromUtf8(line);
    line.fill('\0');
    if (result.Passphrase.isEmpty())
        result.Error = u"%1: the first line is empty; it should hold the passphrase"_s.arg(name);
    return result;
}
