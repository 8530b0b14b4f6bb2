#!/usr/bin/env python3
"""Writes the Windows icon (packaging/windows/zybeaconcfg.ico) from the program's PNG icon
(packaging/zybeaconcfg.png): one 32-bit image with its mask, the form every Windows tool and NSIS read.
Run it again when the PNG changes: python3 tools/make_windows_icon.py"""
import pathlib
import struct
import zlib

root = pathlib.Path(__file__).resolve().parent.parent
png = (root / "packaging/zybeaconcfg.png").read_bytes()
assert png[:8] == b"\x89PNG\r\n\x1a\n"
chunks = {}
data = b""
position = 8
while position < len(png):
    length, kind = struct.unpack(">I4s", png[position:position + 8])
    body = png[position + 8:position + 8 + length]
    if kind == b"IDAT":
        data += body
    else:
        chunks[kind] = body
    position += 12 + length
width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
assert depth == 8 and interlace == 0, "an 8-bit, non-interlaced PNG"
palette = chunks.get(b"PLTE", b"")
alphas = chunks.get(b"tRNS", b"")

raw = zlib.decompress(data)
stride = width * channels
rows = []
previous = bytearray(stride)
offset = 0
for _ in range(height):
    kind = raw[offset]
    line = bytearray(raw[offset + 1:offset + 1 + stride])
    offset += 1 + stride
    for i in range(stride):
        left = line[i - channels] if i >= channels else 0
        up = previous[i]
        corner = previous[i - channels] if i >= channels else 0
        if kind == 1:
            line[i] = (line[i] + left) & 0xFF
        elif kind == 2:
            line[i] = (line[i] + up) & 0xFF
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 0xFF
        elif kind == 4:
            guess = left + up - corner
            pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
            line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
    rows.append(bytes(line))
    previous = line


def rgba(row, x):
    if colour == 3:
        index = row[x]
        r, g, b = palette[3 * index:3 * index + 3]
        return r, g, b, alphas[index] if index < len(alphas) else 255
    pixel = row[x * channels:(x + 1) * channels]
    if colour == 0:
        return pixel[0], pixel[0], pixel[0], 255
    if colour == 4:
        return pixel[0], pixel[0], pixel[0], pixel[1]
    if colour == 2:
        return pixel[0], pixel[1], pixel[2], 255
    return tuple(pixel)


# The bitmap's rows bottom up, BGRA, then the mask (one bit a pixel, rows padded to four bytes).
pixels = b""
mask = b""
mask_stride = ((width + 31) // 32) * 4
for row in reversed(rows):
    bits = bytearray(mask_stride)
    for x in range(width):
        r, g, b, a = rgba(row, x)
        pixels += bytes((b, g, r, a))
        if a == 0:
            bits[x // 8] |= 0x80 >> (x % 8)
    mask += bytes(bits)
header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
image = header + pixels + mask
icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                                                 len(image), 6 + 16) + image
(root / "packaging/windows/zybeaconcfg.ico").write_bytes(icon)
