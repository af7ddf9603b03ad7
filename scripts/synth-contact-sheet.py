#!/usr/bin/env python3
"""Contact sheet of virtual fingers: one flat impression of each of 24 fingers made by
`tavolaf synth`, every pattern class among them, in a 6 x 4 grid of thumbnails.

usage: scripts/synth-contact-sheet.py [--tavolaf build/bin/tavolaf] [--seed 1]
                                      [--out docs/synth/contact-sheet.png]

Only the standard library is used (the images are asked for as RAW, the sheet is written as
an 8-bit grey PNG by hand), so the script runs wherever the station builds.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SIDE = 600          # platen side in pixels
SHRINK = 3          # thumbnails are 200 x 200 (3 x 3 pixel means)
COLUMNS, ROWS = 6, 4
GAP = 8             # white between thumbnails
CANDIDATES = 120    # fingers made to choose from (arches are rare: about 7 in 100)
CLASSES = ["arch", "tented arch", "left loop", "right loop", "whorl", "twin loop"]


def make_fingers(tavolaf, seed, folder):
    """Runs tavolaf synth and returns [(path, class name)] in finger order."""
    out = subprocess.run(
        [tavolaf, "synth", "--fingers", str(CANDIDATES), "--impressions", "1",
         "--seed", str(seed), "--format", "raw", "-o", folder],
        check=True, capture_output=True, text=True).stdout
    fingers = []
    for line in out.splitlines():
        path, _, name = line.partition("\t")
        fingers.append((path, name.strip()))
    return sorted(fingers)


def choose(fingers):
    """The first finger of every class present, then the first others, 24 in finger order."""
    count = COLUMNS * ROWS
    chosen = []
    for cls in CLASSES:
        for finger in fingers:
            if finger[1] == cls:
                chosen.append(finger)
                break
    for finger in fingers:
        if len(chosen) == count:
            break
        if finger not in chosen:
            chosen.append(finger)
    missing = [cls for cls in CLASSES if cls not in {f[1] for f in chosen}]
    if missing:
        sys.exit("contact sheet: no finger of class %s among %d" % (", ".join(missing), CANDIDATES))
    return sorted(chosen)


def thumbnail(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != SIDE * SIDE:
        sys.exit("contact sheet: %s is not a %d x %d RAW image" % (path, SIDE, SIDE))
    side = SIDE // SHRINK
    rows = []
    for ty in range(side):
        row = bytearray(side)
        for tx in range(side):
            total = 0
            for dy in range(SHRINK):
                start = (ty * SHRINK + dy) * SIDE + tx * SHRINK
                total += sum(data[start:start + SHRINK])
            row[tx] = (total + SHRINK * SHRINK // 2) // (SHRINK * SHRINK)
        rows.append(row)
    return rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tavolaf", default=os.path.join(here, "..", "build", "bin", "tavolaf"))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", default=os.path.join(here, "..", "docs", "synth", "contact-sheet.png"))
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="contact-sheet-") as folder:
        chosen = choose(make_fingers(args.tavolaf, args.seed, folder))
        side = SIDE // SHRINK
        width = COLUMNS * side + (COLUMNS + 1) * GAP
        height = ROWS * side + (ROWS + 1) * GAP
        sheet = [bytearray(b"\xff" * width) for _ in range(height)]
        for k, (path, _) in enumerate(chosen):
            x0 = GAP + (k % COLUMNS) * (side + GAP)
            y0 = GAP + (k // COLUMNS) * (side + GAP)
            for y, row in enumerate(thumbnail(path)):
                sheet[y0 + y][x0:x0 + side] = row
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    write_png(args.out, width, height, sheet)
    for k, (path, cls) in enumerate(chosen):
        print("%2d  %s  %s" % (k + 1, os.path.basename(path).split(".")[0], cls))
    print("wrote", args.out)


if __name__ == "__main__":
    main()
