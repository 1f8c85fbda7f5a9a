#!/usr/bin/env python3
"""The README's pictures drawn by a real SVG renderer (rsvg-convert, librsvg) keep the screen's
cell grid: every cell of the PNG shows only its own background and glyph colours, every glyph
has ink in its own cell and every blank none, line-drawing glyphs sit where the grid puts them
and shades cover their whole cell.

    picture_grid_test.py SCREEN_PICTURES

makes the pictures afresh with SCREEN_PICTURES --with-cells, whose <name>.txt (the screen's
characters and attributes, as the golden screens have them) says what each cell must show.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CELL_W, CELL_H = 9, 16
VGA = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
       (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
       (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
       (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
VERTICAL = set("│║")
HORIZONTAL = set("─═")
SHADES = set("░▒▓")


def read_png(path):
    """RGB rows of an 8-bit, non-interlaced RGB or RGBA PNG, as rsvg-convert writes it."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG format"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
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
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def read_cells(path):
    """The characters and attributes of a screen in the golden screens' text form."""
    lines = open(path, encoding="utf-8").read().split("\n")
    split = lines.index("-- attributes")
    chars = lines[:split]
    letters = lines[split + 1:split + 1 + len(chars)]
    legend = {}
    for line in lines[split + 1 + len(chars):]:
        if line.startswith("--") or not line:
            break
        legend[line[0]] = int(line[2:], 16)
    return [[(ch, legend[a]) for ch, a in zip(text, attrs)] for text, attrs in zip(chars, letters)]


def ink(pixel, fg, bg):
    """How far `pixel` lies from `bg` towards `fg` (0 to 1), and its distance off that line."""
    d = [f - b for f, b in zip(fg, bg)]
    v = [p - b for p, b in zip(pixel, bg)]
    length2 = sum(x * x for x in d) or 1
    t = max(0.0, min(1.0, sum(a * b for a, b in zip(v, d)) / length2))
    off = sum((v[i] - t * d[i]) ** 2 for i in range(3)) ** 0.5
    return t, off


def check_cell(rows, r, c, ch, attr):
    fg, bg = VGA[attr & 0x0F], VGA[attr >> 4]
    x0, y0 = c * CELL_W, r * CELL_H
    blank = ch in (" ", "\u00a0") or fg == bg
    where = f"cell {r},{c} {ch!r} attribute {attr:02X}"
    inked = []  # (x, y) of pixels nearer the foreground than the background
    for y in range(y0, y0 + CELL_H):
        for x in range(x0, x0 + CELL_W):
            t, off = ink(rows[y][x], fg, bg)
            if off > 24:
                return f"{where}: pixel {x},{y} {rows[y][x]} is neither its foreground nor its background"
            if t >= 0.5:
                inked.append((x, y))
    if blank:
        # A neighbour's glyph may touch the outermost column.
        stray = [p for p in inked if x0 < p[0] < x0 + CELL_W - 1]
        return f"{where}: a blank with ink at {stray[0]}" if stray else None
    if not inked:
        return f"{where}: no ink"
    xs = [x for x, _ in inked]
    if ch in VERTICAL:
        centre = sum(xs) / len(xs) + 0.5
        if abs(centre - (x0 + CELL_W / 2)) > 1.5:
            return f"{where}: the line's centre is at x {centre:.1f}, not {x0 + CELL_W / 2}"
        if min(y for _, y in inked) > y0 or max(y for _, y in inked) < y0 + CELL_H - 1:
            return f"{where}: the line does not reach the cells above and below"
    if ch in HORIZONTAL and (min(xs) > x0 or max(xs) < x0 + CELL_W - 1):
        return f"{where}: the line does not reach both sides of its cell (x {min(xs)} to {max(xs)})"
    if ch in SHADES and (min(xs) > x0 + 1 or max(xs) < x0 + CELL_W - 2):
        return f"{where}: the shade does not cover its cell (x {min(xs)} to {max(xs)})"
    return None


def main():
    if len(sys.argv) != 2:
        print("usage: picture_grid_test.py SCREEN_PICTURES", file=sys.stderr)
        return 2
    if shutil.which("rsvg-convert") is None:
        print("rsvg-convert is missing (Debian package librsvg2-bin; ./install-deps installs it)", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([sys.argv[1], "--with-cells", work], check=True, stdout=subprocess.DEVNULL)
        names = sorted(n[:-4] for n in os.listdir(work) if n.endswith(".svg"))
        assert names, "no pictures made"
        failures = 0
        for name in names:
            png = os.path.join(work, name + ".png")
            subprocess.run(["rsvg-convert", "-o", png, os.path.join(work, name + ".svg")], check=True)
            cells = read_cells(os.path.join(work, name + ".txt"))
            width, height, rows = read_png(png)
            if (width, height) != (len(cells[0]) * CELL_W, len(cells) * CELL_H):
                print(f"{name}: the PNG is {width}x{height}", file=sys.stderr)
                failures += 1
                continue
            problems = [p for r, line in enumerate(cells) for c, (ch, attr) in enumerate(line)
                        if (p := check_cell(rows, r, c, ch, attr))]
            for p in problems[:10]:
                print(f"{name}: {p}", file=sys.stderr)
            if problems:
                print(f"{name}: {len(problems)} cells off the grid", file=sys.stderr)
                failures += 1
            else:
                print(f"{name}: {len(cells)}x{len(cells[0])} cells on the grid")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
