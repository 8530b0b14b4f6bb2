#include "NetworkManagerWifi.h"

#include "JoinWatch.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMap>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <algorithm>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {

const QString Service = u"org.freedesktop.NetworkManager"_s;
const QString ManagerPath = u"/org/freedesktop/NetworkManager"_s;
const QString ManagerInterface = u"org.freedesktop.NetworkManager"_s;
const QString DeviceInterface = u"org.freedesktop.NetworkManager.Device"_s;
const QString WirelessInterface = u"org.freedesktop.NetworkManager.Device.Wireless"_s;
const QString AccessPointInterface = u"org.freedesktop.NetworkManager.AccessPoint"_s;
const QString ActiveInterface = u"org.freedesktop.NetworkManager.Connection.Active"_s;
const QString SettingsConnectionInterface = u"org.freedesktop.NetworkManager.Settings.Connection"_s;
const QString PropertiesInterface = u"org.freedesktop.DBus.Properties"_s;

constexpr uint DeviceTypeWifi = 2;
// NMActiveConnectionState
constexpr uint ActiveActivated = 2;
constexpr uint ActiveDeactivated = 4;
// NMDeviceStateReason values that tell why a join failed.
constexpr uint ReasonIpConfigUnavailable = 5;
constexpr uint ReasonIpConfigExpired = 6;
constexpr uint ReasonNoSecrets = 7;
constexpr uint ReasonSupplicantDisconnect = 8;
constexpr uint ReasonDhcpStartFailed = 15;
constexpr uint ReasonDhcpError = 16;
constexpr uint ReasonDhcpFailed = 17;
constexpr uint ReasonSsidNotFound = 53;
// NMActiveConnectionStateReason
constexpr uint ActiveReasonNoSecrets = 9;
constexpr uint ActiveReasonLoginFailed = 10;

// How often a wait looks at NetworkManager again, and how long a scan may take.
constexpr int PollMs = 50;
constexpr int ScanWaitMs = 8000;
constexpr int CallTimeoutMs = 10000;

using TVariantMap = QMap<QString, QVariant>;
using TSettings = QMap<QString, TVariantMap>;

QDBusMessage Call(const QDBusConnection &bus, const QString &path, const QString &interface,
                  const QString &method, const QList<QVariant> &arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(Service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, CallTimeoutMs);
}

// A property, or an invalid QVariant when the object or the property is not there.
QVariant Property(const QDBusConnection &bus, const QString &path, const QString &interface,
                  const QString &name) {
    const QDBusMessage reply = Call(bus, path, PropertiesInterface, u"Get"_s, {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().front().value<QDBusVariant>().variant();
}

QString PathOf(const QVariant &value) {
    return value.value<QDBusObjectPath>().path();
}

QList<QString> PathsOf(const QDBusMessage &reply) {
    QList<QString> paths;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return paths;
    const QDBusArgument argument = reply.arguments().front().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        argument >> path;
        paths.append(path.path());
    }
    argument.endArray();
    return paths;
}

// The device's last state reason: (state, reason).
uint DeviceReason(const QDBusConnection &bus, const QString &device) {
    const QVariant value = Property(bus, device, DeviceInterface, u"StateReason"_s);
    if (!value.canConvert<QDBusArgument>())
        return 0;
    const QDBusArgument argument = value.value<QDBusArgument>();
    uint state = 0;
    uint reason = 0;
    argument.beginStructure();
    argument >> state >> reason;
    argument.endStructure();
    return reason;
}

TJoinResult FailureOfReasons(uint activeReason, uint deviceReason) {
    if (activeReason == ActiveReasonNoSecrets || activeReason == ActiveReasonLoginFailed ||
        deviceReason == ReasonNoSecrets || deviceReason == ReasonSupplicantDisconnect)
        return {TJoinOutcome::PassphraseRefused, {}};
    if (deviceReason == ReasonIpConfigUnavailable || deviceReason == ReasonIpConfigExpired ||
        deviceReason == ReasonDhcpStartFailed || deviceReason == ReasonDhcpError ||
        deviceReason == ReasonDhcpFailed)
        return {TJoinOutcome::NoAddress, {}};
    if (deviceReason == ReasonSsidNotFound)
        return {TJoinOutcome::NotInRange, {}};
    return {TJoinOutcome::Failed, u"NetworkManager ended the connection, reason %1"_s.arg(
                                      deviceReason != 0 ? deviceReason : activeReason)};
}

// NM80211ApFlags and NM80211ApSecurityFlags
constexpr uint ApPrivacy = 0x1;
constexpr uint KeyManagementPsk = 0x100;
constexpr uint KeyManagement8021x = 0x200;
constexpr uint KeyManagementSae = 0x400;
constexpr uint KeyManagementOwe = 0x800;

TWifiSecurity SecurityOf(uint flags, uint wpaFlags, uint rsnFlags) {
    const uint keys = wpaFlags | rsnFlags;
    if (keys & KeyManagementPsk)
        return TWifiSecurity::WpaPersonal;
    if (keys & KeyManagementSae)
        return TWifiSecurity::Wpa3Personal;
    if ((keys & KeyManagement8021x) || (keys & KeyManagementOwe) || (flags & ApPrivacy) || keys != 0)
        return TWifiSecurity::Unsupported;
    return TWifiSecurity::Open;
}

// The event loop runs meanwhile, so the bus connection keeps up with what NetworkManager says; a watch
// ends the sleep early when NetworkManager reports a change.
void Sleep(int milliseconds, TJoinWatch *watch = nullptr) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    if (watch)
        watch->Wait = &loop;
    loop.exec();
    if (watch)
        watch->Wait = nullptr;
}

// NetworkManager's clock for LastScan: CLOCK_BOOTTIME, which goes on during suspend.
qint64 BootClockMs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

TNetworkManagerWifi::TNetworkManagerWifi(const QDBusConnection &bus) : FBus(bus) {
    qDBusRegisterMetaType<TSettings>();
}

TNetworkManagerWifi::~TNetworkManagerWifi() {
    // Our connection would go with the program anyway; leaving at once frees the network for the computer.
    Leave();
}

QString TNetworkManagerWifi::FindDevice() {
    if (!FDevice.isEmpty())
        return FDevice;
    const QList<QString> devices = PathsOf(Call(FBus, ManagerPath, ManagerInterface, u"GetDevices"_s));
    for (const QString &device : devices) {
        if (Property(FBus, device, DeviceInterface, u"DeviceType"_s).toUInt() == DeviceTypeWifi) {
            FDevice = device;
            break;
        }
    }
    return FDevice;
}

QString TNetworkManagerWifi::Unavailable() {
    if (!FBus.isConnected())
        return WifiNotAvailableText() + u" (no system bus)"_s;
    const QDBusReply<bool> running = FBus.interface()->isServiceRegistered(Service);
    if (!running.isValid() || !running.value())
        return WifiNotAvailableText() + u" (NetworkManager is not running)"_s;
    if (FindDevice().isEmpty())
        return u"no Wi-Fi on this computer"_s;
    return {};
}

void TNetworkManagerWifi::ScanIfOlderThan(int maxAgeMs) {
    // LastScan: when NetworkManager last scanned, in milliseconds on the boot clock (1.12 and later); -1
    // before the first scan. It scans by itself now and then, so a recent list needs no scan of ours.
    const QVariant lastScan = Property(FBus, FDevice, WirelessInterface, u"LastScan"_s);
    if (lastScan.isValid()) {
        const qint64 before = lastScan.toLongLong();
        if (before >= 0 && BootClockMs() - before < maxAgeMs)
            return;
        const QDBusMessage reply =
            Call(FBus, FDevice, WirelessInterface, u"RequestScan"_s, {QVariant::fromValue(TVariantMap{})});
        // A refused scan (one is running, or the device is busy) leaves the list as NetworkManager has it.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ScanWaitMs &&
               Property(FBus, FDevice, WirelessInterface, u"LastScan"_s).toLongLong() == before)
            Sleep(PollMs * 2);
        return;
    }
    if (FSinceScan.isValid() && FSinceScan.elapsed() < maxAgeMs)
        return;
    Call(FBus, FDevice, WirelessInterface, u"RequestScan"_s, {QVariant::fromValue(TVariantMap{})});
    FSinceScan.start();
}

std::optional<QList<TNetworkManagerWifi::TAccessPoint>> TNetworkManagerWifi::AccessPoints(QString &error) {
    const QDBusMessage reply = Call(FBus, FDevice, WirelessInterface, u"GetAllAccessPoints"_s);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        error = u"NetworkManager did not list the networks: "_s + reply.errorMessage();
        return std::nullopt;
    }
    QList<TAccessPoint> points;
    for (const QString &path : PathsOf(reply)) {
        const QDBusMessage all = Call(FBus, path, PropertiesInterface, u"GetAll"_s, {AccessPointInterface});
        if (all.type() != QDBusMessage::ReplyMessage || all.arguments().isEmpty())
            continue; // gone since the list was made
        TVariantMap properties;
        all.arguments().front().value<QDBusArgument>() >> properties;
        const QByteArray ssid = properties.value(u"Ssid"_s).toByteArray();
        if (ssid.isEmpty())
            continue; // a hidden network has no name to match
        TAccessPoint point;
        point.Path = path;
        point.Network.Name = QString::fromUtf8(ssid);
        point.Network.Signal = std::clamp(int(properties.value(u"Strength"_s).toUInt()), 0, 100);
        point.Network.Bssid = properties.value(u"HwAddress"_s).toString().toUpper();
        point.Network.Security =
            SecurityOf(properties.value(u"Flags"_s).toUInt(), properties.value(u"WpaFlags"_s).toUInt(),
                       properties.value(u"RsnFlags"_s).toUInt());
        point.Network.Secured = point.Network.Security != TWifiSecurity::Open;
        points.append(point);
    }
    std::stable_sort(points.begin(), points.end(), [](const TAccessPoint &a, const TAccessPoint &b) {
        return a.Network.Signal > b.Network.Signal;
    });
    return points;
}

TNetworkList TNetworkManagerWifi::Networks(int maxAgeMs, std::stop_token) {
    if (const QString why = Unavailable(); !why.isEmpty())
        return {std::nullopt, why, TListProblem::NotAvailable};
    ScanIfOlderThan(maxAgeMs);
    QString error;
    const auto points = AccessPoints(error);
    if (!points)
        return {std::nullopt, error, TListProblem::Failed};
    FListed = *points;
    FSinceListed.start();
    QList<TWifiNetwork> networks;
    for (const TAccessPoint &point : *points)
        networks.append(point.Network);
    return {networks, {}};
}

void TNetworkManagerWifi::RememberPrevious() {
    if (FPrevious)
        return;
    const QString active = PathOf(Property(FBus, FDevice, DeviceInterface, u"ActiveConnection"_s));
    const QString connection = active.isEmpty() || active == u"/"
                                   ? QString()
                                   : PathOf(Property(FBus, active, ActiveInterface, u"Connection"_s));
    FPrevious = connection == u"/" ? QString() : connection;
}

TJoinResult TNetworkManagerWifi::Join(const TJoinRequest &request) {
    const QString &name = request.Name;
    const QString &passphrase = request.Passphrase;
    if (const QString why = Unavailable(); !why.isEmpty())
        return {TJoinOutcome::NotAvailable, why};
    Leave();
    // An access point gone since the list makes NetworkManager refuse the join: told as out of range too.
    if (!FSinceListed.isValid() || FSinceListed.elapsed() >= DefaultScanAgeMs) {
        QString error;
        const auto points = AccessPoints(error);
        if (!points)
            return {TJoinOutcome::Failed, error};
        FListed = *points;
        FSinceListed.start();
    }
    const QList<TAccessPoint> *points = &FListed;
    const auto point =
        std::find_if(points->begin(), points->end(), [&request](const TAccessPoint &candidate) {
            return candidate.Network.Name == request.Name &&
                   (request.Bssid.isEmpty() ||
                    candidate.Network.Bssid.compare(request.Bssid, Qt::CaseInsensitive) == 0);
        });
    if (point == points->end())
        return {TJoinOutcome::NotInRange, {}};
    if (point->Network.Secured && passphrase.isEmpty())
        return {TJoinOutcome::PassphraseNeeded, {}};
    RememberPrevious();

    TSettings settings;
    settings[u"connection"_s] = TVariantMap{{u"id"_s, QString(u"zybeacon "_s + name)},
                                            {u"type"_s, u"802-11-wireless"_s},
                                            {u"autoconnect"_s, false}};
    settings[u"802-11-wireless"_s] =
        TVariantMap{{u"ssid"_s, name.toUtf8()}, {u"mode"_s, u"infrastructure"_s}};
    if (point->Network.Secured)
        settings[u"802-11-wireless-security"_s] =
            TVariantMap{{u"key-mgmt"_s, u"wpa-psk"_s}, {u"psk"_s, passphrase}};
    // The beacon speaks IPv4 only: without an IPv4 address the join has failed, whatever IPv6 says.
    settings[u"ipv4"_s] = TVariantMap{{u"method"_s, u"auto"_s}, {u"may-fail"_s, false}};
    settings[u"ipv6"_s] = TVariantMap{{u"method"_s, u"ignore"_s}};
    const TVariantMap options{{u"persist"_s, u"volatile"_s}, {u"bind-activation"_s, u"dbus-client"_s}};

    const QDBusMessage reply =
        Call(FBus, ManagerPath, ManagerInterface, u"AddAndActivateConnection2"_s,
             {QVariant::fromValue(settings), QVariant::fromValue(QDBusObjectPath(FDevice)),
              QVariant::fromValue(QDBusObjectPath(point->Path)), QVariant::fromValue(options)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        if (reply.errorName().endsWith(u".UnknownMethod"_s))
            return {TJoinOutcome::NotAvailable, u"NetworkManager 1.16 or later is needed"_s};
        // The access point may have gone between the list and the call.
        if (reply.errorName().contains(u"UnknownConnection"_s) ||
            reply.errorName().contains(u"ObjectNotFound"_s) || reply.errorName().contains(u"UnknownObject"_s))
            return {TJoinOutcome::NotInRange, {}};
        return {TJoinOutcome::Failed, reply.errorMessage()};
    }
    FConnection = reply.arguments().at(0).value<QDBusObjectPath>().path();
    FActive = reply.arguments().at(1).value<QDBusObjectPath>().path();
    const TJoinResult result = WaitUntilUp(FActive, request.TimeoutMs, request.Stop);
    if (!result.Joined())
        Leave();
    return result;
}

TJoinResult TNetworkManagerWifi::WaitUntilUp(const QString &active, int timeoutMs,
                                             const std::stop_token &stop) {
    TJoinWatch watch;
    FBus.connect(Service, active, ActiveInterface, u"StateChanged"_s, &watch,
                 SLOT(ActiveStateChanged(uint, uint)));
    FBus.connect(Service, FDevice, DeviceInterface, u"StateChanged"_s, &watch,
                 SLOT(DeviceStateChanged(uint, uint, uint)));
    // The bus keeps a match rule per connection made: each join takes its own away again.
    const auto disconnect = qScopeGuard([&] {
        FBus.disconnect(Service, active, ActiveInterface, u"StateChanged"_s, &watch,
                        SLOT(ActiveStateChanged(uint, uint)));
        FBus.disconnect(Service, FDevice, DeviceInterface, u"StateChanged"_s, &watch,
                        SLOT(DeviceStateChanged(uint, uint, uint)));
    });
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QVariant state = Property(FBus, active, ActiveInterface, u"State"_s);
        if (state.isValid() && state.toUInt() == ActiveActivated)
            return {TJoinOutcome::Joined, {}};
        if (!state.isValid() || state.toUInt() == ActiveDeactivated) {
            Sleep(PollMs); // the signals that came with the end, if still on their way
            return FailureOfReasons(watch.ActiveReason, watch.DeviceReason != 0
                                                            ? watch.DeviceReason
                                                            : DeviceReason(FBus, FDevice));
        }
        if (stop.stop_requested())
            return {TJoinOutcome::Cancelled, {}};
        if (waited.elapsed() >= timeoutMs)
            return {TJoinOutcome::TimedOut, u"%1 s"_s.arg(timeoutMs / 1000.0)};
        Sleep(int(std::min<qint64>(PollMs, timeoutMs - waited.elapsed())), &watch);
    }
}

void TNetworkManagerWifi::Leave() {
    if (FActive.isEmpty() && FConnection.isEmpty())
        return;
    if (!FActive.isEmpty())
        Call(FBus, ManagerPath, ManagerInterface, u"DeactivateConnection"_s,
             {QVariant::fromValue(QDBusObjectPath(FActive))});
    // Volatile: NetworkManager deletes it once deactivated; this only makes sure, and may find it gone.
    if (!FConnection.isEmpty() && FConnection != u"/")
        Call(FBus, FConnection, SettingsConnectionInterface, u"Delete"_s);
    FActive.clear();
    FConnection.clear();
}

QString TNetworkManagerWifi::Restore(int timeoutMs, std::stop_token stop) {
    Leave();
    if (!FPrevious || FPrevious->isEmpty())
        return {};
    const QString previous = *FPrevious;
    const QString current = PathOf(Property(FBus, FDevice, DeviceInterface, u"ActiveConnection"_s));
    if (!current.isEmpty() && current != u"/" &&
        PathOf(Property(FBus, current, ActiveInterface, u"Connection"_s)) == previous)
        return {}; // NetworkManager went back by itself
    const QDBusMessage reply =
        Call(FBus, ManagerPath, ManagerInterface, u"ActivateConnection"_s,
             {QVariant::fromValue(QDBusObjectPath(previous)), QVariant::fromValue(QDBusObjectPath(FDevice)),
              QVariant::fromValue(QDBusObjectPath(u"/"_s))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return u"the earlier network could not be joined again: "_s + reply.errorMessage();
    const QString active = reply.arguments().front().value<QDBusObjectPath>().path();
    const TJoinResult result = WaitUntilUp(active, timeoutMs, stop);
    if (!result.Joined())
        return u"the earlier network could not be joined again: "_s + result.Text();
    return {};
}
