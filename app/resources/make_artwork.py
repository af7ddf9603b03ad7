#!/usr/bin/env python3
"""Writes the station's artwork as SVG files into bitmaps/, named by resource id.

The finger buttons sit at fixed page positions over the two-hands picture, so the hands are drawn
from those positions: each fingertip lies under its button's centre. Run it again after changing
a colour or a shape; the SVG files are what the build uses.
"""
import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bitmaps")

SKIN = "#f3dccb"
SKIN_EDGE = "#b88f76"
NAIL = "#fbeee4"
INK = "#1d3557"
ACCENT = "#2f6fd0"
ROLL = "#2e9d57"
MAGENTA = "#ff00ff"
# The button face: the picture's background and the halo of every marker, so that the buttons'
# transparent edges meet the colour they are drawn on.
FACE = "#efefef"

# Picture 130 spans 264 x 165 pixels at page pixel (18, 119); buttons are 20 x 20 at these page
# positions (slot order: right little .. right thumb, left thumb .. left little).
PICTURE_ORIGIN = (18, 119)
BUTTONS = {
    "RL": (258, 155), "RR": (238, 134), "RM": (215, 126), "RI": (189, 136), "RT": (153, 192),
    "LT": (127, 192), "LI": (91, 136), "LM": (65, 126), "LR": (43, 134), "LL": (22, 155),
}
# Resource ids of the plain, flat and roll bitmap of each finger.
BITMAPS = {
    "RL": (131, 145, 164), "RR": (132, 143, 166), "RM": (133, 144, 165), "RI": (134, 146, 159),
    "RT": (135, 142, 167), "LT": (136, 147, 163), "LI": (140, 141, 158), "LM": (139, 149, 161),
    "LR": (138, 148, 162), "LL": (137, 150, 160),
}


def tip(name):
    x, y = BUTTONS[name]
    return (x + 10 - PICTURE_ORIGIN[0], y + 10 - PICTURE_ORIGIN[1])


def write(resource_id, svg):
    with open(os.path.join(OUT, f"{resource_id}.svg"), "w") as f:
        f.write(svg)


def hands():
    w, h = 264, 165
    parts_edge, parts_fill, nails = [], [], []

    def finger(base, end, width):
        (bx, by), (ex, ey) = base, end
        # Stop short of the button's centre: the marker floats just beyond the fingertip.
        dx, dy = ex - bx, ey - by
        n = math.hypot(dx, dy)
        ux, uy = dx / n, dy / n
        ex2, ey2 = ex - ux * 15, ey - uy * 15
        seg = f'x1="{bx:.1f}" y1="{by:.1f}" x2="{ex2:.1f}" y2="{ey2:.1f}"'
        parts_edge.append(f'<line {seg} stroke="{SKIN_EDGE}" stroke-width="{width + 2.4}" stroke-linecap="round"/>')
        parts_fill.append(f'<line {seg} stroke="{SKIN}" stroke-width="{width}" stroke-linecap="round"/>')
        nx, ny = ex2 - ux * 3.5, ey2 - uy * 3.5
        angle = math.degrees(math.atan2(uy, ux)) + 90
        nails.append(f'<ellipse cx="{nx:.1f}" cy="{ny:.1f}" rx="{width * 0.28:.1f}" ry="{width * 0.2:.1f}" '
                     f'transform="rotate({angle:.1f} {nx:.1f} {ny:.1f})" fill="{NAIL}" stroke="{SKIN_EDGE}" stroke-width="0.6"/>')

    def hand(side):
        # side -1: left hand (on the left), +1: right hand.
        cx = 66 if side < 0 else 198
        palm = f'<rect x="{cx - 40}" y="90" width="80" height="68" rx="28" ry="24"'
        parts_edge.append(palm + f' fill="{SKIN_EDGE}" transform="translate(0 0)" stroke="{SKIN_EDGE}" stroke-width="2.4"/>')
        parts_fill.append(palm + f' fill="{SKIN}"/>')
        names = ["LL", "LR", "LM", "LI"] if side < 0 else ["RI", "RM", "RR", "RL"]
        bases = [cx - 28, cx - 10, cx + 8, cx + 26] if side < 0 else [cx - 26, cx - 8, cx + 10, cx + 28]
        widths = [13, 15, 16, 15] if side < 0 else [15, 16, 15, 13]
        for name, bx, fw in zip(names, bases, widths):
            finger((bx, 112), tip(name), fw)
        thumb = "LT" if side < 0 else "RT"
        finger((cx + 26 * -side * -1, 140), tip(thumb), 18)

    hand(-1)
    hand(+1)
    body = "\n  ".join(parts_edge + parts_fill + nails)
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">
  <rect width="{w}" height="{h}" fill="{FACE}"/>
  {body}
  <text x="66" y="150" font-family="DejaVu Sans, Arial, sans-serif" font-size="10" fill="#7a8696" text-anchor="middle">LEFT</text>
  <text x="198" y="150" font-family="DejaVu Sans, Arial, sans-serif" font-size="10" fill="#7a8696" text-anchor="middle">RIGHT</text>
</svg>
'''


def marker(kind):
    # 20 x 20, magenta is the transparent colour; drawn without smoothing by the button.
    if kind == "plain":
        inner = f'<circle cx="10" cy="10" r="7.5" fill="#ffffff" stroke="#8a96a8" stroke-width="2"/>'
    elif kind == "flat":
        inner = (f'<circle cx="10" cy="10" r="8.5" fill="{ACCENT}"/>'
                 f'<circle cx="10" cy="10" r="3" fill="#ffffff"/>')
    else:
        inner = (f'<circle cx="10" cy="10" r="8.5" fill="{ROLL}"/>'
                 f'<polygon points="4,10 8,6 8,8.5 12,8.5 12,6 16,10 12,14 12,11.5 8,11.5 8,14" fill="#ffffff"/>')
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">
  <rect width="20" height="20" fill="{MAGENTA}"/>
  <circle cx="10" cy="10" r="9.9" fill="{FACE}"/>
  {inner}
</svg>
'''


def fingerprint(cx, cy, r, colour, width):
    arcs = []
    for i in range(1, 6):
        rr = r * i / 5.5
        arcs.append(f'<path d="M {cx - rr:.1f} {cy + rr * 0.35:.1f} A {rr:.1f} {rr * 1.15:.1f} 0 1 1 {cx + rr:.1f} {cy + rr * 0.35:.1f}" '
                    f'fill="none" stroke="{colour}" stroke-width="{width}" stroke-linecap="round"/>')
    return "\n  ".join(arcs)


def banner():
    w, h = 999, 60
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">
  <defs>
    <linearGradient id="g" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="{INK}"/>
      <stop offset="1" stop-color="#2a6f97"/>
    </linearGradient>
  </defs>
  <rect width="{w}" height="{h}" fill="url(#g)"/>
  {fingerprint(38, 32, 22, "#a8dadc", 2.2)}
  <text x="76" y="36" font-family="DejaVu Sans, Arial, sans-serif" font-size="24" font-weight="bold" fill="#ffffff">TavolaF Test</text>
  <text x="78" y="52" font-family="DejaVu Sans, Arial, sans-serif" font-size="11" fill="#cfe3ee">Ten-print scanner test station</text>
  <text x="{w - 16}" y="22" font-family="DejaVu Sans, Arial, sans-serif" font-size="13" fill="#cfe3ee" text-anchor="end">OMRA07 · capture · NFIQ · verify</text>
</svg>
'''


def side_banner(word, colour):
    # 28 x 221 dialog units: 42 x 387 pixels, the word running bottom to top.
    w, h = 42, 387
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">
  <defs>
    <linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{INK}"/>
      <stop offset="1" stop-color="{colour}"/>
    </linearGradient>
  </defs>
  <rect width="{w}" height="{h}" rx="4" fill="url(#g)"/>
  {fingerprint(21, 30, 14, "#a8dadc", 1.6)}
  <text transform="translate(28 {h - 16}) rotate(-90)" font-family="DejaVu Sans, Arial, sans-serif"
        font-size="17" font-weight="bold" letter-spacing="3" fill="#ffffff">{word}</text>
</svg>
'''


def icon():
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <rect x="4" y="4" width="120" height="120" rx="24" fill="{INK}"/>
  {fingerprint(64, 70, 46, "#a8dadc", 5)}
</svg>
'''


def main():
    os.makedirs(OUT, exist_ok=True)
    write(130, hands())
    write(156, banner())
    write(128, icon())
    write(153, side_banner("FLAT REVIEW", ACCENT))
    write(152, side_banner("ROLL REVIEW", ROLL))
    for name, (plain, flat, roll) in BITMAPS.items():
        write(plain, marker("plain"))
        write(flat, marker("flat"))
        write(roll, marker("roll"))


if __name__ == "__main__":
    main()
