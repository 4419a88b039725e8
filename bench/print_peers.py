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
    resources = ("<< /ExtGState << /A << /ca 0.5 >> >> /Shading << /S << /ShadingType 2 "
                 "/ColorSpace /DeviceRGB /Coords [0 0 595 842] /Function << /FunctionType 2 "
                 "/Domain [0 1] /C0 [0.9 0.3 0.1] /C1 [0.1 0.4 0.9] /N 1 >> /Extend [true true] "
                 ">> >> >>")
    content = ("q 0 0 595 842 re W n /S sh Q\n"
               "q /A gs 1 0 0 rg 60 560 200 200 re f 0 1 0 rg 330 560 200 200 re f "
               "0 0 1 rg 60 100 200 200 re f 1 1 0 rg 330 100 200 200 re f Q\n")
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " + resources +
               " /Contents 4 0 R >>",
               f"<< /Length {len(content)} >>\nstream\n{content}\nendstream"]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n{body}\nendobj\n".encode()
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    out += b"".join(f"{o:010d} 00000 n \n".encode() for o in offsets)
    out += (f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n"
            "%%EOF\n").encode()
    pdf = os.path.join(tmp, "flat.pdf")
    with open(pdf, "wb") as f:
        f.write(out)
    return pdf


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
