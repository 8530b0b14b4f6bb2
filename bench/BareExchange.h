#pragma once

// The floor the beacon link is measured against: one exchange over a plain blocking socket, with nothing
// but connect, send, receive and close. Loopback only: the address is fixed to 127.0.0.1.

#include <cstdint>
#include <span>

// Connects to 127.0.0.1:port, sends the request, reads exactly reply.size() bytes and closes. False on
// any failure, including no reply within two seconds.
bool BareExchange(std::uint16_t port, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply);
