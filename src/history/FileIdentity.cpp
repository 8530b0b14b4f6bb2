/*
 * Asks the system for the pair of numbers that tells one file from another, by stat on Unix and
 * through a briefly opened handle on Windows.
 */
#include "history/FileIdentity.h"

#include <QDir>
#include <QFile>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

std::optional<TFileIdentity> FileIdentity(const QString &path) {
#if defined(Q_OS_UNIX)
    struct stat status {};
    // stat follows symbolic links, so a link has the identity of its target.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return TFileIdentity{static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
#elif defined(Q_OS_WIN)
    // No access asked and every sharing allowed: a file another program holds open still answers.
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    // Closed before the result is looked at, so that a failed query does not leak the handle.
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    // The two 32-bit halves form one number: high 1 and low 5 give 4294967301.
    return TFileIdentity{information.dwVolumeSerialNumber,
                         (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}
