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
    "option_normal": (40, 62, 98),
    "option_selected": (70, 118, 186),
    "option_red": (150, 44, 40),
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


# The HUD's stand-ins: discs, rings and panels in a few colours.
def disc(rgba, size=64, ring=0.0):
    def pixel(x, y):
        c = (size - 1) / 2.0
        d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
        outer = max(0.0, min(1.0, c - d + 0.5))
        inner = 1.0 if ring <= 0 else max(0.0, min(1.0, d - (c - ring) + 0.5))
        r, g, b, a = rgba
        return (r, g, b, int(a * outer * inner))
    return pixel


def bar(rgba):
    def pixel(x, y):
        r, g, b, a = rgba
        return (r, g, b, a)
    return pixel


HUD_DISCS = {
    "hud_knob": ((235, 240, 245, 200), 0),
    "hud_knob_pressed": ((255, 255, 255, 255), 0),
    "hud_ring": ((235, 240, 245, 150), 5),
    "hud_ring_pressed": ((255, 255, 255, 230), 6),
    "hud_missile_button": ((40, 70, 110, 210), 0),
    "hud_flare_button": ((90, 60, 30, 210), 0),
    "hud_flare_button_highlight": ((220, 120, 30, 240), 0),
    "hud_round_glow": ((255, 255, 255, 90), 6),
    "hud_missile_icon": ((230, 235, 240, 255), 16),
    "hud_flare_icon": ((255, 190, 80, 255), 0),
    "hud_enhancement_idle": ((50, 60, 80, 210), 0),
    "hud_enhancement_active": ((200, 150, 40, 230), 0),
    "hud_enhancement_icon": ((120, 220, 140, 255), 0),
    "hud_enhancement_icon_active": ((255, 255, 255, 255), 0),
}
HUD_PANELS = {
    "hud_small_button": (30, 45, 70),
    "hud_lever_track": (30, 40, 55),
    "hud_lever_handle": (235, 240, 245),
}
HUD_FRAMES = {
    "hud_lever_outline": (120, 170, 210),
    "hud_lever_outline_brake": (210, 70, 60),
}
HUD_BARS = {
    "hud_lever_fill": (90, 170, 230, 160),
    "hud_bar_back": (20, 25, 35, 200),
    "hud_bar_fill": (90, 220, 110, 255),
    "hud_charge": (135, 229, 253, 255),
}

for name, (rgba, ring) in HUD_DISCS.items():
    png(f"sprites/{name}.png", 64, 64, disc(rgba, ring=ring))
for name, rgb in HUD_PANELS.items():
    png(f"sprites/{name}.png", 64, 64, panel(rgb))
def frame(rgb, size=64, edge=4):
    def pixel(x, y):
        on = min(x, y, size - 1 - x, size - 1 - y) < edge
        return (*rgb, 255 if on else 0)
    return pixel


for name, rgb in HUD_FRAMES.items():
    png(f"sprites/{name}.png", 64, 64, frame(rgb))
for name, rgba in HUD_BARS.items():
    png(f"sprites/{name}.png", 16, 16, bar(rgba))


# The markers' and the radar's stand-ins, white for the code to tint.
def triangle(rgba, size=64):
    def pixel(x, y):
        # Points right: full height at the left edge, a tip at the right.
        half = (size - 1 - x) / 2.0
        inside = abs(y - (size - 1) / 2.0) <= half
        r, g, b, a = rgba
        return (r, g, b, a if inside else 0)
    return pixel


def sea_map(size=128):
    def pixel(x, y):
        grid = x % 32 == 0 or y % 32 == 0
        land = ((x - 80) ** 2 + (y - 40) ** 2) < 400 or ((x - 30) ** 2 + (y - 95) ** 2) < 250
        if land:
            return (120, 150, 90, 230)
        return (40, 80, 120, 200) if not grid else (70, 110, 150, 220)
    return pixel


png("sprites/hud_reticle.png", 64, 64, frame((255, 255, 255)))
png("sprites/hud_disc.png", 64, 64, disc((255, 255, 255, 255)))
png("sprites/hud_thin_ring.png", 64, 64, disc((255, 255, 255, 255), ring=4))
png("sprites/hud_arrow.png", 64, 64, triangle((255, 255, 255, 255)))
png("sprites/hud_white.png", 16, 16, bar((255, 255, 255, 255)))
png("sprites/hud_radar_back.png", 64, 64, disc((15, 25, 40, 170)))
png("sprites/hud_radar_map.png", 128, 128, sea_map())
# Radar pins: jets as arrows (pointing up, the way they fly), ships as panels.
def triangle_up(rgba, size=32):
    def pixel(x, y):
        half = y / 2.0
        inside = abs(x - (size - 1) / 2.0) <= half
        r, g, b, a = rgba
        return (r, g, b, a if inside else 0)
    return pixel


ALLY, ENEMY = (90, 180, 255, 255), (255, 80, 80, 255)
png("sprites/hud_pin_jet_ally.png", 32, 32, triangle_up(ALLY))
png("sprites/hud_pin_jet_enemy.png", 32, 32, triangle_up(ENEMY))
png("sprites/hud_pin_ship_ally.png", 32, 32, panel(ALLY[:3], size=32, radius=6))
png("sprites/hud_pin_ship_enemy.png", 32, 32, panel(ENEMY[:3], size=32, radius=6))


# The chat overlay: the two bubbles (others' and own) and the system rows' icons.
png("sprites/chat_bubble_left.png", 64, 64, panel((236, 238, 242), radius=14, edge=2))
png("sprites/chat_bubble_right.png", 64, 64, panel((255, 236, 160), radius=14, edge=2))
png("sprites/chat_joined.png", 64, 64, disc((80, 190, 110, 255)))
png("sprites/chat_left.png", 64, 64, disc((200, 80, 70, 255)))
png("sprites/chat_promoted.png", 64, 64, triangle_up((240, 200, 60, 255), size=64))
png("sprites/chat_demoted.png", 64, 64, disc((150, 150, 160, 255), ring=8))
png("sprites/chat_panel.png", 64, 64, panel((28, 36, 52), radius=12, edge=2))
# Clan badges: white shapes (the badge colour tints them) and dark symbols
# drawn over them, 128 x 128, edges smoothed by 3 x 3 samples a pixel.
import math


def filled(inside, rgb, size=128, samples=3):
    def pixel(x, y):
        hits = 0
        for sy in range(samples):
            for sx in range(samples):
                u = (x + (sx + 0.5) / samples) / size * 2 - 1
                v = 1 - (y + (sy + 0.5) / samples) / size * 2
                hits += inside(u, v)
        return (*rgb, round(255 * hits / (samples * samples)))
    return pixel


def polygon(points):
    def inside(u, v):
        hit = False
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > v) != (y2 > v) and u < (x2 - x1) * (v - y1) / (y2 - y1) + x1:
                hit = not hit
        return hit
    return inside


def star_points():
    return [(math.cos(math.pi / 2 + i * math.pi / 5) * (0.62 if i % 2 == 0 else 0.26),
             math.sin(math.pi / 2 + i * math.pi / 5) * (0.62 if i % 2 == 0 else 0.26) + 0.02) for i in range(10)]


BADGE_SHAPES = {
    "badge_shape_shield": lambda u, v: (abs(u) < 0.82 and -0.1 < v < 0.85)
    or (v <= -0.1 and (u / 0.82) ** 2 + ((v + 0.1) / 0.9) ** 2 < 1),
    "badge_shape_round": lambda u, v: u * u + v * v < 0.88 ** 2,
    "badge_shape_hexagon": polygon([(math.cos(math.pi / 6 + i * math.pi / 3) * 0.92,
                                     math.sin(math.pi / 6 + i * math.pi / 3) * 0.92) for i in range(6)]),
    "badge_shape_diamond": polygon([(0, 0.95), (0.8, 0), (0, -0.95), (-0.8, 0)]),
}
WINGS = polygon([(-0.7, 0.15), (-0.1, 0.05), (0, -0.35), (0.1, 0.05), (0.7, 0.15), (0.12, -0.08), (0, -0.5),
                 (-0.12, -0.08)])
BADGE_SYMBOLS = {
    "badge_symbol_star": polygon(star_points()),
    "badge_symbol_wings": lambda u, v: WINGS(u, v) or u * u + (v - 0.18) ** 2 < 0.13 ** 2,
    "badge_symbol_bolt": polygon([(0.15, 0.65), (-0.35, -0.05), (-0.02, -0.05), (-0.18, -0.65), (0.35, 0.1),
                                  (0.02, 0.1)]),
}
for name, inside in BADGE_SHAPES.items():
    png(f"sprites/{name}.png", 128, 128, filled(inside, (255, 255, 255)))
for name, inside in BADGE_SYMBOLS.items():
    png(f"sprites/{name}.png", 128, 128, filled(inside, (22, 30, 48)))
