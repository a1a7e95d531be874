#!/usr/bin/env python3
"""Draws the application icons (a lightning bolt on a dark rounded square) into icons/.

Run by hand when the artwork changes; the PNG and ICO files it writes are committed.
Uses only the standard library.
"""
import pathlib
import struct
import zlib

BACKGROUND = (19, 26, 52)
BORDER = (44, 54, 96)
BOLT = (45, 212, 191)
BOLT_POLYGON = [(0.60, 0.08), (0.24, 0.56), (0.47, 0.56), (0.38, 0.92), (0.78, 0.42),
                (0.54, 0.42), (0.66, 0.08)]
SAMPLES = 4


def inside_polygon(x, y, polygon):
    result = False
    j = len(polygon) - 1
    for i, (xi, yi) in enumerate(polygon):
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def inside_rounded_square(x, y, inset, radius):
    lo, hi = inset, 1 - inset
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def render(size):
    pixels = bytearray()
    for row in range(size):
        pixels.append(0)  # PNG filter: none
        for column in range(size):
            totals = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (column + (sx + 0.5) / SAMPLES) / size
                    y = (row + (sy + 0.5) / SAMPLES) / size
                    colour = None
                    if inside_polygon(x, y, BOLT_POLYGON):
                        colour = BOLT
                    elif inside_rounded_square(x, y, 0.04, 0.18):
                        colour = BACKGROUND if inside_rounded_square(x, y, 0.07, 0.15) else BORDER
                    if colour:
                        totals[0] += colour[0]
                        totals[1] += colour[1]
                        totals[2] += colour[2]
                        totals[3] += 255
            count = SAMPLES * SAMPLES
            covered = totals[3] / 255
            if covered:
                pixels.extend(int(totals[c] / covered) for c in range(3))
            else:
                pixels.extend((0, 0, 0))
            pixels.append(int(totals[3] / count))
    return bytes(pixels)


def png(size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(render(size), 9)) + chunk(b"IEND", b""))


def ico(sizes):
    images = [png(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "icons"
    folder.mkdir(exist_ok=True)
    (folder / "32x32.png").write_bytes(png(32))
    (folder / "128x128.png").write_bytes(png(128))
    (folder / "128x128@2x.png").write_bytes(png(256))
    (folder / "icon.ico").write_bytes(ico([16, 32, 48, 64, 128, 256]))


if __name__ == "__main__":
    main()
