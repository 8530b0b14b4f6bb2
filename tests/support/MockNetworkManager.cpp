#include "MockNetworkManager.h"

#include "PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

const QString Service = u"org.freedesktop.NetworkManager"_s;
const QString MockInterface = u"org.freedesktop.DBus.Mock"_s;
const QString TestInterface = u"com.zybeacon.TestNetworkManager"_s;
const QString ManagerPath = u"/org/freedesktop/NetworkManager"_s;
const QString RoundTemplate = QStringLiteral(ZY_TEST_SUPPORT_DIR "/networkmanager_round.py");

// The Python that has python3-dbusmock: Debian's, even when another python3 comes first on the PATH.
QString PythonWithDbusmock() {
    static const QString found = [] {
        for (const QString &candidate :
             {u"/usr/bin/python3"_s, QStandardPaths::findExecutable(u"python3"_s)}) {
            if (candidate.isEmpty() || !QFileInfo(candidate).isExecutable())
                continue;
            QProcess probe;
            probe.start(candidate, {u"-c"_s, u"import dbusmock"_s});
            if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

QVariantMap MapOf(const QVariant &value) {
    QVariantMap map;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> map;
    return map;
}

} // namespace

TMockNetworkManager::TMockNetworkManager(int joinDelayMs) {
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    const QString python = PythonWithDbusmock();
    if (daemon.isEmpty() || python.isEmpty()) {
        FMissing = true;
        FProblem = u"dbus-daemon or python3-dbusmock is not installed"_s;
        return;
    }
    const QString config = FFolder.filePath(u"bus.conf"_s);
    FProblem = WritePrivateBusConfiguration(config, u"unix:dir="_s + FFolder.path());
    if (!FProblem.isEmpty())
        return;
    FProblem = StartPrivateBus(FDaemon, daemon, config);
    if (!FProblem.isEmpty())
        return;
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, FAddress);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, FAddress);
    FMock.setProcessEnvironment(environment);
    FMock.setStandardOutputFile(QProcess::nullDevice());
    FMock.setStandardErrorFile(FFolder.filePath(u"mock.log"_s));
    EndWithParent(FMock);
    FMock.start(python, {u"-m"_s, u"dbusmock"_s, u"--system"_s, u"--template"_s, u"networkmanager"_s});
    static int connections = 0;
    FConnectionName = u"zy-mock-networkmanager-%1"_s.arg(++connections);
    QDBusConnection::connectToBus(FAddress, FConnectionName);
    if (!FMock.waitForStarted(10000) || !WaitForService(20000)) {
        QFile log(FFolder.filePath(u"mock.log"_s));
        log.open(QIODevice::ReadOnly);
        FProblem = u"the mocked NetworkManager did not start: "_s + QString::fromUtf8(log.readAll());
        return;
    }
    const QDBusMessage loaded = Call(u"/org/freedesktop"_s, MockInterface, u"AddTemplate"_s,
                                     {RoundTemplate, QVariant::fromValue(QVariantMap{})});
    if (loaded.type() != QDBusMessage::ReplyMessage) {
        FProblem = u"networkmanager_round.py did not load: "_s + loaded.errorMessage();
        return;
    }
    Call(ManagerPath, TestInterface, u"Configure"_s, {PresentFile(), uint(joinDelayMs)});
}

TMockNetworkManager::~TMockNetworkManager() {
    QDBusConnection::disconnectFromBus(FConnectionName);
    for (QProcess *process : {&FMock, &FDaemon}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

void TMockNetworkManager::StopNetworkManager() {
    FMock.terminate();
    FMock.waitForFinished(5000);
    QElapsedTimer waited;
    waited.start();
    while (Bus().interface()->isServiceRegistered(Service).value() && waited.elapsed() < 5000)
        QThread::msleep(10);
}

QDBusConnection TMockNetworkManager::Bus() const {
    return QDBusConnection(FConnectionName);
}

QString TMockNetworkManager::PresentFile() const {
    return FFolder.filePath(u"present-network"_s);
}

bool TMockNetworkManager::WaitForService(int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        const QDBusConnection bus = Bus();
        if (bus.isConnected() && bus.interface()->isServiceRegistered(Service).value())
            return true;
        if (FMock.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

QDBusMessage TMockNetworkManager::Call(const QString &path, const QString &interface, const QString &method,
                                       const QList<QVariant> &arguments) const {
    QDBusMessage message = QDBusMessage::createMethodCall(Service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = Bus().call(message, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        qWarning("mocked NetworkManager: %s failed: %s", qPrintable(method),
                 qPrintable(reply.errorMessage()));
    return reply;
}

QString TMockNetworkManager::AddWifiDevice() {
    const QDBusMessage reply = Call(u"/org/freedesktop"_s, MockInterface, u"AddWiFiDevice"_s,
                                    {u"wlan0"_s, u"wlan0"_s, int(30)}); // disconnected
    FDevice = reply.arguments().value(0).toString();
    return FDevice;
}

QString TMockNetworkManager::AddAccessPoint(const QString &ssid, int strength, bool secured) {
    const uint rsnPsk = 0x100; // key management PSK, as the template knows it
    const QString mac = u"00:11:22:33:44:%1"_s.arg(++FAccessPoints, 2, 16, QLatin1Char('0'));
    const QDBusMessage reply =
        Call(u"/org/freedesktop"_s, MockInterface, u"AddAccessPoint"_s,
             {FDevice, u"ap%1"_s.arg(FAccessPoints), ssid, mac, uint(2), uint(2437), uint(54000),
              QVariant::fromValue(uchar(strength)), secured ? rsnPsk : uint(0)});
    return reply.arguments().value(0).toString();
}

void TMockNetworkManager::RemoveAccessPoint(const QString &path) {
    Call(u"/org/freedesktop"_s, MockInterface, u"RemoveAccessPoint"_s, {FDevice, path});
}

void TMockNetworkManager::SetBehaviour(const QString &ssid, const QString &behaviour) {
    Call(ManagerPath, TestInterface, u"SetBehaviour"_s, {ssid, behaviour});
}

void TMockNetworkManager::JoinSavedNetwork(const QString &ssid) {
    const QDBusMessage added = Call(u"/org/freedesktop"_s, MockInterface, u"AddWiFiConnection"_s,
                                    {FDevice, u"saved"_s, ssid, u""_s});
    const QString connection = added.arguments().value(0).toString();
    Call(ManagerPath, u"org.freedesktop.NetworkManager"_s, u"ActivateConnection"_s,
         {QVariant::fromValue(QDBusObjectPath(connection)), QVariant::fromValue(QDBusObjectPath(FDevice)),
          QVariant::fromValue(QDBusObjectPath(u"/"_s))});
}

void TMockNetworkManager::SetLastScan(qint64 ageMs) {
    Call(ManagerPath, TestInterface, u"SetLastScan"_s,
         {QVariant::fromValue(QDBusObjectPath(FDevice)), ageMs});
}

int TMockNetworkManager::ScanRequests() const {
    const QVariant calls =
        Call(FDevice, MockInterface, u"GetMethodCalls"_s, {u"RequestScan"_s}).arguments().value(0);
    int count = 0;
    if (calls.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = calls.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QVariant call;
            argument >> call; // (tav), skipped whole
            ++count;
        }
        argument.endArray();
    }
    return count;
}

QStringList TMockNetworkManager::Joins() const {
    return Call(ManagerPath, TestInterface, u"Joins"_s).arguments().value(0).toStringList();
}

QVariantMap TMockNetworkManager::LastOptions() const {
    return MapOf(Call(ManagerPath, TestInterface, u"LastOptions"_s).arguments().value(0));
}

QVariantMap TMockNetworkManager::LastSecuritySettings() const {
    const QVariant settings = Call(ManagerPath, TestInterface, u"LastSettings"_s).arguments().value(0);
    QMap<QString, QVariantMap> all;
    if (settings.canConvert<QDBusArgument>())
        settings.value<QDBusArgument>() >> all;
    return all.value(u"802-11-wireless-security"_s);
}

QStringList TMockNetworkManager::OurConnections() const {
    QStringList paths;
    const QVariant value = Call(ManagerPath, TestInterface, u"OurConnections"_s).arguments().value(0);
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusObjectPath path;
            argument >> path;
            paths.append(path.path());
        }
        argument.endArray();
    }
    return paths;
}

QStringList TMockNetworkManager::ActiveConnectionIds() const {
    QStringList ids;
    const QDBusMessage reply = Call(ManagerPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                    {u"org.freedesktop.NetworkManager"_s, u"ActiveConnections"_s});
    const QVariant list = reply.arguments().value(0).value<QDBusVariant>().variant();
    if (!list.canConvert<QDBusArgument>())
        return ids;
    const QDBusArgument argument = list.value<QDBusArgument>();
    QStringList paths;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        argument >> path;
        paths.append(path.path());
    }
    argument.endArray();
    for (const QString &path : paths) {
        const QDBusMessage id = Call(path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                     {u"org.freedesktop.NetworkManager.Connection.Active"_s, u"Id"_s});
        ids.append(id.arguments().value(0).value<QDBusVariant>().variant().toString());
    }
    return ids;
}
