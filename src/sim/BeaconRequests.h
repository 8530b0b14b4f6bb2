#pragma once

// How the simulated beacon answers one request: a plain function of the request's bytes and the state,
// with no sockets and no clock of its own, so every answer can be checked from a table.

#include "sim/BeaconState.h"

#include <QByteArray>

#include <cstdint>

// Negative acknowledgement of a write, in the place of ACK.
inline constexpr std::uint8_t NAK = 0x15;

// The length of the request that begins with this command byte; 0 for a command the beacon does not know.
int RequestLength(std::uint8_t command);

// The write acknowledgement with ACK or NAK in its third byte.
QByteArray WriteReply(std::uint8_t acknowledgement);

// The reply to one complete request. A write with its frame intact replaces the configuration and is
// acknowledged; a write whose last byte is not ETX is refused with NAK and changes nothing. A request
// that is not a well-formed frame of a known command gets no reply at all (an empty array).
QByteArray HandleRequest(const QByteArray &request, TBeaconState &state, qint64 nowSecondsSinceEpoch);
