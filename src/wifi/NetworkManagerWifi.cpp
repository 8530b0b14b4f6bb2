#include "wifi/NetworkManagerWifi.h"

#include "wifi/BusWatch.h"
#include "wifi/NetworkManagerNames.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QMap>
#include <QUuid>
#include <QVariant>

#include <algorithm>

#include <pwd.h>
#include <time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace NetworkManagerNames;

namespace {

// NMDeviceStateReason values that tell why a join failed.
constexpr uint ReasonIpConfigUnavailable = 5;
constexpr uint ReasonIpConfigExpired = 6;
constexpr uint ReasonNoSecrets = 7;
constexpr uint ReasonDhcpStartFailed = 15;
constexpr uint ReasonDhcpError = 16;
constexpr uint ReasonDhcpFailed = 17;
constexpr uint ReasonSsidNotFound = 53;
// NMActiveConnectionStateReason
constexpr uint ActiveReasonNoSecrets = 9;

// How often a wait looks at NetworkManager again, and how long a scan may take.
constexpr int PollMs = 50;
constexpr int ScanWaitMs = 8000;
constexpr int CallTimeoutMs = 10000;

using TVariantMap = QMap<QString, QVariant>;
using TSettings = QMap<QString, TVariantMap>;

// A failure does not throw: an error or a call past ten seconds comes back as a message of another
// type than ReplyMessage, which the callers test before they read the arguments.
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

// A missing property gives an empty path, while NetworkManager writes / for no object; callers
// test for both.
QString PathOf(const QVariant &value) {
    return value.value<QDBusObjectPath>().path();
}

QList<QString> PathsOf(const QVariant &value) {
    QList<QString> paths;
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

QList<QString> PathsOf(const QDBusMessage &reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return PathsOf(reply.arguments().front());
}

// The device's last state reason: (state, reason).
uint DeviceReason(const QDBusConnection &bus, const QString &device) {
    const QVariant value = Property(bus, device, DeviceInterface, u"StateReason"_s);
    if (!value.canConvert<QDBusArgument>())
        return 0;
    // Must be const: on a non-const argument beginStructure picks the overload that writes.
    const QDBusArgument argument = value.value<QDBusArgument>();
    uint state = 0;
    uint reason = 0;
    argument.beginStructure();
    argument >> state >> reason;
    argument.endStructure();
    return reason;
}

// Only "no secrets" means the wrong key: NetworkManager asks for the passphrase again when the handshake
// fails, and with nobody to give another one the join ends so. A supplicant's disconnect (8) or time-out is
// the access point letting go, which a good passphrase meets too.
TJoinResult FailureOfReasons(uint activeReason, uint deviceReason) {
    if (activeReason == ActiveReasonNoSecrets || deviceReason == ReasonNoSecrets)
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

// The running user, for the permissions of our connection: "user:NAME:", as NetworkManager writes them.
QString UserPermission() {
    passwd entry{};
    passwd *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
        found->pw_name == nullptr || *found->pw_name == '\0')
        return {};
    return u"user:"_s + QString::fromLocal8Bit(found->pw_name) + u':';
}

// "AA:BB:CC:DD:EE:FF" as the six bytes of 802-11-wireless.bssid; empty when it is not one.
QByteArray BssidBytes(const QString &bssid) {
    const QByteArray bytes = QByteArray::fromHex(QString(bssid).remove(u':').toLatin1());
    return bytes.size() == 6 ? bytes : QByteArray();
}

// NetworkManager's clock for LastScan: CLOCK_BOOTTIME, which goes on during suspend.
qint64 BootClockMs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

TNetworkManagerWifi::TNetworkManagerWifi(const QDBusConnection &bus)
    : FBus(bus), FWatch(std::make_unique<TBusWatch>(bus, Service)) {
    qDBusRegisterMetaType<TSettings>();
}

TNetworkManagerWifi::~TNetworkManagerWifi() {
    // Our connection would go with the program anyway; leaving at once frees the network for the computer.
    Leave();
}

QString TNetworkManagerWifi::Owner() const {
    const QDBusReply<QString> owner = FBus.interface()->serviceOwner(Service);
    return owner.isValid() ? owner.value() : QString();
}

bool TNetworkManagerWifi::StartedAgain() const {
    return Owner() != FOwner;
}

void TNetworkManagerWifi::FollowOwner() {
    const QString now = Owner();
    if (now == FOwner)
        return;
    // Started again (or gone): every path it gave before means nothing now.
    FOwner = now;
    FDevice.clear();
    FListed.clear();
    FSinceListed.invalidate();
    FSinceScan.invalidate();
}

// Keeps the first Wi-Fi device for later calls. An empty result is not kept, so an adapter plugged
// in later is found by the next call.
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
    FollowOwner();
    if (FOwner.isEmpty())
        return WifiNotAvailableText() + u" (NetworkManager is not running)"_s;
    if (FindDevice().isEmpty())
        return u"no Wi-Fi on this computer"_s;
    return {};
}

bool TNetworkManagerWifi::WifiOff() {
    const QVariant enabled = Property(FBus, ManagerPath, ManagerInterface, u"WirelessEnabled"_s);
    return enabled.isValid() && !enabled.toBool();
}

QString TNetworkManagerWifi::ActiveUuid() {
    const QString active = PathOf(Property(FBus, FDevice, DeviceInterface, u"ActiveConnection"_s));
    if (active.isEmpty() || active == u"/")
        return {};
    return Property(FBus, active, ActiveInterface, u"Uuid"_s).toString();
}

void TNetworkManagerWifi::ScanIfOlderThan(int maxAgeMs, const std::stop_token &stop) {
    // LastScan: when NetworkManager last scanned, in milliseconds on the boot clock (1.12 and later); -1
    // before the first scan. It scans by itself now and then, so a recent list needs no scan of ours.
    const QVariant lastScan = Property(FBus, FDevice, WirelessInterface, u"LastScan"_s);
    if (lastScan.isValid()) {
        const qint64 before = lastScan.toLongLong();
        if (before >= 0 && BootClockMs() - before < maxAgeMs)
            return;
        quint64 mark = FWatch->Begin();
        const QDBusMessage reply =
            Call(FBus, FDevice, WirelessInterface, u"RequestScan"_s, {QVariant::fromValue(TVariantMap{})});
        // A refused scan (one is running, or the device is busy) leaves the list as NetworkManager has it.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return;
        // The end of the scan moves LastScan, which NetworkManager announces; looked at again every so
        // often as well, for a NetworkManager that does not.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ScanWaitMs &&
               Property(FBus, FDevice, WirelessInterface, u"LastScan"_s).toLongLong() == before) {
            if (!FWatch->WaitForChange(mark, int(std::min<qint64>(PollMs * 2, ScanWaitMs - waited.elapsed())),
                                       stop))
                return;
        }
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
        return a.Network.Signal != b.Network.Signal ? a.Network.Signal > b.Network.Signal
                                                    : a.Network.Name < b.Network.Name;
    });
    return points;
}

TNetworkList TNetworkManagerWifi::Networks(int maxAgeMs, std::stop_token stop) {
    if (const QString why = Unavailable(); !why.isEmpty())
        return {std::nullopt, why, TListProblem::NotAvailable};
    if (WifiOff())
        return {std::nullopt, WifiOffText(), TListProblem::WifiOff};
    ScanIfOlderThan(maxAgeMs, stop);
    QString error;
    const auto points = AccessPoints(error);
    if (!points)
        return {std::nullopt, error, TListProblem::Failed};
    FListed = *points;
    FSinceListed.start();
    QList<TWifiNetwork> networks;
    networks.reserve(points->size());
    for (const TAccessPoint &point : *points)
        networks.append(point.Network);
    return {networks, {}, TListProblem::None};
}

void TNetworkManagerWifi::RememberHome() {
    const QString current = ActiveUuid();
    if (!FOurs.isEmpty() && current == FOurs)
        return; // on our own connection: the home network is the one remembered when it was joined
    if (!current.isEmpty())
        FHome = current;
    else if (!FHome)
        FHome = QString(); // on no network; one remembered before (a join that failed since) stays
}

TJoinResult TNetworkManagerWifi::Join(const TJoinRequest &request) {
    if (request.Stop.stop_requested())
        return {TJoinOutcome::Cancelled, {}};
    if (const QString why = Unavailable(); !why.isEmpty())
        return {TJoinOutcome::NotAvailable, why};
    if (WifiOff())
        return {TJoinOutcome::WifiOff, {}};
    RememberHome();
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
    const auto point =
        std::find_if(FListed.cbegin(), FListed.cend(), [&request](const TAccessPoint &candidate) {
            return candidate.Network.Name == request.Name &&
                   (request.Bssid.isEmpty() ||
                    candidate.Network.Bssid.compare(request.Bssid, Qt::CaseInsensitive) == 0);
        });
    if (point == FListed.cend())
        return {TJoinOutcome::NotInRange, {}};
    const TWifiNetwork network = point->Network;
    const QString pointPath = point->Path;
    if (network.Security == TWifiSecurity::Unsupported)
        return {TJoinOutcome::Failed,
                u"the network's security (enterprise or WEP) is not one a beacon has"_s};
    if (network.Secured && request.Passphrase.isEmpty())
        return {TJoinOutcome::PassphraseNeeded, {}};

    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    TVariantMap connection{{u"id"_s, QString(u"zybeacon "_s + request.Name)},
                           {u"uuid"_s, uuid},
                           {u"type"_s, u"802-11-wireless"_s},
                           {u"autoconnect"_s, false}};
    // Only the running user may use it or read its secret; and joining it needs no right over the
    // computer's own networks.
    if (const QString user = UserPermission(); !user.isEmpty())
        connection.insert(u"permissions"_s, QStringList{user});
    TVariantMap wireless{{u"ssid"_s, request.Name.toUtf8()}, {u"mode"_s, u"infrastructure"_s}};
    if (const QByteArray bssid = BssidBytes(request.Bssid); !bssid.isEmpty())
        wireless.insert(u"bssid"_s, bssid); // stays on this access point, never roams to another of the name
    TSettings settings;
    settings[u"connection"_s] = connection;
    settings[u"802-11-wireless"_s] = wireless;
    if (network.Secured)
        settings[u"802-11-wireless-security"_s] = TVariantMap{
            {u"key-mgmt"_s, network.Security == TWifiSecurity::Wpa3Personal ? u"sae"_s : u"wpa-psk"_s},
            {u"psk"_s, request.Passphrase}};
    // The beacon speaks IPv4 only: without an IPv4 address the join has failed, whatever IPv6 says. Its
    // network is for the beacon alone: the computer keeps its default route, its name servers and its
    // routes.
    settings[u"ipv4"_s] = TVariantMap{{u"method"_s, u"auto"_s},
                                      {u"may-fail"_s, false},
                                      {u"never-default"_s, true},
                                      {u"ignore-auto-dns"_s, true},
                                      {u"ignore-auto-routes"_s, true}};
    settings[u"ipv6"_s] = TVariantMap{{u"method"_s, u"ignore"_s}};
    const TVariantMap options{{u"persist"_s, u"volatile"_s}, {u"bind-activation"_s, u"dbus-client"_s}};

    const QDBusMessage reply =
        Call(FBus, ManagerPath, ManagerInterface, u"AddAndActivateConnection2"_s,
             {QVariant::fromValue(settings), QVariant::fromValue(QDBusObjectPath(FDevice)),
              QVariant::fromValue(QDBusObjectPath(pointPath)), QVariant::fromValue(options)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        if (reply.errorName().endsWith(u".UnknownMethod"_s))
            return {TJoinOutcome::NotAvailable, u"NetworkManager 1.16 or later is needed"_s};
        if (WifiOff())
            return {TJoinOutcome::WifiOff, {}};
        // The access point may have gone between the list and the call.
        if (reply.errorName().contains(u"UnknownConnection"_s) ||
            reply.errorName().contains(u"ObjectNotFound"_s) || reply.errorName().contains(u"UnknownObject"_s))
            return {TJoinOutcome::NotInRange, {}};
        return {TJoinOutcome::Failed, reply.errorMessage()};
    }
    FOurs = uuid;
    const QString active = reply.arguments().at(1).value<QDBusObjectPath>().path();
    TJoinResult result = WaitUntilUp(active, request.TimeoutMs, request.Stop);
    if (!result.Joined()) {
        Leave();
        if (result.Outcome != TJoinOutcome::Cancelled && WifiOff())
            result = {TJoinOutcome::WifiOff, {}};
    }
    return result;
}

TJoinResult TNetworkManagerWifi::WaitUntilUp(const QString &active, int timeoutMs,
                                             const std::stop_token &stop) {
    quint64 mark = FWatch->Begin();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QVariant state = Property(FBus, active, ActiveInterface, u"State"_s);
        if (state.isValid() && state.toUInt() == ActiveActivated)
            return {TJoinOutcome::Joined, {}};
        if (!state.isValid() && StartedAgain())
            return {TJoinOutcome::Failed, u"NetworkManager stopped or started again meanwhile"_s};
        if (!state.isValid() || state.toUInt() == ActiveDeactivated) {
            // The signals that came with the end, if still on their way.
            FWatch->WaitForReason(active, FDevice, PollMs);
            const uint deviceReason = FWatch->DeviceReason(FDevice);
            return FailureOfReasons(FWatch->ActiveReason(active),
                                    deviceReason != 0 ? deviceReason : DeviceReason(FBus, FDevice));
        }
        if (stop.stop_requested())
            return {TJoinOutcome::Cancelled, {}};
        if (waited.elapsed() >= timeoutMs)
            return {TJoinOutcome::TimedOut, u"%1 s"_s.arg(timeoutMs / 1000.0)};
        FWatch->WaitForChange(mark, int(std::min<qint64>(PollMs, timeoutMs - waited.elapsed())), stop);
    }
}

void TNetworkManagerWifi::Leave() {
    if (FOurs.isEmpty() || !FBus.isConnected())
        return;
    FollowOwner();
    if (FOwner.isEmpty())
        return; // NetworkManager is not there: tried again when it is
    const QList<QString> actives =
        PathsOf(Property(FBus, ManagerPath, ManagerInterface, u"ActiveConnections"_s));
    for (const QString &active : actives) {
        if (Property(FBus, active, ActiveInterface, u"Uuid"_s).toString() == FOurs)
            Call(FBus, ManagerPath, ManagerInterface, u"DeactivateConnection"_s,
                 {QVariant::fromValue(QDBusObjectPath(active))});
    }
    // Volatile: NetworkManager deletes it once deactivated; this only makes sure, and may find it gone.
    const QDBusMessage found = Call(FBus, SettingsPath, SettingsInterface, u"GetConnectionByUuid"_s, {FOurs});
    if (found.type() == QDBusMessage::ReplyMessage && !found.arguments().isEmpty()) {
        const QString path = PathOf(found.arguments().front());
        if (!path.isEmpty() && path != u"/")
            Call(FBus, path, SettingsConnectionInterface, u"Delete"_s);
    }
    FOurs.clear();
}

QString TNetworkManagerWifi::Restore(int timeoutMs, std::stop_token stop) {
    Leave();
    if (!FHome || FHome->isEmpty()) {
        FHome.reset();
        return {};
    }
    const QString failed = u"the earlier network could not be joined again: "_s;
    if (const QString why = Unavailable(); !why.isEmpty())
        return failed + why;
    const QString home = *FHome;
    if (ActiveUuid() == home) {
        FHome.reset();
        return {}; // NetworkManager went back by itself
    }
    const QDBusMessage found = Call(FBus, SettingsPath, SettingsInterface, u"GetConnectionByUuid"_s, {home});
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().isEmpty()) {
        FHome.reset();
        return u"the earlier network is no longer among this computer's networks"_s;
    }
    const QDBusMessage reply = Call(FBus, ManagerPath, ManagerInterface, u"ActivateConnection"_s,
                                    {found.arguments().front(), QVariant::fromValue(QDBusObjectPath(FDevice)),
                                     QVariant::fromValue(QDBusObjectPath(u"/"_s))});
    // Kept when it did not come back, so a later Restore (or the next round) still knows where home is.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return failed + reply.errorMessage();
    const QString active = PathOf(reply.arguments().front());
    const TJoinResult result = WaitUntilUp(active, timeoutMs, stop);
    if (result.Outcome == TJoinOutcome::Cancelled)
        return u"stopped before the earlier network was back"_s;
    if (!result.Joined())
        return failed + result.Text();
    FHome.reset();
    return {};
}
