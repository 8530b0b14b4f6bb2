/*
 * Joins a Wi-Fi network for a while through wlanapi and goes back to the earlier one, on the first
 * interface Windows lists. Scans and connects are only started by the call that asks for them;
 * their end is reported to a callback on a system thread, which sets flags in the shared state and
 * wakes the waiting method. Join notes the profile in use, sets a temporary one and connects with
 * it, Leave removes that profile again, and Restore connects with the noted one. The XML escaping
 * stands outside the Windows part, so it builds on other systems too.
 */
#include "NativeWifi.h"

#ifdef _WIN32

#include <windows.h>
#include <wlanapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

// The profile a join adds for the time it lasts, removed again when left.
const std::wstring TemporaryProfile = L"zybeacon-temporary";

// The first call only measures, the second converts. The length is passed explicitly, so no
// terminating zero is counted in: the two bytes of é become one wide character. An empty text
// returns early because the system call treats a length of 0 as an error.
std::wstring Wide(const std::string &text) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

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

} // namespace

struct TClient::TState {
    HANDLE Handle = nullptr;
    DWORD OpenError = ERROR_SUCCESS;
    GUID Interface{};
    bool HasInterface = false;
    // Set as soon as the temporary profile exists, not once the network is up, so Leave also
    // cleans up after a join that failed.
    bool Joined = false;
    std::wstring Previous; // the profile the interface was connected with before the first join
    bool PreviousKnown = false;

    // What the notification callback (a thread of the system's) reports.
    std::mutex Mutex;
    std::condition_variable Changed;
    bool ScanDone = false;
    bool ConnectDone = false;
    DWORD ConnectReason = 0;
};

namespace {

void WINAPI Notified(PWLAN_NOTIFICATION_DATA data, PVOID context) {
    auto *state = static_cast<TClient::TState *>(context);
    if (data == nullptr || data->NotificationSource != WLAN_NOTIFICATION_SOURCE_ACM)
        return;
    // Taken so that a flag cannot change between a waiter's test of it and its going to sleep,
    // which would lose the wake-up.
    std::lock_guard<std::mutex> lock(state->Mutex);
    switch (data->NotificationCode) {
    case wlan_notification_acm_scan_complete:
    // A failed scan ends the wait too, and Networks then lists what Windows already knows.
    case wlan_notification_acm_scan_fail:
        state->ScanDone = true;
        break;
    // Both notifications end the wait; whether the join worked is told by the reason code, where
    // success is 0.
    case wlan_notification_acm_connection_complete:
    case wlan_notification_acm_connection_attempt_fail:
        if (data->pData != nullptr && data->dwDataSize >= sizeof(WLAN_CONNECTION_NOTIFICATION_DATA))
            state->ConnectReason =
                static_cast<PWLAN_CONNECTION_NOTIFICATION_DATA>(data->pData)->wlanReasonCode;
        state->ConnectDone = true;
        break;
    default:
        return;
    }
    state->Changed.notify_all();
}

} // namespace

TClient::TClient() : F(std::make_unique<TState>()) {
    DWORD version = 0;
    F->OpenError = WlanOpenHandle(2, nullptr, &version, &F->Handle);
    if (F->OpenError != ERROR_SUCCESS) {
        F->Handle = nullptr;
        return;
    }
    PWLAN_INTERFACE_INFO_LIST list = nullptr;
    if (WlanEnumInterfaces(F->Handle, nullptr, &list) == ERROR_SUCCESS && list != nullptr) {
        if (list->dwNumberOfItems > 0) {
            F->Interface = list->InterfaceInfo[0].InterfaceGuid;
            F->HasInterface = true;
        }
        WlanFreeMemory(list);
    }
    if (F->HasInterface)
        WlanRegisterNotification(F->Handle, WLAN_NOTIFICATION_SOURCE_ACM, TRUE, Notified, F.get(), nullptr,
                                 nullptr);
}

TClient::~TClient() {
    // Leaving needs the open handle, and the callback has to be unregistered before the state it
    // writes to is freed, hence this order.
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

bool TClient::Networks(bool scan, std::vector<TNetwork> &networks, std::string &error) {
    networks.clear();
    if (const std::string why = Unavailable(); !why.empty()) {
        error = why;
        return false;
    }
    if (scan) {
        {
            // Cleared before the scan is asked for: its end may be reported before WlanScan
            // returns, and clearing afterwards would wipe that out.
            std::lock_guard<std::mutex> lock(F->Mutex);
            F->ScanDone = false;
        }
        if (WlanScan(F->Handle, &F->Interface, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            // Windows promises a scan within four seconds.
            std::unique_lock<std::mutex> lock(F->Mutex);
            F->Changed.wait_for(lock, std::chrono::seconds(4), [this] { return F->ScanDone; });
        }
    }
    PWLAN_AVAILABLE_NETWORK_LIST list = nullptr;
    const DWORD result = WlanGetAvailableNetworkList(F->Handle, &F->Interface, 0, nullptr, &list);
    if (result != ERROR_SUCCESS) {
        error = "the networks could not be listed: " + SystemText(result);
        return false;
    }
    for (DWORD index = 0; index < list->dwNumberOfItems; ++index) {
        const WLAN_AVAILABLE_NETWORK &entry = list->Network[index];
        // The name is a byte array without a terminating zero, so its length counts, held to the
        // array's 32 bytes. Length 0 is a hidden network, which is left out.
        const ULONG length = std::min<ULONG>(entry.dot11Ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH);
        if (length == 0)
            continue;
        TNetwork network;
        network.Name.assign(reinterpret_cast<const char *>(entry.dot11Ssid.ucSSID), length);
        network.Signal = int(std::min<ULONG>(entry.wlanSignalQuality, 100));
        network.Secured = entry.bSecurityEnabled != FALSE;
        // Windows can list a name more than once. The entries are merged by name and the best
        // signal is kept: 40 and then 70 for one name give a single entry of 70.
        const auto same = std::find_if(networks.begin(), networks.end(), [&network](const TNetwork &known) {
            return known.Name == network.Name;
        });
        if (same == networks.end())
            networks.push_back(network);
        else
            same->Signal = std::max(same->Signal, network.Signal);
    }
    WlanFreeMemory(list);
    std::stable_sort(networks.begin(), networks.end(), [](const TNetwork &a, const TNetwork &b) {
        // Strongest first, equal signals by name: B 60, C 80, A 60 come out as C, A, B.
        return a.Signal != b.Signal ? a.Signal > b.Signal : a.Name < b.Name;
    });
    return true;
}

TJoinReply TClient::Join(const std::string &name, const std::string &passphrase, bool secured, int timeoutMs,
                         const std::function<bool()> &cancelled) {
    if (const std::string why = Unavailable(); !why.empty())
        return {TJoin::Failed, why};
    Leave();
    // Looked up once, before the first temporary profile is set, so a second join cannot record
    // the network of the first as the one to go back to.
    if (!F->PreviousKnown) {
        PWLAN_CONNECTION_ATTRIBUTES current = nullptr;
        DWORD size = 0;
        if (WlanQueryInterface(F->Handle, &F->Interface, wlan_intf_opcode_current_connection, nullptr, &size,
                               reinterpret_cast<PVOID *>(&current), nullptr) == ERROR_SUCCESS &&
            current != nullptr) {
            if (current->isState == wlan_interface_state_connected)
                F->Previous = current->strProfileName;
            WlanFreeMemory(current);
        }
        F->PreviousKnown = true;
    }
    std::string hex;
    static const char digits[] = "0123456789ABCDEF";
    // The name goes in as hexadecimal, two digits a byte, so no byte of it needs escaping: A1
    // becomes 4131. The unsigned type keeps bytes from 128 up from giving a negative index.
    for (const unsigned char byte : name) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    std::string xml =
        "<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">"
        "<name>zybeacon-temporary</name><SSIDConfig><SSID><hex>" +
        hex +
        "</hex></SSID></SSIDConfig><connectionType>ESS</connectionType>"
        "<connectionMode>manual</connectionMode><MSM><security>";
    if (secured)
        xml += "<authEncryption><authentication>WPA2PSK</authentication><encryption>AES</encryption>"
               "<useOneX>false</useOneX></authEncryption><sharedKey><keyType>passPhrase</keyType>"
               "<protected>false</protected><keyMaterial>" +
               XmlEscaped(passphrase) + "</keyMaterial></sharedKey>";
    else
        xml += "<authEncryption><authentication>open</authentication><encryption>none</encryption>"
               "<useOneX>false</useOneX></authEncryption>";
    xml += "</security></MSM></WLANProfile>";
    const std::wstring profile = Wide(xml);
    std::fill(xml.begin(), xml.end(), '\0'); // the passphrase does not linger in this copy
    DWORD reason = 0;
    // TRUE lets the call overwrite a profile of the same name, such as one left behind when the
    // program ended without Leave.
    const DWORD set =
        WlanSetProfile(F->Handle, &F->Interface, 0, profile.c_str(), nullptr, TRUE, nullptr, &reason);
    if (set != ERROR_SUCCESS)
        return {TJoin::Failed, "the temporary profile was refused: " + SystemText(set)};
    F->Joined = true;

    WLAN_CONNECTION_PARAMETERS parameters{};
    parameters.wlanConnectionMode = wlan_connection_mode_profile;
    parameters.strProfile = TemporaryProfile.c_str();
    parameters.dot11BssType = dot11_BSS_type_infrastructure;
    {
        std::lock_guard<std::mutex> lock(F->Mutex);
        F->ConnectDone = false;
        F->ConnectReason = 0;
    }
    const DWORD connect = WlanConnect(F->Handle, &F->Interface, &parameters, nullptr);
    if (connect != ERROR_SUCCESS) {
        Leave();
        return {TJoin::Failed, "the join was refused: " + SystemText(connect)};
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Waits in slices of 100 ms so that cancellation and the deadline are looked at in between:
    // with a time-out of 250 ms the checks fall at about 100, 200 and 300, and the last one ends
    // the join. The lock is released before cancelled is called, so the caller's code does not
    // hold up the callback.
    for (;;) {
        std::unique_lock<std::mutex> lock(F->Mutex);
        if (F->Changed.wait_for(lock, std::chrono::milliseconds(100), [this] { return F->ConnectDone; }))
            break;
        lock.unlock();
        if (cancelled && cancelled()) {
            Leave();
            return {TJoin::Cancelled, {}};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            Leave();
            return {TJoin::TimedOut, {}};
        }
    }
    if (F->ConnectReason == WLAN_REASON_CODE_SUCCESS)
        return {TJoin::Joined, {}};
    const DWORD code = F->ConnectReason;
    Leave();
    if (code == WLAN_REASON_CODE_NETWORK_NOT_AVAILABLE)
        return {TJoin::NotInRange, {}};
    if (code == WLAN_REASON_CODE_KEY_MISMATCH)
        return {TJoin::PassphraseRefused, {}};
    WCHAR text[256] = {};
    WlanReasonCodeToString(code, 256, text, nullptr);
    return {TJoin::Failed, Narrow(text)};
}

// Does nothing unless a temporary profile is set, so Join, Restore and the destructor call it
// without asking first. Results are ignored, since the network may have gone by itself.
void TClient::Leave() {
    if (!F->Joined || F->Handle == nullptr)
        return;
    WlanDisconnect(F->Handle, &F->Interface, nullptr);
    WlanDeleteProfile(F->Handle, &F->Interface, TemporaryProfile.c_str(), nullptr);
    F->Joined = false;
}

// Starts no connect when none was found before the first join, since Previous is then empty.
// Previous is kept afterwards, so this can be called again.
std::string TClient::Restore(int timeoutMs) {
    Leave();
    if (F->Previous.empty() || F->Handle == nullptr)
        return {};
    WLAN_CONNECTION_PARAMETERS parameters{};
    parameters.wlanConnectionMode = wlan_connection_mode_profile;
    parameters.strProfile = F->Previous.c_str();
    parameters.dot11BssType = dot11_BSS_type_any;
    {
        std::lock_guard<std::mutex> lock(F->Mutex);
        F->ConnectDone = false;
    }
    const DWORD connect = WlanConnect(F->Handle, &F->Interface, &parameters, nullptr);
    if (connect != ERROR_SUCCESS)
        return "the earlier network could not be joined again: " + SystemText(connect);
    std::unique_lock<std::mutex> lock(F->Mutex);
    if (!F->Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return F->ConnectDone; }))
        return "the earlier network did not come up in time";
    return {};
}

} // namespace NativeWifi

#endif // _WIN32

namespace NativeWifi {

std::string XmlEscaped(const std::string &text) {
    std::string escaped;
    // Each character is looked at once, so the ampersands that the replacements bring in are not
    // escaped again. The bytes of longer UTF-8 characters match no case and pass unchanged.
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

} // namespace NativeWifi
