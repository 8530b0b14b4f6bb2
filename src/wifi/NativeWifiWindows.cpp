/*
 * Joins and leaves Wi-Fi networks through the Windows WLAN service, using one handle and the first
 * interface listed. Join stores a temporary profile, starts the connect and sleeps until the
 * notification callback, on another thread, reports the outcome through the mutex-guarded part of
 * TState. Leave takes the profile away again and is called by Join, Restore and the destructor.
 * The flags a wait looks at have to be cleared before the scan or connect starts, or a quick
 * answer would be lost. The name and XML helpers at the end stand outside the Windows guard and
 * use only the standard library.
 */
#include "wifi/NativeWifi.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32

#include <windows.h>
#include <wlanapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

// Reason codes the Windows SDK's wlanapi.h names and mingw-w64's leaves out.
#ifndef WLAN_REASON_CODE_SUCCESS
#define WLAN_REASON_CODE_SUCCESS 0
#endif
#ifndef WLAN_REASON_CODE_NETWORK_NOT_AVAILABLE
#define WLAN_REASON_CODE_NETWORK_NOT_AVAILABLE 0x2800B // the auto-configuration's connect base + 11
#endif
#ifndef WLAN_REASON_CODE_KEY_MISMATCH
#define WLAN_REASON_CODE_KEY_MISMATCH 0x2800D // the auto-configuration's connect base + 13
#endif

namespace NativeWifi {

namespace {

// DOT11_AUTH_ALGORITHM values newer than some headers: WPA3-Personal.
constexpr int AuthWpa3Sae = 9;

// Calls the conversion twice, first without a buffer to learn the length, then to fill it. The
// length is passed explicitly, so no terminator is counted. Empty text returns early because the
// function treats a length of 0 as an error.
std::wstring Wide(const std::string &text) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

// The reverse of Wide, in the same two calls. The last two arguments have to be null for UTF-8.
std::string Narrow(const std::wstring &text) {
    if (text.empty())
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::string SystemText(DWORD code) {
    return "Windows error " + std::to_string(code);
}

std::string ReasonText(DWORD code) {
    // Starts zeroed, so a code whose text cannot be fetched gives an empty string.
    WCHAR text[256] = {};
    WlanReasonCodeToString(code, 256, text, nullptr);
    return Narrow(text);
}

std::string SsidOf(const DOT11_SSID &ssid) {
    // An SSID is a counted run of bytes without a terminator. The count is capped at the array's
    // size so that no more than the array is read.
    const ULONG length = std::min<ULONG>(ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH);
    return std::string(reinterpret_cast<const char *>(ssid.ucSSID), length);
}

std::string BssidText(const DOT11_MAC_ADDRESS &address) {
    // Six pairs of digits and five colons make 17 characters, plus the terminator.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2],
                  address[3], address[4], address[5]);
    return text;
}

bool BssidBytes(const std::string &text, DOT11_MAC_ADDRESS &address) {
    unsigned int bytes[6];
    // The length test comes first because sscanf alone would also take single digits or text after
    // the last pair. On failure address is left as it was.
    if (text.size() != 17 || std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &bytes[0], &bytes[1],
                                         &bytes[2], &bytes[3], &bytes[4], &bytes[5]) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        address[i] = UCHAR(bytes[i]);
    return true;
}

TSecurity SecurityOf(const WLAN_AVAILABLE_NETWORK &entry) {
    // Switching on an int allows the WPA3 case, whose value has no enumerator in some headers.
    switch (int(entry.dot11DefaultAuthAlgorithm)) {
    case DOT11_AUTH_ALGO_80211_OPEN:
        return entry.bSecurityEnabled ? TSecurity::Unsupported : TSecurity::Open; // open with WEP
    case DOT11_AUTH_ALGO_WPA_PSK:
        return TSecurity::WpaPsk;
    case DOT11_AUTH_ALGO_RSNA_PSK:
        return TSecurity::Wpa2Psk;
    case AuthWpa3Sae:
        return TSecurity::Wpa3Sae;
    default:
        return TSecurity::Unsupported;
    }
}

bool ProcessRunning(unsigned long processId) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(processId));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED; // there, but another user's
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so being
    // able to open it is not enough; the exit code decides.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

} // namespace

// The callback gets this object's address as its context, so it has to stay in place until the
// notifications are unregistered. The fields before Mutex are used by the client's methods without
// a lock; those after it are shared with the callback and need the lock.
struct TClient::TState {
    HANDLE Handle = nullptr;
    DWORD OpenError = ERROR_SUCCESS;
    GUID Interface{};
    bool HasInterface = false;
    std::wstring Profile; // this process's temporary profile
    bool Joined = false;
    std::optional<std::wstring> Previous; // the profile to go back to ("" none), once remembered

    // What the notification callback (a thread of the system's) reports.
    std::mutex Mutex;
    std::condition_variable_any Changed;
    bool ScanDone = false;
    bool ConnectDone = false;
    DWORD ConnectReason = 0;
    std::wstring ConnectProfile; // the profile the connect that ended was made with
};

namespace {

void WINAPI Notified(PWLAN_NOTIFICATION_DATA data, PVOID context) {
    auto *state = static_cast<TClient::TState *>(context);
    // Each source numbers its codes on its own, so the source has to match before the code means
    // anything.
    if (data == nullptr || data->NotificationSource != WLAN_NOTIFICATION_SOURCE_ACM)
        return;
    std::lock_guard<std::mutex> lock(state->Mutex);
    switch (data->NotificationCode) {
    case wlan_notification_acm_scan_complete:
    // A failed scan also ends the wait; Networks then lists what Windows already knows.
    case wlan_notification_acm_scan_fail:
        state->ScanDone = true;
        break;
    case wlan_notification_acm_connection_complete:
    case wlan_notification_acm_connection_attempt_fail:
        // The size is checked before the cast. The name is copied into the state, since the data
        // block belongs to the system.
        if (data->pData != nullptr && data->dwDataSize >= sizeof(WLAN_CONNECTION_NOTIFICATION_DATA)) {
            const auto *connection = static_cast<PWLAN_CONNECTION_NOTIFICATION_DATA>(data->pData);
            state->ConnectReason = connection->wlanReasonCode;
            state->ConnectProfile = connection->strProfileName;
        }
        state->ConnectDone = true;
        break;
    default:
        // No other code changes a flag that a wait looks at, so nobody is woken.
        return;
    }
    state->Changed.notify_all();
}

} // namespace

TClient::TClient() : F(std::make_unique<TState>()) {
    // The process id keeps two running programs from overwriting or deleting each other's profile.
    F->Profile = Wide(TemporaryProfileName(GetCurrentProcessId()));
    DWORD version = 0;
    F->OpenError = WlanOpenHandle(2, nullptr, &version, &F->Handle);
    if (F->OpenError != ERROR_SUCCESS) {
        // A null handle is what Unavailable, Leave and the destructor test for, so it is set
        // explicitly after a failed open.
        F->Handle = nullptr;
        return;
    }
    PWLAN_INTERFACE_INFO_LIST list = nullptr;
    if (WlanEnumInterfaces(F->Handle, nullptr, &list) == ERROR_SUCCESS && list != nullptr) {
        if (list->dwNumberOfItems > 0) {
            // Only the first interface is used. Its GUID is copied, so the list can be freed.
            F->Interface = list->InterfaceInfo[0].InterfaceGuid;
            F->HasInterface = true;
        }
        WlanFreeMemory(list);
    }
    if (!F->HasInterface)
        return;
    // Registered before any scan or connect can be started, since both learn their outcome only
    // from the callback.
    WlanRegisterNotification(F->Handle, WLAN_NOTIFICATION_SOURCE_ACM, TRUE, Notified, F.get(), nullptr,
                             nullptr);
    // A run that crashed while joined left its profile, passphrase and all, among the computer's.
    PWLAN_PROFILE_INFO_LIST profiles = nullptr;
    if (WlanGetProfileList(F->Handle, &F->Interface, nullptr, &profiles) == ERROR_SUCCESS &&
        profiles != nullptr) {
        for (DWORD index = 0; index < profiles->dwNumberOfItems; ++index) {
            const std::wstring name = profiles->ProfileInfo[index].strProfileName;
            // A profile under this process's own id counts as running and stays; Join overwrites
            // it by name.
            if (IsLeftoverProfile(Narrow(name), ProcessRunning))
                WlanDeleteProfile(F->Handle, &F->Interface, name.c_str(), nullptr);
        }
        WlanFreeMemory(profiles);
    }
}

TClient::~TClient() {
    // The order matters: leaving needs the open handle, and the callback is unregistered before
    // the handle closes and before the state it points to is freed.
    Leave();
    if (F->Handle != nullptr) {
        WlanRegisterNotification(F->Handle, WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr, nullptr,
                                 nullptr);
        WlanCloseHandle(F->Handle, nullptr);
    }
}

std::string TClient::Unavailable() const {
    // No WLAN service at all (a computer without Wi-Fi hardware, a server) is the same to the operator.
    if (F->Handle == nullptr || !F->HasInterface)
        return "no Wi-Fi on this computer";
    return {};
}

// Builds the result from two lists. The list of networks tells how each name is secured, the list
// of access points gives addresses and signals, and the two are matched by name.
bool TClient::Networks(bool scan, std::vector<TNetwork> &networks, std::string &error, std::stop_token stop) {
    networks.clear();
    if (const std::string why = Unavailable(); !why.empty()) {
        error = why;
        return false;
    }
    if (scan) {
        {
            std::lock_guard<std::mutex> lock(F->Mutex);
            // Cleared before WlanScan, so that the end of an earlier scan does not count and the
            // end of this one is not missed.
            F->ScanDone = false;
        }
        if (WlanScan(F->Handle, &F->Interface, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            // Windows promises a scan within four seconds.
            std::unique_lock<std::mutex> lock(F->Mutex);
            // The result is ignored: after a time-out or a stop the networks are listed all the
            // same.
            F->Changed.wait_for(lock, stop, std::chrono::seconds(4), [this] { return F->ScanDone; });
        }
    }
    PWLAN_AVAILABLE_NETWORK_LIST list = nullptr;
    const DWORD result = WlanGetAvailableNetworkList(F->Handle, &F->Interface, 0, nullptr, &list);
    if (result != ERROR_SUCCESS) {
        error = "the networks could not be listed: " + SystemText(result);
        return false;
    }
    // One entry per network name (and per profile): its security, and its signal should the access points
    // not be listed.
    std::vector<TNetwork> named;
    for (DWORD index = 0; index < list->dwNumberOfItems; ++index) {
        const WLAN_AVAILABLE_NETWORK &entry = list->Network[index];
        TNetwork network;
        network.Name = SsidOf(entry.dot11Ssid);
        // A hidden network reports an empty name, which could not be matched with an access point.
        if (network.Name.empty())
            continue;
        network.Signal = int(std::min<ULONG>(entry.wlanSignalQuality, 100));
        network.Security = SecurityOf(entry);
        network.Tkip = entry.dot11DefaultCipherAlgorithm == DOT11_CIPHER_ALGO_TKIP;
        // Entries of the same name are merged. The first one's security and cipher stay and the
        // higher signal wins: 40 and 70 become one entry with 70.
        const auto same = std::find_if(named.begin(), named.end(), [&network](const TNetwork &known) {
            return known.Name == network.Name;
        });
        if (same == named.end())
            named.push_back(network);
        else
            same->Signal = std::max(same->Signal, network.Signal);
    }
    WlanFreeMemory(list);

    PWLAN_BSS_LIST points = nullptr;
    if (WlanGetNetworkBssList(F->Handle, &F->Interface, nullptr, dot11_BSS_type_infrastructure, FALSE,
                              nullptr, &points) == ERROR_SUCCESS &&
        points != nullptr) {
        for (DWORD index = 0; index < points->dwNumberOfItems; ++index) {
            const WLAN_BSS_ENTRY &entry = points->wlanBssEntries[index];
            const std::string name = SsidOf(entry.dot11Ssid);
            const auto known = std::find_if(named.begin(), named.end(), [&name](const TNetwork &network) {
                return network.Name == name;
            });
            if (known == named.end())
                continue; // hidden, or not yet in the list of networks
            // The copy brings the name, security and cipher; the address and signal are the access
            // point's own. Two points of one network at 80 and 55 become two entries.
            TNetwork point = *known;
            point.Bssid = BssidText(entry.dot11Bssid);
            point.Signal = int(std::min<ULONG>(entry.uLinkQuality, 100));
            networks.push_back(point);
        }
        WlanFreeMemory(points);
    }
    // Reached with nothing when the access points could not be listed or none matched a name. The
    // entries then have an empty Bssid, and Join lets Windows choose the access point.
    if (networks.empty())
        networks = named;
    // Equal signals are ordered by name, and entries equal in both keep the order Windows gave.
    std::stable_sort(networks.begin(), networks.end(), [](const TNetwork &a, const TNetwork &b) {
        return a.Signal != b.Signal ? a.Signal > b.Signal : a.Name < b.Name;
    });
    return true;
}

// Remembers the current network, leaves any earlier join, stores the profile, connects and waits.
// Every failure after the profile is stored goes through Leave, so the profile remains only when
// the outcome is Joined.
TJoinReply TClient::Join(const TNetwork &network, const std::string &passphrase, int timeoutMs,
                         std::stop_token stop) {
    if (const std::string why = Unavailable(); !why.empty())
        return {TJoin::Failed, why};
    {
        // The home network: the one the interface is on, unless that is our own.
        PWLAN_CONNECTION_ATTRIBUTES current = nullptr;
        DWORD size = 0;
        std::wstring now;
        // Asked before Leave below, whose disconnect would change the answer.
        if (WlanQueryInterface(F->Handle, &F->Interface, wlan_intf_opcode_current_connection, nullptr, &size,
                               reinterpret_cast<PVOID *>(&current), nullptr) == ERROR_SUCCESS &&
            current != nullptr) {
            if (current->isState == wlan_interface_state_connected)
                now = current->strProfileName;
            WlanFreeMemory(current);
        }
        // Going from home to one beacon and straight on to a second, the second call finds our own
        // profile here and home stays remembered. Not being connected is recorded as an empty
        // name, but only when nothing was remembered yet.
        if (now != F->Profile) {
            if (!now.empty())
                F->Previous = now;
            else if (!F->Previous)
                F->Previous = std::wstring();
        }
    }
    Leave();
    std::optional<std::string> xml = ProfileXml(Narrow(F->Profile), network, passphrase);
    if (!xml)
        return {TJoin::Failed, "the network's security (enterprise or WEP) is not one a beacon has"};
    const std::wstring profile = Wide(*xml);
    std::fill(xml->begin(), xml->end(), '\0'); // the passphrase does not linger in this copy
    DWORD reason = 0;
    // TRUE lets the call replace a profile of the same name. When it fails Joined is still false,
    // so there is nothing to undo.
    const DWORD set =
        WlanSetProfile(F->Handle, &F->Interface, 0, profile.c_str(), nullptr, TRUE, nullptr, &reason);
    if (set != ERROR_SUCCESS)
        return {TJoin::Failed, "the temporary profile was refused: " + SystemText(set)};
    // Set once the profile exists, not once the connect succeeds, because Leave does nothing
    // without it and the failures below rely on Leave to delete the profile.
    F->Joined = true;

    // The structure has room for one address, which is all that is needed, so its plain size is
    // the right one. It has to live until WlanConnect returns.
    DOT11_BSSID_LIST bssids{};
    WLAN_CONNECTION_PARAMETERS parameters{};
    parameters.wlanConnectionMode = wlan_connection_mode_profile;
    parameters.strProfile = F->Profile.c_str();
    parameters.dot11BssType = dot11_BSS_type_infrastructure;
    // With an empty or malformed address the list pointer stays null and Windows may use any
    // access point of that name.
    if (!network.Bssid.empty() && BssidBytes(network.Bssid, bssids.BSSIDs[0])) {
        // Only this access point: another beacon of the same name is never roamed to.
        bssids.Header.Type = NDIS_OBJECT_TYPE_DEFAULT;
        bssids.Header.Revision = DOT11_BSSID_LIST_REVISION_1;
        bssids.Header.Size = sizeof bssids;
        bssids.uNumOfEntries = 1;
        bssids.uTotalNumOfEntries = 1;
        parameters.pDesiredBssidList = &bssids;
    }
    {
        std::lock_guard<std::mutex> lock(F->Mutex);
        // Cleared before WlanConnect and not after it, since the callback can report the outcome
        // before the call returns.
        F->ConnectDone = false;
        F->ConnectReason = 0;
    }
    const DWORD connect = WlanConnect(F->Handle, &F->Interface, &parameters, nullptr);
    if (connect != ERROR_SUCCESS) {
        Leave();
        return {TJoin::Failed, "the join was refused: " + SystemText(connect)};
    }
    DWORD code = 0;
    {
        std::unique_lock<std::mutex> lock(F->Mutex);
        // The wait returns the state of the condition, so an outcome that is already there counts
        // even when a stop was asked for at the same time.
        const bool done = F->Changed.wait_for(lock, stop, std::chrono::milliseconds(timeoutMs),
                                              [this] { return F->ConnectDone; });
        code = F->ConnectReason;
        // Unlocked before Leave, because its calls can lead to notifications and the callback
        // needs this mutex. The reason was copied first, so later notifications do not change it.
        lock.unlock();
        if (!done) {
            Leave();
            return {stop.stop_requested() ? TJoin::Cancelled : TJoin::TimedOut, {}};
        }
    }
    if (code == WLAN_REASON_CODE_SUCCESS)
        return {TJoin::Joined, {}};
    // From here the connect has ended without success. Two reasons get an outcome of their own so
    // that the caller can tell them apart; any other is passed on in Windows' words.
    Leave();
    if (code == WLAN_REASON_CODE_NETWORK_NOT_AVAILABLE)
        return {TJoin::NotInRange, {}};
    if (code == WLAN_REASON_CODE_KEY_MISMATCH)
        return {TJoin::PassphraseRefused, {}};
    return {TJoin::Failed, ReasonText(code)};
}

void TClient::Leave() {
    // Makes repeated calls harmless: after the first one Joined is false, and a client that never
    // stored a profile does nothing here.
    if (!F->Joined || F->Handle == nullptr)
        return;
    WlanDisconnect(F->Handle, &F->Interface, nullptr);
    WlanDeleteProfile(F->Handle, &F->Interface, F->Profile.c_str(), nullptr);
    F->Joined = false;
}

// Previous is forgotten when there is nothing to go back to or when the network is back. After a
// failure, a time-out or a stop it stays, so a later call can try again.
std::string TClient::Restore(int timeoutMs, std::stop_token stop) {
    Leave();
    if (!F->Previous || F->Previous->empty() || F->Handle == nullptr) {
        F->Previous.reset();
        return {};
    }
    // The connect parameters and the condition of the wait both refer to this copy, so it has to
    // last until the wait is over.
    const std::wstring previous = *F->Previous;
    WLAN_CONNECTION_PARAMETERS parameters{};
    parameters.wlanConnectionMode = wlan_connection_mode_profile;
    parameters.strProfile = previous.c_str();
    parameters.dot11BssType = dot11_BSS_type_any;
    {
        std::lock_guard<std::mutex> lock(F->Mutex);
        F->ConnectDone = false;
        F->ConnectReason = 0;
    }
    const DWORD connect = WlanConnect(F->Handle, &F->Interface, &parameters, nullptr);
    if (connect != ERROR_SUCCESS)
        return "the earlier network could not be joined again: " + SystemText(connect);
    // If the attempt with our temporary profile ends late, ConnectDone becomes true but
    // ConnectProfile holds that profile's name, so the wait goes on.
    std::unique_lock<std::mutex> lock(F->Mutex);
    // The outcome of this connect, not of one made with another profile meanwhile.
    const bool done =
        F->Changed.wait_for(lock, stop, std::chrono::milliseconds(timeoutMs),
                            [this, &previous] { return F->ConnectDone && F->ConnectProfile == previous; });
    // Read while the lock is still held, so on success of the wait the reason belongs to the
    // connect that was matched.
    const DWORD code = F->ConnectReason;
    lock.unlock();
    if (!done)
        return stop.stop_requested() ? "stopped before the earlier network was back"
                                     : "the earlier network did not come up in time";
    if (code != WLAN_REASON_CODE_SUCCESS)
        return "the earlier network could not be joined again: " + ReasonText(code);
    F->Previous.reset();
    return {};
}

} // namespace NativeWifi

#endif // _WIN32

namespace NativeWifi {

namespace {

// Shared by the function that makes the names and the one that recognises them. With another
// prefix, profiles left under this one would no longer be found.
const std::string ProfilePrefix = "zybeacon-temporary";

} // namespace

// Works character by character, so the ampersand of an escape just written is not escaped again:
// a<b becomes a&lt;b. Bytes of multi-byte UTF-8 characters pass through unchanged.
std::string XmlEscaped(const std::string &text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Process 4242 gets zybeacon-temporary-4242. IsLeftoverProfile has to accept exactly this form, so
// the two change together.
std::string TemporaryProfileName(unsigned long processId) {
    return ProfilePrefix + "-" + std::to_string(processId);
}

// The test for a running process is passed in, so the name rules work without any Windows call. A
// profile whose process still runs is not a leftover.
bool IsLeftoverProfile(const std::string &profileName, bool (*running)(unsigned long processId)) {
    if (profileName == ProfilePrefix)
        return true; // the one name of earlier versions: no run of this version uses it
    const std::string prefix = ProfilePrefix + "-";
    // A name that is only the prefix and the dash is turned down too, so digits below has at least
    // one character.
    if (profileName.size() <= prefix.size() || profileName.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string digits = profileName.substr(prefix.size());
    // Only what std::to_string can produce passes: 4242 and 0 do, 007 and 12a do not. Ten digits
    // are enough for the largest 32-bit id, 4294967295.
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos ||
        (digits.size() > 1 && digits[0] == '0'))
        return false; // a name of someone else's that only begins like ours
    const unsigned long long processId = std::strtoull(digits.c_str(), nullptr, 10);
    // Ten digits can still go up to 9999999999. Where unsigned long has 32 bits, the cast below
    // would turn such a number into the id of some other process.
    if (processId > 0xFFFFFFFFull)
        return false;
    return !running(static_cast<unsigned long>(processId));
}

// Maps the security to the names the profile format uses and puts the text together. The result
// holds the passphrase in clear, so the caller has to treat it as a secret.
std::optional<std::string> ProfileXml(const std::string &profileName, const TNetwork &network,
                                      const std::string &passphrase) {
    std::string authentication;
    std::string encryption = network.Tkip ? "TKIP" : "AES";
    switch (network.Security) {
    case TSecurity::Open:
        authentication = "open";
        // An open network has no cipher, so the choice made from Tkip is replaced.
        encryption = "none";
        break;
    case TSecurity::WpaPsk:
        authentication = "WPAPSK";
        break;
    case TSecurity::Wpa2Psk:
        authentication = "WPA2PSK";
        break;
    case TSecurity::Wpa3Sae:
        authentication = "WPA3SAE";
        // WPA3-Personal does not use TKIP, so the Tkip flag is ignored here.
        encryption = "AES";
        break;
    case TSecurity::Unsupported:
        // No profile text is made, and Join gives up before it stores anything.
        return std::nullopt;
    }
    // The name goes in as hex, two digits a byte, so bytes that are not valid text or would need
    // escaping cause no trouble: Ab becomes 4162. The byte is unsigned, so values from 128 up
    // index the table correctly.
    std::string hex;
    static const char digits[] = "0123456789ABCDEF";
    for (const unsigned char byte : network.Name) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    std::string xml =
        "<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">"
        "<name>" +
        XmlEscaped(profileName) + "</name><SSIDConfig><SSID><hex>" + hex +
        "</hex></SSID></SSIDConfig><connectionType>ESS</connectionType>"
        "<connectionMode>manual</connectionMode><MSM><security><authEncryption><authentication>" +
        authentication + "</authentication><encryption>" + encryption +
        "</encryption><useOneX>false</useOneX></authEncryption>";
    // An open network gets no key element, so a passphrase passed for one is ignored. Otherwise it
    // is escaped, since it may contain any of the XML characters.
    if (network.Security != TSecurity::Open)
        xml += "<sharedKey><keyType>passPhrase</keyType><protected>false</protected><keyMaterial>" +
               XmlEscaped(passphrase) + "</keyMaterial></sharedKey>";
    xml += "</security></MSM></WLANProfile>";
    return xml;
}

} // namespace NativeWifi
