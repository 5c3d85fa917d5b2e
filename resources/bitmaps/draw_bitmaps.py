#!/usr/bin/env python3
"""Draws the driver's pictures as 24-bit BMP files beside this script.

    138 logo_138.bmp        the maker's logo, 112 x 24            "Print Spool Status" windows
    139 printer_139.bmp     a large-format printer on its stand feeding a sheet, 96 x 93
    140 folders_140.bmp     a stack of coloured file folders, 74 x 80
    141 warning_141.bmp     a yellow warning sign with an exclamation mark, 74 x 80
    143 paper_roll_143.bmp  a roll of paper unwinding a sheet, 32 x 32 (carried, shown nowhere)

Shapes are given in pixels of the finished picture, filled at 4 x 4 samples a pixel and averaged,
so edges come out smooth. Backgrounds are the window face colour. Standard library only; run it
again after changing a drawing: python3 resources/bitmaps/draw_bitmaps.py
"""
import math
import os
import struct

FACE = (240, 240, 240)
SAMPLES = 4


class Picture:
    def __init__(self, width, height, background=FACE):
        self.width, self.height = width, height
        self.w, self.h = width * SAMPLES, height * SAMPLES
        self.cells = [list(background) * self.w for _ in range(self.h)]

    def polygon(self, points, colour):
        """Fills a polygon (even-odd), points in picture pixels."""
        pts = [(x * SAMPLES, y * SAMPLES) for x, y in points]
        top = max(0, int(min(y for _, y in pts)))
        bottom = min(self.h, int(math.ceil(max(y for _, y in pts))) + 1)
        for row in range(top, bottom):
            yc = row + 0.5
            crossings = []
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    crossings.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            line = self.cells[row]
            for a, b in zip(crossings[::2], crossings[1::2]):
                for col in range(max(0, int(math.ceil(a - 0.5))), min(self.w, int(math.ceil(b - 0.5)))):
                    line[3 * col:3 * col + 3] = colour

    def rect(self, x0, y0, x1, y1, colour):
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour)

    def ellipse(self, cx, cy, rx, ry, colour, steps=48):
        self.polygon([(cx + rx * math.cos(2 * math.pi * i / steps), cy + ry * math.sin(2 * math.pi * i / steps))
                      for i in range(steps)], colour)

    def rounded(self, x0, y0, x1, y1, r, colour):
        pts = []
        for cx, cy, start in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
            for i in range(7):
                a = math.radians(start + 15 * i)
                pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.polygon(pts, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        """A straight stroke of the given width with square ends."""
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy) or 1
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], colour)

    def pixels(self):
        """Rows of (r, g, b), top down, each the average of its samples."""
        out = []
        n = SAMPLES * SAMPLES
        for y in range(self.height):
            row = []
            for x in range(self.width):
                total = [0, 0, 0]
                for sy in range(y * SAMPLES, (y + 1) * SAMPLES):
                    line = self.cells[sy]
                    for sx in range(x * SAMPLES, (x + 1) * SAMPLES):
                        for c in range(3):
                            total[c] += line[3 * sx + c]
                row.append(tuple((t + n // 2) // n for t in total))
            out.append(row)
        return out

    def save_bmp(self, path):
        rows = self.pixels()
        stride = (self.width * 3 + 3) // 4 * 4
        data = bytearray()
        for row in reversed(rows):  # BMP rows run bottom up
            line = bytearray()
            for r, g, b in row:
                line += bytes((b, g, r))
            data += line + bytes(stride - len(line))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + data)


def darker(colour, by=0.7):
    return tuple(int(c * by) for c in colour)


# Block letters 12 wide and 16 high, strokes 3 wide; x, y is the top left corner.
def letter(p, ch, x, y, colour):
    s = 3.2
    if ch == "K":
        p.rect(x, y, x + s, y + 16, colour)
        p.line(x + s - 0.5, y + 10, x + 11.5, y + 0.8, s, colour)
        p.line(x + 5, y + 7, x + 12, y + 15.2, s + 0.3, colour)
    elif ch == "E":
        p.rect(x, y, x + s, y + 16, colour)
        for top, right in ((0, 11), (6.4, 9.5), (16 - s, 11)):
            p.rect(x, y + top, x + right, y + top + s, colour)
    elif ch == "R":
        p.rect(x, y, x + s, y + 16, colour)
        p.rounded(x, y, x + 11.5, y + 9.4, 4.2, colour)
        p.rounded(x + s, y + s, x + 11.5 - s, y + 9.4 - s, 1.2, FACE)
        p.line(x + 5.5, y + 8.5, x + 11.5, y + 15.2, s + 0.3, colour)
    elif ch == "V":
        p.polygon([(x, y), (x + s + 0.4, y), (x + 6, y + 11.5), (x + 12 - s - 0.4, y), (x + 12, y),
                   (x + 7.6, y + 16), (x + 4.4, y + 16)], colour)
    elif ch == "O":
        p.ellipse(x + 6.2, y + 8, 6.2, 8, colour)
        p.ellipse(x + 6.2, y + 8, 6.2 - s, 8 - s, FACE)


def logo():
    p = Picture(112, 24)
    navy, red = (22, 46, 110), (214, 36, 42)
    # The mark: a red disc crossed by a white wave.
    p.ellipse(12, 12, 10.5, 10.5, red)
    wave = [(1 + i * 0.5, 12 + 3.2 * math.sin(i * 0.5 / 3.4)) for i in range(45)]
    p.polygon(wave + [(x, y + 3.2) for x, y in reversed(wave)], FACE)
    x = 29
    for ch in "KERVO":
        letter(p, ch, x, 4, navy)
        x += 16
    return p


def printer():
    p = Picture(96, 93)
    body, shade, dark = (208, 212, 218), (150, 156, 166), (58, 62, 70)
    # Stand: two legs with feet and a crossbar, behind the sheet.
    for leg in (16, 76):
        p.rect(leg, 44, leg + 4, 85, dark)
        p.rounded(leg - 7, 84, leg + 11, 89, 2.4, dark)
    p.rect(16, 76, 80, 79, shade)
    # Roll cover at the back and the body.
    p.rounded(8, 8, 88, 24, 6, shade)
    p.rounded(9, 9, 87, 22, 5.5, (184, 190, 198))
    p.rounded(3, 18, 93, 46, 4, darker(body, 0.85))
    p.rounded(4, 19, 92, 44, 3.5, body)
    p.rect(8, 37, 88, 41, dark)  # the paper slot
    # Control panel with a display and a green lamp.
    p.rounded(70, 23, 89, 33, 1.5, dark)
    p.rect(72, 25, 82, 31, (120, 190, 220))
    p.ellipse(85.5, 28, 1.8, 1.8, (40, 200, 70))
    # The sheet coming out of the slot and hanging towards the viewer, printed in colour.
    sheet = [(14, 39), (82, 39), (85, 70), (11, 70)]
    p.polygon([(x + 1, y + 1) for x, y in sheet], (170, 170, 175))
    p.polygon(sheet, (255, 255, 255))
    for i, colour in enumerate(((0, 174, 239), (236, 0, 140), (255, 222, 0))):
        top = 44 + 7 * i
        p.polygon([(20 - 0.15 * (top - 40), top), (76 + 0.15 * (top - 40), top),
                   (76 + 0.15 * (top - 35), top + 5), (20 - 0.15 * (top - 35), top + 5)], colour)
    p.polygon([(22, 65), (40, 63), (60, 66), (74, 62), (75, 65), (21, 67)], (40, 40, 40))
    return p


def folders():
    p = Picture(74, 80)
    colours = [(220, 60, 50), (245, 190, 40), (70, 170, 80), (50, 110, 200)]
    for i, colour in enumerate(colours):
        x, y = 4 + 3 * i, 4 + 14 * i
        back, front = darker(colour, 0.78), colour
        p.rounded(x, y, x + 22, y + 10, 2, back)                   # the tab
        p.rounded(x, y + 5, x + 62, y + 30, 2, back)               # back panel
        p.rect(x + 4, y + 8, x + 56, y + 24, (250, 250, 250))      # papers inside
        p.line(x + 8, y + 12, x + 44, y + 12, 1, (180, 180, 190))
        p.line(x + 8, y + 16, x + 50, y + 16, 1, (180, 180, 190))
        p.polygon([(x - 1, y + 14), (x + 63, y + 14), (x + 62, y + 31), (x, y + 31)], darker(front, 0.9))
        p.polygon([(x, y + 15), (x + 62, y + 15), (x + 61, y + 30), (x + 1, y + 30)], front)
    return p


def warning():
    p = Picture(74, 80)
    black, yellow = (30, 30, 30), (255, 204, 0)
    p.polygon([(37, 6), (72, 72), (2, 72)], black)
    p.polygon([(37, 14.5), (65, 67.5), (9, 67.5)], yellow)
    p.polygon([(33.6, 29), (40.4, 29), (38.8, 53), (35.2, 53)], black)
    p.ellipse(37, 60, 3.6, 3.6, black)
    return p


def paper_roll():
    p = Picture(32, 32)
    paper, shade, edge, core = (250, 250, 246), (212, 214, 208), (150, 152, 146), (120, 92, 60)
    # The sheet leaving the bottom of the roll towards the viewer, under the roll.
    p.polygon([(9, 21), (29, 17), (31, 29), (11, 31)], edge)
    p.polygon([(9.6, 21.6), (28.4, 17.8), (30.2, 28.4), (11.4, 30.2)], paper)
    for i in range(3):  # a few printed lines on it
        p.line(13 + 0.3 * i, 24 + 2 * i, 25 + 0.3 * i, 21.8 + 2 * i, 0.8, (90, 120, 170))
    # The roll: a body lying across, its far end hidden, its near end showing the core.
    p.ellipse(26, 12, 4, 9, edge)
    p.ellipse(26, 12, 3.2, 8.2, shade)
    p.rect(8, 3, 26, 21, edge)
    p.rect(8, 3.8, 26, 20.2, paper)
    p.rect(8, 16, 26, 20.2, shade)  # the underside, turned from the light
    p.ellipse(8, 12, 5, 9, edge)
    p.ellipse(8, 12, 4.2, 8.2, paper)
    p.ellipse(8, 12, 1.8, 3.6, core)
    p.ellipse(8, 12, 0.9, 1.8, (60, 44, 28))
    return p


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in (("logo_138", logo), ("printer_139", printer), ("folders_140", folders),
                       ("warning_141", warning), ("paper_roll_143", paper_roll)):
        draw().save_bmp(os.path.join(here, name + ".bmp"))


if __name__ == "__main__":
    main()
