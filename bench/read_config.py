#!/usr/bin/env python3
"""The floor for `zybeacon read`: one configuration read over a plain socket, the 86 bytes printed in hex.

Usage: read_config.py HOST PORT   (HOST must be a loopback address)
"""
import ipaddress
import socket
import sys

READ_CONFIG = bytes([0x02, 0x28, 0x00, 0x03])
REPLY_SIZE = 89


def main() -> int:
    host, port = sys.argv[1], int(sys.argv[2])
    if not ipaddress.ip_address(host).is_loopback:
        print("read_config.py: only a loopback address is allowed", file=sys.stderr)
        return 2
    with socket.create_connection((host, port), timeout=3) as connection:
        connection.settimeout(2)
        connection.sendall(READ_CONFIG)
        reply = b""
        while len(reply) < REPLY_SIZE:
            chunk = connection.recv(REPLY_SIZE - len(reply))
            if not chunk:
                print("read_config.py: the beacon closed early", file=sys.stderr)
                return 1
            reply += chunk
    if reply[0] != 0x02 or reply[1] != 0x28 or reply[REPLY_SIZE - 1] != 0x03:
        print("read_config.py: bad reply", file=sys.stderr)
        return 1
    print(reply[2:REPLY_SIZE - 1].hex())
    return 0


if __name__ == "__main__":
    sys.exit(main())
