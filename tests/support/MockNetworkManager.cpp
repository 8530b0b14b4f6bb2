/*
 * Runs a private bus daemon and a Python mock as child processes and turns what a test asks for
 * into blocking D-Bus calls on that bus. The constructor starts the bus, connects to it and then
 * starts the mock through StartNetworkManager, which a restart uses again. State lives in two
 * places: the mock process holds the live objects, while the members keep the device, access
 * points, behaviours and scan and Wi-Fi settings, so that RestartNetworkManager can send them to a
 * new, empty process. Queries ask the mock afresh and unpack its reply. The device has to be added
 * before access points, scans or a saved network, since their calls carry its path.
 */
#include "tests/support/MockNetworkManager.h"

#include "tests/support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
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
// The folder is pasted into the literal when the tests are built, so the script must still be at
// that place when they run.
const QString RoundTemplate = QStringLiteral(ZY_TEST_SUPPORT_DIR "/networkmanager_round.py");

// The Python that has python3-dbusmock: Debian's, even when another python3 comes first on the PATH.
QString PythonWithDbusmock() {
    // The search runs once per process and its result is kept, an empty one too, so restarts and
    // further objects do not pay for the probe again.
    static const QString found = [] {
        for (const QString &candidate :
             {u"/usr/bin/python3"_s, QStandardPaths::findExecutable(u"python3"_s)}) {
            // findExecutable gives an empty string when the PATH has no python3.
            if (candidate.isEmpty() || !QFileInfo(candidate).isExecutable())
                continue;
            // Importing the module is the test that counts: an interpreter may well exist without
            // it. A probe that hangs past 20 seconds, crashes or exits with an error moves the
            // search on to the next candidate.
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

// QtDBus delivers an array of object paths as a QDBusArgument still to be unpacked, not as a list.
// Any other value, such as the invalid one of a reply without arguments, gives an empty list.
QStringList PathsOf(const QVariant &value) {
    QStringList paths;
    if (!value.canConvert<QDBusArgument>())
        return paths;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        argument >> path;
        paths.append(path.path());
    }
    argument.endArray();
    return paths;
}

QStringList PathsOf(const QDBusMessage &reply) {
    return PathsOf(reply.arguments().value(0));
}

// A dictionary also arrives packed in a QDBusArgument; anything else gives an empty map.
QVariantMap MapOf(const QVariant &value) {
    QVariantMap map;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> map;
    return map;
}

} // namespace

TMockNetworkManager::TMockNetworkManager(int joinDelayMs) : FJoinDelayMs(joinDelayMs) {
    // QtDBus can send or read the nested map only once its type is registered, so this comes
    // before the first call that carries settings.
    qDBusRegisterMetaType<TSettings>();
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    const QString python = PythonWithDbusmock();
    if (daemon.isEmpty() || python.isEmpty()) {
        // Set for absent programs alone, so that a test can skip here yet still fail on the
        // problems found further down, which leave it false.
        FMissing = true;
        FProblem = u"dbus-daemon or python3-dbusmock is not installed"_s;
        return;
    }
    const QString config = FFolder.filePath(u"bus.conf"_s);
    // With unix:dir= the daemon makes a socket under a name of its own choice in the temporary
    // folder, so several buses can run side by side.
    FProblem = WritePrivateBusConfiguration(config, u"unix:dir="_s + FFolder.path());
    if (!FProblem.isEmpty())
        return;
    FProblem = StartPrivateBus(FDaemon, daemon, config);
    if (!FProblem.isEmpty())
        return;
    // readLine does not wait for data, so the daemon's address line must have arrived by the time
    // StartPrivateBus returns.
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables name the private bus, so whichever of the two the mock opens, it lands there.
    // The change is to the child's environment; the test's own stays as it was.
    environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, FAddress);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, FAddress);
    FMock.setProcessEnvironment(environment);
    FMock.setStandardOutputFile(QProcess::nullDevice());
    EndWithParent(FMock);
    // QtDBus keeps connections by name for the whole process. The counter gives a second object
    // its own connection instead of the first one's.
    static int connections = 0;
    FConnectionName = u"zy-mock-networkmanager-%1"_s.arg(++connections);
    // Connected before the mock starts, because WaitForService looks for the mock's name through
    // this connection.
    QDBusConnection::connectToBus(FAddress, FConnectionName);
    FProblem = StartNetworkManager();
}

// Starts the process, waits for its name on the bus, loads the round template and configures it,
// in that order. Returns an empty string on success, otherwise the reason.
QString TMockNetworkManager::StartNetworkManager() {
    // One log per start: mock-0.log for the first, mock-1.log after one restart. A failure thus
    // quotes the output of its own run.
    const QString log = FFolder.filePath(u"mock-%1.log"_s.arg(FRestarts));
    FMock.setStandardErrorFile(log);
    FMock.start(PythonWithDbusmock(),
                {u"-m"_s, u"dbusmock"_s, u"--system"_s, u"--template"_s, u"networkmanager"_s});
    if (!FMock.waitForStarted(10000) || !WaitForService(20000)) {
        QFile file(log);
        file.open(QIODevice::ReadOnly);
        return u"the mocked NetworkManager did not start: "_s + QString::fromUtf8(file.readAll());
    }
    const QDBusMessage loaded = Call(u"/org/freedesktop"_s, MockInterface, u"AddTemplate"_s,
                                     {RoundTemplate, QVariant::fromValue(QVariantMap{})});
    if (loaded.type() != QDBusMessage::ReplyMessage)
        return u"networkmanager_round.py did not load: "_s + loaded.errorMessage();
    // Sent on each start, as a new process knows neither the file nor the delay.
    Call(ManagerPath, TestInterface, u"Configure"_s, {PresentFile(), uint(FJoinDelayMs)});
    return {};
}

QString TMockNetworkManager::RestartNetworkManager() {
    // What the settings hold, the saved connections first, as NetworkManager loads them from disk before
    // those it kept in memory.
    const QStringList ours = OurConnections();
    QList<TSettings> saved;
    QList<TSettings> inMemory;
    // The settings are read while the old process still runs; after the stop below there is nobody
    // left to ask. What OurConnections lists goes to the second group, the rest to the first.
    for (const auto &[path, settings] : Connections())
        (ours.contains(path) ? inMemory : saved).append(settings);
    StopNetworkManager();

    // Raised before the start, which names its log after it, and before the device gets its new
    // name: wlan0 becomes wlan1 on the first restart.
    ++FRestarts;
    if (const QString problem = StartNetworkManager(); !problem.isEmpty())
        return problem;
    // The device comes first, since the access points and the last scan below are sent with its
    // path. Without one before the restart there is none after it.
    if (!FDevice.isEmpty()) {
        const QString name = u"wlan%1"_s.arg(FRestarts);
        FDevice = Call(u"/org/freedesktop"_s, MockInterface, u"AddWiFiDevice"_s, {name, name, int(30)})
                      .arguments()
                      .value(0)
                      .toString();
    }
    // By reference, so that the stored path becomes the new one and RemoveAccessPoint finds the
    // point by it. Paths a test got before the restart no longer match.
    for (TAccessPoint &point : FPoints)
        point.Path = AddAccessPointNow(point);
    for (auto behaviour = FBehaviours.cbegin(); behaviour != FBehaviours.cend(); ++behaviour)
        Call(ManagerPath, TestInterface, u"SetBehaviour"_s, {behaviour.key(), behaviour.value()});
    // This setting and the two after it are sent only if they were changed, as a new mock already
    // starts with the defaults.
    if (FLastScanAgeMs)
        SetLastScan(*FLastScanAgeMs);
    if (FScanDelayMs != 0)
        SetScanDelay(FScanDelayMs);
    if (!FWirelessEnabled)
        SetWirelessEnabled(false);
    for (const TSettings &settings : saved + inMemory)
        Call(u"/org/freedesktop/NetworkManager/Settings"_s, u"org.freedesktop.NetworkManager.Settings"_s,
             u"AddConnection"_s, {QVariant::fromValue(settings)});
    return {};
}

TMockNetworkManager::~TMockNetworkManager() {
    QDBusConnection::disconnectFromBus(FConnectionName);
    // The mock ends before the bus it is connected to. Each process gets 5 seconds to end by
    // itself before it is killed; one that never started or has already ended is skipped.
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
    // The end of the process is not enough: while the bus still lists the old name, WaitForService
    // in a restart would take it for the new mock and return too early.
    while (Bus().interface()->isServiceRegistered(Service).value() && waited.elapsed() < 5000)
        QThread::msleep(10);
}

// Looks up the connection the constructor opened and opens none itself. If the constructor stopped
// before that, the result is not connected.
QDBusConnection TMockNetworkManager::Bus() const {
    return QDBusConnection(FConnectionName);
}

QString TMockNetworkManager::PresentFile() const {
    return FFolder.filePath(u"present-network"_s);
}

// A started process shows just that Python runs. The service name on the bus shows that the mock
// can be called, so this asks for it every 20 ms until timeoutMs is over.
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

// The way to the mock for all the scripting and query methods. It blocks the calling thread for up
// to 10 seconds, and a failure is logged as a warning and handed back as the error reply, so a
// caller that must stop on it has to check the type.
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
    // One device is remembered; its path goes into the later calls for access points, scans and
    // saved networks.
    FDevice = reply.arguments().value(0).toString();
    return FDevice;
}

QString TMockNetworkManager::AddAccessPoint(const QString &ssid, int strength, bool secured) {
    return AddAccessPoint(ssid, strength, secured ? TMockSecurity::Wpa2 : TMockSecurity::Open);
}

QString TMockNetworkManager::AddAccessPoint(const QString &ssid, int strength, TMockSecurity security,
                                            const QString &bssid) {
    ++FAccessPoints;
    TAccessPoint point{{}, ssid, strength, security, bssid};
    // The number counts every access point added, those with a BSSID of their own and removed ones
    // too, so none is given out twice. It is written as two hex digits: the tenth gets
    // 00:11:22:33:44:0A.
    if (point.Bssid.isEmpty())
        point.Bssid = u"00:11:22:33:44:%1"_s.arg(FAccessPoints, 2, 16, QLatin1Char('0')).toUpper();
    point.Path = AddAccessPointNow(point);
    FPoints.append(point);
    return point.Path;
}

// Creates the point in the mock and returns its path, but leaves FPoints alone, so that a restart
// can go through that list with it without adding to the list.
QString TMockNetworkManager::AddAccessPointNow(const TAccessPoint &point) {
    // NM80211ApSecurityFlags: key management PSK, 802.1X and SAE; the template sets WpaFlags and RsnFlags
    // alike, and Flags to "privacy" whenever they are not empty.
    uint keys = 0;
    switch (point.Security) {
    case TMockSecurity::Open:
    case TMockSecurity::Wep:
        break;
    case TMockSecurity::Wpa2:
        keys = 0x100;
        break;
    case TMockSecurity::Wpa3:
        keys = 0x400;
        break;
    case TMockSecurity::Wpa2Wpa3:
        // Both bits, 0x500 together, so that a client sees a network offering either key
        // management.
        keys = 0x100 | 0x400;
        break;
    case TMockSecurity::Enterprise:
        keys = 0x200;
        break;
    }
    static int made = 0; // a fresh path each time, across restarts too
    // QtDBus takes the D-Bus type of an argument from its C++ type, so the casts decide the
    // signature: uint goes out as u, uchar as y.
    const QDBusMessage reply =
        Call(u"/org/freedesktop"_s, MockInterface, u"AddAccessPoint"_s,
             {FDevice, u"ap%1"_s.arg(++made), point.Ssid, point.Bssid, uint(2), uint(2437), uint(54000),
              QVariant::fromValue(uchar(point.Strength)), keys});
    const QString path = reply.arguments().value(0).toString();
    // WEP has no key management flags, so up to here the point looks like an open one. Setting
    // Flags to 1 afterwards tells them apart. The value is wrapped in a QDBusVariant to travel as
    // a variant rather than as a bare number.
    if (point.Security == TMockSecurity::Wep)
        Call(u"/org/freedesktop"_s, MockInterface, u"SetProperty"_s,
             {path, u"org.freedesktop.NetworkManager.AccessPoint"_s, u"Flags"_s,
              QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1))))});
    return path;
}

void TMockNetworkManager::RemoveAccessPoint(const QString &path) {
    Call(u"/org/freedesktop"_s, MockInterface, u"RemoveAccessPoint"_s, {FDevice, path});
    // Forgotten here as well, or the next restart would bring it back.
    FPoints.removeIf([&path](const TAccessPoint &point) { return point.Path == path; });
}

void TMockNetworkManager::SetBehaviour(const QString &ssid, const QString &behaviour) {
    Call(ManagerPath, TestInterface, u"SetBehaviour"_s, {ssid, behaviour});
    // Kept by network: a later behaviour for the same ssid replaces the earlier one, and a restart
    // sends the last.
    FBehaviours.insert(ssid, behaviour);
}

void TMockNetworkManager::SetWirelessEnabled(bool enabled) {
    Call(ManagerPath, TestInterface, u"SetWirelessEnabled"_s, {enabled});
    FWirelessEnabled = enabled;
}

void TMockNetworkManager::SetScanDelay(int milliseconds) {
    Call(ManagerPath, TestInterface, u"SetScanDelay"_s, {uint(milliseconds)});
    FScanDelayMs = milliseconds;
}

void TMockNetworkManager::JoinSavedNetwork(const QString &ssid) {
    // The computer leaves the network it is on for this one, as a technician choosing it by hand.
    for (const QString &active : PathsOf(ActivePaths()))
        Call(ManagerPath, u"org.freedesktop.NetworkManager"_s, u"DeactivateConnection"_s,
             {QVariant::fromValue(QDBusObjectPath(active))});
    static int saved = 0; // the template names the connection's path after this
    const QDBusMessage added = Call(u"/org/freedesktop"_s, MockInterface, u"AddWiFiConnection"_s,
                                    {FDevice, u"saved%1"_s.arg(++saved), ssid, u""_s});
    const QString connection = added.arguments().value(0).toString();
    // The last argument, the root path, names no particular access point; an object path cannot be
    // an empty string.
    Call(ManagerPath, u"org.freedesktop.NetworkManager"_s, u"ActivateConnection"_s,
         {QVariant::fromValue(QDBusObjectPath(connection)), QVariant::fromValue(QDBusObjectPath(FDevice)),
          QVariant::fromValue(QDBusObjectPath(u"/"_s))});
}

void TMockNetworkManager::SetLastScan(qint64 ageMs) {
    // Being optional, it keeps an age of 0 apart from an age never set, which a restart must not
    // send.
    FLastScanAgeMs = ageMs;
    Call(ManagerPath, TestInterface, u"SetLastScan"_s,
         {QVariant::fromValue(QDBusObjectPath(FDevice)), ageMs});
}

// Counts the entries in the mock's own log of RequestScan calls on the device. The log goes with
// the process, so the count starts from 0 after a restart.
int TMockNetworkManager::ScanRequests() const {
    const QVariant calls =
        Call(FDevice, MockInterface, u"GetMethodCalls"_s, {u"RequestScan"_s}).arguments().value(0);
    int count = 0;
    if (calls.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = calls.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QVariant call;
            // Reading is what moves the argument on to the next entry; without it atEnd would not
            // become true.
            argument >> call; // (tav), skipped whole
            ++count;
        }
        argument.endArray();
    }
    return count;
}

QStringList TMockNetworkManager::Joins() const {
    // Unlike object paths, an array of strings arrives already unpacked as a QStringList.
    return Call(ManagerPath, TestInterface, u"Joins"_s).arguments().value(0).toStringList();
}

QVariantMap TMockNetworkManager::LastOptions() const {
    return MapOf(Call(ManagerPath, TestInterface, u"LastOptions"_s).arguments().value(0));
}

QVariantMap TMockNetworkManager::LastSecuritySettings() const {
    // If the last join had no such setting, value() gives an empty map.
    return LastSettings().value(u"802-11-wireless-security"_s);
}

TMockNetworkManager::TSettings TMockNetworkManager::LastSettings() const {
    const QVariant settings = Call(ManagerPath, TestInterface, u"LastSettings"_s).arguments().value(0);
    TSettings all;
    if (settings.canConvert<QDBusArgument>())
        settings.value<QDBusArgument>() >> all;
    return all;
}

QList<TMockNetworkManager::TSettings> TMockNetworkManager::AddedSettings() const {
    const QVariant value = Call(ManagerPath, TestInterface, u"AddedSettings"_s).arguments().value(0);
    QList<TSettings> added;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> added;
    return added;
}

// Asks for the list and then for each connection's settings, so three connections take four calls.
// The order is the one ListConnections gives. A connection whose settings cannot be read stays in
// the list with an empty map, and ConnectionIds then shows an empty id for it.
QList<std::pair<QString, TMockNetworkManager::TSettings>> TMockNetworkManager::Connections() const {
    QList<std::pair<QString, TSettings>> connections;
    const QDBusMessage listed = Call(u"/org/freedesktop/NetworkManager/Settings"_s,
                                     u"org.freedesktop.NetworkManager.Settings"_s, u"ListConnections"_s);
    for (const QString &path : PathsOf(listed)) {
        const QDBusMessage reply =
            Call(path, u"org.freedesktop.NetworkManager.Settings.Connection"_s, u"GetSettings"_s);
        TSettings settings;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            reply.arguments().front().value<QDBusArgument>() >> settings;
        connections.append({path, settings});
    }
    return connections;
}

QStringList TMockNetworkManager::ConnectionIds() const {
    QStringList ids;
    for (const auto &[path, settings] : Connections())
        ids.append(settings.value(u"connection"_s).value(u"id"_s).toString());
    return ids;
}

// The first match wins if several connections share an id; an empty string means that none has it.
QString TMockNetworkManager::ConnectionPath(const QString &id) const {
    for (const auto &[path, settings] : Connections()) {
        if (settings.value(u"connection"_s).value(u"id"_s).toString() == id)
            return path;
    }
    return {};
}

QVariant TMockNetworkManager::ActivePaths() const {
    const QDBusMessage reply = Call(ManagerPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                    {u"org.freedesktop.NetworkManager"_s, u"ActiveConnections"_s});
    // Properties.Get wraps the value in a variant. This takes off that layer and leaves the packed
    // array that PathsOf reads.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// Paths rather than ids, which RestartNetworkManager compares with the paths from Connections().
QStringList TMockNetworkManager::OurConnections() const {
    return PathsOf(Call(ManagerPath, TestInterface, u"OurConnections"_s));
}

QStringList TMockNetworkManager::ActiveConnectionIds() const {
    QStringList ids;
    const QStringList paths = PathsOf(ActivePaths());
    // These are the paths of active connection objects, not of the saved settings, so the id is
    // read from each object's own Id property.
    for (const QString &path : paths) {
        const QDBusMessage id = Call(path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                     {u"org.freedesktop.NetworkManager.Connection.Active"_s, u"Id"_s});
        ids.append(id.arguments().value(0).value<QDBusVariant>().variant().toString());
    }
    return ids;
}
