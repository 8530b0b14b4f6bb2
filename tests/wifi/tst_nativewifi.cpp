// The Native Wifi API path without Qt, cross-built for Windows and run under wine from CTest
// (tools/windows-check.sh): it must start, and on a computer without Wi-Fi (wine has none) say so
// cleanly in every call. With ZY_EXPECT_NO_WIFI=1 (set under wine) a Wi-Fi interface is a failure; on
// a real computer with Wi-Fi the list of networks must come back instead. It prints one line per case
// and "N passed, N failed" at the end.

#include "NativeWifi.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Passed = 0;
int Failed = 0;

void Check(bool ok, const std::string &name, const std::string &detail = {}) {
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name.c_str(), detail.empty() ? "" : ": ",
                detail.c_str());
    ++(ok ? Passed : Failed);
}

} // namespace

int main() {
    const char *expectation = std::getenv("ZY_EXPECT_NO_WIFI");
    const bool expectNoWifi = expectation != nullptr && std::string(expectation) == "1";

    Check(NativeWifi::XmlEscaped("a&b<c>\"d'") == "a&amp;b&lt;c&gt;&quot;d&apos;", "profile text is escaped");

    NativeWifi::TClient client;
    const std::string why = client.Unavailable();
    std::vector<NativeWifi::TNetwork> networks;
    std::string error;
    const bool listed = client.Networks(true, networks, error);
    if (expectNoWifi || !why.empty()) {
        Check(why == "no Wi-Fi on this computer", "a computer without Wi-Fi says so", why);
        Check(!listed && error == why, "listing says the same", error);
        const NativeWifi::TJoinReply join = client.Join("BALISE-1", "secret", false, 1000, {});
        Check(join.Outcome == NativeWifi::TJoin::Failed && join.Detail == why, "joining says the same",
              join.Detail);
        Check(client.Restore(1000).empty(), "going back has nothing to do");
    } else {
        Check(listed, "the networks in range are listed", error);
    }
    std::printf("%d passed, %d failed\n", Passed, Failed);
    return Failed == 0 ? 0 : 1;
}
