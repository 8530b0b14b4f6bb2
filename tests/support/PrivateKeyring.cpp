/*
 * Builds a small desktop session inside FFolder. The constructor only makes folders and fixes the
 * address, so that it can be handed out before anything runs; Start() then runs the bus, connects
 * this process to it under FConnectionName and, if asked, starts the keyring daemon. That daemon
 * counts as up or gone by its service name as seen over this connection. FPaused records that it
 * must be woken before it can be ended.
 */
#include "tests/support/PrivateKeyring.h"

#include "tests/support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QString SecretService = u"org.freedesktop.secrets"_s;
// The keyring daemon unlocks its login keyring with this; it only has to be the same on every start.
const QByteArray LoginPassword = "zy-test-login";
// QtKeychain judges the desktop by these. UseForThisProcess() and Environment() both drop them, so
// that the test and the programs it starts choose the same keyring.
const char *DesktopVariables[] = {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                  "KDE_SESSION_VERSION"};

// Asks first and kills after five seconds. A process held by SIGSTOP does not act on SIGTERM until
// it continues, so callers resume it before.
void End(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

TPrivateKeyring::TPrivateKeyring() {
    FAddress = u"unix:path="_s + FFolder.filePath(u"bus"_s);
    // Open to the owner alone, as the XDG specification demands of the runtime folder.
    for (const QString &folder : {u"home"_s, u"data"_s, u"config"_s, u"runtime"_s}) {
        QDir(FFolder.path()).mkdir(folder);
        QFile::setPermissions(FFolder.filePath(folder),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TPrivateKeyring::~TPrivateKeyring() {
    // This process leaves the bus first, then the keyring daemon ends, then the bus it was
    // connected to. The folder is a member and goes after this body, when no daemon uses it.
    QDBusConnection::disconnectFromBus(FConnectionName);
    if (FPaused)
        ResumeKeyringDaemon();
    End(FKeyring);
    End(FBus);
}

void TPrivateKeyring::UseForThisProcess() const {
    // Qt opens the session bus once and keeps it, so a change after its first use would have no
    // effect.
    qputenv("DBUS_SESSION_BUS_ADDRESS", FAddress.toUtf8());
    for (const char *variable : DesktopVariables)
        qunsetenv(variable);
}

QProcessEnvironment TPrivateKeyring::Environment() const {
    // Starts from the system's environment to keep PATH and the like; the entries inserted below
    // replace those of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : DesktopVariables)
        environment.remove(QString::fromLatin1(variable));
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, FAddress);
    environment.insert(u"HOME"_s, FFolder.filePath(u"home"_s));
    environment.insert(u"XDG_DATA_HOME"_s, FFolder.filePath(u"data"_s));
    environment.insert(u"XDG_CONFIG_HOME"_s, FFolder.filePath(u"config"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, FFolder.filePath(u"home/.cache"_s));
    environment.insert(u"XDG_RUNTIME_DIR"_s, FFolder.filePath(u"runtime"_s));
    return environment;
}

QString TPrivateKeyring::KeyringFolder() const {
    // Follows from the XDG_DATA_HOME that Environment() sets: change the two together.
    return FFolder.filePath(u"data/keyrings"_s);
}

bool TPrivateKeyring::Start(bool keyringDaemon) {
    const QString bus = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    const QString keyring = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
    // A missing keyring daemon matters only when it is asked for. FMissing keeps this case apart
    // from real failures.
    if (bus.isEmpty() || (keyringDaemon && keyring.isEmpty())) {
        FMissing = true;
        FProblem = u"dbus-daemon or gnome-keyring-daemon is not installed"_s;
        return false;
    }
    if (!FFolder.isValid()) {
        FProblem = u"no temporary folder: "_s + FFolder.errorString();
        return false;
    }
    const QString config = FFolder.filePath(u"bus.conf"_s);
    FProblem = WritePrivateBusConfiguration(config, FAddress);
    if (!FProblem.isEmpty())
        return false;
    FProblem = StartPrivateBus(FBus, bus, config);
    if (!FProblem.isEmpty())
        return false;
    // Discards the printed address, which FAddress already holds.
    FBus.readAll();
    static int connections = 0;
    // Connection names are shared by the whole process, so each start takes a new number.
    FConnectionName = u"zy-private-keyring-%1"_s.arg(++connections);
    QDBusConnection::connectToBus(FAddress, FConnectionName);
    return !keyringDaemon || StartKeyringDaemon();
}

bool TPrivateKeyring::StartKeyringDaemon() {
    const QString keyring = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
    FKeyring.setProcessEnvironment(Environment());
    FKeyring.setStandardOutputFile(QProcess::nullDevice());
    // Appended, so that the log of an earlier run survives a restart of the daemon.
    FKeyring.setStandardErrorFile(FFolder.filePath(u"keyring.log"_s), QIODevice::Append);
    EndWithParent(FKeyring);
    // --unlock: the login keyring, made on the first start, unlocked with the password on standard input,
    // as a desktop session's log-in does; no prompt is ever shown.
    FKeyring.start(keyring, {u"--foreground"_s, u"--unlock"_s, u"--components=secrets"_s});
    if (!FKeyring.waitForStarted(10000)) {
        FProblem = u"gnome-keyring-daemon did not start: "_s + FKeyring.errorString();
        return false;
    }
    // Written now: nothing runs the event loop while the daemon is awaited.
    FKeyring.write(LoginPassword);
    FKeyring.waitForBytesWritten(10000);
    // End of file marks the end of the password, as no newline is sent.
    FKeyring.closeWriteChannel();
    if (!WaitForKeyringService(20000)) {
        QFile log(FFolder.filePath(u"keyring.log"_s));
        log.open(QIODevice::ReadOnly);
        FProblem = u"gnome-keyring-daemon did not come on the bus: "_s + QString::fromUtf8(log.readAll());
        return false;
    }
    return true;
}

bool TPrivateKeyring::WaitForKeyringService(int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    const QDBusConnection connection(FConnectionName);
    while (waited.elapsed() < timeoutMs) {
        // The order matters: interface() is null while there is no connection.
        if (connection.isConnected() && connection.interface()->isServiceRegistered(SecretService).value())
            return true;
        if (FKeyring.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

// Reads each file whole and compares raw bytes; files that cannot be opened are left out of the
// result. The words must not be empty, as an empty pattern is found in any content.
QStringList TPrivateKeyring::FilesHolding(const QString &words) const {
    const QByteArray utf8 = words.toUtf8();
    // size() counts UTF-16 units of two bytes each, in the machine's byte order: "ab" gives the
    // four bytes 61 00 62 00 on a little-endian machine.
    const QByteArray utf16(reinterpret_cast<const char *>(words.utf16()), words.size() * 2);
    QStringList holding;
    // Files only: the bus's and the keyring's sockets are skipped.
    QDirIterator files(FFolder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        if (content.contains(utf8) || content.contains(utf16))
            holding.append(path);
    }
    return holding;
}

void TPrivateKeyring::PauseKeyringDaemon() {
    if (FKeyring.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(FKeyring.processId()), SIGSTOP);
    FPaused = true;
}

void TPrivateKeyring::ResumeKeyringDaemon() {
    if (FKeyring.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(FKeyring.processId()), SIGCONT);
    FPaused = false;
}

void TPrivateKeyring::StopKeyringDaemon() {
    if (FPaused)
        ResumeKeyringDaemon();
    End(FKeyring);
    QElapsedTimer waited;
    waited.start();
    const QDBusConnection connection(FConnectionName);
    // The bus may drop the name a moment after the process has ended. Returning earlier would let
    // a StartKeyringDaemon() that follows take the old owner for the new one. Needs the connection
    // made by Start().
    while (connection.interface()->isServiceRegistered(SecretService).value() && waited.elapsed() < 5000)
        QThread::msleep(10);
}
