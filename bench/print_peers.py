#!/usr/bin/env python3
"""The print road as a user runs it: whole qorvhost processes against Ghostscript and MuPDF.

Usage: bench/print_peers.py HOST [ROUNDS] [FILTER]

HOST is the qorvhost of an optimised build (scripts/bench.sh passes build/bench's). The
documents are made at the start of each run, from sources this project never tuned on:
  text    the bash manual page, pages 1-30, set by groff in its Type 1 fonts, through ps2pdf
  text3   its pages 1-3
  art     10 pages of 1,600 random curves and lines each (a seeded generator), through ps2pdf
  images  3 pages of two pictures each, a JPEG and a PNG, drawn by Ghostscript from random
          smooth shadings and placed by mutool create
  photos  2 pages made apart from "images" to check what was tuned on it: a wide JPEG, a grey
          JPEG and a small JPEG enlarged, then a PNG of random grain over a ramp
  test    the test page of examples/
  forms   3 pages of a form as office suites write one: 200 boxes, rules and labels a page,
          each object inside its own clip of the whole page, placed by mutool create
  flat    a page that must be flattened: a full-page gradient under four squares drawn at
          alpha 0.5, written by hand
  photos-tuning, photos-held-out
          two sets of photo pages made apart from each other and from "images" and "photos"
          (bench/photo_sets.py): the speed of photos is tuned on the first and checked on the
          second, which no change was measured on until it was made
  type3   a page of text in three type 3 fonts of a PostScript program (strokes, bitmaps as
          TeX's, glyphs in colours of their own), through ps2pdf
  alpha-groups
          twelve transparency groups of every kind, each holding a fill or strokes at an alpha
          or a soft mask, over text and bars, written by hand
  scan    a colour JPEG of 8,000 x 8,000 pixels on 500 x 500 points
  shadings
          nine shadings of every kind (axial, radial, sampled, meshes, patches, patterns)
A QK7700 is installed into a machine root in /dev/shm (where there is one, so neither side
waits for a disk). Each case runs ROUNDS pairs (default 5) after one pair not counted, the two
commands taking turns (which goes first alternates). A run is one whole process from its start
to its job written into a file beside the root, timed in processor time (user and system of the
process and its children, from the kernel's accounting); its peak memory is the largest
resident set (GNU time's %M, which a parent's own size does not inflate). The speed ratio is
the peer's processor time over ours, pair by pair: above 1 we are faster. The table gives the
median of each figure and the spread of the speed ratio; the job size ratio is ours over the
peer's bytes. FILTER, a regular expression, runs only the cases whose names match it. A case
whose name ends in "-floor" pairs our run with a copy of the job it wrote (cat): the floor of
one copy and one write of its bytes.
"""
import math
import os
import random
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import photo_sets
from handmade_pdf import Pdf

PRINTER = "ZOPRA QK7700 QORV"
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BANDED = ["--set", "rdmImagePrint=1"]
VECTOR_MONO = ["--set", "dmColor=DMCOLOR_MONOCHROME", "--set", "rdmColorProcess=1"]
MONO = BANDED + VECTOR_MONO


def gs_device(device):
    return lambda doc, out: ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device,
                             "-r600", "-sOutputFile=" + out, doc]


gs_pxl = gs_device("pxlcolor")
gs_pxl_mono = gs_device("pxlmono")


def mutool_pcl(colour):
    return lambda doc, out: ["mutool", "draw", "-q", "-F", "pcl", "-c", colour, "-r", "600",
                             "-o", out, doc]


def floor_of_job(doc, out):
    """The floor under a banded job: one copy and one write of our job's bytes (the job the
    case's own run just wrote beside the peer's output)."""
    job = os.path.join(os.path.dirname(out), "job.qorv")
    return ["sh", "-c", f"cat '{job}' > '{out}'"]


# name, document, our settings, the peer's command, goal (the least speed ratio).
CASES = [
    ("vector-text", "text", [], gs_pxl, 1.5),
    ("vector-art", "art", [], gs_pxl, 2.0),
    ("vector-images", "images", [], gs_pxl, 1.5),
    ("vector-mono-images", "images", VECTOR_MONO, gs_pxl_mono, 1.5),
    ("vector-photos", "photos", [], gs_pxl, 1.5),
    ("vector-mono-photos", "photos", VECTOR_MONO, gs_pxl_mono, 1.5),
    ("banded-colour-test-page", "test", BANDED, mutool_pcl("rgb"), 2.0),
    ("banded-colour-text", "text3", BANDED, mutool_pcl("rgb"), 2.0),
    # Within 1.5 times the floor: the floor's time over ours at least 1 / 1.5.
    ("banded-colour-text-floor", "text3", BANDED, floor_of_job, 0.67),
    ("banded-mono-test-page", "test", MONO, mutool_pcl("mono"), 3.0),
    ("banded-mono-text", "text3", MONO, mutool_pcl("mono"), 3.0),
    ("banded-mono-images", "images", MONO, mutool_pcl("mono"), 3.0),
    ("vector-forms", "forms", [], gs_pxl, 1.5),
    ("banded-colour-forms", "forms", BANDED, mutool_pcl("rgb"), 2.0),
    ("banded-mono-forms", "forms", MONO, mutool_pcl("mono"), 3.0),
    ("vector-flattened", "flat", [], gs_pxl, 1.5),
    ("banded-colour-flattened", "flat", BANDED, mutool_pcl("rgb"), 2.0),
    ("banded-mono-flattened", "flat", MONO, mutool_pcl("mono"), 3.0),
    ("vector-photos-tuning", "photos-tuning", [], gs_pxl, 1.5),
    ("vector-mono-photos-tuning", "photos-tuning", VECTOR_MONO, gs_pxl_mono, 1.5),
    ("vector-photos-held-out", "photos-held-out", [], gs_pxl, 1.5),
    ("vector-mono-photos-held-out", "photos-held-out", VECTOR_MONO, gs_pxl_mono, 1.5),
    ("vector-type3", "type3", [], gs_pxl, 1.5),
    ("banded-colour-type3", "type3", BANDED, mutool_pcl("rgb"), 2.0),
    ("banded-mono-type3", "type3", MONO, mutool_pcl("mono"), 3.0),
    ("vector-alpha-groups", "alpha-groups", [], gs_pxl, 1.5),
    ("banded-colour-alpha-groups", "alpha-groups", BANDED, mutool_pcl("rgb"), 2.0),
    ("banded-mono-alpha-groups", "alpha-groups", MONO, mutool_pcl("mono"), 3.0),
    ("vector-scan", "scan", [], gs_pxl, 1.5),
    ("vector-mono-scan", "scan", VECTOR_MONO, gs_pxl_mono, 1.5),
    ("banded-colour-scan", "scan", BANDED, mutool_pcl("rgb"), 2.0),
    ("banded-mono-scan", "scan", MONO, mutool_pcl("mono"), 3.0),
    ("vector-shadings", "shadings", [], gs_pxl, 1.5),
    ("banded-colour-shadings", "shadings", BANDED, mutool_pcl("rgb"), 2.0),
    ("banded-mono-shadings", "shadings", MONO, mutool_pcl("mono"), 3.0),
]


def check(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace')}")
    return result.stdout


def manual_page():
    return check(["zcat", "/usr/share/man/man1/bash.1.gz"])


def make_text(tmp, name, pages):
    ps = os.path.join(tmp, name + ".ps")
    with open(ps, "wb") as out:
        out.write(check(["groff", "-man", "-Tps", "-dpaper=a4", "-P-pa4", f"-o1-{pages}"],
                        input=manual_page()))
    return to_pdf(ps)


def to_pdf(ps):
    pdf = ps[:-3] + ".pdf"
    check(["ps2pdf", "-dAutoRotatePages=/None", ps, pdf])
    return pdf


def make_art(tmp):
    """10 A4 pages of 1,600 random strokes each: straight lines and Bezier curves in random
    colours and widths, one in eight a closed curve filled."""
    rng = random.Random(52)
    ps = os.path.join(tmp, "art.ps")
    with open(ps, "w") as out:
        out.write("%!PS-Adobe-3.0\n%%Pages: 10\n%%BoundingBox: 0 0 595 842\n%%EndComments\n"
                  "<< /PageSize [595 842] >> setpagedevice 1 setlinejoin 1 setlinecap\n")

        def point():
            return f"{rng.uniform(20, 575):.2f} {rng.uniform(20, 822):.2f}"

        for page in range(1, 11):
            out.write(f"%%Page: {page} {page}\n")
            for i in range(1600):
                out.write(f"{rng.random():.3f} {rng.random():.3f} {rng.random():.3f} setrgbcolor "
                          f"{rng.uniform(0.2, 3):.2f} setlinewidth {point()} moveto ")
                if i % 8 == 7:
                    out.write(f"{point()} {point()} {point()} curveto closepath fill\n")
                elif i % 2:
                    out.write(f"{point()} {point()} {point()} curveto stroke\n")
                else:
                    out.write(f"{point()} lineto stroke\n")
            out.write("showpage\n")
        out.write("%%EOF\n")
    return to_pdf(ps)


def make_picture(tmp, name, device, width, height, seed):
    """A picture of overlapping radial shadings in random colours, drawn by Ghostscript."""
    rng = random.Random(seed)
    ps = os.path.join(tmp, name + ".ps")
    with open(ps, "w") as out:
        out.write("%!PS\n")
        for _ in range(60):
            x, y = rng.uniform(0, width), rng.uniform(0, height)
            r = rng.uniform(width / 20, width / 3)
            c0 = " ".join(f"{rng.random():.3f}" for _ in range(3))
            c1 = " ".join(f"{rng.random():.3f}" for _ in range(3))
            out.write(f"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [{x:.1f} {y:.1f} 0 "
                      f"{x:.1f} {y:.1f} {r:.1f}] /Function << /FunctionType 2 /Domain [0 1] "
                      f"/C0 [{c0}] /C1 [{c1}] /N {rng.uniform(0.5, 3):.2f} >> >> shfill\n")
        out.write("showpage\n")
    path = os.path.join(tmp, name)
    check(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device, "-r72",
           f"-g{width}x{height}", "-dJPEGQ=85", "-sOutputFile=" + path, ps])
    return path


def make_images(tmp):
    """3 A4 pages, each a 2,400 x 1,800 JPEG above a 1,600 x 1,200 PNG."""
    contents = []
    for page in range(3):
        jpeg = make_picture(tmp, f"photo{page}.jpg", "jpeg", 2400, 1800, 100 + page)
        png = make_picture(tmp, f"picture{page}.png", "png16m", 1600, 1200, 200 + page)
        content = os.path.join(tmp, f"images{page}.txt")
        with open(content, "w") as out:
            out.write(f"%%MediaBox 0 0 595 842\n%%Image J {jpeg}\n%%Image P {png}\n"
                      "q 515 0 0 386 40 426 cm /J Do Q\nq 515 0 0 386 40 30 cm /P Do Q\n")
        contents.append(content)
    pdf = os.path.join(tmp, "images.pdf")
    check(["mutool", "create", "-o", pdf, *contents])
    return pdf


def make_grain(tmp, name, width, height, seed):
    """A PNG of random grain over a left-to-right ramp, written here (zlib)."""
    rng = random.Random(seed)
    half = bytes(range(256)).translate(bytes(v >> 1 for v in range(256)))
    ramp = int.from_bytes(bytes(v >> 1 for x in range(width)
                                for v in (x * 255 // width, 128, 255 - x * 255 // width)), "big")
    raw = bytearray()
    for _ in range(height):
        # Half the ramp plus half the grain, byte by byte: halves never carry into each other.
        noise = int.from_bytes(rng.randbytes(3 * width).translate(half), "big")
        raw += b"\0" + (ramp + noise).to_bytes(3 * width, "big")

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    path = os.path.join(tmp, name)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height,
                                                                       8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))
    return path


def make_photos(tmp):
    """2 A4 pages made apart from "images" (other seeds, sizes, kinds and placings): a
    3,000 x 2,000 JPEG across the page above a 1,200 x 1,600 grey JPEG and a 900 x 600 JPEG
    enlarged beside it; then a 2,000 x 2,600 PNG of coloured grain over a ramp filling most of
    the page."""
    jpeg = make_picture(tmp, "wide.jpg", "jpeg", 3000, 2000, 301)
    grey = make_picture(tmp, "grey.jpg", "jpeggray", 1200, 1600, 302)
    small = make_picture(tmp, "small.jpg", "jpeg", 900, 600, 303)
    tall = make_grain(tmp, "tall.png", 2000, 2600, 304)
    first = os.path.join(tmp, "photos0.txt")
    with open(first, "w") as out:
        out.write(f"%%MediaBox 0 0 595 842\n%%Image W {jpeg}\n%%Image G {grey}\n"
                  f"%%Image S {small}\nq 555 0 0 370 20 452 cm /W Do Q\n"
                  "q 240 0 0 320 20 100 cm /G Do Q\nq 300 0 0 200 280 200 cm /S Do Q\n")
    second = os.path.join(tmp, "photos1.txt")
    with open(second, "w") as out:
        out.write(f"%%MediaBox 0 0 595 842\n%%Image T {tall}\nq 540 0 0 702 28 70 cm /T Do Q\n")
    pdf = os.path.join(tmp, "photos.pdf")
    check(["mutool", "create", "-o", pdf, first, second])
    return pdf


def make_forms(tmp):
    """3 A4 pages of 200 form fields each: a shaded box with a rule under it and a label, each
    object inside a clip of the whole page (q ... re W n ... Q), as office suites write them."""
    contents = []
    for page in range(3):
        content = os.path.join(tmp, f"form{page}.txt")
        with open(content, "w") as out:
            out.write("%%MediaBox 0 0 595 842\n%%Font F1 Helvetica\n")
            for field in range(200):
                x = 40 + (field % 4) * 130
                y = 800 - (field // 4) * 15.5
                clip = "q 0 0 595.3 841.9 re W n "
                out.write(f"{clip}0.9 0.93 {0.97 - page * 0.05:.2f} rg {x} {y - 11} 120 12 re f Q\n"
                          f"{clip}0.2 0.2 0.5 RG 0.5 w {x} {y - 11.5} m {x + 120} {y - 11.5} l S Q\n"
                          f"{clip}BT /F1 7 Tf {x + 2} {y - 8} Td (Field {page}.{field}) Tj ET Q\n")
        contents.append(content)
    pdf = os.path.join(tmp, "forms.pdf")
    check(["mutool", "create", "-o", pdf, *contents])
    return pdf


def make_flattened(tmp):
    """An A4 page of an axial gradient corner to corner under four 200-point squares in red,
    green, blue and yellow at alpha 0.5, two a row."""
    pdf = Pdf()
    pdf.page("q 0 0 595 842 re W n /S sh Q\n"
             "q /A gs 1 0 0 rg 60 560 200 200 re f 0 1 0 rg 330 560 200 200 re f "
             "0 0 1 rg 60 100 200 200 re f 1 1 0 rg 330 100 200 200 re f Q\n",
             "<< /ExtGState << /A << /ca 0.5 >> >> /Shading << /S << /ShadingType 2 "
             "/ColorSpace /DeviceRGB /Coords [0 0 595 842] /Function << /FunctionType 2 "
             "/Domain [0 1] /C0 [0.9 0.3 0.1] /C1 [0.1 0.4 0.9] /N 1 >> /Extend [true true] "
             ">> >> >>")
    return pdf.write(os.path.join(tmp, "flat.pdf"))


def words(count, seed):
    """Words of the bash manual page's source, drawn at random."""
    found = re.findall(rb"[A-Za-z]{2,12}", manual_page())
    rng = random.Random(seed)
    return [rng.choice(found).decode() for _ in range(count)]


def make_type3(tmp):
    """An A4 page of 62 lines of text in three type 3 fonts of a PostScript program, through
    ps2pdf: a plotter's font whose glyphs are strokes (a seeded choice of 16 segments a glyph),
    a bitmap font as TeX's fonts are (a glyph is an image mask of 20 x 28 bits), and a font whose
    glyphs paint in colours of their own (not cached: d0)."""
    segments = [(0, 0, 2, 0), (2, 0, 4, 0), (0, 0, 0, 3), (4, 0, 4, 3), (0, 3, 2, 3),
                (2, 3, 4, 3), (0, 3, 0, 6), (4, 3, 4, 6), (0, 6, 2, 6), (2, 6, 4, 6),
                (2, 0, 2, 3), (2, 3, 2, 6), (0, 0, 2, 3), (4, 0, 2, 3), (0, 6, 2, 3), (4, 6, 2, 3)]
    strokes, bitmaps = [], []
    for code in range(33, 127):
        rng = random.Random(code)
        chosen = [g for g in segments if rng.random() < 0.4] or segments[:1]
        strokes.append(f"/g{code} {{ " + " ".join("%d %d moveto %d %d lineto" % g for g in chosen) +
                       " } def")
        rows = []
        for y in range(28):
            bits = sum(1 << (23 - x) for x in range(3, 17) if 4 <= y <= 24 and rng.random() < 0.45)
            rows.append(f"{bits:06X}")
        bitmaps.append(f"/b{code} <{''.join(rows)}> def")
    encoding = ("/Encoding 256 array def 0 1 255 {{ Encoding exch /.notdef put }} for 33 1 126 "
                "{{ dup (   ) cvs ({0}) exch concatstrings cvn Encoding 3 1 roll put }} bind for\n")
    build_char = ("/BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } "
                  "bind def\n")
    lines = ["%!PS-Adobe-3.0", "<< /PageSize [595 842] >> setpagedevice",
             "8 dict begin /FontType 3 def /FontMatrix [0.1 0 0 0.1 0 0] def /FontBBox [-1 -1 6 7] "
             "def\n" + encoding.format("g") + "/Procs 100 dict def Procs begin " +
             "\n".join(strokes) + " /.notdef { } def end\n/BuildGlyph { exch begin 6 0 -1 -1 6 7 "
             "setcachedevice 0.6 setlinewidth 1 setlinecap 1 setlinejoin newpath Procs exch get "
             "exec stroke end } bind def\n" + build_char +
             "currentdict end /Plotter exch definefont pop",
             "8 dict begin /FontType 3 def /FontMatrix [0.03 0 0 0.03 0 0] def /FontBBox "
             "[0 0 20 28] def\n" + encoding.format("b") + "/Bits 100 dict def Bits begin " +
             "\n".join(bitmaps) + " end\n/BuildGlyph { exch begin 20 0 0 0 20 28 setcachedevice "
             "Bits 1 index known { Bits exch get 20 28 true [1 0 0 -1 0 28] 5 -1 roll imagemask } "
             "{ pop } ifelse end } bind def\n" + build_char +
             "currentdict end /Bitmap exch definefont pop",
             "8 dict begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox "
             "[0 0 600 700] def /Encoding StandardEncoding def\n/BuildChar { exch begin dup 7 mod "
             "7 div 0.3 0.8 setrgbcolor 600 0 setcharwidth 300 350 250 0 360 arc fill 13 mod 13 "
             "div 0.9 exch 0.2 setrgbcolor 150 200 300 300 rectfill end } bind def\n"
             "currentdict end /Dots exch definefont pop",
             "%%Page: 1 1"]
    text = iter(words(4000, 3))
    fonts = [("/Plotter", 10), ("/Bitmap", 11), ("/Dots", 9)]
    for line in range(62):
        shown = ""
        while len(shown) < 90:
            shown += next(text) + " "
        font, size = fonts[line % 3]
        lines.append(f"{font} {size} selectfont 30 {800 - 12.5 * line:.1f} moveto ({shown[:90]}) "
                     "show")
    lines.append("showpage")
    ps = os.path.join(tmp, "type3.ps")
    with open(ps, "w") as out:
        out.write("\n".join(lines) + "\n")
    return to_pdf(ps)


def make_alpha_groups(tmp):
    """An A4 page of text and bars under twelve forms, each a transparency group of one kind
    (plain, isolated, knockout, knockout and isolated) holding one use of alpha (two discs and a
    bar filled at alpha 0.5, three strokes at alpha 0.4, or a fill through a soft mask of a
    gradient); the page's pictures cover about three quarters of it."""
    pdf = Pdf()
    mask = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 120 160] /Group << /S "
                      "/Transparency /CS /DeviceGray >> /Resources << /Shading << /G << "
                      "/ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 120 160] /Function << "
                      "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> /Extend [true true] "
                      ">> >> >>", "/G sh", deflate=True)
    states = (f"<< /F << /ca 0.5 >> /S << /CA 0.4 >> /M << /SMask << /S /Luminosity /G {mask} "
              "0 R >> >> >>")
    uses = {
        "fill": "/F gs 0.9 0.1 0.1 rg 50 100 40 0 360 c f 0.1 0.3 0.9 rg 75 60 40 0 360 c f "
                "1 0.9 0 rg 10 20 100 25 re f",
        "stroke": "/S gs 12 w 0.1 0.6 0.2 RG 10 10 m 110 150 l S 0.8 0.2 0.6 RG 10 150 m 110 10 l "
                  "S 0.2 0.2 0.8 RG 60 5 m 60 155 l S",
        "mask": "/M gs 0.95 0.5 0.05 rg 0 0 120 160 re f",
    }
    groups = {"plain": "", "isolated": " /I true", "knockout": " /K true",
              "knockout isolated": " /I true /K true"}
    # A circle drawn from four curves around (x, y) of radius r: "x y r 0 360 c".
    def circles(text):
        def arc(m):
            x, y, r = (float(v) for v in m.groups())
            k = r * 0.5523
            return (f"{x + r} {y} m {x + r} {y + k} {x + k} {y + r} {x} {y + r} c "
                    f"{x - k} {y + r} {x - r} {y + k} {x - r} {y} c "
                    f"{x - r} {y - k} {x - k} {y - r} {x} {y - r} c "
                    f"{x + k} {y - r} {x + r} {y - k} {x + r} {y} c")
        return re.sub(r"([\d.]+) ([\d.]+) ([\d.]+) 0 360 c", arc, text)
    forms, draws = [], []
    for row, (use, body) in enumerate(uses.items()):
        for column, group in enumerate(groups.values()):
            form = pdf.stream(f"/Type /XObject /Subtype /Form /BBox [0 0 120 160] /Group << /S "
                              f"/Transparency{group} >> /Resources << /ExtGState {states} >>",
                              circles(body), deflate=True)
            name = f"/X{row}{column}"
            forms.append(f"{name} {form} 0 R")
            draws.append(f"q 1 0 0 1 {25 + 140 * column} {600 - 250 * row} cm {name} Do Q")
    text = iter(words(2000, 4))
    background = ["BT /H 9 Tf 11 TL 30 815 Td"]
    for _ in range(72):
        line = ""
        while len(line) < 110:
            line += next(text) + " "
        background.append(f"({line[:110]}) '")
    background.append("ET")
    background += [f"0.{3 + i % 6} 0.{8 - i % 5} 0.{2 + i % 7} rg {40 + 45 * i} 40 30 760 re f"
                   for i in range(12)]
    pdf.page("\n".join(background + draws),
             f"<< /Font << /H << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
             f"/XObject << {' '.join(forms)} >> >>")
    return pdf.write(os.path.join(tmp, "alpha-groups.pdf"))


def make_scan(tmp):
    """An A4 page of one colour JPEG of 8,000 x 8,000 pixels (a scene as the photo sets draw
    them, quality 85, chroma halved both ways, 7 MB), placed on 500 x 500 points as a scan at
    1,150 dpi of a print is."""
    raw = photo_sets.scene(tmp, "scan", 8000, 8000, 77, grain=6)
    pdf = Pdf()
    image = pdf.stream("/Type /XObject /Subtype /Image /Width 8000 /Height 8000 /ColorSpace "
                       "/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                       photo_sets.jpeg(tmp, raw, 8000, 8000, 3, 85))
    pdf.page("q 500 0 0 500 48 300 cm /S Do Q", f"<< /XObject << /S {image} 0 R >> >>")
    return pdf.write(os.path.join(tmp, "scan.pdf"))


def make_shadings(tmp):
    """An A4 page of nine shadings, one of each kind in a cell of 180 x 250 points: axial and
    radial shadings extended, a function-based one of sampled values, a free-form triangle mesh,
    a lattice, a Coons patch, a tensor patch, and an axial and a radial shading as patterns
    filling a disc and text."""
    def function(c0, c1):
        return (f"<< /FunctionType 2 /Domain [0 1] /C0 [{c0}] /C1 [{c1}] /N 1 >>")

    def mesh(kind, entries, data):
        return pdf.stream(f"/ShadingType {kind} /ColorSpace /DeviceRGB {entries}", data,
                          deflate=True)

    def point(x, y):
        # Coordinates of 16 bits over [-50 230] and [-50 300], as the meshes' decode arrays say.
        return struct.pack(">HH", round((x + 50) / 280 * 65535), round((y + 50) / 350 * 65535))

    def colour(r, g, b):
        return bytes((r, g, b))
    pdf = Pdf()
    rng = random.Random(9)
    samples = bytes(int(127.5 + 127.5 * math.sin(x / 3 + k) * math.cos(y / 4 - k))
                    for y in range(32) for x in range(32) for k in range(3))
    sampled = pdf.stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [32 32] "
                         "/BitsPerSample 8", samples, deflate=True)
    triangles = b"".join(bytes((0,)) + point(rng.uniform(0, 180), rng.uniform(0, 250)) +
                         colour(*(rng.randrange(256) for _ in range(3))) for _ in range(3))
    for _ in range(20):
        triangles += bytes((1,)) + point(rng.uniform(0, 180), rng.uniform(0, 250)) + \
            colour(*(rng.randrange(256) for _ in range(3)))
    lattice = b"".join(point(180 * i / 5, 250 * j / 5 + 8 * math.sin(i)) +
                       colour(40 * i, 50 * j, 255 - 40 * i) for j in range(6) for i in range(6))

    def patch(points, corners):
        data = bytes((0,)) + b"".join(point(x, y) for x, y in points)
        return data + b"".join(colour(*c) for c in corners)
    edge = [(10, 10), (60, 60), (120, -20), (170, 10), (220, 90), (140, 170), (170, 240),
            (120, 200), (60, 280), (10, 240), (-40, 170), (40, 90)]
    corners = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
    inside = [(60, 90), (120, 90), (120, 170), (60, 170)]
    decode = "/Decode [-50 230 -50 300 0 1 0 1 0 1]"
    shadings = {
        "A": f"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 180 250] /Function "
             f"{function('0.9 0.2 0.1', '0.1 0.3 0.8')} /Extend [true true] >>",
        "R": f"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [70 100 10 90 125 120] "
             f"/Function {function('1 1 0.8', '0.2 0 0.4')} /Extend [true true] >>",
        "F": f"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [180 0 0 250 "
             f"0 0] /Function {sampled} 0 R >>",
        "T": f"{mesh(4, '/BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 ' + decode, triangles)} 0 R",
        "L": f"{mesh(5, '/BitsPerCoordinate 16 /BitsPerComponent 8 /VerticesPerRow 6 ' + decode, lattice)} 0 R",
        "C": f"{mesh(6, '/BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 ' + decode, patch(edge, corners))} 0 R",
        "P": f"{mesh(7, '/BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 ' + decode, patch(edge + inside, corners))} 0 R",
    }
    patterns = {
        "PA": f"<< /PatternType 2 /Matrix [1 0 0 1 210 30] /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords "
              f"[0 0 0 250] /Function {function('0.2 0.7 0.3', '0.9 0.9 0.2')} /Extend [true "
              f"true] >> >>",
        "PR": f"<< /PatternType 2 /Matrix [1 0 0 1 400 30] /Shading << /ShadingType 3 /ColorSpace /DeviceRGB /Coords "
              f"[90 125 0 90 125 130] /Function {function('0.9 0.1 0.5', '0.1 0.1 0.3')} "
              f"/Extend [true true] >> >>",
    }
    cells = []
    for i, name in enumerate(["A", "R", "F", "T", "L", "C", "P"]):
        x, y = 20 + 190 * (i % 3), 570 - 270 * (i // 3)
        cells.append(f"q 1 0 0 1 {x} {y} cm 0 0 180 250 re W n /{name} sh Q")
    k = 0.5523 * 80
    cells.append(f"q 1 0 0 1 400 30 cm /Pattern cs /PR scn 170 125 m 170 {125 + k} {90 + k} 205 "
                 f"90 205 c {90 - k} 205 10 {125 + k} 10 125 c 10 {125 - k} {90 - k} 45 90 45 c "
                 f"{90 + k} 45 170 {125 - k} 170 125 c f Q")
    cells.append("q 1 0 0 1 210 30 cm BT /Pattern cs /PA scn /H 40 Tf 0 200 Td (Shade) Tj "
                 "0 -60 Td (Shade) Tj 0 -60 Td (Shade) Tj ET Q")
    pdf.page("\n".join(cells),
             "<< /Shading << " + " ".join(f"/{n} {v}" for n, v in shadings.items()) +
             " >> /Pattern << " + " ".join(f"/{n} {v}" for n, v in patterns.items()) +
             " >> /Font << /H << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> >> >>")
    return pdf.write(os.path.join(tmp, "shadings.pdf"))


def measure(command, tmp):
    """Runs the command as a whole process; (processor seconds, elapsed seconds, peak MB)."""
    peak = os.path.join(tmp, "peak")
    start = time.monotonic()
    proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak, *command],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.monotonic() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed: {err}")
    with open(peak) as f:
        peak_mb = int(f.read().split()[-1]) / 1024
    return usage.ru_utime + usage.ru_stime, elapsed, peak_mb


def paired(ours, peer, out_ours, out_peer, rounds, tmp):
    """The pairs' figures, each run's job removed before the next."""
    rows = []
    for round_ in range(rounds + 1):
        pair = {}
        order = [("ours", ours, out_ours), ("peer", peer, out_peer)]
        if round_ % 2:
            order.reverse()
        for side, command, out in order:
            if out and os.path.exists(out):
                os.remove(out)
            figures = measure(command, tmp)
            size = os.path.getsize(out) if out else 0
            pair[side] = (*figures, size)
        if round_:
            rows.append(pair)
    for out in (out_ours, out_peer):
        if out and os.path.exists(out):
            os.remove(out)
    return rows


def report(name, rows, goal, sizes=True):
    med = lambda side, i: statistics.median(r[side][i] for r in rows)
    speed = sorted(r["peer"][0] / r["ours"][0] for r in rows)
    wall = statistics.median(r["peer"][1] / r["ours"][1] for r in rows)
    ratio = statistics.median(speed)
    size = (f"{med('ours', 3) / 1e6:9.2f} {med('peer', 3) / 1e6:9.2f} "
            f"{med('ours', 3) / med('peer', 3):6.2f}" if sizes else f"{'':>9} {'':>9} {'':>6}")
    print(f"{name:<24} {med('ours', 0):7.3f} {med('peer', 0):7.3f} {ratio:6.2f} "
          f"{speed[0]:5.2f}-{speed[-1]:<5.2f} {wall:6.2f} {size} "
          f"{med('ours', 2):7.1f} {med('peer', 2):7.1f} {goal:5.2f} "
          f"{'yes' if ratio >= goal else 'no'}", flush=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    host = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    wanted = re.compile(sys.argv[3] if len(sys.argv) > 3 else "")
    base = "/dev/shm" if os.path.isdir("/dev/shm") else None
    tmp = tempfile.mkdtemp(prefix="qorv-print-peers-", dir=base)
    try:
        root = os.path.join(tmp, "root")
        check([host, "--root", root, "--admin", "install", "QK7700"])
        makers = {"text": lambda: make_text(tmp, "text", 30),
                  "text3": lambda: make_text(tmp, "text3", 3), "art": lambda: make_art(tmp),
                  "images": lambda: make_images(tmp), "photos": lambda: make_photos(tmp),
                  "forms": lambda: make_forms(tmp), "flat": lambda: make_flattened(tmp),
                  "photos-tuning": lambda: photo_sets.make_tuning(tmp),
                  "photos-held-out": lambda: photo_sets.make_held_out(tmp),
                  "type3": lambda: make_type3(tmp),
                  "alpha-groups": lambda: make_alpha_groups(tmp),
                  "scan": lambda: make_scan(tmp), "shadings": lambda: make_shadings(tmp),
                  "test": lambda: os.path.join(SOURCE, "examples", "test-page.pdf")}
        docs = {}
        print(f"{'case':<24} {'ours s':>7} {'peer s':>7} {'speed':>6} {'range':<11} "
              f"{'wall':>6} {'job MB':>9} {'peer MB':>9} {'size':>6} {'peak MB':>7} "
              f"{'peer MB':>7} {'goal':>5} met")
        for name, doc, settings, peer, goal in CASES:
            if not wanted.search(name):
                continue
            if doc not in docs:
                docs[doc] = makers[doc]()
            ours_out = os.path.join(tmp, "job.qorv")
            peer_out = os.path.join(tmp, "job.peer")
            ours = [host, "--root", root, "print", PRINTER, docs[doc], "-o", ours_out, *settings]
            report(name, paired(ours, peer(docs[doc], peer_out), ours_out, peer_out, rounds, tmp),
                   goal)
        if wanted.search("caps"):
            # The capabilities against the settings: the goal is at most twice the time.
            rows = paired([host, "--root", root, "caps", PRINTER],
                          [host, "--root", root, "options", PRINTER], None, None, rounds, tmp)
            report("caps-vs-options", rows, 0.5, sizes=False)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
