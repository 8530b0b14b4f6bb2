#!/usr/bin/env python3
"""Prints random beacon configurations of the form the window itself builds, as 86-byte hex lines."""
import random
import struct
import sys

LARGEST_DAY = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


def canonical(rng):
    mode = rng.randrange(3)
    flash = {0: 0, 1: rng.randrange(4) * 16, 2: 3}[mode]
    slots = [bytes(11)] * 7
    if mode == 2:
        used = {rng.randrange(7)} | {n for n in range(7) if rng.random() < 0.5}
        for n in used:
            fm, tm = rng.randrange(12), rng.randrange(12)
            slots[n] = bytes([1, 1 + rng.randrange(LARGEST_DAY[fm]), fm, rng.randrange(24), rng.randrange(60),
                              1 + rng.randrange(LARGEST_DAY[tm]), tm, rng.randrange(24), rng.randrange(60),
                              rng.randrange(128), rng.randrange(4) * 16])
    slaves = [rng.randrange(30001) for _ in range(3)]
    return struct.pack("<BH", flash, mode) + b"".join(slots) + struct.pack("<HHH", *slaves)


if __name__ == "__main__":
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1216)
    for _ in range(int(sys.argv[1]) if len(sys.argv) > 1 else 10):
        print(canonical(rng).hex())
