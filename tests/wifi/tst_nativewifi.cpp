// The Native Wifi API path without Qt, cross-built for Windows and run under wine from CTest
// (tools/windows-check.sh): it must start, and on a computer without Wi-Fi (wine has none) say so
// cleanly in every call. With ZY_EXPECT_NO_WIFI=1 (set under wine) a Wi-Fi interface is a failure; on
// a real computer with Wi-Fi the list of networks must come back instead. The profile a join makes and
// the leftovers of a crashed run are checked without Wi-Fi. It prints one line per case and
// "N passed, N failed" at the end.

#include "wifi/NativeWifi.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

int Passed = 0;
int Failed = 0;

void Check(bool ok, const std::string &name, const std::string &detail = {}) {
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name.c_str(), detail.empty() ? "" : ": ",
                detail.c_str());
    ++(ok ? Passed : Failed);
}

bool NoneRunning(unsigned long) {
    return false;
}

bool AllRunning(unsigned long) {
    return true;
}

bool Contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

void CheckProfiles() {
    using NativeWifi::IsLeftoverProfile;
    Check(NativeWifi::TemporaryProfileName(4711) == "zybeacon-temporary-4711",
          "the profile names its process");
    Check(IsLeftoverProfile("zybeacon-temporary-4711", NoneRunning), "a crashed run's profile is a leftover");
    Check(!IsLeftoverProfile("zybeacon-temporary-4711", AllRunning), "a running one's profile is kept");
    Check(IsLeftoverProfile("zybeacon-temporary", AllRunning), "the earlier versions' name is a leftover");
    for (const char *name :
         {"HomeNet", "zybeacon-temporary-", "zybeacon-temporary-12x", "zybeacon-temporary-0012",
          "zybeacon-temporary-99999999999", "zybeacon-temporaryX", "my zybeacon-temporary-1"})
        Check(!IsLeftoverProfile(name, NoneRunning),
              std::string("another's profile is never deleted: ") + name);

    NativeWifi::TNetwork network;
    network.Name = "BALISE&1";
    struct TCase {
        NativeWifi::TSecurity Security;
        bool Tkip;
        const char *Authentication;
        const char *Encryption;
    };
    for (const TCase &row : {TCase{NativeWifi::TSecurity::Open, false, "open", "none"},
                             TCase{NativeWifi::TSecurity::Wpa2Psk, false, "WPA2PSK", "AES"},
                             TCase{NativeWifi::TSecurity::WpaPsk, true, "WPAPSK", "TKIP"},
                             TCase{NativeWifi::TSecurity::Wpa3Sae, false, "WPA3SAE", "AES"}}) {
        network.Security = row.Security;
        network.Tkip = row.Tkip;
        const std::optional<std::string> xml =
            NativeWifi::ProfileXml("zybeacon-temporary-1", network, "p<w>");
        const std::string expected = std::string("<authentication>") + row.Authentication +
                                     "</authentication><encryption>" + row.Encryption + "</encryption>";
        const bool follows = xml && Contains(*xml, expected);
        Check(follows, std::string("the profile follows the network: ") + row.Authentication,
              follows ? std::string() : xml.value_or("no profile"));
        const bool secured = row.Security != NativeWifi::TSecurity::Open;
        Check(xml && Contains(*xml, "<keyMaterial>p&lt;w&gt;</keyMaterial>") == secured &&
                  Contains(*xml, "<hex>42414C4953452631</hex>") &&
                  Contains(*xml, "<name>zybeacon-temporary-1</name>"),
              std::string("the profile's name, network and passphrase: ") + row.Authentication);
    }
    network.Security = NativeWifi::TSecurity::Unsupported;
    Check(!NativeWifi::ProfileXml("zybeacon-temporary-1", network, "secret"),
          "no profile for enterprise or WEP");
}

} // namespace

int main() {
    const char *expectation = std::getenv("ZY_EXPECT_NO_WIFI");
    const bool expectNoWifi = expectation != nullptr && std::string(expectation) == "1";

    Check(NativeWifi::XmlEscaped("a&b<c>\"d'") == "a&amp;b&lt;c&gt;&quot;d&apos;", "profile text is escaped");
    CheckProfiles();

    NativeWifi::TClient client;
    const std::string why = client.Unavailable();
    std::vector<NativeWifi::TNetwork> networks;
    std::string error;
    const bool listed = client.Networks(true, networks, error);
    if (expectNoWifi || !why.empty()) {
        Check(why == "no Wi-Fi on this computer", "a computer without Wi-Fi says so", why);
        Check(!listed && error == why, "listing says the same", error);
        NativeWifi::TNetwork network;
        network.Name = "BALISE-1";
        const NativeWifi::TJoinReply join = client.Join(network, "secret", 1000, {});
        Check(join.Outcome == NativeWifi::TJoin::Failed && join.Detail == why, "joining says the same",
              join.Detail);
        Check(client.Restore(1000).empty(), "going back has nothing to do");
    } else {
        Check(listed, "the networks in range are listed", error);
    }
    std::printf("%d passed, %d failed\n", Passed, Failed);
    return Failed == 0 ? 0 : 1;
}
