#pragma once

// A PostgreSQL server of the test's own: a new cluster in a temporary folder, listening on 127.0.0.1 (a
// free port, passwords checked) and on a Unix socket in that folder (its superuser "postgres" trusted
// there), stopped and removed when the object goes. Run as "nobody" when the tests run as root (the
// server refuses root). Never the machine's own server. Debian: postgresql.
//
// The server runs until the object goes: one per test program, each test taking a database of its own.
//
// Where ZY_TEST_POSTGRES names a file (port on its first line, the superuser's password on its second), the
// server is one started for the whole run by tests/support/postgres-fixture.sh, reached over 127.0.0.1
// only: so a program that cannot run the server's binaries itself (the Windows build under wine) still
// meets a real one. Then Start() and Stop() leave it running but drop every database and role but the
// superuser's, and there is no Unix socket (External(); AdminHost() is 127.0.0.1). The programs sharing
// it run one at a time (CTest's resource lock).

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TPostgresServer {
public:
    TPostgresServer();
    ~TPostgresServer();
    TPostgresServer(const TPostgresServer &) = delete;
    TPostgresServer &operator=(const TPostgresServer &) = delete;

    // False, with the reason in ErrorText(), when the binaries are missing or the server does not start.
    bool Start();
    void Stop();
    const QString &ErrorText() const { return FError; }

    quint16 Port() const { return FPort; }
    bool External() const { return FExternal; }
    QString SocketFolder() const { return FFolder->path(); }
    // Where the superuser connects: the socket's folder, or 127.0.0.1 for the run's server.
    QString AdminHost() const;
    // The superuser over the Unix socket (over 127.0.0.1 for the run's server), in libpq's URL form.
    QString AdminUrl(const QString &database = QStringLiteral("postgres")) const;
    // A login over 127.0.0.1, whose password comes from the password file.
    QString LoginUrl(const QString &user, const QString &database) const;

    // Runs statements as the superuser; false with the reason in ErrorText().
    bool Admin(const QStringList &statements, const QString &database = QStringLiteral("postgres"));
    // Adds a login to the password file the test points libpq at (PGPASSFILE).
    void RememberPassword(const QString &user, const QString &database, const QString &password);
    QString PasswordFile() const;

private:
    bool Run(const QString &program, const QStringList &arguments, int timeoutMs);
    bool StartExternal(const QString &addressFile);
    // Drops what earlier programs on the run's server left: every database and role but the superuser's.
    bool ClearExternal();

    std::unique_ptr<QTemporaryDir> FFolder;
    QString FBinaries;
    quint16 FPort = 0;
    bool FRunning = false;
    bool FExternal = false;
    QString FSuperuserPassword;
    QString FError;
};
