#include "cli/Passphrase.h"

#include <QDir>
#include <QFile>

#ifndef _WIN32
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A passphrase of WPA2 is at most 63 characters; a file much longer is not a passphrase file.
constexpr qint64 LongestPassphraseFile = 4096;

#ifndef _WIN32
// Like ssh with its keys: a secret that another user owns, or that others may read or change, is no longer
// only ours, so it is refused. Asked of the file that was opened, so that nothing can be put in its place
// between the check and the read.
QString WhyNotOursAlone(int descriptor, const QString &name) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0)
        return u"cannot read %1"_s.arg(name);
    if (!S_ISREG(status.st_mode))
        return u"%1 is not a regular file"_s.arg(name);
    if (status.st_uid != geteuid())
        return u"%1 belongs to another user; it must be yours alone"_s.arg(name);
    if (status.st_mode & (S_IRGRP | S_IROTH))
        return u"%1 may be read by others; make it readable by you only (chmod 600 %1)"_s.arg(name);
    if (status.st_mode & (S_IWGRP | S_IWOTH | S_IXGRP | S_IXOTH))
        return u"%1 may be changed by others; make it yours alone (chmod 600 %1)"_s.arg(name);
    return {};
}
#endif

} // namespace

TPassphraseFile ReadPassphraseFile(const QString &path) {
    TPassphraseFile result;
    const QString name = QDir::toNativeSeparators(path);
    QFile file(path);
#ifndef _WIN32
    // Without waiting: a named pipe in its place would otherwise hold the open until someone writes to it.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        result.Error = u"cannot read %1: %2"_s.arg(name, QString::fromLocal8Bit(strerror(errno)));
        return result;
    }
    if (const QString why = WhyNotOursAlone(descriptor, name); !why.isEmpty()) {
        ::close(descriptor);
        result.Error = why;
        return result;
    }
    const bool opened = file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (!opened)
        ::close(descriptor);
#else
    const bool opened = file.open(QIODevice::ReadOnly);
#endif
    if (!opened) {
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
