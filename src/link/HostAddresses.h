#pragma once

// What the window asks about addresses without sending anything: this computer's own IPv4 addresses, and
// whether a host names this computer. Read from the system directly (getifaddrs, or the IP Helper API on
// Windows), so that the programs start without a network library. Plain C++, no Qt.

#include <string>
#include <vector>

// The IPv4 addresses of the interfaces that are up and running, loopback left out, in dotted form, in the
// order the system lists them. Empty when the system cannot say.
std::vector<std::string> LocalIPv4Addresses();

// Whether host is a literal loopback address: 127.0.0.0/8, ::1, or an IPv4 loopback address mapped into
// IPv6 (::ffff:127.0.0.1). Names, "localhost" among them, are not looked up.
bool IsLoopbackAddress(const std::string &host);
