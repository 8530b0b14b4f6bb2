#pragma once

// Where the beacon is: its own address on its access point by default, or "HOST[:PORT]" from a command
// line. One rule for the window, the command-line client and the simulator.

#include "link/ZyCommUnit.h"

#include <QString>

#include <optional>

// The port the beacon answers on.
inline constexpr quint16 DefaultBeaconPort = 40020;

TServerInfo DefaultBeaconEndpoint(); // 192.168.12.1:40020

// HOST is an IPv4 address in four dotted decimal numbers, or "localhost" (127.0.0.1); PORT is 1 to 65535,
// DefaultBeaconPort when left out. The link speaks IPv4 only and looks up no names, so nothing else is
// taken. On refusal, why (when given) says what is wrong, for the operator.
std::optional<TServerInfo> ParseBeaconEndpoint(const QString &text, QString *why = nullptr);

// "HOST:PORT".
QString EndpointText(const TServerInfo &endpoint);
