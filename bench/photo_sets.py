"""Two sets of photo pages for bench/print_peers.py: one to tune on and one held out, made apart
from each other (other sizes, shapes, qualities, chroma sampling, placings and writers), so a
figure on the held-out set shows what tuning on the first did for documents it never saw.

A photo is a scene drawn by Ghostscript: a sky over ground strewn with pebbles of every size (many
small, few large, the larger ones lit by a radial shading), which has the edges, smooth areas
and texture at every scale that camera pictures have, then grain added here, then written as a
baseline JPEG by Ghostscript's DCT encoder at the quality and chroma sampling asked, as a
progressive JPEG by pdftoppm, or deflated as it is. One page of each set is written by
Ghostscript's PDF writer from PostScript carrying the photo, as a user's tools would write it.
"""
import math
import os
import random
import subprocess

from handmade_pdf import Pdf

A4 = (595, 842)
PALETTES = [
    [(0.30, 0.42, 0.20), (0.45, 0.36, 0.25), (0.55, 0.55, 0.50), (0.20, 0.28, 0.15),
     (0.70, 0.62, 0.45)],
    [(0.60, 0.30, 0.25), (0.80, 0.70, 0.60), (0.35, 0.30, 0.40), (0.25, 0.35, 0.55),
     (0.90, 0.85, 0.80)],
]


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace')}")
    return result.stdout


def scene(tmp, name, width, height, seed, grey=False, grain=10):
    """The raw samples (RGB or grey, 8 bits, top row first) of a scene of width x height."""
    rng = random.Random(seed)
    palette = PALETTES[seed % 2]
    horizon = rng.uniform(0.45, 0.75)
    ps = os.path.join(tmp, name + ".ps")
    with open(ps, "w") as out:
        out.write("%!PS\n/E { matrix currentmatrix 6 1 roll translate rotate scale "
                  f"0 0 1 0 360 arc setmatrix }} bind def\n{width} {height} scale\n"
                  f"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 {horizon:.3f} 0 1] "
                  "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.85 0.88 0.92] "
                  "/C1 [0.35 0.55 0.85] /N 1 >> /Extend [true true] >> shfill\n"
                  f"0.35 0.38 0.28 setrgbcolor 0 0 1 {horizon:.3f} rectfill\n")
        # Fewer pebbles, each larger, on a smaller picture: as many pixels a pebble, as much ground
        # covered.
        count = int(40000 * min(1.0, math.sqrt(width * height / 12e6)))
        least = 0.003 * math.sqrt(40000 / count)
        for _ in range(count):
            # Sizes spread as 1/r^3, as in natural scenes: the many small give the texture.
            r = min(least / math.sqrt(1 - rng.random() * 0.999), 0.2)
            x = rng.random()
            y = horizon * rng.random() ** 0.8 + r * 0.3
            base = palette[rng.randrange(len(palette))]
            light = rng.gauss(1, 0.25) * (0.6 + 0.5 * y / horizon)
            c = [min(1.0, max(0.0, v * light + rng.gauss(0, 0.04))) for v in base]
            shape = (f"newpath {r:.5f} {r * rng.uniform(0.3, 1):.5f} {rng.uniform(0, 180):.0f} "
                     f"{x:.4f} {y:.4f} E")
            colour = " ".join(f"{v:.3f}" for v in c)
            if r > 0.02:
                lit = " ".join(f"{min(1.0, v * 1.5 + 0.05):.3f}" for v in c)
                out.write(f"gsave {shape} clip << /ShadingType 3 /ColorSpace /DeviceRGB /Coords "
                          f"[{x - r * 0.3:.4f} {y + r * 0.3:.4f} 0 {x:.4f} {y:.4f} {r:.4f}] "
                          f"/Function << /FunctionType 2 /Domain [0 1] /C0 [{lit}] /C1 [{colour}] "
                          "/N 1 >> /Extend [true true] >> shfill grestore\n")
            else:
                out.write(f"{colour} setrgbcolor {shape} fill\n")
        out.write("showpage\n")
    pnm = os.path.join(tmp, name + ".pnm")
    run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + ("pgmraw" if grey else
                                                                      "ppmraw"),
         "-r72", f"-g{width}x{height}", "-dGraphicsAlphaBits=4", "-sOutputFile=" + pnm, ps])
    with open(pnm, "rb") as f:
        data = f.read()
    os.remove(pnm)
    os.remove(ps)
    # The header: magic, size and depth, each ending in a newline (no comments follow the size).
    start = data.index(b"\n255\n") + 5
    return add_grain(data[start:], width * (1 if grey else 3), grain, seed)


def add_grain(raw, row_bytes, amplitude, seed):
    """Each sample scaled into [0, 255 - 2a] plus noise in [0, 2a], the sum of two uniforms: the
    rows as big numbers, so that the sum of two bytes never carries into the next."""
    rng = random.Random(seed)
    top = 2 * amplitude
    scale = bytes(v * (255 - top) // 255 for v in range(256))
    noise = bytes(sorted(rng.randint(0, amplitude) + rng.randint(0, amplitude)
                         for _ in range(256)))
    out = bytearray()
    for y in range(0, len(raw), row_bytes):
        row = int.from_bytes(raw[y:y + row_bytes].translate(scale), "big")
        grain = int.from_bytes(rng.randbytes(row_bytes).translate(noise), "big")
        out += (row + grain).to_bytes(row_bytes, "big")
    return bytes(out)


def jpeg(tmp, raw, width, height, colours, quality, sampling=(2, 2)):
    """A baseline JPEG of the samples at a quality (as the common encoders count it, 1-100) with
    the luminance sampled sampling = (across, down) times as finely as the chroma."""
    path = os.path.join(tmp, "samples.raw")
    with open(path, "wb") as f:
        f.write(raw)
    factor = (100 - quality) / 50 if quality >= 50 else 50 / quality
    h, v = sampling
    samples = (f"/HSamples [{h} 1 1] /VSamples [{v} 1 1]" if colours == 3 else "")
    program = (f"/src ({path}) (r) file def /dst (%stdout) (w) file << /Columns {width} "
               f"/Rows {height} /Colors {colours} /QFactor {factor:.3f} {samples} >> "
               f"/DCTEncode filter def /row {width * colours} string def "
               f"{height} {{ dst src row readstring pop writestring }} repeat dst closefile")
    data = run(["gs", "-q", "-dSAFER", f"--permit-file-read={path}", "-dBATCH", "-dNODISPLAY",
                "-c", program])
    os.remove(path)
    return data


def progressive(tmp, raw, width, height, quality):
    """A progressive JPEG of RGB samples, written by pdftoppm from a page that shows them at
    one pixel a point."""
    pdf = Pdf()
    image = pdf.stream(f"/Type /XObject /Subtype /Image /Width {width} /Height {height} "
                       "/ColorSpace /DeviceRGB /BitsPerComponent 8", raw, deflate=True)
    pdf.page(f"q {width} 0 0 {height} 0 0 cm /I Do Q", f"<< /XObject << /I {image} 0 R >> >>",
             size=(width, height))
    source = pdf.write(os.path.join(tmp, "progressive.pdf"))
    stem = os.path.join(tmp, "progressive")
    run(["pdftoppm", "-jpeg", "-jpegopt", f"quality={quality},progressive=y", "-r", "72",
         "-singlefile", source, stem])
    with open(stem + ".jpg", "rb") as f:
        data = f.read()
    os.remove(source)
    os.remove(stem + ".jpg")
    return data


# A photo: (kind, width, height, options), kind one of
#   jpeg  colour baseline JPEG, options (quality, (across, down) chroma sampling)
#   grey  grey baseline JPEG, options (quality,)
#   prog  colour progressive JPEG, options (quality,)
#   flate colour samples deflated, options (predictor,): 15 writes PNG rows, each tagged None
# placed at [w h x y] in points. A page is a list of placed photos; a page given as
# ("pdfwrite", photo, placement, settings) is PostScript carrying the photo through ps2pdf.
TUNING = [
    [(("jpeg", 4000, 3000, (85, (2, 2))), (555, 416, 20, 406)),
     (("grey", 1600, 1200, (75,)), (270, 203, 20, 180)),
     (("jpeg", 800, 600, (60, (2, 1))), (270, 203, 305, 180))],
    [(("jpeg", 1200, 900, (90, (1, 1))), (270, 203, 20 + 285 * (i % 2), 615 - 260 * (i // 2)))
     for i in range(6)],
    [(("flate", 2000, 1500, (15,)), (555, 416, 20, 406)),
     (("prog", 1800, 1200, (80,)), (400, 267, 97, 100))],
    ("pdfwrite", ("jpeg", 3000, 2000, None), (500, 333, 48, 420), "/default"),
    [(("jpeg", 6000, 4000, (92, (2, 2))), (150, 100, 60, 600)),
     (("grey", 2400, 3200, (88,)), (300, 400, 260, 100))],
]

HELD_OUT = [
    [(("jpeg", 3000, 4500, (80, (2, 1))), (500, 750, 48, 46))],
    [(("grey" if i % 3 == 1 else "jpeg", 1024, 768, (90,) if i % 3 == 1 else (70, (2, 2))),
      (180, 135, 17 + 193 * (i % 3), 650 - 170 * (i // 3))) for i in range(12)],
    [(("jpeg", 5000, 1800, (92, (1, 1))), (555, 200, 20, 600)),
     (("flate", 1800, 1200, (None,)), (300, 200, 20, 350)),
     (("grey", 2400, 1800, (95,)), (240, 180, 335, 360)),
     (("jpeg", 640, 960, (75, (1, 2))), (180, 270, 390, 40))],
    ("pdfwrite", ("jpeg", 2400, 3200, None), (400, 533, 98, 200), "/prepress"),
    [(("prog", 2000, 2000, (90,)), (150, 150, 50, 640)),
     (("jpeg", 7000, 5000, (78, (2, 2))), (420, 300, 150, 60)),
     (("grey", 1000, 1400, (60,)), (250, 350, 300, 420))],
]


def image_object(pdf, tmp, photo, seed):
    kind, width, height, options = photo
    raw = scene(tmp, f"scene{seed}", width, height, seed, grey=kind == "grey")
    entries = (f"/Type /XObject /Subtype /Image /Width {width} /Height {height} "
               f"/ColorSpace /Device{'Gray' if kind == 'grey' else 'RGB'} /BitsPerComponent 8")
    if kind == "jpeg":
        return pdf.stream(entries + " /Filter /DCTDecode",
                          jpeg(tmp, raw, width, height, 3, *options))
    if kind == "grey":
        return pdf.stream(entries + " /Filter /DCTDecode",
                          jpeg(tmp, raw, width, height, 1, *options))
    if kind == "prog":
        return pdf.stream(entries + " /Filter /DCTDecode",
                          progressive(tmp, raw, width, height, *options))
    if options[0] == 15:
        row = 3 * width
        raw = b"".join(b"\0" + raw[y:y + row] for y in range(0, len(raw), row))
        entries += f" /DecodeParms << /Predictor 15 /Colors 3 /Columns {width} >>"
    return pdf.stream(entries, raw, deflate=True)


def pdfwrite_page(tmp, name, photo, placement, settings, seed):
    """A page written by ps2pdf from PostScript that draws the photo's samples with colorimage
    (and a caption in Times), at the given PDFSETTINGS: Ghostscript chooses how to keep them."""
    _, width, height, _ = photo
    raw = scene(tmp, f"scene{seed}", width, height, seed)
    w, h, x, y = placement
    ps = os.path.join(tmp, name + ".ps")
    with open(ps, "wb") as out:
        out.write(f"%!PS\n<< /PageSize [{A4[0]} {A4[1]}] >> setpagedevice\n"
                  f"/Times-Roman 14 selectfont {x} {y - 24} moveto (Pebbles under a clear sky, "
                  f"seed {seed}) show\ngsave {x} {y} translate {w} {h} scale\n{width} {height} 8 "
                  f"[{width} 0 0 -{height} 0 {height}] currentfile false 3 colorimage\n"
                  .encode())
        out.write(raw)
        out.write(b"\ngrestore showpage\n")
    pdf = os.path.join(tmp, name + ".pdf")
    run(["ps2pdf", f"-dPDFSETTINGS={settings}", ps, pdf])
    os.remove(ps)
    return pdf


def make_set(tmp, name, pages, seed):
    """The set's pages as one PDF, in order (mutool merge joins the pages ps2pdf wrote)."""
    parts = []
    pdf = None

    def flush():
        nonlocal pdf
        if pdf:
            parts.append(pdf.write(os.path.join(tmp, f"{name}-{len(parts)}.pdf")))
            pdf = None

    for number, page in enumerate(pages):
        if page[0] == "pdfwrite":
            flush()
            parts.append(pdfwrite_page(tmp, f"{name}-{len(parts)}", *page[1:], seed))
            seed += 1
            continue
        pdf = pdf or Pdf()
        names, draws = [], []
        for i, (photo, (w, h, x, y)) in enumerate(page):
            names.append(f"/P{i} {image_object(pdf, tmp, photo, seed)} 0 R")
            draws.append(f"q {w} 0 0 {h} {x} {y} cm /P{i} Do Q")
            seed += 1
        pdf.page("\n".join(draws), f"<< /XObject << {' '.join(names)} >> >>")
    flush()
    out = os.path.join(tmp, name + ".pdf")
    run(["mutool", "merge", "-o", out, *parts])
    for part in parts:
        os.remove(part)
    return out


def make_tuning(tmp):
    return make_set(tmp, "photos-tuning", TUNING, 1000)


def make_held_out(tmp):
    return make_set(tmp, "photos-held-out", HELD_OUT, 2000)
