#!/usr/bin/env python3
# Writes the flat stand-in UI sprites (64 x 64 rounded panels) as PNG files.
# Run from this folder; the pictures are committed, this only remakes them.
import struct
import zlib

COLOURS = {
    "popup_button_original": (52, 96, 160),
    "popup_button_white": (225, 228, 232),
    "popup_button_green": (46, 150, 80),
    "popup_button_yellow": (222, 176, 40),
    "popup_button_red": (190, 50, 45),
}


def png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def panel(rgb, size=64, radius=10, edge=3):
    def pixel(x, y):
        # Distance outside the rounded corner, for a soft edge.
        cx = min(max(x + 0.5, radius), size - radius)
        cy = min(max(y + 0.5, radius), size - radius)
        d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
        alpha = max(0.0, min(1.0, radius - d + 0.5))
        inner = min(x, y, size - 1 - x, size - 1 - y) < edge
        shade = 0.75 if inner else (1.08 if y < size // 2 else 1.0)
        r, g, b = (min(255, int(c * shade)) for c in rgb)
        return (r, g, b, int(alpha * 255))
    return pixel


for name, rgb in COLOURS.items():
    png(f"sprites/{name}.png", 64, 64, panel(rgb))
