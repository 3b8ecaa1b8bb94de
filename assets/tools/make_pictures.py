#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws every picture of Kovra and writes it in the format the program reads.

Standard library only: ICO, BMP and PNG bytes are put together here.
Run from anywhere; the files land under assets/ next to this script's folder:

  assets/euro.ico                       program icon, 32x32 and every other size
                                        the program shows it at, 16 colours
  assets/icons/hicolor/NxN/apps/kovra.png   desktop icon theme renditions
  assets/flags/*.ico                    the eleven flag icons (32x32, 16x16, 64x64)
  assets/resources/*.bmp, flags/*.png   pictures embedded in the program; a name
                                        ending in @2x is the same picture drawn
                                        for a device pixel ratio of 2

The output is deterministic, so running it again gives the same bytes.
"""

import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The standard 16-colour palette, in the order of the platform's 4-bit pictures.
BLACK = (0, 0, 0)
MAROON = (128, 0, 0)
GREEN = (0, 128, 0)
OLIVE = (128, 128, 0)
NAVY = (0, 0, 128)
PURPLE = (128, 0, 128)
TEAL = (0, 128, 128)
SILVER = (192, 192, 192)
GREY = (128, 128, 128)
RED = (255, 0, 0)
LIME = (0, 255, 0)
YELLOW = (255, 255, 0)
BLUE = (0, 0, 255)
FUCHSIA = (255, 0, 255)
AQUA = (0, 255, 255)
WHITE = (255, 255, 255)
VGA16 = [
    BLACK,
    MAROON,
    GREEN,
    OLIVE,
    NAVY,
    PURPLE,
    TEAL,
    SILVER,
    GREY,
    RED,
    LIME,
    YELLOW,
    BLUE,
    FUCHSIA,
    AQUA,
    WHITE,
]

# A picture is a list of rows; a pixel is an (r, g, b) tuple, or None where the
# picture is transparent (icons only).


# ---------------------------------------------------------------- file formats


def _row_bytes_4bit(row, index):
    out = bytearray()
    for x in range(0, len(row), 2):
        hi = index[row[x]]
        lo = index[row[x + 1]] if x + 1 < len(row) else 0
        out.append((hi << 4) | lo)
    return bytes(out)


def _pad4(data):
    return data + b"\0" * (-len(data) % 4)


def _palette_of(picture, bits, palette16=None):
    """The palette and colour-to-index map for a 4- or 8-bit picture."""
    if bits == 4:
        palette = list(palette16 or VGA16)
    else:
        palette = []
        for row in picture:
            for pixel in row:
                if pixel is not None and pixel not in palette:
                    palette.append(pixel)
        if BLACK not in palette:
            palette.insert(0, BLACK)
        assert len(palette) <= 256, "too many colours for 8 bits"
        palette += [BLACK] * (256 - len(palette))
    index = {}
    for i, colour in enumerate(palette):
        index.setdefault(colour, i)
    index[None] = index[BLACK]  # transparent pixels are black under the mask
    for row in picture:
        for pixel in row:
            assert pixel in index, "colour %r is not in the palette" % (pixel,)
    return palette, index


def _pixel_rows(picture, bits, palette16=None):
    """Bottom-up rows of pixel data, each padded to 4 bytes."""
    width = len(picture[0])
    rows = []
    if bits == 24:
        for row in reversed(picture):
            data = b"".join(bytes((p[2], p[1], p[0])) for p in row)
            rows.append(_pad4(data))
        return b"".join(rows), []
    palette, index = _palette_of(picture, bits, palette16)
    for row in reversed(picture):
        if bits == 4:
            data = _row_bytes_4bit(row, index)
        else:
            data = bytes(index[p] for p in row)
        assert len(row) == width
        rows.append(_pad4(data))
    return b"".join(rows), palette


def _info_header(width, height, bits, image_size, colours):
    return struct.pack(
        "<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 2835, 2835, colours, 0
    )


def _palette_bytes(palette):
    return b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)


def bmp_bytes(picture, bits, palette16=None):
    """A Windows BMP (BITMAPINFOHEADER, uncompressed) of 4, 8 or 24 bits; a 4-bit
    one has the standard 16 colours unless palette16 names others."""
    assert all(p is not None for row in picture for p in row)
    width, height = len(picture[0]), len(picture)
    pixels, palette = _pixel_rows(picture, bits, palette16)
    header = _info_header(width, height, bits, len(pixels), len(palette))
    table = _palette_bytes(palette)
    offset = 14 + len(header) + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return file_header + header + table + pixels


def _mask_bytes(picture):
    width = len(picture[0])
    rows = []
    for row in reversed(picture):
        bits = bytearray((width + 7) // 8)
        for x, pixel in enumerate(row):
            if pixel is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(bits) + b"\0" * (-len(bits) % 4))
    return b"".join(rows)


def ico_bytes(pictures, bits):
    """An icon file holding the given pictures, all of the given colour depth."""
    images = []
    for picture in pictures:
        width, height = len(picture[0]), len(picture)
        pixels, palette = _pixel_rows(picture, bits)
        mask = _mask_bytes(picture)
        header = _info_header(width, height * 2, bits, len(pixels) + len(mask), 0)
        images.append((width, height, header + _palette_bytes(palette) + pixels + mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for width, height, blob in images:
        colour_count = 16 if bits == 4 else 0
        entries += struct.pack(
            "<BBBBHHII", width % 256, height % 256, colour_count, 0, 1, bits, len(blob), offset
        )
        blobs += blob
        offset += len(blob)
    return out + entries + blobs


def png_bytes(rgba_rows):
    """An 8-bit RGBA PNG; each pixel is (r, g, b, a)."""
    width, height = len(rgba_rows[0]), len(rgba_rows)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rgba_rows)

    def chunk(kind, data):
        return (
            struct.pack(">I", len(data))
            + kind
            + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        )

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", ihdr)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def rgba_of(picture):
    return [[(0, 0, 0, 0) if p is None else p + (255,) for p in row] for row in picture]


# ------------------------------------------------------------------ rendering


def render(size_x, size_y, shade):
    """Samples shade(u, v) at each pixel centre; u, v run over 0..1."""
    return [
        [shade((x + 0.5) / size_x, (y + 0.5) / size_y) for x in range(size_x)]
        for y in range(size_y)
    ]


def render_smooth(size_x, size_y, shade, samples=4):
    """Like render, with samples x samples per pixel averaged into RGBA."""
    rows = []
    n = samples * samples
    for y in range(size_y):
        row = []
        for x in range(size_x):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = shade(
                        (x + (sx + 0.5) / samples) / size_x, (y + (sy + 0.5) / samples) / size_y
                    )
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
        rows.append(row)
    return rows


def from_art(art, colours):
    """A picture from rows of characters, each a key of colours."""
    return [[colours[ch] for ch in line] for line in art]


def scale_up(picture, factor):
    return [[p for p in row for _ in range(factor)] for row in picture for _ in range(factor)]


# ------------------------------------------------------------------ Euro sign


def in_euro(u, v, weight=1.0):
    """The Euro sign: an open ring and two bars, in a unit square."""
    cx, cy = 0.56, 0.5
    outer = 0.36
    inner = outer - 0.11 * weight
    dx, dy = u - cx, v - cy
    r = math.hypot(dx, dy)
    angle = math.degrees(math.atan2(-dy, dx))
    if inner <= r <= outer and abs(angle) > 42:
        return True
    half = 0.034 * weight
    for bar_y in (cy - 0.085, cy + 0.085):
        if abs(v - bar_y) <= half and 0.11 <= u <= 0.64:
            return True
    return False


def euro_icon_shade(size, ground, sign, shadow, border, rounded=False):
    """The program icon: a yellow Euro sign with a shadow on a blue ground."""
    step = max(1.0 / size, 0.03)
    weight = 1.25 if size <= 16 else 1.0
    edge = 1.0 / size

    def shade(u, v):
        if rounded:
            radius = 0.16
            qx = max(radius - u, u - (1 - radius), 0)
            qy = max(radius - v, v - (1 - radius), 0)
            dist = math.hypot(qx, qy)
            if dist > radius:
                return None
            on_border = dist > radius - 0.03 or (
                qx == 0 and qy == 0 and min(u, v, 1 - u, 1 - v) < 0.03
            )
            on_border = on_border or min(u, v, 1 - u, 1 - v) < 0.03
        else:
            on_border = min(u, v, 1 - u, 1 - v) < edge
        if in_euro(u, v, weight):
            return sign
        if in_euro(u - step, v - step, weight):
            return shadow
        return border if on_border else ground

    return shade


# At 16 x 16 the sampled sign turns blotchy; this one is drawn by hand.
EURO16 = [
    "................",
    "................",
    "........yyyyy...",
    "......yyyyyyyy..",
    ".....yyy.....y..",
    "....yyy.........",
    "..yyyyyyyyy.....",
    "....yy..........",
    "..yyyyyyyyy.....",
    "....yyy.........",
    ".....yyy.....y..",
    "......yyyyyyyy..",
    "........yyyyy...",
    "................",
    "................",
    "................",
]


def euro16(ground, sign, shadow, border):
    picture = [[sign if ch == "y" else ground for ch in line] for line in EURO16]
    for y in range(15, 0, -1):
        for x in range(15, 0, -1):
            if picture[y][x] == ground and EURO16[y - 1][x - 1] == "y":
                picture[y][x] = shadow
    for i in range(16):
        for x, y in ((i, 0), (i, 15), (0, i), (15, i)):
            picture[y][x] = border
    return picture


PROGRAM_ICON_SIZES = (16, 22, 24, 48, 64)
# The desktop icon theme's sizes: the program icon's, and the larger ones of
# menus, launchers and software centres.
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def euro_icon(size):
    if size == 16:
        return euro16(BLUE, YELLOW, NAVY, NAVY)
    return render(size, size, euro_icon_shade(size, BLUE, YELLOW, NAVY, NAVY))


PNG_GROUND, PNG_SIGN, PNG_SHADOW, PNG_BORDER = (
    (0, 51, 153),
    (255, 204, 0),
    (0, 26, 90),
    (0, 30, 100),
)


def euro_png(size):
    if size == 16:
        picture = euro16(PNG_GROUND, PNG_SIGN, PNG_SHADOW, PNG_BORDER)
        for x, y in ((0, 0), (15, 0), (0, 15), (15, 15)):
            picture[y][x] = None
        return rgba_of(picture)
    shade = euro_icon_shade(size, PNG_GROUND, PNG_SIGN, PNG_SHADOW, PNG_BORDER, rounded=True)
    return render_smooth(size, size, shade)


# ---------------------------------------------------------------- the glyphs


def disabled_of(picture, background):
    """The greyed form of a glyph: its dark pixels in grey with a white relief below
    right; light pixels fall away into the background."""
    height, width = len(picture), len(picture[0])

    def dark(x, y):
        r, g, b = picture[y][x]
        return picture[y][x] != background and (299 * r + 587 * g + 114 * b) < 128000

    out = [[background] * width for _ in range(height)]
    for y in range(height - 1):
        for x in range(width - 1):
            if dark(x, y) and not dark(x + 1, y + 1):
                out[y + 1][x + 1] = WHITE
    for y in range(height):
        for x in range(width):
            if dark(x, y):
                out[y][x] = GREY
    return out


def side_by_side(left, right):
    return [a + b for a, b in zip(left, right)]


# An open door: the leaf swung out to the left, light in the doorway.
DOOR = [
    "................",
    "......kkkkkkkkk.",
    "..kk..kyyyyyyyk.",
    "..kmk.kyyyyyyyk.",
    "..kmmkkyyyyyyyk.",
    "..kmmmkyyyyyyyk.",
    "..kmmmkyyyyyyyk.",
    "..kmmmkyyyyyyyk.",
    "..kmmmkyyyyyyyk.",
    "..kykmkyyyyyyyk.",
    "..kmmmkyyyyyyyk.",
    "..kmmmkyyyyyyyk.",
    "..kmmmkyyyyyyyk.",
    "..kmmkkyyyyyyyk.",
    "..kmk.kkkkkkkkk.",
    "..kk............",
]

CHECK = [
    "................",
    "................",
    "................",
    "............kk..",
    "...........kggk.",
    "..........kggk..",
    ".........kggk...",
    ".kk.....kggk....",
    "kggk...kggk.....",
    ".kggk.kggk......",
    "..kggkggk.......",
    "...kgggk........",
    "....kgk.........",
    ".....k..........",
    "................",
    "................",
]

GLYPH_COLOURS = {".": OLIVE, "k": BLACK, "m": MAROON, "y": YELLOW, "w": SILVER, "g": GREEN}

# The tick's green for light button faces: darker than the standard green, so it
# reads at 4.5:1 or more on the light greys of light themes. It takes the place
# of the standard green in the tick's own 16 colours.
TICK_GREEN = (0, 100, 0)
TICK_PALETTE = [TICK_GREEN if colour == GREEN else colour for colour in VGA16]
# On dark button faces the tick is light green.
TICK_GREEN_ON_DARK = LIME


def glyph(art, colours=GLYPH_COLOURS):
    picture = from_art(art, colours)
    result = side_by_side(picture, disabled_of(picture, OLIVE))
    assert result[-1][0] == OLIVE
    return result


def glyph_strip(normal):
    """The normal image beside its greyed form, on olive."""
    result = side_by_side(normal, disabled_of(normal, OLIVE))
    assert result[-1][0] == OLIVE
    return result


def _segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def _inside(px, py, polygon):
    inside = False
    for (ax, ay), (bx, by) in zip(polygon, polygon[1:] + polygon[:1]):
        if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return inside


def _edge_distance(px, py, polygon):
    return min(
        _segment_distance(px, py, ax, ay, bx, by)
        for (ax, ay), (bx, by) in zip(polygon, polygon[1:] + polygon[:1])
    )


# The 32 x 32 drawings of the glyphs, for a device pixel ratio of 2. They are
# drawn from shapes laid out on the 16 x 16 grid of the hand-drawn images, with
# outlines of one unit of that grid and slanted edges in the finer steps of the
# larger grid.
def door32(x, y):
    """The open door at 32 x 32; x and y are in 16 x 16 units."""
    if 6 <= x < 15 and 1 <= y < 15:
        return YELLOW if 7 <= x < 14 and 2 <= y < 14 else BLACK
    leaf = [(2, 2), (6, 5), (6, 13), (2, 16)]
    if _inside(x, y, leaf):
        if _edge_distance(x, y, leaf) < 1:
            return BLACK
        if math.hypot(x - 3.5, y - 9.5) < 0.6:
            return YELLOW
        return MAROON
    return OLIVE


TICK_LINE = [(2.0, 8.5), (5.5, 12.0), (13.0, 4.5)]


def tick32(green):
    def shade(x, y):
        d = min(_segment_distance(x, y, *a, *b) for a, b in zip(TICK_LINE, TICK_LINE[1:]))
        if d < 0.8:
            return green
        if d < 1.5:
            return BLACK
        return OLIVE

    return shade


def glyph32(shade):
    return [[shade((x + 0.5) / 2, (y + 0.5) / 2) for x in range(32)] for y in range(32)]


# ---------------------------------------------------------- the program picture


def program_picture(scale=1):
    """112 x 138 (times scale): a gold Euro coin on a banknote-blue ground with a
    light frame."""
    width, height = 112, 138
    cx, cy, radius = 56.0, 62.0, 44.0

    def shade(u, v):
        x, y = u * width, v * height
        # Frame and ground.
        if min(x, y, width - x, height - y) < 4:
            return (214, 226, 245)
        if min(x, y, width - x, height - y) < 6:
            return (20, 40, 110)
        t = y / height
        ground = (int(20 + 30 * t), int(50 + 70 * t), int(140 + 90 * t))
        # Wavy guilloche lines at the bottom, like a banknote's pattern.
        if y > 114:
            for k in range(3):
                wave = 120 + 5 * k + 2.0 * math.sin(x / 6.0 + k)
                if abs(y - wave) < 0.8:
                    return (150, 180, 235)
        # The coin: rim, face with a soft light from the upper left, the sign.
        d = math.hypot(x - cx, y - cy)
        if d <= radius:
            if d > radius - 5:
                return (160, 110, 20)
            light = ((cx - 12 - x) + (cy - 12 - y)) / (2 * radius)
            face = (
                int(min(255, 235 + 30 * light)),
                int(min(255, 185 + 45 * light)),
                int(max(0, 40 + 40 * light)),
            )
            su = (x - cx) / (2 * (radius - 8)) + 0.5
            sv = (y - cy) / (2 * (radius - 8)) + 0.5
            if in_euro(su, sv):
                return (20, 40, 120)
            if in_euro(su - 0.025, sv - 0.025):
                return (255, 240, 170)
            return face
        # Coin shadow on the ground.
        if math.hypot(x - cx - 3, y - cy - 3) <= radius:
            return tuple(c // 2 for c in ground)
        return ground

    rows = render_smooth(width * scale, height * scale, shade)
    return [[(p[0], p[1], p[2]) for p in row] for row in rows]


# ------------------------------------------------------------------- the flags


def flag_box(size):
    """Where the flag lies in an icon of the size: left, top, width, height (3:2)."""
    width = size
    height = round(size * 11 / 16)
    return 0, (size - height) // 2, width, height


def vertical_bands(*colours):
    return lambda u, v: colours[min(int(u * len(colours)), len(colours) - 1)]


def horizontal_bands(*colours):
    return lambda u, v: colours[min(int(v * len(colours)), len(colours) - 1)]


def spain(u, v):
    return RED if v < 0.25 or v >= 0.75 else YELLOW


def usa(u, v):
    if u < 0.42 and v < 7 / 13:
        # Stars as a dot pattern on the canton.
        return WHITE if (int(u * 24) % 2 == 1 and int(v * 26) % 2 == 1) else NAVY
    return RED if int(v * 13) % 2 == 0 else WHITE


def uk(u, v):
    x, y = abs(u - 0.5), abs(v - 0.5)
    if x < 0.06 or y < 0.09:
        return RED
    if x < 0.11 or y < 0.17:
        return WHITE
    # The saltire, corner to corner.
    d = min(abs(u - v), abs(u + v - 1)) / math.sqrt(2)
    if d < 0.035:
        return RED
    if d < 0.085:
        return WHITE
    return NAVY


def japan(u, v):
    return RED if math.hypot((u - 0.5) * 1.5, v - 0.5) < 0.3 else WHITE


def switzerland(u, v):
    x, y = abs(u - 0.5), abs(v - 0.5)
    if (x < 0.09 and y < 0.3) or (y < 0.09 and x < 0.3):
        return WHITE
    return RED


QUESTION = [
    ".###.",
    "#...#",
    "....#",
    "...#.",
    "..#..",
    ".....",
    "..#..",
]


def free_banner(u, v):
    """A neutral banner with a question mark, in soft shades (256 colours)."""
    cols, rows = len(QUESTION[0]), len(QUESTION)
    qu, qv = (u - 0.32) / 0.36, (v - 0.12) / 0.76
    if 0 <= qu < 1 and 0 <= qv < 1 and QUESTION[int(qv * rows)][int(qu * cols)] == "#":
        return (40, 40, 90)
    level = int(200 + 50 * (1 - v))
    return (level, level, min(255, level + 20))


FLAGS = [
    ("Flgitaly", vertical_bands(GREEN, WHITE, RED), 4),
    ("Flgusa02", usa, 4),
    ("Flgfran", vertical_bands(BLUE, WHITE, RED), 4),
    ("Flggerm", horizontal_bands(BLACK, RED, YELLOW), 4),
    ("Flgspain", spain, 4),
    ("Flgneth", horizontal_bands(RED, WHITE, NAVY), 4),
    ("Flguk", uk, 4),
    ("Flgjapan", japan, 4),
    ("Flgbelg", vertical_bands(BLACK, YELLOW, RED), 4),
    ("Flgswitz", switzerland, 4),
    ("Free", free_banner, 8),
]


def flag_picture(size, pattern, square=False):
    """The flag in a size x size icon, framed in grey, transparent above and below."""
    left, top, width, height = flag_box(size)
    if square:
        width = height
        left = (size - width) // 2
    # The frame is one pixel wide up to 32 x 32, two at 64 x 64.
    frame = max(1, size // 32)
    picture = [[None] * size for _ in range(size)]
    for y in range(height):
        for x in range(width):
            if min(x, y, width - 1 - x, height - 1 - y) < frame:
                colour = GREY
            else:
                colour = pattern(
                    (x - frame + 0.5) / (width - 2 * frame),
                    (y - frame + 0.5) / (height - 2 * frame),
                )
            picture[top + y][left + x] = colour
    return picture


# ---------------------------------------------------------------------- output


def write(relative, data):
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    icon32, icon16 = euro_icon(32), euro_icon(16)
    # The program's icon at 32 first, then every other size the desktop shows it
    # at: 16 in menus and GNOME's tray, 22 and 24 in KDE's and other panels, 48,
    # and 64 for 32 at a device pixel ratio of 2.
    others = [euro_icon(size) for size in PROGRAM_ICON_SIZES]
    write("euro.ico", ico_bytes([icon32] + others, 4))
    write("resources/euro_icon.bmp", bmp_bytes(icon32, 4))
    for size, picture in zip(PROGRAM_ICON_SIZES, others):
        write("resources/euro_icon_%d.bmp" % size, bmp_bytes(picture, 4))
    write("resources/euro_bitmap.bmp", bmp_bytes(icon32, 4))
    write("resources/euro_bitmap@2x.bmp", bmp_bytes(euro_icon(64), 4))
    for size in HICOLOR_SIZES:
        write("icons/hicolor/%dx%d/apps/kovra.png" % (size, size), png_bytes(euro_png(size)))

    write("resources/exit_glyph.bmp", bmp_bytes(glyph(DOOR), 4))
    write("resources/exit_glyph@2x.bmp", bmp_bytes(glyph_strip(glyph32(door32)), 4))
    on_dark = dict(GLYPH_COLOURS, g=TICK_GREEN_ON_DARK)
    on_light = dict(GLYPH_COLOURS, g=TICK_GREEN)
    write("resources/row_glyph.bmp", bmp_bytes(glyph(CHECK, on_light), 4, TICK_PALETTE))
    write(
        "resources/row_glyph@2x.bmp",
        bmp_bytes(glyph_strip(glyph32(tick32(TICK_GREEN))), 4, TICK_PALETTE),
    )
    write("resources/row_glyph_on_dark.bmp", bmp_bytes(glyph(CHECK, on_dark), 4))
    write(
        "resources/row_glyph_on_dark@2x.bmp",
        bmp_bytes(glyph_strip(glyph32(tick32(TICK_GREEN_ON_DARK))), 4),
    )
    write("resources/program_icon.bmp", bmp_bytes(program_picture(), 24))
    write("resources/program_icon@2x.bmp", bmp_bytes(program_picture(2), 24))

    for name, pattern, bits in FLAGS:
        square = name == "Flgswitz"
        big = flag_picture(32, pattern, square)
        small = flag_picture(16, pattern, square)
        large = flag_picture(64, pattern, square)
        write("flags/%s.ico" % name, ico_bytes([big, small, large], bits))
        write("resources/flags/%s.png" % name, png_bytes(rgba_of(big)))
        write("resources/flags/%s@2x.png" % name, png_bytes(rgba_of(large)))

    # Enlarged previews for a quick look, not installed nor embedded.
    if os.environ.get("KOVRA_PREVIEW"):
        target = os.environ["KOVRA_PREVIEW"]
        previews = {
            "euro32": (icon32, 8),
            "euro16": (icon16, 12),
            "exit": (glyph(DOOR), 10),
            "check": (glyph(CHECK), 10),
            "exit64": (glyph_strip(glyph32(door32)), 5),
            "check64": (glyph_strip(glyph32(tick32(TICK_GREEN))), 5),
        }
        for size in PROGRAM_ICON_SIZES:
            previews["euro%d" % size] = (euro_icon(size), max(2, 256 // size))
        for name, pattern, bits in FLAGS:
            previews[name] = (flag_picture(32, pattern, name == "Flgswitz"), 6)
            previews[name + "16"] = (flag_picture(16, pattern, name == "Flgswitz"), 8)
        for key, (picture, factor) in previews.items():
            with open(os.path.join(target, key + ".png"), "wb") as out:
                out.write(png_bytes(rgba_of(scale_up(picture, factor))))


if __name__ == "__main__":
    main()
