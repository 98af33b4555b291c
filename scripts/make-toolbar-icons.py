#!/usr/bin/env python3
"""Draws the toolbar icons the program falls back on when the desktop's theme has none.

Writes src/core/ui/icons/NAME.png (16 px) and NAME@2x.png (32 px), named by their
freedesktop icon names, and src/core/ui/toolicons.qrc. Needs ImageMagick.
Run again after changing a drawing; the PNGs are committed.
"""
import os
import subprocess
import tempfile

INK = "#3c3c3c"
BLUE = "#3a6fc4"
GREEN = "#2e9a3e"
RED = "#c8342b"
YELLOW = "#f2c94c"
PAPER = "#ffffff"


def lines(x1, x2, ys, w=1.2, color=INK):
    return "".join(f'<line x1="{x1}" y1="{y}" x2="{x2}" y2="{y}" stroke="{color}" stroke-width="{w}"/>' for y in ys)


def page(x=3, y=1.5, w=10, h=13):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{PAPER}" stroke="{INK}" stroke-width="1"/>'


def letter(ch, size=12, weight="bold", style="normal", y=12.5, x=8, color=INK, deco=""):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans" font-size="{size}" font-weight="{weight}" '
            f'font-style="{style}" text-anchor="middle" fill="{color}" {deco}>{ch}</text>')


def grid(x=1.5, y=2.5, w=13, h=11, cols=3, rows=3, color=INK):
    s = f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{PAPER}" stroke="{color}" stroke-width="1"/>'
    for c in range(1, cols):
        cx = x + w * c / cols
        s += f'<line x1="{cx}" y1="{y}" x2="{cx}" y2="{y + h}" stroke="{color}" stroke-width="0.8"/>'
    for r in range(1, rows):
        ry = y + h * r / rows
        s += f'<line x1="{x}" y1="{ry}" x2="{x + w}" y2="{ry}" stroke="{color}" stroke-width="0.8"/>'
    return s


def plus(cx, cy, color=GREEN):
    return (f'<rect x="{cx - 3}" y="{cy - 1}" width="6" height="2" fill="{color}"/>'
            f'<rect x="{cx - 1}" y="{cy - 3}" width="2" height="6" fill="{color}"/>')


def border(sides):
    s = '<rect x="2.5" y="2.5" width="11" height="11" fill="none" stroke="#9a9a9a" stroke-width="1" stroke-dasharray="1,1"/>'
    s += '<line x1="8" y1="2.5" x2="8" y2="13.5" stroke="#9a9a9a" stroke-width="1" stroke-dasharray="1,1"/>'
    s += '<line x1="2.5" y1="8" x2="13.5" y2="8" stroke="#9a9a9a" stroke-width="1" stroke-dasharray="1,1"/>'
    seg = {"left": (2.5, 2, 2.5, 14), "right": (13.5, 2, 13.5, 14), "top": (2, 2.5, 14, 2.5), "bottom": (2, 13.5, 14, 13.5)}
    for side in sides:
        x1, y1, x2, y2 = seg[side]
        s += f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{BLUE}" stroke-width="2"/>'
    return s


def arrow_curve(right):
    if right:
        return (f'<path d="M3 11 C3 6 7 4 11 6" fill="none" stroke="{BLUE}" stroke-width="1.8"/>'
                f'<path d="M9.5 2.5 L14 6.5 L8.5 9 Z" fill="{BLUE}"/>')
    return (f'<path d="M13 11 C13 6 9 4 5 6" fill="none" stroke="{BLUE}" stroke-width="1.8"/>'
            f'<path d="M6.5 2.5 L2 6.5 L7.5 9 Z" fill="{BLUE}"/>')


def magnifier(cx=6.5, cy=6.5, r=4):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#dce9fb" stroke="{INK}" stroke-width="1.4"/>'
            f'<line x1="{cx + r * 0.7}" y1="{cy + r * 0.7}" x2="{cx + r * 0.7 + 4}" y2="{cy + r * 0.7 + 4}" '
            f'stroke="{INK}" stroke-width="2.2" stroke-linecap="round"/>')


def colour_bar(color):
    return f'<rect x="2" y="13" width="12" height="2.5" fill="{color}"/>'


ICONS = {
    "document-new": f'<path d="M3 1.5 H10 L13 4.5 V14.5 H3 Z" fill="{PAPER}" stroke="{INK}"/>'
                    f'<path d="M10 1.5 V4.5 H13" fill="none" stroke="{INK}"/>'
                    f'<path d="M8 7 V12 M5.5 9.5 H10.5" stroke="{GREEN}" stroke-width="1.6"/>',
    "document-open": f'<path d="M1.5 3.5 H6 L7.5 5 H13.5 V13.5 H1.5 Z" fill="{YELLOW}" stroke="#a07a10"/>'
                     f'<path d="M3 7.5 H15 L13.5 13.5 H1.5 Z" fill="#f8dd85" stroke="#a07a10"/>',
    "document-save": f'<rect x="1.5" y="1.5" width="13" height="13" rx="1" fill="{BLUE}" stroke="#23467f"/>'
                     f'<rect x="4" y="1.5" width="8" height="5" fill="{PAPER}"/>'
                     f'<rect x="9" y="2.5" width="2" height="3" fill="{BLUE}"/>'
                     f'<rect x="3.5" y="9" width="9" height="5.5" fill="#dce9fb"/>',
    "document-print": f'<rect x="4" y="1.5" width="8" height="5" fill="{PAPER}" stroke="{INK}"/>'
                      f'<rect x="1.5" y="6" width="13" height="6" rx="1" fill="#9a9a9a" stroke="{INK}"/>'
                      f'<rect x="4" y="10" width="8" height="4.5" fill="{PAPER}" stroke="{INK}"/>'
                      f'<circle cx="12.5" cy="8" r="0.8" fill="{GREEN}"/>',
    "document-print-preview": page(2, 1.5, 9, 12) + lines(3.5, 9.5, [4, 6, 8]) + magnifier(10, 10, 3),
    "edit-cut": f'<circle cx="4.5" cy="12" r="2.3" fill="none" stroke="{INK}" stroke-width="1.4"/>'
                f'<circle cx="11.5" cy="12" r="2.3" fill="none" stroke="{INK}" stroke-width="1.4"/>'
                f'<line x1="6" y1="10.3" x2="11.5" y2="1.5" stroke="#7a7a7a" stroke-width="1.5"/>'
                f'<line x1="10" y1="10.3" x2="4.5" y2="1.5" stroke="#7a7a7a" stroke-width="1.5"/>',
    "edit-copy": page(1.5, 1.5, 8, 10) + page(6.5, 4.5, 8, 10) + lines(8, 13, [7.5, 9.5, 11.5], 1, "#8a8a8a"),
    "edit-paste": f'<rect x="2" y="2.5" width="10" height="12" rx="1" fill="#c89a5a" stroke="#7a5a2a"/>'
                  f'<rect x="4.5" y="1" width="5" height="3" rx="1" fill="#9a9a9a" stroke="{INK}"/>'
                  + page(7, 6, 7.5, 8.5) + lines(8.5, 13, [8.5, 10.5, 12.5], 1, "#8a8a8a"),
    "edit-undo": arrow_curve(False),
    "edit-redo": arrow_curve(True),
    "edit-find": magnifier(),
    "edit-find-replace": magnifier(6, 6, 3.5) + f'<path d="M9 14 H14 M12 12 L14 14 L12 16" fill="none" stroke="{GREEN}" stroke-width="1.4"/>',
    "insert-image": f'<rect x="1.5" y="2.5" width="13" height="11" fill="#dce9fb" stroke="{INK}"/>'
                    f'<circle cx="11" cy="6" r="1.6" fill="{YELLOW}"/>'
                    f'<path d="M2 13 L6 7.5 L9 11 L11 9 L14 13 Z" fill="{GREEN}"/>',
    "insert-table": grid(),
    "insert-link": f'<rect x="1.5" y="5.5" width="7.5" height="5" rx="2.5" fill="none" stroke="{BLUE}" stroke-width="1.6"/>'
                   f'<rect x="7" y="5.5" width="7.5" height="5" rx="2.5" fill="none" stroke="{BLUE}" stroke-width="1.6"/>',
    "edit-table-insert-column-left": grid(6.5, 2.5, 8, 11, 2, 3) + plus(3.5, 8),
    "edit-table-insert-column-right": grid(1.5, 2.5, 8, 11, 2, 3) + plus(12.5, 8),
    "edit-table-insert-row-above": grid(1.5, 6.5, 13, 8, 3, 2) + plus(8, 3.5),
    "edit-table-insert-row-below": grid(1.5, 1.5, 13, 8, 3, 2) + plus(8, 12.5),
    "format-border-set-left": border(["left"]),
    "format-border-set-right": border(["right"]),
    "format-border-set-top": border(["top"]),
    "format-border-set-bottom": border(["bottom"]),
    "format-border-set-all": border(["left", "right", "top", "bottom"]),
    "format-border-set-none": border([]),
    "format-text-bold": letter("B", 13),
    "format-text-italic": letter("I", 13, "bold", "italic", x=8.5),
    "format-text-underline": letter("U", 12, y=11) + f'<rect x="3" y="13.5" width="10" height="1.3" fill="{INK}"/>',
    "format-justify-left": lines(2, 14, [3, 9]) + lines(2, 10, [6, 12]),
    "format-justify-center": lines(2, 14, [3, 9]) + lines(4, 12, [6, 12]),
    "format-justify-right": lines(2, 14, [3, 9]) + lines(6, 14, [6, 12]),
    "format-justify-fill": lines(2, 14, [3, 6, 9, 12]),
    "format-list-unordered": "".join(f'<circle cx="3" cy="{y}" r="1.3" fill="{INK}"/>' for y in (3.5, 8, 12.5))
                             + lines(6, 14, [3.5, 8, 12.5]),
    "format-list-ordered": "".join(letter(n, 5.5, "bold", y=y + 2, x=3) for n, y in (("1", 3.5), ("2", 8), ("3", 12.5)))
                           + lines(6, 14, [3.5, 8, 12.5]),
    "format-indent-less": lines(7, 14, [4, 7, 10]) + lines(2, 14, [13.5]) + f'<path d="M5.5 4 L2 7 L5.5 10 Z" fill="{BLUE}"/>',
    "format-indent-more": lines(7, 14, [4, 7, 10]) + lines(2, 14, [13.5]) + f'<path d="M2 4 L5.5 7 L2 10 Z" fill="{BLUE}"/>',
    "format-text-color": letter("A", 12, y=11) + colour_bar(RED),
    "format-text-highlight": letter("ab", 8.5, y=10) + colour_bar(YELLOW),
    "format-fill-color": f'<path d="M3 7 L8 2 L13 7 L8 12 Z" fill="{PAPER}" stroke="{INK}"/>'
                         f'<path d="M13.5 8 Q15 10.5 13.5 11.5 Q12 10.5 13.5 8 Z" fill="#3aa0d5"/>' + colour_bar("#3aa0d5"),
    "format-font-size-more": letter("A", 11, y=12, x=6) + plus(12.5, 4, INK),
    "format-font-size-less": letter("A", 11, y=12, x=6) + f'<rect x="9.5" y="3" width="6" height="2" fill="{INK}"/>',
    "edit-select-all": f'<rect x="2" y="2" width="12" height="12" fill="#dce9fb" stroke="{INK}" stroke-dasharray="2,1"/>'
                       + lines(4, 12, [5, 8, 11], 1, BLUE),
    "list-add": plus(8, 8) .replace('width="6"', 'width="12"').replace('x="5"', 'x="2"')
                .replace('height="6"', 'height="12"').replace('y="5"', 'y="2"'),
    "list-remove": f'<rect x="2" y="7" width="12" height="2" fill="{RED}"/>',
    "document-save-as": f'<rect x="1.5" y="1.5" width="11" height="11" rx="1" fill="{BLUE}" stroke="#23467f"/>'
                        f'<rect x="4" y="1.5" width="6" height="4" fill="{PAPER}"/>'
                        f'<path d="M9 15 L10 12 L14.5 7.5 L16 9 L11.5 13.5 Z" fill="{YELLOW}" stroke="#7a5a2a" stroke-width="0.6"/>',
    "go-previous": f'<path d="M1.5 8 L7.5 2 V5.5 H14.5 V10.5 H7.5 V14 Z" fill="{BLUE}" stroke="#23467f" stroke-width="0.8"/>',
    "go-next": f'<path d="M14.5 8 L8.5 2 V5.5 H1.5 V10.5 H8.5 V14 Z" fill="{BLUE}" stroke="#23467f" stroke-width="0.8"/>',
    "process-stop": f'<path d="M5 1.5 H11 L14.5 5 V11 L11 14.5 H5 L1.5 11 V5 Z" fill="{RED}" stroke="#7a1a14"/>'
                    f'<path d="M5.5 5.5 L10.5 10.5 M10.5 5.5 L5.5 10.5" stroke="{PAPER}" stroke-width="1.8"/>',
    "view-refresh": f'<path d="M13 8 A5 5 0 1 1 10.5 3.7" fill="none" stroke="{GREEN}" stroke-width="2"/>'
                    f'<path d="M8.5 1 L13.5 3 L10 7 Z" fill="{GREEN}"/>',
    "go-home": f'<path d="M1.5 8 L8 2 L14.5 8" fill="none" stroke="{INK}" stroke-width="1.5"/>'
               f'<path d="M3.5 7.5 V14.5 H12.5 V7.5 L8 3.5 Z" fill="{YELLOW}" stroke="#a07a10"/>'
               f'<rect x="6.5" y="10" width="3" height="4.5" fill="#a07a10"/>',
    "internet-web-browser": f'<circle cx="8" cy="8" r="6.5" fill="#dce9fb" stroke="{BLUE}" stroke-width="1.2"/>'
                            f'<ellipse cx="8" cy="8" rx="2.8" ry="6.5" fill="none" stroke="{BLUE}" stroke-width="0.9"/>'
                            f'<path d="M1.5 8 H14.5 M2.5 5 H13.5 M2.5 11 H13.5" stroke="{BLUE}" stroke-width="0.9"/>',
}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "core", "ui")
    out = os.path.join(root, "icons")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, body in ICONS.items():
            svg = os.path.join(tmp, name + ".svg")
            with open(svg, "w") as f:
                f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">{body}</svg>')
            for suffix, density in (("", 72), ("@2x", 144)):
                subprocess.run(["/usr/bin/convert", "-background", "none", "-density", str(density), svg,
                                "PNG32:" + os.path.join(out, name + suffix + ".png")], check=True)
    with open(os.path.join(root, "toolicons.qrc"), "w") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/toolicons">\n')
        for name in sorted(ICONS):
            for suffix in ("", "@2x"):
                f.write(f'  <file alias="{name}{suffix}.png">icons/{name}{suffix}.png</file>\n')
        f.write("</qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
