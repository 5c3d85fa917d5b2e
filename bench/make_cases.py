#!/usr/bin/env python3
"""Writes the small generated drawings that bench/run.sh times (not kept in git).

    make_cases.py comb TEETH OUT.dxf         one solid HATCH shaped as a comb of TEETH teeth on A4,
                                             a polygon of millions of runs at 360 dpi
    make_cases.py fills COUNT OUT.dxf OUT.ps an A4 page filled COUNT times: a block of one page-sized
                                             SOLID inserted as a COUNT-copy array at one place, and
                                             PostScript filling the same page COUNT times

Units are millimetres; the page is 210 x 297 mm.
"""
import math
import sys

WIDTH, HEIGHT = 210.0, 297.0


def comb(teeth, path):
    """Teeth of equal width and gap standing on a bar 5 mm high."""
    pitch = WIDTH / teeth
    pts = [(0.0, 0.0), (WIDTH, 0.0)]
    for i in reversed(range(teeth)):
        x = i * pitch
        pts += [(x + pitch, 5.0), (x + pitch, HEIGHT), (x + pitch / 2, HEIGHT), (x + pitch / 2, 5.0)]
    body = ["0", "SECTION", "2", "ENTITIES", "0", "HATCH", "8", "0", "62", "5",
            "10", "0", "20", "0", "30", "0", "210", "0", "220", "0", "230", "1",
            "2", "SOLID", "70", "1", "71", "0", "91", "1", "92", "3", "72", "0", "73", "1", "93", str(len(pts))]
    for x, y in pts:
        body += ["10", "%.4f" % x, "20", "%.4f" % y]
    body += ["97", "0", "75", "1", "76", "1", "98", "0", "0", "ENDSEC", "0", "EOF"]
    with open(path, "w") as f:
        f.write("\n".join(body) + "\n")


def fills(count, dxf_path, ps_path):
    rows = int(math.sqrt(count))
    cols = count // rows
    assert rows * cols == count, "COUNT must be a product of two near factors"
    solid = ["0", "SOLID", "8", "0", "62", "1",
             "10", "0", "20", "0", "11", "%g" % WIDTH, "21", "0",
             "12", "0", "22", "%g" % HEIGHT, "13", "%g" % WIDTH, "23", "%g" % HEIGHT]
    body = ["0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "P", "70", "0", "10", "0", "20", "0"]
    body += solid + ["0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES",
                     "0", "INSERT", "8", "0", "2", "P", "10", "0", "20", "0",
                     "70", str(cols), "71", str(rows), "44", "0", "45", "0", "0", "ENDSEC", "0", "EOF"]
    with open(dxf_path, "w") as f:
        f.write("\n".join(body) + "\n")
    pt = 72 / 25.4
    w, h = WIDTH * pt, HEIGHT * pt
    with open(ps_path, "w") as f:
        f.write("\n".join(["%!PS-Adobe-3.0",
                           "%%%%BoundingBox: 0 0 %d %d" % (math.ceil(w), math.ceil(h)),
                           "%%Pages: 1", "%%EndComments",
                           "<< /PageSize [%.3f %.3f] >> setpagedevice" % (w, h),
                           "%%Page: 1 1",
                           "1 0 0 setrgbcolor",
                           "%d { 0 0 %.3f %.3f rectfill } repeat" % (count, w, h),
                           "showpage", "%%EOF", ""]))


def main(argv):
    if len(argv) == 3 and argv[0] == "comb":
        comb(int(argv[1]), argv[2])
    elif len(argv) == 4 and argv[0] == "fills":
        fills(int(argv[1]), argv[2], argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
