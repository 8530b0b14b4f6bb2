#pragma once

// For tests of files an ordinary user may not write: the administrator may write any file, so a test
// running as root does that part as the user and group "nobody" (real and effective, as access() looks at the
// real one) and returns to root afterwards; root stays the saved user, which allows the return.

#include <QFile>
#include <QString>

#ifdef Q_OS_UNIX
#include <unistd.h>

class TOrdinaryUser {
public:
    // folder: opened to everyone, as the user's own folder would be to the user.
    explicit TOrdinaryUser(const QString &folder) {
        if (geteuid() != 0)
            return;
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        FSwitched = setresgid(65534, 65534, 0) == 0 && setresuid(65534, 65534, 0) == 0;
    }
    ~TOrdinaryUser() {
        if (FSwitched && (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0))
            qFatal("cannot return to the administrator");
    }
    TOrdinaryUser(const TOrdinaryUser &) = delete;
    TOrdinaryUser &operator=(const TOrdinaryUser &) = delete;

private:
    bool FSwitched = false;
};
#else
class TOrdinaryUser {
public:
    explicit TOrdinaryUser(const QString &) {}
};
#endif
