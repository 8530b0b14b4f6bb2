#!/usr/bin/env python3
"""Draws the two 48 x 48 connection pictures of the main window and writes them as BMP files.

BITMAP_1.bmp: a Wi-Fi symbol (three dark blue-grey arcs above a small red dot) on a pale cream disc with
white corners; shown when the beacon's access point network was found.
BITMAP_2.bmp: the same, crossed out by a red diagonal stroke from top left to bottom right.

Each file is a complete BMP of 3382 bytes: BITMAPINFOHEADER, 8 bits per pixel with a 256-entry colour
table, uncompressed, rows bottom-up, pixel data at byte 1078. Edges are smoothed by supersampling; the
colour table holds the few base colours and graded blends between them, so the soft edges survive the
reduction to 256 colours.

Standard library only. Run from anywhere: python3 tools/draw_connection_pictures.py
"""

import math
import struct
from pathlib import Path

SIZE = 48
SUBSAMPLES = 8  # per axis, per pixel

WHITE = (255, 255, 255)
CREAM = (252, 244, 218)
RIM = (226, 212, 176)  # a thin darker edge keeps the disc visible on light backgrounds
BLUE_GREY = (52, 70, 92)
RED = (214, 36, 36)
BASE_COLOURS = [WHITE, CREAM, RIM, BLUE_GREY, RED]

# Geometry, in pixel units with (0, 0) at the top-left corner of the picture.
CENTRE = (24.0, 24.0)
DISC_RADIUS = 23.0
RIM_WIDTH = 1.2
DOT_CENTRE = (24.0, 34.5)
DOT_RADIUS = 3.2
ARC_RADII = (8.5, 14.5, 20.5)
ARC_WIDTH = 3.6
ARC_HALF_ANGLE = math.radians(45.0)  # each arc spans 45 degrees either side of straight up
STROKE_FROM = (10.5, 10.5)
STROKE_TO = (37.5, 37.5)
STROKE_WIDTH = 4.2
STROKE_GAP = 1.6  # cream margin that separates the stroke from the arcs it crosses

FILE_HEADER_SIZE = 14
INFO_HEADER_SIZE = 40
PALETTE_ENTRIES = 256
PIXEL_OFFSET = FILE_HEADER_SIZE + INFO_HEADER_SIZE + 4 * PALETTE_ENTRIES  # 1078
FILE_SIZE = PIXEL_OFFSET + SIZE * SIZE  # rows of 48 bytes need no padding: 3382


def distance_to_segment(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def distance_to_arc(px, py, radius):
    """Distance to an arc around the dot, opening upwards, with round ends."""
    cx, cy = DOT_CENTRE
    angle_from_up = math.atan2(px - cx, cy - py)  # 0 straight up, positive to the right
    if abs(angle_from_up) <= ARC_HALF_ANGLE:
        return abs(math.hypot(px - cx, py - cy) - radius)
    ends = [(cx + side * radius * math.sin(ARC_HALF_ANGLE), cy - radius * math.cos(ARC_HALF_ANGLE))
            for side in (-1.0, 1.0)]
    return min(math.hypot(px - ex, py - ey) for ex, ey in ends)


def colour_at(px, py, crossed):
    """The colour of one sample point, painting the shapes back to front."""
    from_centre = math.hypot(px - CENTRE[0], py - CENTRE[1])
    if from_centre > DISC_RADIUS:
        return WHITE
    colour = RIM if from_centre > DISC_RADIUS - RIM_WIDTH else CREAM
    if any(distance_to_arc(px, py, radius) <= ARC_WIDTH / 2 for radius in ARC_RADII):
        colour = BLUE_GREY
    if math.hypot(px - DOT_CENTRE[0], py - DOT_CENTRE[1]) <= DOT_RADIUS:
        colour = RED
    if crossed:
        to_stroke = distance_to_segment(px, py, STROKE_FROM, STROKE_TO)
        if to_stroke <= STROKE_WIDTH / 2:
            colour = RED
        elif to_stroke <= STROKE_WIDTH / 2 + STROKE_GAP and colour != RIM:
            colour = CREAM
    return colour


def render(crossed):
    """Rows of RGB float triples, top row first, each pixel the mean of its samples."""
    rows = []
    step = 1.0 / SUBSAMPLES
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            total = [0.0, 0.0, 0.0]
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    sample = colour_at(x + (sx + 0.5) * step, y + (sy + 0.5) * step, crossed)
                    for channel in range(3):
                        total[channel] += sample[channel]
            row.append(tuple(value / (SUBSAMPLES * SUBSAMPLES) for value in total))
        rows.append(row)
    return rows


def build_palette():
    """The base colours, then even blends between every pair of them, up to 256 entries."""
    palette = list(BASE_COLOURS)
    pairs = [(a, b) for i, a in enumerate(BASE_COLOURS) for b in BASE_COLOURS[i + 1:]]
    steps = (PALETTE_ENTRIES - len(palette)) // len(pairs) + 1
    for a, b in pairs:
        for k in range(1, steps):
            t = k / steps
            palette.append(tuple(round(a[c] + (b[c] - a[c]) * t) for c in range(3)))
    while len(palette) < PALETTE_ENTRIES:
        palette.append((0, 0, 0))
    return palette[:PALETTE_ENTRIES]


def nearest_index(colour, palette, cache):
    key = tuple(round(value) for value in colour)
    if key not in cache:
        cache[key] = min(range(len(palette)),
                         key=lambda i: sum((palette[i][c] - key[c]) ** 2 for c in range(3)))
    return cache[key]


def bmp_bytes(rows, palette):
    file_header = struct.pack('<2sIHHI', b'BM', FILE_SIZE, 0, 0, PIXEL_OFFSET)
    info_header = struct.pack('<IiiHHIIiiII', INFO_HEADER_SIZE, SIZE, SIZE, 1, 8, 0, SIZE * SIZE, 2835, 2835,
                              PALETTE_ENTRIES, 0)
    colour_table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)
    cache = {}
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        pixels.extend(nearest_index(colour, palette, cache) for colour in row)
    data = file_header + info_header + colour_table + bytes(pixels)
    assert len(data) == FILE_SIZE
    return data


def main():
    out_dir = Path(__file__).resolve().parent.parent / 'src' / 'app' / 'resources'
    out_dir.mkdir(parents=True, exist_ok=True)
    palette = build_palette()
    for name, crossed in (('BITMAP_1.bmp', False), ('BITMAP_2.bmp', True)):
        path = out_dir / name
        path.write_bytes(bmp_bytes(render(crossed), palette))
        print(f'wrote {path}')


if __name__ == '__main__':
    main()
