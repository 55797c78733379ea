#!/usr/bin/env python3
# Writes the game's vector art (art/NAME.svg): icons, flags, emblems, card
# pictures and buttons in one flat style (a dark outline, two tones, a soft
# top light). Run from this folder; the files are committed, this only
# remakes them. The drawing rasterises them by sprite name.
import math
import os

INK = "#16202e"


def svg(body, w=128, h=128):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'{body}\n</svg>\n')


def write(name, text):
    path = os.path.join("art", name + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def shade(hex_colour, k):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    f = (lambda c: min(255, int(c + (255 - c) * k))) if k > 0 else (lambda c: max(0, int(c * (1 + k))))
    return "#%02x%02x%02x" % (f(r), f(g), f(b))


def star_points(cx, cy, outer, inner, n=5, turn=-90):
    pts = []
    for i in range(n * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(turn + i * 180 / n)
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return " ".join(pts)


def disc(colour, r=54):
    return (f'<circle cx="64" cy="64" r="{r}" fill="{colour}" stroke="{INK}" stroke-width="6"/>'
            f'<path d="M{64 - r + 10} 58 A{r - 10} {r - 10} 0 0 1 {64 + r - 10} 58" fill="none" '
            f'stroke="{shade(colour, 0.45)}" stroke-width="6" stroke-linecap="round"/>')


# Currencies and fuel.
def coin():
    return svg(disc("#e8b530") + '<text x="64" y="84" font-family="DejaVu Sans" font-weight="bold" font-size="56" '
               f'text-anchor="middle" fill="{shade("#e8b530", -0.45)}">C</text>')


def gem():
    return svg(f'<polygon points="64,10 114,48 64,118 14,48" fill="#38c6e8" stroke="{INK}" stroke-width="6" '
               'stroke-linejoin="round"/>'
               '<polygon points="64,10 86,48 64,118 42,48" fill="#8fe6f8"/>'
               f'<polyline points="14,48 114,48" stroke="{INK}" stroke-width="4" fill="none"/>')


def fuel():
    return svg(f'<rect x="26" y="22" width="76" height="94" rx="12" fill="#d9473b" stroke="{INK}" stroke-width="6"/>'
               f'<rect x="40" y="10" width="30" height="18" rx="4" fill="#8a8f99" stroke="{INK}" stroke-width="5"/>'
               '<path d="M64 44 C50 66 48 74 48 82 A16 16 0 0 0 80 82 C80 74 78 66 64 44 Z" fill="#ffd166"/>')


for name in ("icon_soft", "icon-soft", "CoinPackSmall"):
    write(name, coin())
for name in ("icon_hard", "icon-hard", "DiamondPackSmall"):
    write(name, gem())
write("icon_fuel", fuel())
write("CoinPackBig", svg(''.join(
    f'<g transform="translate({dx} {dy}) scale(0.62)">{disc("#e8b530")}</g>' for dx, dy in ((6, 44), (42, 30), (24, 4)))))
write("DiamondPackBig", svg(''.join(
    f'<g transform="translate({dx} {dy}) scale(0.6)"><polygon points="64,10 114,48 64,118 14,48" fill="#38c6e8" '
    f'stroke="{INK}" stroke-width="8" stroke-linejoin="round"/></g>' for dx, dy in ((4, 46), (48, 46), (26, 6)))))

# Ranks: chevrons for the enlisted, bars for officers, on a shield.
RANKS = {"cdt": ("chevron", 1), "amn": ("chevron", 2), "sgt": ("chevron", 3), "lt": ("bar", 1), "cpt": ("bar", 2),
         "maj": ("star", 1), "col": ("star", 2), "gen": ("star", 3)}
for abbr, (kind, count) in RANKS.items():
    marks = ""
    for i in range(count):
        if kind == "chevron":
            y = 48 + i * 18 - (count - 1) * 9
            marks += f'<polyline points="38,{y + 12} 64,{y - 6} 90,{y + 12}" fill="none" stroke="#ffd166" ' \
                     'stroke-width="10" stroke-linejoin="round" stroke-linecap="round"/>'
        elif kind == "bar":
            x = 64 + (i - (count - 1) / 2) * 22
            marks += f'<rect x="{x - 7}" y="34" width="14" height="48" rx="3" fill="#e8e8f0"/>'
        else:
            x = 64 + (i - (count - 1) / 2) * 30
            marks += f'<polygon points="{star_points(x, 58, 16, 7)}" fill="#ffd166"/>'
    write(f"Ranks/{abbr}", svg(
        f'<path d="M20 14 H108 V62 C108 92 86 108 64 118 C42 108 20 92 20 62 Z" fill="#2f4f7f" stroke="{INK}" '
        f'stroke-width="6" stroke-linejoin="round"/>{marks}'))

# Leagues: a laurel-less medal in the league's metal; divisions as pips.
METALS = {"bronze": "#c07a3f", "silver": "#b7c0cc", "gold": "#e8b530", "platinum": "#7fd3c7", "diamond": "#7fb8ff"}
for league, metal in METALS.items():
    write(f"Leagues/{league}", svg(
        f'<polygon points="40,6 64,40 88,6" fill="#c0392b" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>'
        f'<circle cx="64" cy="78" r="42" fill="{metal}" stroke="{INK}" stroke-width="6"/>'
        f'<polygon points="{star_points(64, 80, 26, 11)}" fill="{shade(metal, 0.5)}" stroke="{shade(metal, -0.4)}" '
        'stroke-width="3"/>'))
for division in (1, 2, 3, 4, 5):
    pips = ''.join(f'<circle cx="{64 + (i - (division - 1) / 2) * 22}" cy="64" r="9" fill="#ffd166" stroke="{INK}" '
                   'stroke-width="3"/>' for i in range(division))
    write(f"Divisions/{division}", svg(f'<rect x="8" y="40" width="112" height="48" rx="24" fill="#2f4f7f" '
                                       f'stroke="{INK}" stroke-width="5"/>{pips}'))

# Lootboxes: a chest in the quality's colour.
QUALITIES = {"Bronze": "#c07a3f", "Silver": "#b7c0cc", "Gold": "#e8b530", "Platinum": "#7fd3c7",
             "Diamond": "#7fb8ff", "Tutorial": "#8fd16a"}
for quality, colour in QUALITIES.items():
    write(f"Lootboxes/{quality}", svg(
        f'<rect x="14" y="52" width="100" height="62" rx="6" fill="{colour}" stroke="{INK}" stroke-width="6"/>'
        f'<path d="M14 56 V44 C14 24 34 16 64 16 C94 16 114 24 114 44 V56 Z" fill="{shade(colour, 0.3)}" '
        f'stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>'
        f'<rect x="54" y="46" width="20" height="26" rx="3" fill="#2b2b2b" stroke="{INK}" stroke-width="4"/>'
        f'<rect x="14" y="80" width="100" height="8" fill="{shade(colour, -0.35)}"/>'))


# Consumables: missiles, the flare and the enhancements, each with a flat
# (one-colour) icon for the HUD.
def missile(colour, fins="#d0d4da"):
    return (f'<g transform="rotate(-45 64 64)"><rect x="54" y="18" width="20" height="84" rx="10" fill="{colour}" '
            f'stroke="{INK}" stroke-width="5"/><polygon points="54,84 38,106 54,100" fill="{fins}" stroke="{INK}" '
            f'stroke-width="4"/><polygon points="74,84 90,106 74,100" fill="{fins}" stroke="{INK}" stroke-width="4"/>'
            '<polygon points="58,108 64,122 70,108" fill="#ff9f1c"/></g>')


CONSUMABLES = {
    "missile_default": missile("#e8e8f0"),
    "missile_fast": missile("#ffd166") + '<path d="M18 30 H44 M12 44 H38" stroke="#ffd166" stroke-width="6" '
                                           'stroke-linecap="round"/>',
    "missile_strong": missile("#d9473b"),
    "missile_tracking": missile("#8fd16a") + '<circle cx="96" cy="32" r="16" fill="none" stroke="#8fd16a" '
                                               'stroke-width="6"/><circle cx="96" cy="32" r="4" fill="#8fd16a"/>',
    "flare": f'<circle cx="64" cy="64" r="22" fill="#ffd166" stroke="{INK}" stroke-width="5"/>' + ''.join(
        f'<line x1="{64 + 30 * math.cos(a):.1f}" y1="{64 + 30 * math.sin(a):.1f}" x2="{64 + 52 * math.cos(a):.1f}" '
        f'y2="{64 + 52 * math.sin(a):.1f}" stroke="#ff9f1c" stroke-width="8" stroke-linecap="round"/>'
        for a in (math.radians(d) for d in range(0, 360, 45))),
    "attack_double_damage": f'<polygon points="70,8 30,70 60,70 50,120 98,52 68,52 84,8" fill="#ff9f1c" '
                            f'stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>',
    "defense_half_damage": f'<path d="M64 10 L108 26 V62 C108 92 88 110 64 120 C40 110 20 92 20 62 V26 Z" '
                           f'fill="#38c6e8" stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>'
                           '<path d="M64 22 V108" stroke="#8fe6f8" stroke-width="8"/>',
    "heal_small": f'<rect x="26" y="26" width="76" height="76" rx="14" fill="#ffffff" stroke="{INK}" '
                  'stroke-width="6"/><path d="M64 42 V86 M42 64 H86" stroke="#2e9650" stroke-width="14" '
                  'stroke-linecap="round"/>',
    "heal_big": f'<rect x="10" y="10" width="108" height="108" rx="18" fill="#2e9650" stroke="{INK}" '
                'stroke-width="6"/><path d="M64 30 V98 M30 64 H98" stroke="#ffffff" stroke-width="20" '
                'stroke-linecap="round"/>',
}
for consumable, body in CONSUMABLES.items():
    write(f"Consumables/{consumable}", svg(disc("#2f4f7f", 60) + body))
    flat = body
    for colour in ("#e8e8f0", "#ffd166", "#d9473b", "#8fd16a", "#ff9f1c", "#38c6e8", "#8fe6f8", "#ffffff",
                   "#2e9650", "#d0d4da", INK):
        flat = flat.replace(f'"{colour}"', '"#ffffff"')
    write(f"Consumables/{consumable}_flat", svg(flat))
write("Consumables/background", svg(f'<rect x="4" y="4" width="120" height="120" rx="20" fill="#223a5e" '
                                    f'stroke="{INK}" stroke-width="6"/>'))

# Decals: marks painted on the airframe (white on clear, so the paint shows).
DECALS = {
    "decal_star": f'<polygon points="{star_points(64, 68, 56, 22)}" fill="#ffffff" stroke="{INK}" stroke-width="5"/>',
    "decal_shark": '<path d="M8 76 C36 40 86 36 120 60 C98 64 92 72 88 86 C70 74 44 74 8 76 Z" fill="#b7c0cc" '
                   f'stroke="{INK}" stroke-width="5"/><path d="M40 74 L48 84 L56 74 L64 84 L72 74" fill="#ffffff" '
                   f'stroke="{INK}" stroke-width="3"/><circle cx="96" cy="58" r="4" fill="{INK}"/>',
    "decal_wings": f'<path d="M64 60 C44 40 20 38 6 44 C22 52 30 60 36 72 C46 70 56 68 64 72 C72 68 82 70 92 72 '
                   f'C98 60 106 52 122 44 C108 38 84 40 64 60 Z" fill="#ffd166" stroke="{INK}" stroke-width="5"/>'
                   f'<circle cx="64" cy="66" r="10" fill="#d9473b" stroke="{INK}" stroke-width="4"/>',
    "decal_skull": f'<path d="M64 14 C34 14 20 34 20 58 C20 74 30 82 38 86 V108 H90 V86 C98 82 108 74 108 58 '
                   f'C108 34 94 14 64 14 Z" fill="#ffffff" stroke="{INK}" stroke-width="6"/>'
                   f'<circle cx="46" cy="60" r="12" fill="{INK}"/><circle cx="82" cy="60" r="12" fill="{INK}"/>'
                   f'<path d="M56 96 V108 M72 96 V108" stroke="{INK}" stroke-width="5"/>',
}
for decal, body in DECALS.items():
    write(f"Decals/{decal}", svg(body))

# Paint jobs: a swatch of the pattern on a rounded card.
SWATCH = '<clipPath id="c"><rect x="8" y="8" width="112" height="112" rx="18"/></clipPath>'
PAINTJOBS = {
    "pattern_stripes": '<rect x="0" y="0" width="128" height="128" fill="#2f4f7f"/>' + ''.join(
        f'<rect x="{x}" y="-20" width="14" height="170" fill="#e8e8f0" transform="rotate(30 64 64)"/>'
        for x in range(-40, 170, 34)),
    "pattern_camo": '<rect x="0" y="0" width="128" height="128" fill="#6b7d4a"/>'
                    '<path d="M10 30 C30 10 50 30 40 50 C30 70 4 56 10 30 Z" fill="#3f4d2a"/>'
                    '<path d="M70 20 C100 10 118 30 104 52 C90 70 64 46 70 20 Z" fill="#a59b6b"/>'
                    '<path d="M30 80 C50 64 84 70 80 96 C76 122 36 118 30 80 Z" fill="#3f4d2a"/>'
                    '<path d="M92 84 C106 78 124 92 116 108 C106 124 84 100 92 84 Z" fill="#a59b6b"/>',
    "skin_kestrel_gold": '<rect x="0" y="0" width="128" height="128" fill="#e8b530"/>'
                         '<path d="M0 80 L128 40 V60 L0 100 Z" fill="#fff1b8"/>',
}
for paint, body in PAINTJOBS.items():
    write(f"PaintJobs/{paint}", svg(f'{SWATCH}<g clip-path="url(#c)">{body}</g><rect x="8" y="8" width="112" '
                                    f'height="112" rx="18" fill="none" stroke="{INK}" stroke-width="6"/>'))

# The aircraft, from above, for the cards (one per presentation model).
# Their shapes and colours are the hangar's models': the Kestrel's swept wings, the Osprey's
# sand delta with its tall fin.
JETS = {
    "jet_model": ("M128 8 L140 60 L228 104 L228 120 L142 108 L138 150 L168 172 L168 184 L128 176 L88 184 L88 172 "
                  "L118 150 L114 108 L28 120 L28 104 L116 60 Z", "#8a9bb0", ""),
    "osprey_model": ("M128 8 L140 46 L220 154 L220 168 L150 164 L146 184 L110 184 L106 164 L36 168 L36 154 "
                     "L116 46 Z", "#d8bd7f", '<rect x="124" y="112" width="8" height="70" rx="3" fill="#93794a"/>'),
}
for jet, (outline, colour, marks) in JETS.items():
    write(f"Aircraft/{jet}", svg(
        f'<path d="{outline}" fill="{colour}" stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>'
        f'{marks}<path d="M128 22 L134 64 L122 64 Z" fill="#38c6e8"/>', 256, 192))

# Buttons and cards: rounded panels in the state's colour.
PANELS = {
    "CustomizationButtonPrice": "#2e9650", "CustomizationButtonSelect": "#3460a0",
    "CustomizationButtonDeselect": "#8a8f99", "CustomizationButtonUnavailable": "#4a4f58",
    "UpgradeButtonUpgradeable": "#2e9650", "UpgradeButtonUpgrading": "#deb028",
    "UpgradeButtonClaimable": "#3460a0", "UpgradeButtonMaxed": "#4a4f58",
    "CardActive": "#25406a", "CardSelected": "#3d6fb0", "CardIdle": "#172438",
}
for panel, colour in PANELS.items():
    write(panel, svg(f'<rect x="3" y="3" width="122" height="122" rx="16" fill="{colour}" stroke="{INK}" '
                     f'stroke-width="5"/><rect x="10" y="10" width="108" height="40" rx="10" '
                     f'fill="{shade(colour, 0.15)}"/>'))

# Flags: the player's country (plain designs of our own drawing).
def bands(colours, vertical=True):
    n = len(colours)
    if vertical:
        return ''.join(f'<rect x="{i * 128 / n:.2f}" y="0" width="{128 / n + 0.5:.2f}" height="88" fill="{c}"/>'
                       for i, c in enumerate(colours))
    return ''.join(f'<rect x="0" y="{i * 88 / n:.2f}" width="128" height="{88 / n + 0.5:.2f}" fill="{c}"/>'
                   for i, c in enumerate(colours))


FLAGS = {
    "default": '<rect width="128" height="88" fill="#5a6b80"/><polygon points="' + star_points(64, 46, 30, 12) +
               '" fill="#e8e8f0"/>',
    "FR": bands(["#1f4aa8", "#ffffff", "#d9302b"]),
    "IT": bands(["#1f8a48", "#ffffff", "#d9302b"]),
    "DE": bands(["#151515", "#d9302b", "#f2c200"], False),
    "NL": bands(["#c1272d", "#ffffff", "#21468b"], False),
    "ES": bands(["#c60b1e", "#ffc400", "#ffc400", "#c60b1e"], False),
    "JP": '<rect width="128" height="88" fill="#ffffff"/><circle cx="64" cy="44" r="26" fill="#c8102e"/>',
    "BR": '<rect width="128" height="88" fill="#1f8a48"/><polygon points="64,10 118,44 64,78 10,44" fill="#f2c200"/>'
          '<circle cx="64" cy="44" r="18" fill="#1f3a93"/>',
    "IN": bands(["#ff9933", "#ffffff", "#138808"], False) + '<circle cx="64" cy="44" r="10" fill="none" '
          'stroke="#000080" stroke-width="3"/>',
    "MX": bands(["#006847", "#ffffff", "#ce1126"]) + '<circle cx="64" cy="44" r="9" fill="#8b5a2b"/>',
    "CA": '<rect width="128" height="88" fill="#ffffff"/><rect width="32" height="88" fill="#d52b1e"/>'
          '<rect x="96" width="32" height="88" fill="#d52b1e"/><polygon points="' + star_points(64, 46, 22, 10, 5) +
          '" fill="#d52b1e"/>',
    "US": ''.join(f'<rect x="0" y="{i * 88 / 7:.2f}" width="128" height="{88 / 7 + 0.5:.2f}" '
                  f'fill="{"#b22234" if i % 2 == 0 else "#ffffff"}"/>' for i in range(7)) +
          '<rect width="56" height="50" fill="#3c3b6e"/>' + ''.join(
              f'<circle cx="{10 + x * 12}" cy="{10 + y * 10}" r="2.5" fill="#ffffff"/>'
              for x in range(4) for y in range(4)),
    "GB": '<rect width="128" height="88" fill="#1f3a93"/><path d="M0 0 L128 88 M128 0 L0 88" stroke="#ffffff" '
          'stroke-width="16"/><path d="M0 0 L128 88 M128 0 L0 88" stroke="#c8102e" stroke-width="6"/>'
          '<path d="M64 0 V88 M0 44 H128" stroke="#ffffff" stroke-width="26"/>'
          '<path d="M64 0 V88 M0 44 H128" stroke="#c8102e" stroke-width="14"/>',
    "AU": '<rect width="128" height="88" fill="#1f3a93"/><polygon points="' + star_points(32, 64, 12, 5, 7) +
          '" fill="#ffffff"/>' + ''.join(f'<polygon points="{star_points(x, y, 7, 3, 7)}" fill="#ffffff"/>'
                                          for x, y in ((96, 20), (110, 40), (86, 46), (98, 70))),
    "ZA": bands(["#d9302b", "#ffffff", "#1f3a93"], False) + '<polygon points="0,0 54,44 0,88" fill="#1f8a48"/>',
    "KR": '<rect width="128" height="88" fill="#ffffff"/><circle cx="64" cy="44" r="22" fill="#cd2e3a"/>'
          '<path d="M42 44 A11 11 0 0 0 64 44 A11 11 0 0 1 86 44 A22 22 0 0 1 42 44 Z" fill="#0047a0"/>',
}
for code, body in FLAGS.items():
    write(f"Flags/{code}", svg(f'<clipPath id="f"><rect width="128" height="88" rx="8"/></clipPath>'
                               f'<g clip-path="url(#f)">{body}</g><rect x="1.5" y="1.5" width="125" height="85" '
                               f'rx="8" fill="none" stroke="{INK}" stroke-width="3"/>', 128, 88))

# The top bar's icon buttons and the fuel tank's bars.
GEAR_TEETH = ''.join(f'<rect x="56" y="8" width="16" height="22" rx="3" fill="#d0d4da" stroke="{INK}" stroke-width="4" '
                     f'transform="rotate({a} 64 64)"/>' for a in range(0, 360, 45))
write("icon_settings", svg(GEAR_TEETH + f'<circle cx="64" cy="64" r="38" fill="#d0d4da" stroke="{INK}" stroke-width="6"/>'
                           f'<circle cx="64" cy="64" r="14" fill="#2f4f7f" stroke="{INK}" stroke-width="5"/>'))
write("icon_chat", svg(f'<path d="M14 24 H114 V88 H56 L30 112 V88 H14 Z" fill="#ffffff" stroke="{INK}" stroke-width="6" '
                       'stroke-linejoin="round"/>' + ''.join(f'<circle cx="{x}" cy="56" r="8" fill="#3460a0"/>'
                                                             for x in (40, 64, 88))))
write("icon_leaderboard", svg(
    f'<rect x="44" y="30" width="40" height="88" rx="4" fill="#e8b530" stroke="{INK}" stroke-width="6"/>'
    f'<rect x="8" y="58" width="38" height="60" rx="4" fill="#b7c0cc" stroke="{INK}" stroke-width="6"/>'
    f'<rect x="82" y="76" width="38" height="42" rx="4" fill="#c07a3f" stroke="{INK}" stroke-width="6"/>'
    f'<text x="64" y="70" font-family="DejaVu Sans" font-weight="bold" font-size="30" text-anchor="middle" '
    f'fill="{INK}">1</text>'))
# The fuel tank's fill: ten cells, so the player counts the charges as the
# fill crops them from the left.
def tank_cells(colour, cells=10):
    pitch = 234 / cells
    return ''.join(f'<rect x="{3 + i * pitch + 2:.1f}" y="6" width="{pitch - 4:.1f}" height="108" rx="8" '
                   f'fill="{colour}" stroke="{INK}" stroke-width="5"/>'
                   f'<rect x="{3 + i * pitch + 7:.1f}" y="14" width="{pitch - 14:.1f}" height="28" rx="5" '
                   f'fill="{shade(colour, 0.35)}"/>' for i in range(cells))


for bar, colour in (("FuelTankFill", "#ff9f1c"), ("FuelTankGlow", "#ffd166")):
    write(bar, svg(tank_cells(colour), 240, 120))

# The plain button: a light panel with a dark rim and a soft lower shade,
# drawn sliced (16 of its 64 units a side stay unstretched).
write("button_panel", svg('<rect x="3" y="3" width="122" height="122" rx="22" fill="#eef1f5" stroke="#5b6b80" '
                          'stroke-width="5"/><rect x="8" y="70" width="112" height="48" rx="18" fill="#d9dee6"/>'
                          '<rect x="8" y="62" width="112" height="20" fill="#d9dee6"/>'))

# The same panel lit up, for a button with something waiting (a box to open).
write("button_panel_lit", svg('<rect x="3" y="3" width="122" height="122" rx="22" fill="#ffe28a" stroke="#a86b00" '
                              'stroke-width="5"/><rect x="8" y="70" width="112" height="48" rx="18" fill="#ffc93c"/>'
                              '<rect x="8" y="62" width="112" height="20" fill="#ffc93c"/>'))

# The hub's quest widget: a checklist, gold while its chest waits, and the
# arrow that slides the widget open.
for name, paper in (("icon_quests", "#eef1f5"), ("icon_quests_ready", "#ffd166")):
    write(name, svg(f'<rect x="20" y="10" width="88" height="108" rx="12" fill="{paper}" stroke="{INK}" stroke-width="6"/>'
                    + "".join(f'<path d="M34 {y} l8 8 l14 -16" fill="none" stroke="#2e9650" stroke-width="7" '
                              f'stroke-linecap="round" stroke-linejoin="round"/><rect x="64" y="{y - 2}" width="32" '
                              f'height="8" rx="4" fill="{INK}"/>' for y in (36, 64, 92))))
write("icon_arrow", svg(f'<path d="M44 24 L88 64 L44 104" fill="none" stroke="{INK}" stroke-width="14" '
                        'stroke-linecap="round" stroke-linejoin="round"/>'))

# Inline icons of texts: quest points, the store, the clock of countdowns, a clan's honour and members.
write("icon-score", svg(f'<polygon points="{star_points(64, 68, 58, 24)}" fill="#ffd166" stroke="{INK}" '
                        'stroke-width="6" stroke-linejoin="round"/>'))
write("icon-store", svg(f'<path d="M22 44 H106 L98 116 H30 Z" fill="#2e9650" stroke="{INK}" stroke-width="6" '
                        f'stroke-linejoin="round"/><path d="M44 52 V36 A20 20 0 0 1 84 36 V52" fill="none" '
                        f'stroke="{INK}" stroke-width="7" stroke-linecap="round"/>'))
write("icon-honor", svg(f'<path d="M64 10 L110 26 V62 C110 92 90 110 64 120 C38 110 18 92 18 62 V26 Z" fill="#c9a227" '
                        f'stroke="{INK}" stroke-width="7" stroke-linejoin="round"/><polygon points="{star_points(64, 64, 28, 12)}" '
                        f'fill="#fff3c4"/>'))
write("icon-members", svg(f'<circle cx="44" cy="44" r="18" fill="#8fb8de" stroke="{INK}" stroke-width="6"/>'
                          f'<circle cx="86" cy="44" r="18" fill="#8fb8de" stroke="{INK}" stroke-width="6"/>'
                          f'<path d="M14 112 C14 82 74 82 74 112 Z" fill="#8fb8de" stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>'
                          f'<path d="M56 112 C56 82 116 82 116 112 Z" fill="#8fb8de" stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>'))
write("icon-clock", svg(f'<circle cx="64" cy="64" r="52" fill="#eef1f5" stroke="{INK}" stroke-width="8"/>'
                        f'<path d="M64 30 V64 L86 78" fill="none" stroke="{INK}" stroke-width="8" '
                        'stroke-linecap="round" stroke-linejoin="round"/>'))
# The padlock of a card not yet unlocked.
write("icon-lock", svg(f'<path d="M40 58 V42 C40 14 88 14 88 42 V58" fill="none" stroke="{INK}" stroke-width="10" '
                       'stroke-linecap="round"/><path d="M40 58 V42 C40 14 88 14 88 42 V58" fill="none" '
                       'stroke="#c9d2de" stroke-width="4" stroke-linecap="round"/>'
                       f'<rect x="24" y="56" width="80" height="60" rx="12" fill="#f2c94c" stroke="{INK}" stroke-width="7"/>'
                       f'<circle cx="64" cy="82" r="8" fill="{INK}"/><rect x="60" y="84" width="8" height="18" rx="3" '
                       f'fill="{INK}"/>'))

# The settings screen: a row panel, a switch (track and knob), a check box
# and its mark, and the tabs (plain and chosen). Panels are drawn sliced.
write("settings_row", svg('<rect x="3" y="3" width="122" height="122" rx="18" fill="#1d2d44" fill-opacity="0.92" '
                          'stroke="#3b5272" stroke-width="4"/>'))
write("settings_choice", svg('<rect x="3" y="3" width="122" height="122" rx="18" fill="#2f5b94" stroke="#8fb8de" '
                             'stroke-width="5"/><rect x="10" y="10" width="108" height="36" rx="12" fill="#3d6fb0"/>'))
# Green left of the knob, grey right of it: the knob's side tells on from off.
write("switch_track", svg('<clipPath id="t"><rect x="4" y="4" width="120" height="56" rx="28"/></clipPath>'
                          '<g clip-path="url(#t)"><rect x="0" y="0" width="64" height="64" fill="#2e9650"/>'
                          '<rect x="64" y="0" width="64" height="64" fill="#4a5a70"/></g>'
                          '<rect x="4" y="4" width="120" height="56" rx="28" fill="none" stroke="#0f1a2a" '
                          'stroke-width="6"/>', 128, 64))
write("switch_knob", svg(f'<circle cx="32" cy="32" r="26" fill="#eef1f5" stroke="{INK}" stroke-width="5"/>'
                         '<circle cx="32" cy="26" r="12" fill="#ffffff"/>', 64, 64))
write("checkbox_box", svg('<rect x="6" y="6" width="52" height="52" rx="12" fill="#0f1a2a" stroke="#8fb8de" '
                          'stroke-width="6"/>', 64, 64))
write("checkbox_mark", svg('<path d="M16 33 L28 45 L50 19" fill="none" stroke="#5fd38a" stroke-width="10" '
                           'stroke-linecap="round" stroke-linejoin="round"/>', 64, 64))
write("tab_panel", svg('<rect x="3" y="3" width="122" height="122" rx="18" fill="#22344f" stroke="#3b5272" '
                       'stroke-width="4"/>'))
write("tab_panel_selected", svg('<rect x="3" y="3" width="122" height="122" rx="18" fill="#3d6fb0" stroke="#d9e8f7" '
                                'stroke-width="5"/><rect x="10" y="10" width="108" height="40" rx="12" fill="#4f82c4"/>'))
write("dropdown_arrow", svg('<path d="M12 22 L32 44 L52 22" fill="none" stroke="#d9e8f7" stroke-width="9" '
                            'stroke-linecap="round" stroke-linejoin="round"/>', 64, 64))
# The frame the chosen tab of the battle screen draws around its content.
write("tab_frame", svg('<rect x="4" y="4" width="120" height="120" rx="20" fill="#3d6fb0" fill-opacity="0.12" '
                       'stroke="#8fb8de" stroke-width="5"/>'))
# The hub's side entries (chests, quests, clan): a dark panel with a light
# rim and a top light, lit gold while something waits. Drawn sliced.
write("hub_panel", svg('<rect x="3" y="3" width="122" height="122" rx="20" fill="#1d2d44" stroke="#8fb8de" '
                       'stroke-width="4"/><rect x="10" y="10" width="108" height="34" rx="12" fill="#2a4062"/>'))
write("hub_panel_lit", svg('<rect x="3" y="3" width="122" height="122" rx="20" fill="#4a3a12" stroke="#ffd166" '
                           'stroke-width="5"/><rect x="10" y="10" width="108" height="34" rx="12" fill="#7a5e18"/>'))


# The hub's entries: the bottom row and the right column on the dark hub
# panel (the battle entry on its own warm panel, the way into a match), each
# with its icon.
def hub_entry_art():
    write("hub_battle", svg('<rect x="3" y="3" width="122" height="122" rx="20" fill="#b8431f" stroke="#ffd166" '
                            'stroke-width="5"/><rect x="10" y="10" width="108" height="38" rx="12" fill="#d8642e"/>'
                            '<rect x="10" y="96" width="108" height="20" rx="8" fill="#8f3214"/>'))
    write("icon_battle", svg(f'<circle cx="64" cy="64" r="42" fill="none" stroke="{INK}" stroke-width="16"/>'
                             '<circle cx="64" cy="64" r="42" fill="none" stroke="#ffd166" stroke-width="8"/>'
                             + ''.join(f'<path d="{d}" stroke="{INK}" stroke-width="16" stroke-linecap="round"/>'
                                       f'<path d="{d}" stroke="#ffffff" stroke-width="7" stroke-linecap="round"/>'
                                       for d in ("M64 8 V36", "M64 92 V120", "M8 64 H36", "M92 64 H120"))
                             + f'<circle cx="64" cy="64" r="11" fill="#d9473b" stroke="{INK}" stroke-width="5"/>'))
    write("icon_aircraft", svg(
        '<g transform="translate(-7.7 10.2) scale(0.56)">'
        f'<path d="{JETS["jet_model"][0]}" fill="#b7c7da" stroke="{INK}" stroke-width="12" stroke-linejoin="round"/>'
        '<path d="M128 22 L134 64 L122 64 Z" fill="#38c6e8"/></g>'))
    write("icon_upgrade", svg(f'<rect x="14" y="92" width="100" height="22" rx="8" fill="#8a9bb0" stroke="{INK}" '
                              'stroke-width="6"/>'
                              f'<path d="M64 12 L106 56 H80 V92 H48 V56 H22 Z" fill="#5fd38a" stroke="{INK}" '
                              'stroke-width="6" stroke-linejoin="round"/>'
                              '<path d="M64 24 L88 50" stroke="#b8f0cb" stroke-width="6" stroke-linecap="round"/>'))
    write("icon_customize", svg(
        f'<path d="M84 14 L114 44 L62 96 L32 66 Z" fill="#d0d4da" stroke="{INK}" stroke-width="6" '
        'stroke-linejoin="round"/>'
        f'<path d="M32 66 L62 96 C52 116 28 120 10 118 C16 108 12 84 32 66 Z" fill="#d9473b" stroke="{INK}" '
        'stroke-width="6" stroke-linejoin="round"/>'
        '<path d="M90 26 L102 38" stroke="#ffffff" stroke-width="6" stroke-linecap="round"/>'))
    # The battle screen's empty loadout slot: a dark socket with a faint plus.
    write("loadout_slot_empty", svg('<rect x="4" y="4" width="120" height="120" rx="18" fill="#141d2b" '
                                    'stroke="#3b5272" stroke-width="5"/>'
                                    '<path d="M64 44 V84 M44 64 H84" stroke="#3b5272" stroke-width="8" '
                                    'stroke-linecap="round"/>'))
    # The arrow that slides the hub's quests entry open, light on its dark panel.
    write("icon_arrow_light", svg('<path d="M44 24 L88 64 L44 104" fill="none" stroke="#eef1f5" stroke-width="14" '
                                  'stroke-linecap="round" stroke-linejoin="round"/>'))


hub_entry_art()


# The shared chrome on the dark screens: the top bar's back and "+" buttons
# and the small arrows and close of a dark panel. Light marks on the dark
# hub panel, the "+" in the green of a purchase.
def chrome_art():
    write("button_add", svg('<circle cx="64" cy="64" r="58" fill="#1d2d44" stroke="#8fb8de" stroke-width="6"/>'
                            '<path d="M26 52 A40 40 0 0 1 102 52" fill="none" stroke="#2a4062" stroke-width="10" '
                            'stroke-linecap="round"/>'
                            f'<path d="M64 32 V96 M32 64 H96" stroke="{INK}" stroke-width="26" stroke-linecap="round"/>'
                            '<path d="M64 32 V96 M32 64 H96" stroke="#5fd38a" stroke-width="14" '
                            'stroke-linecap="round"/>'))
    write("icon_close_light", svg('<path d="M32 32 L96 96 M96 32 L32 96" fill="none" stroke="#eef1f5" '
                                  'stroke-width="16" stroke-linecap="round"/>'))


chrome_art()
