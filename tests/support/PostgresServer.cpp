/*
 * Start() reaches a running server by one of two routes: a cluster made here with initdb and
 * pg_ctl through Run(), or, through StartExternal(), a server that already runs. Either way FPort
 * is settled first and FRunning is set only on success, which is what gives Stop() something to
 * do. SQL goes over short-lived QPSQL connections in Admin() and ClearExternal(), and FExternal
 * decides the host, the password and the manner of stopping.
 */
#include "tests/support/PostgresServer.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

#ifndef Q_OS_WIN
// Serves as user and group in GiveToNobody(); it must be the account that runuser finds under the
// name "nobody", or the server's tools could not use the folder handed to them.
constexpr uid_t NobodyId = 65534;
#endif

bool AsRoot() {
#ifdef Q_OS_WIN
    return false;
#else
    return geteuid() == 0;
#endif
}

// Doubles inner quotes, so a"b becomes "a""b". Names read back from the catalogue may hold
// capitals or blanks, and PostgreSQL folds unquoted names to lower case.
QString QuotedName(const QString &name) {
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

QString NewestBinaries() {
    QDir versions(u"/usr/lib/postgresql"_s);
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since as text "9" would come after "16". A folder whose name is no
    // number counts as 0 and is tried last.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    for (auto name = names.crbegin(); name != names.crend(); ++name) {
        const QString bin = versions.filePath(*name + u"/bin"_s);
        if (QFile::exists(bin + u"/initdb"_s) && QFile::exists(bin + u"/pg_ctl"_s))
            return bin;
    }
    return {};
}

// Listening on port 0 makes the system pick a free one. The probe lets go of it on return, so that
// the server can bind it; 0 means that the probe could not listen.
quint16 FreeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Needed only under root, where the files are made by root but read by tools that run as nobody. A
// failed chown only warns.
void GiveToNobody([[maybe_unused]] const QString &path) {
#ifndef Q_OS_WIN
    if (AsRoot() && chown(QFile::encodeName(path).constData(), NobodyId, NobodyId) != 0)
        qWarning("cannot hand %s to nobody", qPrintable(path));
#endif
}

} // namespace

// The folder is made here for both modes, as the password file lives in it even when the server is
// external; the start checks that it is valid.
TPostgresServer::TPostgresServer() : FFolder(std::make_unique<QTemporaryDir>()) {}

// Members go after this body, so the folder with the cluster is deleted only once the server has
// been stopped.
TPostgresServer::~TPostgresServer() {
    Stop();
}

bool TPostgresServer::Run(const QString &program, const QStringList &arguments, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The "--" ends runuser's own options, so that arguments such as -D reach the program.
    if (AsRoot())
        process.start(u"runuser"_s,
                      QStringList{u"-u"_s, u"nobody"_s, u"--"_s, FBinaries + u'/' + program} + arguments);
    else
        process.start(FBinaries + u'/' + program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // After a timeout the program still runs and must end before its output is collected;
        // after an ordinary exit with a bad code both calls do nothing.
        process.kill();
        process.waitForFinished(1000);
        FError = u"%1 failed: %2"_s.arg(program, QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

bool TPostgresServer::StartExternal(const QString &addressFile) {
    QFile file(addressFile);
    if (!file.open(QIODevice::ReadOnly)) {
        FError = u"cannot read the run's server address %1: %2"_s.arg(addressFile, file.errorString());
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    bool portRead = false;
    // value() gives an empty string for a line that is not there, so a short file fails the check
    // below; so does a number above 65535, which toUShort() refuses.
    FPort = lines.value(0).trimmed().toUShort(&portRead);
    FSuperuserPassword = lines.value(1).trimmed();
    if (!portRead || FPort == 0 || FSuperuserPassword.isEmpty()) {
        FError = u"%1 holds no port and password"_s.arg(addressFile);
        return false;
    }
    if (!FFolder->isValid()) {
        FError = u"no temporary folder"_s;
        return false;
    }
    // Set before ClearExternal(), as AdminHost() and Admin() go by it.
    FExternal = true;
    RememberPassword(u"postgres"_s, u"*"_s, FSuperuserPassword);
    // Clearing belongs to starting: databases or roles left by an earlier program could clash with
    // this one's names, so failing to drop them counts as not running.
    FRunning = ClearExternal();
    return FRunning;
}

bool TPostgresServer::ClearExternal() {
    const auto names = [this](const QString &query, QStringList &found) {
        static QAtomicInteger<int> counter;
        const QString name = u"test-clear-%1"_s.arg(counter.fetchAndAddRelaxed(1));
        bool done = false;
        {
            // The inner braces end the connection and its query before removeDatabase(), which Qt
            // requires: a connection still in use there draws a warning and breaks its queries.
            QSqlDatabase connection = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            connection.setHostName(AdminHost());
            connection.setPort(FPort);
            connection.setUserName(u"postgres"_s);
            connection.setPassword(FSuperuserPassword);
            connection.setDatabaseName(u"postgres"_s);
            connection.setConnectOptions(u"sslmode=disable"_s);
            QSqlQuery rows(connection);
            done = connection.open() && rows.exec(query);
            while (done && rows.next())
                found.append(rows.value(0).toString());
            if (!done)
                FError = connection.lastError().text() + rows.lastError().text();
        }
        QSqlDatabase::removeDatabase(name);
        return done;
    };
    QStringList databases;
    QStringList roles;
    // The templates stay because CREATE DATABASE copies one of them, and the pg_ roles because
    // they are PostgreSQL's own and cannot be dropped.
    if (!names(
            u"SELECT datname FROM pg_database WHERE datname NOT IN ('postgres', 'template0', 'template1')"_s,
            databases) ||
        !names(u"SELECT rolname FROM pg_roles WHERE rolname <> 'postgres' AND rolname !~ '^pg_'"_s, roles))
        return false;
    QStringList statements;
    // Databases go before roles: DROP ROLE fails while a role owns anything in any database, and
    // DROP OWNED reaches only the current database and shared objects. FORCE ends sessions still
    // connected.
    for (const QString &database : std::as_const(databases))
        statements.append(u"DROP DATABASE %1 WITH (FORCE)"_s.arg(QuotedName(database)));
    QStringList quotedRoles;
    for (const QString &role : std::as_const(roles))
        quotedRoles.append(QuotedName(role));
    // Without a name these statements would be invalid SQL, hence the check.
    if (!quotedRoles.isEmpty()) {
        statements.append(u"DROP OWNED BY %1 CASCADE"_s.arg(quotedRoles.join(u", "_s)));
        statements.append(u"DROP ROLE %1"_s.arg(quotedRoles.join(u", "_s)));
    }
    return statements.isEmpty() || Admin(statements);
}

bool TPostgresServer::Start() {
    if (const QString addressFile = qEnvironmentVariable("ZY_TEST_POSTGRES"); !addressFile.isEmpty())
        return StartExternal(addressFile);
#ifdef Q_OS_WIN
    FError = u"this build reaches only a server started for the run: ZY_TEST_POSTGRES names its address "
             u"file (tests/support/postgres-fixture.sh)"_s;
    return false;
#endif
    FBinaries = NewestBinaries();
    if (FBinaries.isEmpty()) {
        FError = u"no PostgreSQL server under /usr/lib/postgresql (Debian: postgresql)"_s;
        return false;
    }
    if (!FFolder->isValid()) {
        FError = u"no temporary folder"_s;
        return false;
    }
    // Handed over before initdb runs, which creates the data folder inside it as nobody.
    GiveToNobody(FFolder->path());
    const QString passwordFile = FFolder->filePath(u"superuser-password"_s);
    {
        // The braces close the file, and so flush it, before initdb reads the password from it.
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write("postgres-in-tests\n") < 0)
            return false;
    }
    GiveToNobody(passwordFile);
    if (!Run(u"initdb"_s,
             {u"-D"_s, FFolder->filePath(u"data"_s), u"-U"_s, u"postgres"_s, u"--pwfile"_s, passwordFile,
              u"--auth-local=trust"_s, u"--auth-host=scram-sha-256"_s, u"-E"_s, u"UTF8"_s, u"--no-sync"_s,
              u"--no-instructions"_s},
             60000))
        return false;
    // A free port can be taken by another program between the look and the start: a few tries.
    for (int attempt = 0; attempt < 3 && !FRunning; ++attempt) {
        FPort = FreeLoopbackPort();
        // Durability is no concern of a test's server; starting and committing fast is.
        const QString options =
            u"-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off -c synchronous_commit=off "
            u"-c full_page_writes=off -c max_connections=40 -c shared_buffers=16MB"_s.arg(FPort)
                .arg(FFolder->path());
        // With -w pg_ctl returns once the server accepts connections, or gives up after the 30
        // seconds of -t; the 40 seconds here are longer, so that pg_ctl can report the failure
        // itself.
        FRunning = Run(u"pg_ctl"_s,
                       {u"-D"_s, FFolder->filePath(u"data"_s), u"-w"_s, u"-s"_s, u"-t"_s, u"30"_s, u"-o"_s,
                        options, u"-l"_s, FFolder->filePath(u"server.log"_s), u"start"_s},
                       40000);
    }
    // pg_ctl says little about the cause, so the server's log is added; it covers all the
    // attempts, as -l appends.
    if (!FRunning)
        FError += u"\n"_s + QString::fromLocal8Bit([&] {
                      QFile log(FFolder->filePath(u"server.log"_s));
                      return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
                  }());
    return FRunning;
}

void TPostgresServer::Stop() {
    if (!FRunning)
        return;
    if (FExternal) {
        if (!ClearExternal())
            qWarning("the run's server keeps what this program made: %s", qPrintable(FError));
        FRunning = false;
        return;
    }
    // An immediate stop skips the final checkpoint, which would only delay the end of a cluster
    // that is not started again.
    Run(u"pg_ctl"_s,
        {u"-D"_s, FFolder->filePath(u"data"_s), u"-w"_s, u"-s"_s, u"-m"_s, u"immediate"_s, u"stop"_s}, 20000);
    FRunning = false;
}

QString TPostgresServer::AdminHost() const {
    return FExternal ? u"127.0.0.1"_s : FFolder->path();
}

QString TPostgresServer::AdminUrl(const QString &database) const {
    if (FExternal)
        return u"postgresql://postgres@127.0.0.1:%1/%2?sslmode=disable"_s.arg(FPort).arg(database);
    return u"postgresql://postgres@/%1?host=%2&port=%3"_s.arg(database, FFolder->path()).arg(FPort);
}

QString TPostgresServer::LoginUrl(const QString &user, const QString &database) const {
    return u"postgresql://%1@127.0.0.1:%2/%3?sslmode=disable"_s.arg(user).arg(FPort).arg(database);
}

// Stops at the first statement that fails. Each one commits by itself, so those before it keep
// their effect; DROP DATABASE could not run inside a transaction anyway.
bool TPostgresServer::Admin(const QStringList &statements, const QString &database) {
    static QAtomicInteger<int> counter;
    const QString name = u"test-admin-%1"_s.arg(counter.fetchAndAddRelaxed(1));
    bool done = true;
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        connection.setHostName(AdminHost());
        connection.setPort(FPort);
        connection.setUserName(u"postgres"_s);
        connection.setDatabaseName(database);
        if (FExternal) {
            connection.setPassword(FSuperuserPassword);
            connection.setConnectOptions(u"sslmode=disable"_s);
        }
        if (!connection.open()) {
            FError = connection.lastError().text();
            done = false;
        }
        QSqlQuery query(connection);
        for (const QString &statement : statements) {
            if (!done)
                break;
            if (!query.exec(statement)) {
                FError = statement + u": "_s + query.lastError().text();
                done = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

QString TPostgresServer::PasswordFile() const {
    return FFolder->filePath(u"pgpass"_s);
}

// Call it after the port is settled, as the line carries FPort. libpq uses the first line that
// matches, so a second password for the same login has no effect. The parts are written as they
// are: a colon or backslash in them must come already escaped.
void TPostgresServer::RememberPassword(const QString &user, const QString &database,
                                       const QString &password) {
    QFile file(PasswordFile());
    if (file.open(QIODevice::Append))
        file.write(u"127.0.0.1:%1:%2:%3:%4\n"_s.arg(FPort).arg(database, user, password).toUtf8());
    file.close();
    // libpq ignores a password file others may read.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Set for the whole process, so programs started from it afterwards inherit it too.
    qputenv("PGPASSFILE", QFile::encodeName(PasswordFile()));
}
