#pragma once

// A PostgreSQL server of the test's own: a new cluster in a temporary folder, listening on 127.0.0.1 (a
// free port, passwords checked) and on a Unix socket in that folder (its superuser "postgres" trusted
// there), stopped and removed when the object goes. Run as "nobody" when the tests run as root (the
// server refuses root). Never the machine's own server. Debian: postgresql.
//
// The server runs until the object goes: one per test program, each test taking a database of its own.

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
    QString SocketFolder() const { return FFolder->path(); }
    // The superuser over the Unix socket, in libpq's URL form.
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

    std::unique_ptr<QTemporaryDir> FFolder;
    QString FBinaries;
    quint16 FPort = 0;
    bool FRunning = false;
    QString FError;
};
