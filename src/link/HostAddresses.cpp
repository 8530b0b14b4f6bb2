/*
 * Lists this computer's IPv4 addresses and tells whether a literal address is a loopback one.
 * LocalIPv4Addresses has one body for Windows and one for the other systems; both walk a linked
 * list from the system, drop interfaces that are down or loopback, and turn the rest into text
 * with DottedIPv4. IsLoopbackAddress works on the binary form of the address, so different
 * spellings of one IPv6 address get the same answer.
 */
#include "link/HostAddresses.h"

#include "link/SystemSockets.h"

#include <cstring>

#ifdef _WIN32
#include <iphlpapi.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#endif

namespace {

std::string DottedIPv4(const in_addr &address) {
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &address, text, sizeof text))
        return {};
    return text;
}

bool IsIPv4Loopback(const in_addr &address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

} // namespace

#ifdef _WIN32

std::vector<std::string> LocalIPv4Addresses() {
    std::vector<std::string> addresses;
    constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list's size is known only by asking; it may grow between two asks.
    std::vector<unsigned char> buffer(16 * 1024);
    ULONG size = static_cast<ULONG>(buffer.size());
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // Starting with the overflow result lets the loop run at least once. A call that finds the
    // buffer too small puts the needed length in size, and the next turn resizes to it; after
    // three tries the function gives up with an empty list.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return addresses;
    for (auto *adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES *>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        for (auto *unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const sockaddr *address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET)
                continue;
            const in_addr &ip = reinterpret_cast<const sockaddr_in *>(address)->sin_addr;
            if (!IsIPv4Loopback(ip))
                addresses.push_back(DottedIPv4(ip));
        }
    }
    return addresses;
}

#else

std::vector<std::string> LocalIPv4Addresses() {
    std::vector<std::string> addresses;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK))
            continue;
        // An interface may have no address at all, so the pointer is tested before the family is
        // read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        // Copied into a real sockaddr_in rather than read through a cast pointer. The list belongs
        // to the system's allocation and is freed after the loop, by which time the addresses are
        // strings of their own.
        sockaddr_in ip{};
        std::memcpy(&ip, entry->ifa_addr, sizeof ip);
        addresses.push_back(DottedIPv4(ip.sin_addr));
    }
    ::freeifaddrs(list);
    return addresses;
}

#endif

bool IsLoopbackAddress(const std::string &host) {
    // The system reads a C string: a text with a NUL inside is not the address before the NUL.
    if (host.find('\0') != std::string::npos || StartSockets() != 0)
        return false;
    // IPv4 is tried first; a text that does not parse as IPv4 goes on to the IPv6 parser, and one
    // that neither accepts, such as a name, gives false.
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return IsIPv4Loopback(v4);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) != 1)
        return false;
    static constexpr unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    const auto *bytes = reinterpret_cast<const unsigned char *>(&v6);
    if (std::memcmp(bytes, loopback, sizeof loopback) == 0)
        return true;
    return std::memcmp(bytes, mappedPrefix, sizeof mappedPrefix) == 0 && bytes[12] == 127;
}
