/*
 * Picks the Wi-Fi backend when the program is built: one macro or the other selects its class, and
 * with neither, each join is answered with "not available".
 */
#include "wifi/UnavailableWifi.h"
#include "wifi/Wifi.h"

#if defined(ZY_WIFI_NETWORKMANAGER)
#include "wifi/NetworkManagerWifi.h"
#elif defined(ZY_WIFI_NATIVE_WIFI)
#include "wifi/WindowsWifi.h"
#endif

std::unique_ptr<TWifi> CreateSystemWifi() {
#if defined(ZY_WIFI_NETWORKMANAGER)
    return std::make_unique<TNetworkManagerWifi>();
#elif defined(ZY_WIFI_NATIVE_WIFI)
    return std::make_unique<TWindowsWifi>();
#else
    return std::make_unique<TUnavailableWifi>();
#endif
}
