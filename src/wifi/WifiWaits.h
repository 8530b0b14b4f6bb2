#pragma once

// How long the computer's Wi-Fi is given: a network to come up, and a list of networks before it is scanned
// again. Apart from the Wi-Fi's interface, so that an options struct can name them without it.

inline constexpr int DefaultJoinTimeoutMs = 30000;
// A list older than this is refreshed with a scan before it is used.
inline constexpr int DefaultScanAgeMs = 5000;
