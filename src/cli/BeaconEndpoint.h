#pragma once

// Where the command-line client finds the beacon: "HOST[:PORT]", by default the beacon's own address.

#include "ZyCommUnit.h"

#include <QString>

#include <optional>

TServerInfo DefaultBeaconEndpoint(); // 192.168.12.1:40020

// A host name or IPv4 address, optionally followed by ":PORT" (1..65535; 40020 when left out).
std::optional<TServerInfo> ParseBeaconEndpoint(const QString &text);

QString EndpointText(const TServerInfo &endpoint);
