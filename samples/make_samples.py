#!/usr/bin/env python3
"""Writes the sample drawings beside this script.

    make_samples.py            the four sample drawings
    make_samples.py --bench    also bench/a0_bench.dxf, the A0 drawing for the performance runs, its
                               one-pen forms, and the large drawings of short lines (not kept in git)

Units are millimetres. The floor plan is drawn full size, in a frame of the A2 sheet at 1:50: plot it
with --scale 1:50 --media A2_Roll_Borderless_Landscape (on A2_Roll_Paper_Landscape the margins cut
3 mm from each edge); the others are drawn at paper size.
"""
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


class Dxf:
    """A text DXF writer for R12 (AC1009) and R2000 (AC1015)."""

    def __init__(self, version, extents):
        self.r2000 = version == "AC1015"
        self.version = version
        self.extents = extents
        self.layers = []
        self.blocks = []
        self.entities = []
        self._target = self.entities
        self._handle = 0x100

    def handle(self):
        self._handle += 1
        return "%X" % self._handle

    def layer(self, name, color, weight=-3, off=False, frozen=False):
        self.layers.append((name, color, weight, off, frozen))

    def block(self, name, base=(0, 0)):
        body = []
        self.blocks.append((name, base, body))
        self._target = body
        return self

    def end_block(self):
        self._target = self.entities

    # -- entities ---------------------------------------------------------------------------------
    def _start(self, kind, layer, color=None, weight=None, true_color=None, subclass=None):
        g = [(0, kind)]
        if self.r2000:
            g += [(5, self.handle()), (100, "AcDbEntity")]
        g.append((8, layer))
        if color is not None:
            g.append((62, color))
        if self.r2000 and weight is not None:
            g.append((370, weight))
        if self.r2000 and true_color is not None:
            g.append((420, true_color))
        if self.r2000 and subclass:
            g.append((100, subclass))
        self._target.append(g)
        return g

    def line(self, a, b, layer, **kw):
        g = self._start("LINE", layer, subclass="AcDbLine", **kw)
        g += [(10, a[0]), (20, a[1]), (30, 0.0), (11, b[0]), (21, b[1]), (31, 0.0)]

    def circle(self, c, r, layer, **kw):
        g = self._start("CIRCLE", layer, subclass="AcDbCircle", **kw)
        g += [(10, c[0]), (20, c[1]), (30, 0.0), (40, r)]

    def arc(self, c, r, a1, a2, layer, **kw):
        g = self._start("ARC", layer, subclass="AcDbCircle", **kw)
        g += [(10, c[0]), (20, c[1]), (30, 0.0), (40, r)]
        if self.r2000:
            g.append((100, "AcDbArc"))
        g += [(50, a1), (51, a2)]

    def point(self, p, layer, **kw):
        g = self._start("POINT", layer, subclass="AcDbPoint", **kw)
        g += [(10, p[0]), (20, p[1]), (30, 0.0)]

    def solid(self, pts, layer, **kw):
        g = self._start("SOLID", layer, subclass="AcDbTrace", **kw)
        a, b, c, d = pts if len(pts) == 4 else (pts[0], pts[1], pts[2], pts[2])
        # SOLID corners run 1, 2, 4, 3
        for i, p in enumerate((a, b, d, c)):
            g += [(10 + i, p[0]), (20 + i, p[1]), (30 + i, 0.0)]

    def polyline(self, pts, layer, closed=False, bulges=None, width=0.0, **kw):
        """LWPOLYLINE in R2000, POLYLINE with VERTEX records in R12."""
        bulges = bulges or [0.0] * len(pts)
        if self.r2000:
            g = self._start("LWPOLYLINE", layer, subclass="AcDbPolyline", **kw)
            g += [(90, len(pts)), (70, 1 if closed else 0)]
            if width:
                g.append((43, width))
            for p, b in zip(pts, bulges):
                g += [(10, p[0]), (20, p[1])]
                if b:
                    g.append((42, b))
            return
        g = self._start("POLYLINE", layer, **kw)
        g += [(66, 1), (10, 0.0), (20, 0.0), (30, 0.0), (70, 1 if closed else 0)]
        if width:
            g += [(40, width), (41, width)]
        for p, b in zip(pts, bulges):
            v = [(0, "VERTEX"), (8, layer), (10, p[0]), (20, p[1]), (30, 0.0)]
            if b:
                v.append((42, b))
            self._target.append(v)
        self._target.append([(0, "SEQEND"), (8, layer)])

    def ellipse(self, c, major, ratio, t0, t1, layer, **kw):
        g = self._start("ELLIPSE", layer, subclass="AcDbEllipse", **kw)
        g += [(10, c[0]), (20, c[1]), (30, 0.0), (11, major[0]), (21, major[1]), (31, 0.0),
              (40, ratio), (41, t0), (42, t1)]

    def spline(self, control, layer, degree=3, **kw):
        n = len(control)
        inner = n - degree
        knots = [0.0] * (degree + 1) + [i / inner for i in range(1, inner)] + [1.0] * (degree + 1)
        g = self._start("SPLINE", layer, subclass="AcDbSpline", **kw)
        g += [(210, 0.0), (220, 0.0), (230, 1.0), (70, 8), (71, degree), (72, len(knots)), (73, n), (74, 0)]
        g += [(40, k) for k in knots]
        for p in control:
            g += [(10, p[0]), (20, p[1]), (30, 0.0)]

    def hatch(self, loops, layer, **kw):
        """Solid fill; each loop is a list of (x, y) or (x, y, bulge) polyline vertices."""
        g = self._start("HATCH", layer, subclass="AcDbHatch", **kw)
        g += [(10, 0.0), (20, 0.0), (30, 0.0), (210, 0.0), (220, 0.0), (230, 1.0),
              (2, "SOLID"), (70, 1), (71, 0), (91, len(loops))]
        for loop in loops:
            has_bulge = any(len(v) > 2 and v[2] for v in loop)
            g += [(92, 3 if loop is loops[0] else 2), (72, 1 if has_bulge else 0), (73, 1), (93, len(loop))]
            for v in loop:
                g += [(10, v[0]), (20, v[1])]
                if has_bulge:
                    g.append((42, v[2] if len(v) > 2 else 0.0))
            g.append((97, 0))
        g += [(75, 1), (76, 1), (98, 1), (10, loops[0][0][0]), (20, loops[0][0][1])]

    def hatch_edges(self, edges, layer, **kw):
        """Solid fill bounded by one loop of line and arc edges: ("line", a, b) or ("arc", c, r, a1, a2)."""
        g = self._start("HATCH", layer, subclass="AcDbHatch", **kw)
        g += [(10, 0.0), (20, 0.0), (30, 0.0), (210, 0.0), (220, 0.0), (230, 1.0),
              (2, "SOLID"), (70, 1), (71, 0), (91, 1), (92, 1), (93, len(edges))]
        for e in edges:
            if e[0] == "line":
                g += [(72, 1), (10, e[1][0]), (20, e[1][1]), (11, e[2][0]), (21, e[2][1])]
            else:
                g += [(72, 2), (10, e[1][0]), (20, e[1][1]), (40, e[2]), (50, e[3]), (51, e[4]), (73, 1)]
        g += [(97, 0), (75, 1), (76, 1), (98, 0)]

    def insert(self, name, at, layer, scale=(1.0, 1.0), angle=0.0, **kw):
        g = self._start("INSERT", layer, subclass="AcDbBlockReference", **kw)
        g += [(2, name), (10, at[0]), (20, at[1]), (30, 0.0), (41, scale[0]), (42, scale[1]), (43, 1.0), (50, angle)]

    def text(self, at, height, value, layer, **kw):
        g = self._start("TEXT", layer, subclass="AcDbText", **kw)
        g += [(10, at[0]), (20, at[1]), (30, 0.0), (40, height), (1, value)]
        if self.r2000:
            g.append((100, "AcDbText"))

    # -- output -----------------------------------------------------------------------------------
    def _groups(self):
        out = [(0, "SECTION"), (2, "HEADER"), (9, "$ACADVER"), (1, self.version)]
        if self.r2000:
            out += [(9, "$HANDSEED"), (5, "FFFFF"), (9, "$INSUNITS"), (70, 4)]
        (x0, y0), (x1, y1) = self.extents
        out += [(9, "$EXTMIN"), (10, x0), (20, y0), (30, 0.0), (9, "$EXTMAX"), (10, x1), (20, y1), (30, 0.0)]
        out += [(0, "ENDSEC"), (0, "SECTION"), (2, "TABLES")]
        out += self._table("LTYPE", [[(0, "LTYPE")] + self._record("AcDbLinetypeTableRecord") +
                                     [(2, "CONTINUOUS"), (70, 0), (3, "Solid line"), (72, 65), (73, 0), (40, 0.0)]])
        records = []
        for name, color, weight, off, frozen in self.layers:
            r = [(0, "LAYER")] + self._record("AcDbLayerTableRecord")
            r += [(2, name), (70, 1 if frozen else 0), (62, -color if off else color), (6, "CONTINUOUS")]
            if self.r2000:
                r.append((370, weight))
            records.append(r)
        out += self._table("LAYER", records)
        if self.r2000:
            names = ["*Model_Space", "*Paper_Space"] + [b[0] for b in self.blocks]
            out += self._table("BLOCK_RECORD",
                               [[(0, "BLOCK_RECORD")] + self._record("AcDbBlockTableRecord") + [(2, n)] for n in names])
        out += [(0, "ENDSEC"), (0, "SECTION"), (2, "BLOCKS")]
        blocks = self.blocks
        if self.r2000:
            blocks = [("*Model_Space", (0, 0), []), ("*Paper_Space", (0, 0), [])] + blocks
        for name, base, body in blocks:
            out += [(0, "BLOCK")]
            if self.r2000:
                out += [(5, self.handle()), (100, "AcDbEntity")]
            out += [(8, "0")]
            if self.r2000:
                out += [(100, "AcDbBlockBegin")]
            out += [(2, name), (70, 0), (10, base[0]), (20, base[1]), (30, 0.0), (3, name), (1, "")]
            for g in body:
                out += g
            out += [(0, "ENDBLK")]
            if self.r2000:
                out += [(5, self.handle()), (100, "AcDbEntity")]
            out += [(8, "0")]
            if self.r2000:
                out += [(100, "AcDbBlockEnd")]
        out += [(0, "ENDSEC"), (0, "SECTION"), (2, "ENTITIES")]
        for g in self.entities:
            out += g
        out += [(0, "ENDSEC")]
        if self.r2000:
            out += [(0, "SECTION"), (2, "OBJECTS"), (0, "DICTIONARY"), (5, "C"), (100, "AcDbDictionary"),
                    (0, "ENDSEC")]
        out += [(0, "EOF")]
        return out

    def _record(self, subclass):
        if not self.r2000:
            return []
        return [(5, self.handle()), (100, "AcDbSymbolTableRecord"), (100, subclass)]

    def _table(self, name, records):
        head = [(0, "TABLE"), (2, name)]
        if self.r2000:
            head += [(5, self.handle()), (100, "AcDbSymbolTable")]
        head.append((70, len(records)))
        body = []
        for r in records:
            body += r
        return head + body + [(0, "ENDTAB")]

    def save(self, path):
        lines = []
        for code, value in self._groups():
            if isinstance(value, float):
                value = ("%.6f" % value).rstrip("0")
                value = value + "0" if value.endswith(".") else value
            lines.append("%3d\n%s\n" % (code, value))
        with open(path, "w", newline="\r\n") as f:
            f.write("".join(lines))


def frame(d, width, height, title, layer="FRAME"):
    """Drawing border with a title block in the lower right corner."""
    d.polyline([(0, 0), (width, 0), (width, height), (0, height)], layer, closed=True, weight=25)
    m = 10.0
    d.polyline([(m, m), (width - m, m), (width - m, height - m), (m, height - m)], layer, closed=True, weight=70)
    x0, y0 = width - m - 180, m
    d.polyline([(x0, y0), (width - m, y0), (width - m, y0 + 40), (x0, y0 + 40)], layer, closed=True, weight=50)
    for y in (y0 + 10, y0 + 20, y0 + 30):
        d.line((x0, y), (width - m, y), layer, weight=18)
    d.line((x0 + 110, y0), (x0 + 110, y0 + 30), layer, weight=18)
    d.text((x0 + 3, y0 + 32), 5.0, title, "TEXT")
    d.text((x0 + 3, y0 + 3), 2.5, "KERVO sample drawing", "TEXT")


# -- floor plan: a small house at full size in millimetres, A2 at 1:50 ----------------------------------
def floor_plan():
    s = 50.0
    d = Dxf("AC1015", ((0, 0), (594 * s, 420 * s)))
    for name, color, weight, off in (("FRAME", 7, 50, False), ("WALLS", 7, 70, False), ("DOORS", 1, 25, False),
                                     ("WINDOWS", 4, 25, False), ("FURNITURE", 8, 18, False),
                                     ("STAIRS", 3, 25, False), ("COLUMNS", 7, 35, False), ("TEXT", 7, 25, False),
                                     ("NOTES", 2, 25, True)):
        d.layer(name, color, weight, off=off)

    d.block("DOOR")
    d.line((0, 0), (0, 900), "0", weight=35)
    d.arc((0, 0), 900, 0, 90, "0", weight=13)
    d.end_block()
    d.block("WINDOW")
    d.polyline([(0, 0), (1200, 0), (1200, 240), (0, 240)], "0", closed=True)
    d.line((0, 120), (1200, 120), "0", weight=13)
    d.end_block()
    d.block("TABLE4")
    d.polyline([(-600, -400), (600, -400), (600, 400), (-600, 400)], "0", closed=True,
               bulges=[0, 0.1, 0, 0.1])
    for x, y, a in ((-300, -550, 0), (300, -550, 0), (-300, 550, 180), (300, 550, 180)):
        d.insert("CHAIR", (x, y), "0", angle=a)
    d.end_block()
    d.block("CHAIR")
    d.polyline([(-220, -200), (220, -200), (220, 200), (-220, 200)], "0", closed=True, color=0)
    d.line((-220, -200), (220, -200), "0", weight=35)
    d.end_block()

    ox, oy = 6500.0, 6500.0
    walls = [(0, 0), (12000, 0), (12000, 8000), (0, 8000)]
    t = 240.0
    outer = [(ox + x, oy + y) for x, y in walls]
    inner = [(ox + t, oy + t), (ox + 12000 - t, oy + t), (ox + 12000 - t, oy + 8000 - t), (ox + t, oy + 8000 - t)]
    d.polyline(outer, "WALLS", closed=True)
    d.polyline(inner, "WALLS", closed=True)
    for x in (5000.0, 8000.0):
        d.line((ox + x, oy + t), (ox + x, oy + 8000 - t), "WALLS")
        d.line((ox + x + 115, oy + t), (ox + x + 115, oy + 8000 - t), "WALLS")
    d.line((ox + 8115, oy + 4000), (ox + 12000 - t, oy + 4000), "WALLS")
    d.line((ox + 8115, oy + 4115), (ox + 12000 - t, oy + 4115), "WALLS")
    for at, a, sx in (((ox + 1500, oy), 0, 1), ((ox + 5115, oy + 2000), 90, 1), ((ox + 8000, oy + 5000), 270, -1),
                      ((ox + 9000, oy + 4115), 0, 1), ((ox + 9000, oy + 4000), 180, -1)):
        d.insert("DOOR", at, "DOORS", scale=(sx, 1), angle=a)
    for x in (3000, 6000, 9500):
        d.insert("WINDOW", (ox + x, oy + 8000 - t), "WINDOWS")
    d.insert("WINDOW", (ox + 12000, oy + 1500), "WINDOWS", angle=90)
    d.insert("WINDOW", (ox + t, oy + 5000), "WINDOWS", angle=90)
    d.insert("TABLE4", (ox + 2500, oy + 4500), "FURNITURE")
    d.insert("TABLE4", (ox + 10000, oy + 6000), "FURNITURE", angle=90, scale=(0.8, 0.8))
    d.polyline([(ox + 5500, oy + 6500), (ox + 7600, oy + 6500), (ox + 7600, oy + 7600), (ox + 5500, oy + 7600)],
               "FURNITURE", closed=True)
    d.circle((ox + 10500, oy + 2000), 450, "FURNITURE")
    d.ellipse((ox + 10500, oy + 1000), (350, 0), 0.6, 0, 2 * math.pi, "FURNITURE")
    for i in range(13):
        x = ox + 5400 + i * 250
        d.line((x, oy + 600), (x, oy + 1800), "STAIRS")
    d.polyline([(ox + 5400, oy + 1200), (ox + 8400, oy + 1200)], "STAIRS", weight=35)
    for x, y in ((0, 0), (12000, 0), (12000, 8000), (0, 8000), (5000, 0), (8000, 8000)):
        d.hatch([[(ox + x - 150, oy + y - 150), (ox + x + 150, oy + y - 150), (ox + x + 150, oy + y + 150),
                  (ox + x - 150, oy + y + 150)]], "COLUMNS")
    for name, x, y in (("LIVING", 2500, 6500), ("KITCHEN", 6500, 3000), ("BED 1", 10000, 6000),
                       ("BATH", 10000, 2500)):
        d.text((ox + x, oy + y), 250, name, "TEXT")
    d.text((ox, oy - 1500), 200, "Check wall thickness on site", "NOTES")
    d.line((ox, oy - 1000), (ox + 12000, oy - 1000), "NOTES")
    for x in (0, 5000, 8000, 12000):
        d.line((ox + x, oy - 1200), (ox + x, oy - 800), "FRAME", weight=18)
    d.line((ox, oy - 1000), (ox + 12000, oy - 1000), "FRAME", weight=18)
    frame_scaled(d, s, "FLOOR PLAN 1:50")
    d.save(os.path.join(HERE, "floor_plan.dxf"))


def frame_scaled(d, s, title):
    d.block("FRAME_A2")
    frame(d, 594, 420, title, layer="0")
    d.end_block()
    d.insert("FRAME_A2", (0, 0), "FRAME", scale=(s, s))


# -- mechanical part: a flange with a section view, A3 at 1:1 ---------------------------------------
def mechanical_part():
    d = Dxf("AC1015", ((0, 0), (420, 297)))
    for name, color, weight in (("FRAME", 7, 50), ("OUTLINE", 7, 50), ("HIDDEN", 5, 25), ("CENTER", 1, 18),
                                ("SECTION", 8, 25), ("TEXT", 7, 25)):
        d.layer(name, color, weight)
    frame(d, 420, 297, "FLANGE 40-120")
    cx, cy = 120.0, 160.0
    r = 80.0
    # plate outline with rounded corners
    k = math.tan(math.radians(90) / 4)
    x0, y0, x1, y1, f = cx - r, cy - r, cx + r, cy + r, 12.0
    d.polyline([(x0 + f, y0), (x1 - f, y0), (x1, y0 + f), (x1, y1 - f), (x1 - f, y1), (x0 + f, y1), (x0, y1 - f),
                (x0, y0 + f)], "OUTLINE", closed=True, bulges=[0, k, 0, k, 0, k, 0, k])
    d.circle((cx, cy), 40, "OUTLINE")
    d.circle((cx, cy), 55, "HIDDEN")
    for i in range(4):
        a = math.radians(45 + 90 * i)
        d.circle((cx + 60 * math.cos(a), cy + 60 * math.sin(a)), 6.5, "OUTLINE")
        d.circle((cx + 60 * math.cos(a), cy + 60 * math.sin(a)), 0.5, "CENTER")
    d.arc((cx, cy), 60, 30, 150, "CENTER")
    d.arc((cx, cy), 60, 210, 330, "CENTER")
    d.line((cx - r - 8, cy), (cx + r + 8, cy), "CENTER")
    d.line((cx, cy - r - 8), (cx, cy + r + 8), "CENTER")
    # keyway slot
    d.polyline([(cx - 5, cy + 38), (cx - 5, cy + 48), (cx + 5, cy + 48), (cx + 5, cy + 38)], "OUTLINE",
               bulges=[0, 0, 0, 0])
    d.ellipse((cx, cy - 62), (14, 0), 0.45, 0, 2 * math.pi, "OUTLINE")
    # section A-A to the right: hatched walls with the bore left open
    sx, sy = 270.0, 80.0
    wall = [(sx, sy), (sx + 30, sy), (sx + 30, sy + 160), (sx, sy + 160)]
    bore = [(sx + 10, sy + 40), (sx + 30, sy + 40), (sx + 30, sy + 120), (sx + 10, sy + 120)]
    d.hatch([wall, bore], "SECTION", color=8)
    d.polyline(wall, "OUTLINE", closed=True)
    d.polyline(bore, "OUTLINE", closed=True)
    hub = [(sx + 30, sy + 45, 0), (sx + 60, sy + 45, 0), (sx + 60, sy + 115, 0), (sx + 30, sy + 115, 0)]
    d.hatch([hub], "SECTION", true_color=0xA0A0A0)
    d.polyline([p[:2] for p in hub], "OUTLINE", closed=True)
    d.hatch_edges([("line", (sx + 40, sy + 10), (sx + 60, sy + 10)), ("arc", (sx + 60, sy + 20), 10, 270, 90),
                   ("line", (sx + 60, sy + 30), (sx + 40, sy + 30)), ("arc", (sx + 40, sy + 20), 10, 90, 270)],
                  "SECTION", color=253)
    d.line((sx - 10, sy + 80), (sx + 70, sy + 80), "CENTER")
    # cam profile as a spline
    pts = [(40 + 12 * i, 40 + 18 * math.sin(i * 0.9)) for i in range(10)]
    d.spline(pts, "OUTLINE")
    d.polyline(pts, "HIDDEN", weight=13)
    for p in pts:
        d.point(p, "CENTER")
    d.text((sx, sy + 170), 5, "SECTION A-A", "TEXT")
    d.text((cx - 30, cy - r - 20), 3.5, "4x D13 EQ. SP. ON PCD 120", "TEXT")
    d.save(os.path.join(HERE, "mechanical_part.dxf"))


# -- electrical schematic: a small power supply, A3, R12 ------------------------------------------------
def schematic():
    d = Dxf("AC1009", ((0, 0), (420, 297)))
    for name, color in (("FRAME", 7), ("WIRES", 5), ("PARTS", 7), ("NODES", 1), ("TEXT", 3)):
        d.layer(name, color)
    frame(d, 420, 297, "PSU 12V SCHEMATIC")
    d.block("RES")
    d.line((0, 0), (5, 0), "0")
    d.polyline([(5, -2), (15, -2), (15, 2), (5, 2)], "0", closed=True)
    d.line((15, 0), (20, 0), "0")
    d.end_block()
    d.block("CAP")
    d.line((0, 0), (9, 0), "0")
    d.line((9, -4), (9, 4), "0")
    d.line((11, -4), (11, 4), "0")
    d.line((11, 0), (20, 0), "0")
    d.end_block()
    d.block("DIODE")
    d.line((0, 0), (6, 0), "0")
    d.solid([(6, -3), (6, 3), (12, 0)], "0", color=0)
    d.line((12, -3), (12, 3), "0")
    d.line((12, 0), (20, 0), "0")
    d.end_block()
    d.block("GND")
    d.line((0, 0), (0, -4), "0")
    for i, w in enumerate((6, 4, 2)):
        d.line((-w, -4 - 1.5 * i), (w, -4 - 1.5 * i), "0")
    d.end_block()
    d.block("BRIDGE")
    # a diamond: the AC inputs at the top and bottom corners, + on the right, - on the left
    k = 20 / math.sqrt(2)
    for at, a in (((0, k), -45), ((0, -k), 45), ((-k, 0), 45), ((-k, 0), -45)):
        d.insert("DIODE", at, "0", angle=a)
    d.end_block()
    d.block("NODE")
    # a dot as a wide closed polyline of two half circles
    d.polyline([(-0.5, 0), (0.5, 0)], "0", closed=True, bulges=[1, 1], width=1.0)
    d.end_block()
    d.block("TRAFO")
    for side in (-1, 1):
        for i in range(4):
            d.arc((side * 6, 10 - 6 * i - 3), 3, 90 if side < 0 else 270, 270 if side < 0 else 90, "0")
    d.line((-1, 12), (-1, -14), "0")
    d.line((1, 12), (1, -14), "0")
    d.end_block()

    d.insert("TRAFO", (80, 180), "PARTS")
    d.insert("BRIDGE", (150, 170), "PARTS", scale=(1.5, 1.5))
    wires = [((74, 190), (60, 190)), ((74, 160), (60, 160)), ((86, 190), (150, 190)), ((150, 190), (150, 191)),
             ((86, 160), (150, 160)), ((150, 160), (150, 148.8)), ((171, 170), (200, 170)), ((129, 170), (120, 170)), ((120, 170), (120, 120)),
             ((200, 170), (200, 150)), ((200, 130), (200, 120)), ((120, 120), (300, 120)), ((200, 170), (260, 170)),
             ((280, 170), (320, 170)), ((320, 170), (320, 150)), ((320, 130), (320, 120)), ((60, 190), (50, 190)),
             ((60, 160), (50, 160))]
    for a, b in wires:
        d.line(a, b, "WIRES")
    d.insert("CAP", (200, 150), "PARTS", angle=-90)
    d.insert("RES", (260, 170), "PARTS")
    d.insert("CAP", (320, 150), "PARTS", angle=-90)
    d.insert("GND", (300, 120), "PARTS")
    for p in ((200, 170), (120, 170), (200, 120), (320, 120), (150, 190), (150, 160)):
        d.insert("NODE", p, "NODES")
    d.circle((48, 190), 2, "PARTS")
    d.circle((48, 160), 2, "PARTS")
    for at, s in (((80, 200), "T1 230/15V"), ((140, 200), "B1"), ((205, 140), "C1 2200u"), ((262, 175), "R1 1k"),
                  ((325, 140), "C2 100n"), ((35, 175), "230V~")):
        d.text(at, 3, s, "TEXT")
    d.save(os.path.join(HERE, "schematic.dxf"))


# -- colour test sheet, A3 ------------------------------------------------------------------------------
LIST_COLORS = (("WHITE", 0xFFFFFF), ("RED", 0xFF0000), ("YELLOW", 0xFFFF00), ("GREEN", 0x00FF00),
               ("CYAN", 0x00FFFF), ("BLUE", 0x0000FF), ("MAGENTA", 0xFF00FF), ("BLACK", 0x000000))


def color_test():
    d = Dxf("AC1015", ((0, 0), (420, 297)))
    d.layer("FRAME", 7, 50)
    d.layer("SWATCH", 7, 25)
    d.layer("TEXT", 7, 25)
    frame(d, 420, 297, "COLOUR TEST")
    # the eight list colours as true-colour fills with a black border
    for i, (name, rgb) in enumerate(LIST_COLORS):
        x, y = 20 + i * 48, 230
        sq = [(x, y), (x + 40, y), (x + 40, y + 40), (x, y + 40)]
        d.hatch([sq], "SWATCH", true_color=rgb)
        d.polyline(sq, "SWATCH", closed=True, color=7, weight=25)
        d.text((x, y - 6), 4, name, "TEXT")
    # the same colours by index, as wide lines
    for i, aci in enumerate((7, 1, 2, 3, 4, 5, 6)):
        d.polyline([(20 + i * 48, 212), (60 + i * 48, 212)], "SWATCH", width=6.0, color=aci)
    # grey ramps: true-colour steps and the index greys
    for i in range(11):
        g = 255 - i * 255 // 10
        x = 20 + i * 34
        d.solid([(x, 175), (x + 30, 175), (x + 30, 197), (x, 197)], "SWATCH", true_color=(g << 16) | (g << 8) | g)
    for i, aci in enumerate((250, 251, 252, 253, 254, 8, 9)):
        x = 20 + i * 34
        d.solid([(x, 151), (x + 30, 151), (x + 30, 168), (x, 168)], "SWATCH", color=aci)
    # the index colours 10 to 249 in a grid
    for aci in range(10, 250):
        i = aci - 10
        col, row = i // 10, i % 10
        x, y = 20 + col * 9, 55 + row * 9
        d.solid([(x, y), (x + 8, y), (x + 8, y + 8), (x, y + 8)], "SWATCH", color=aci)
    # lineweights
    for i, w in enumerate((0, 13, 18, 25, 35, 50, 70, 100, 140, 200)):
        y = 60 + i * 10
        d.line((300, y), (395, y), "SWATCH", color=7, weight=w)
    d.text((300, 155), 4, "LINEWEIGHTS 0 - 2.00", "TEXT")
    d.save(os.path.join(HERE, "color_test.dxf"))


# -- benchmark drawing: A0 with about 2,000 lines and polylines, 300 circles and arcs, 50 fills -------------
class PenDxf(Dxf):
    """The DXF writer with one lineweight, in hundredths of a millimetre, for every layer and entity."""

    def __init__(self, version, extents, pen):
        super().__init__(version, extents)
        self.pen = pen

    def layer(self, name, color, weight=-3, off=False, frozen=False):
        super().layer(name, color, self.pen, off, frozen)

    def _start(self, kind, layer, color=None, weight=None, true_color=None, subclass=None):
        return super()._start(kind, layer, color, None if weight is None else self.pen, true_color, subclass)


# The colour-index colours the benchmark drawing uses; 7 plots black.
ACI_RGB = {1: (255, 0, 0), 2: (255, 255, 0), 3: (0, 255, 0), 4: (0, 255, 255), 5: (0, 0, 255), 6: (255, 0, 255),
           7: (0, 0, 0), 8: (128, 128, 128), 30: (255, 127, 0), 140: (0, 191, 255), 200: (191, 0, 255),
           250: (51, 51, 51)}


class Ps:
    """The same drawing as PostScript: millimetres on a page of the drawing's size, every line stroked with
    one pen (in hundredths of a millimetre) and round ends, fills filled, text left out as the plot leaves it."""

    def __init__(self, extents, pen):
        self.extents = extents
        self.pen = pen / 100.0
        self.layer_colors = {}
        self.body = []
        self._rgb = None

    def layer(self, name, color, weight=-3, off=False, frozen=False):
        self.layer_colors[name] = color

    def _color(self, layer, color=None):
        rgb = ACI_RGB[color if color is not None else self.layer_colors.get(layer, 7)]
        if rgb != self._rgb:
            self.body.append("%.4g %.4g %.4g setrgbcolor" % tuple(c / 255.0 for c in rgb))
            self._rgb = rgb

    def line(self, a, b, layer, color=None, **kw):
        self._color(layer, color)
        self.body.append("%.3f %.3f %.3f %.3f L" % (b[0], b[1], a[0], a[1]))

    def circle(self, c, r, layer, color=None, **kw):
        self._color(layer, color)
        self.body.append("%.3f %.3f %.3f C" % (c[0], c[1], r))

    def arc(self, c, r, a1, a2, layer, color=None, **kw):
        self._color(layer, color)
        self.body.append("%.3f %.3f %.3f %.3f %.3f A" % (c[0], c[1], r, a1, a2))

    def _path(self, pts, closed, bulges):
        out = ["newpath %.3f %.3f moveto" % pts[0]]
        ends = list(zip(pts, pts[1:] + (pts[:1] if closed else [])))
        for (p0, p1), b in zip(ends, bulges):
            if not b:
                out.append("%.3f %.3f lineto" % p1)
                continue
            # A bulge is the tangent of a quarter of the arc's angle, positive counter-clockwise.
            cx, cy = (p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2
            dx, dy = p1[0] - p0[0], p1[1] - p0[1]
            k = (1 - b * b) / (4 * b)
            cx, cy = cx - dy * k, cy + dx * k
            r = math.hypot(p0[0] - cx, p0[1] - cy)
            a0 = math.degrees(math.atan2(p0[1] - cy, p0[0] - cx))
            a1 = math.degrees(math.atan2(p1[1] - cy, p1[0] - cx))
            out.append("%.3f %.3f %.3f %.3f %.3f %s" % (cx, cy, r, a0, a1, "arc" if b > 0 else "arcn"))
        if closed:
            out.append("closepath")
        return " ".join(out)

    def polyline(self, pts, layer, closed=False, bulges=None, width=0.0, color=None, **kw):
        self._color(layer, color)
        self.body.append(self._path(pts, closed, bulges or [0.0] * len(pts)) + " stroke")

    def hatch(self, loops, layer, color=None, **kw):
        self._color(layer, color)
        self.body.append(" ".join(self._path([v[:2] for v in loop], True, [0.0] * len(loop)) for loop in loops)
                         + " eofill")

    def text(self, at, height, value, layer, **kw):
        pass

    def save(self, path):
        (x0, y0), (x1, y1) = self.extents
        pt = 72 / 25.4
        w, h = (x1 - x0) * pt, (y1 - y0) * pt
        head = ["%!PS-Adobe-3.0",
                "%%%%BoundingBox: 0 0 %d %d" % (math.ceil(w), math.ceil(h)),
                "%%Pages: 1",
                "%%EndComments",
                "<< /PageSize [%.3f %.3f] >> setpagedevice" % (w, h),
                "/L { newpath moveto lineto stroke } bind def",
                "/C { newpath 0 360 arc closepath stroke } bind def",
                "/A { newpath arc stroke } bind def",
                "%%Page: 1 1",
                "%.6f dup scale %.3f %.3f translate" % (pt, -x0, -y0),
                "%.3f setlinewidth 1 setlinecap 1 setlinejoin" % self.pen]
        with open(path, "w") as f:
            f.write("\n".join(head + self.body + ["showpage", "%%EOF", ""]))


def bench_drawing(d):
    rnd = random.Random(1189)
    w, h = 1189.0, 841.0
    colors = (1, 2, 3, 4, 5, 6, 7, 8, 30, 140, 200, 250)
    for i, c in enumerate(colors):
        d.layer("L%02d" % i, c, (13, 18, 25, 35, 50)[i % 5])
    d.layer("FRAME", 7, 70)
    frame(d, w, h, "A0 BENCHMARK")

    def layer():
        return "L%02d" % rnd.randrange(len(colors))

    def pt(margin=20.0):
        return (rnd.uniform(margin, w - margin), rnd.uniform(margin, h - margin))

    for _ in range(1400):
        a = pt()
        b = (min(w - 15, max(15, a[0] + rnd.uniform(-200, 200))), min(h - 15, max(15, a[1] + rnd.uniform(-200, 200))))
        d.line(a, b, layer())
    for _ in range(600):
        x, y = pt(100)
        pts = [(x, y)]
        for _ in range(rnd.randrange(3, 12)):
            x = min(w - 15, max(15, x + rnd.uniform(-60, 60)))
            y = min(h - 15, max(15, y + rnd.uniform(-60, 60)))
            pts.append((x, y))
        d.polyline(pts, layer(), closed=rnd.random() < 0.3,
                   bulges=[rnd.choice((0, 0, 0, 0.3, -0.4)) for _ in pts])
    for _ in range(150):
        d.circle(pt(80), rnd.uniform(2, 60), layer())
    for _ in range(150):
        a1 = rnd.uniform(0, 360)
        d.arc(pt(80), rnd.uniform(5, 80), a1, a1 + rnd.uniform(20, 300), layer())
    for _ in range(50):
        x, y = pt(120)
        r = rnd.uniform(10, 60)
        n = rnd.randrange(3, 9)
        ring = [(x + r * math.cos(2 * math.pi * k / n), y + r * math.sin(2 * math.pi * k / n)) for k in range(n)]
        d.hatch([ring], layer(), color=rnd.choice(colors[:7]))


def bench():
    """bench/a0_bench.dxf with the layers' own lineweights; for the peer benchmark the same drawing with
    one pen for every line, 0.25 and 0.70 mm, as DXF and as PostScript (a0_pen25.dxf, a0_pen25.ps, ...)."""
    os.makedirs(os.path.join(HERE, "bench"), exist_ok=True)
    extents = ((0, 0), (1189.0, 841.0))
    d = Dxf("AC1015", extents)
    bench_drawing(d)
    d.save(os.path.join(HERE, "bench", "a0_bench.dxf"))
    for pen in (25, 70):
        for writer, ext in ((PenDxf("AC1015", extents, pen), "dxf"), (Ps(extents, pen), "ps")):
            bench_drawing(writer)
            writer.save(os.path.join(HERE, "bench", "a0_pen%d.%s" % (pen, ext)))


# -- large drawings: many short random lines on A0, as a big site plan or map has them ----------------------
LARGE_DRAWINGS = (900_000, 1_500_000)


def large_lines(count):
    """Lines of up to 7 mm in random places and directions, in drawing units of millimetres on A0."""
    rnd = random.Random(count)
    w, h = 1189.0, 841.0
    for _ in range(count):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h)
        length, angle = rnd.uniform(0, 7), rnd.uniform(0, 2 * math.pi)
        yield x, y, x + length * math.cos(angle), y + length * math.sin(angle)


def large_drawing(count, dxf_path, ps_path=None):
    """The lines as a DXF of plain LINE entities (layer 0, colour and pen by layer: the default pen), and,
    when ps_path is given, as PostScript of the same geometry stroked with a 0.25 mm pen."""
    with open(dxf_path, "w") as f:
        f.write("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n")
        for x0, y0, x1, y1 in large_lines(count):
            f.write("0\nLINE\n8\n0\n10\n%.3f\n20\n%.3f\n11\n%.3f\n21\n%.3f\n" % (x0, y0, x1, y1))
        f.write("0\nENDSEC\n0\nEOF\n")
    if not ps_path:
        return
    # The plot fits the lines' extents to the page; the PostScript page is those extents.
    lines = list(large_lines(count))
    x0 = min(min(l[0], l[2]) for l in lines)
    y0 = min(min(l[1], l[3]) for l in lines)
    x1 = max(max(l[0], l[2]) for l in lines)
    y1 = max(max(l[1], l[3]) for l in lines)
    pt = 72 / 25.4
    w, hgt = (x1 - x0) * pt, (y1 - y0) * pt
    with open(ps_path, "w") as f:
        f.write("\n".join(["%!PS-Adobe-3.0",
                           "%%%%BoundingBox: 0 0 %d %d" % (math.ceil(w), math.ceil(hgt)),
                           "%%Pages: 1",
                           "%%EndComments",
                           "<< /PageSize [%.3f %.3f] >> setpagedevice" % (w, hgt),
                           "/L { newpath moveto lineto stroke } bind def",
                           "%%Page: 1 1",
                           "%.6f dup scale %.3f %.3f translate" % (pt, -x0, -y0),
                           "0.25 setlinewidth 1 setlinecap 1 setlinejoin", ""]))
        for a, b, c, d in lines:
            f.write("%.3f %.3f %.3f %.3f L\n" % (c, d, a, b))
        f.write("showpage\n%%EOF\n")


def large():
    for count in LARGE_DRAWINGS:
        base = os.path.join(HERE, "bench", "lines_%dk" % (count // 1000))
        large_drawing(count, base + ".dxf", base + ".ps" if count == LARGE_DRAWINGS[0] else None)


def main():
    floor_plan()
    mechanical_part()
    schematic()
    color_test()
    if "--bench" in sys.argv[1:]:
        bench()
        large()


if __name__ == "__main__":
    main()
