#pragma once

// NetworkManager's names on D-Bus and the numbers of its states, as its documentation gives them: one
// list for the calls (NetworkManagerWifi.cpp) and the signals (BusWatch.cpp).

#include <QString>

namespace NetworkManagerNames {

inline const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString ManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString DeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
inline const QString WirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
inline const QString AccessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
inline const QString ActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
inline const QString SettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
inline const QString SettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
inline const QString SettingsConnectionInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
inline const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

inline constexpr uint DeviceTypeWifi = 2;
// NMActiveConnectionState
inline constexpr uint ActiveActivated = 2;
inline constexpr uint ActiveDeactivating = 3;
inline constexpr uint ActiveDeactivated = 4;
// NMDeviceState: disconnected, deactivating, failed.
inline constexpr uint DeviceDisconnected = 30;
inline constexpr uint DeviceDeactivating = 110;
inline constexpr uint DeviceFailed = 120;

} // namespace NetworkManagerNames
