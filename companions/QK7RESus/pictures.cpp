// The pictures of the resource library, drawn with cairo (the stand-in's, opened once for the
// process) from the vector descriptions below when the library loads: the paper sheets,
// orientation, pages per sheet, 2-sided binding, staple and punch positions, trays and the printer,
// colour, the padlock and the icons. Each becomes a 24-bit bitmap on the dialog face colour, or an
// icon (32-bit with its mask) in an icon group; the cursors are icon-sized arrows.
#include "companions/QK7RESus/dialogs.h"
#include "companions/QK7RESus/pictures.h"

#include "qorv/draw_libs.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// cairo, opened once for the process by the window system stand-in.
const qorv::CairoFunctions& Cr() {
    return qorv::Cairo();
}

constexpr double kPi = 3.14159265358979;

struct Rgb {
    double r, g, b;
};
constexpr Rgb kInk{0.25, 0.25, 0.28}, kPaper{1, 1, 1}, kEdge{0.45, 0.45, 0.5},
    kBlue{0.16, 0.38, 0.72}, kLightBlue{0.72, 0.82, 0.95}, kGrey{0.75, 0.75, 0.78},
    kDark{0.35, 0.36, 0.4}, kGold{0.85, 0.65, 0.13}, kGreen{0.2, 0.6, 0.3};

void Set(cairo_t* c, Rgb k) {
    Cr().cairo_set_source_rgb(c, k.r, k.g, k.b);
}

void Box(cairo_t* c, double x, double y, double w, double h, Rgb fill, Rgb edge) {
    Cr().cairo_rectangle(c, x + 0.5, y + 0.5, w - 1, h - 1);
    Set(c, fill);
    Cr().cairo_fill_preserve(c);
    Set(c, edge);
    Cr().cairo_set_line_width(c, 1);
    Cr().cairo_stroke(c);
}

// A sheet with a folded corner and lines of text.
void Sheet(cairo_t* c, double x, double y, double w, double h, bool lines = true) {
    const double fold = std::min(w, h) * 0.18;
    Cr().cairo_move_to(c, x + 0.5, y + 0.5);
    Cr().cairo_line_to(c, x + w - fold, y + 0.5);
    Cr().cairo_line_to(c, x + w - 0.5, y + fold);
    Cr().cairo_line_to(c, x + w - 0.5, y + h - 0.5);
    Cr().cairo_line_to(c, x + 0.5, y + h - 0.5);
    Cr().cairo_close_path(c);
    Set(c, kPaper);
    Cr().cairo_fill_preserve(c);
    Set(c, kEdge);
    Cr().cairo_set_line_width(c, 1);
    Cr().cairo_stroke(c);
    Cr().cairo_move_to(c, x + w - fold, y + 0.5);
    Cr().cairo_line_to(c, x + w - fold, y + fold);
    Cr().cairo_line_to(c, x + w - 0.5, y + fold);
    Cr().cairo_stroke(c);
    if (!lines)
        return;
    Set(c, kGrey);
    const double margin = w * 0.16;
    for (double ly = y + h * 0.3; ly < y + h - h * 0.12; ly += std::max(3.0, h * 0.1)) {
        Cr().cairo_rectangle(c, x + margin, ly, w - 2 * margin, std::max(1.0, h * 0.03));
        Cr().cairo_fill(c);
    }
}

// A large letter "A" in a box: which way up the page is; turned, its top points left.
void Letter(cairo_t* c, double cx, double cy, double size, bool turned = false,
            bool upsideDown = false) {
    auto at = [&](double dx, double dy, bool move) {
        if (upsideDown) {
            dx = -dx;
            dy = -dy;
        }
        const double x = cx + (turned ? dy : dx) * size, y = cy + (turned ? -dx : dy) * size;
        (move ? Cr().cairo_move_to : Cr().cairo_line_to)(c, x, y);
    };
    Set(c, kBlue);
    Cr().cairo_set_line_width(c, std::max(1.5, size * 0.14));
    at(-0.35, 0.45, true);
    at(0, -0.45, false);
    at(0.35, 0.45, false);
    at(-0.2, 0.12, true);
    at(0.2, 0.12, false);
    Cr().cairo_stroke(c);
}

void Portrait(cairo_t* c, int w, int h, bool upsideDown = false) {
    const double pw = h * 0.7, ph = h - 2;
    Sheet(c, (w - pw) / 2, 1, pw, ph, false);
    Letter(c, w / 2.0, h / 2.0, ph * 0.45, false, upsideDown);
}

void Landscape(cairo_t* c, int w, int h, bool turnedLetter = false, bool upsideDown = false) {
    const double pw = w - 2, ph = w * 0.7 < h ? w * 0.7 : h - 2;
    Sheet(c, 1, (h - ph) / 2, pw, ph, false);
    Letter(c, w / 2.0, h / 2.0, ph * 0.55, turnedLetter, upsideDown);
}

// Paper from a roll: the roll across the top and the sheet it lets down, its page upright or
// turned.
void Roll(cairo_t* c, int w, int h, bool turned) {
    const double rh = std::max(4.0, h * 0.24), rw = w - 2;
    const double sw = rw - 6, sy = rh * 0.6;
    Sheet(c, 4, sy, sw, h - 1 - sy, false);
    Letter(c, 4 + sw / 2, sy + (h - 1 - sy) / 2, (h - sy) * 0.42, turned);
    Box(c, 1, 1, rw, rh, kGrey, kDark);
    Cr().cairo_save(c);
    Cr().cairo_translate(c, 1 + rw - rh * 0.3, 1 + rh / 2);
    Cr().cairo_scale(c, rh * 0.3, rh / 2 - 0.5);
    Cr().cairo_arc(c, 0, 0, 1, 0, 2 * kPi);
    Cr().cairo_restore(c);
    Set(c, kEdge);
    Cr().cairo_fill(c);
}

// Pages per sheet: a sheet, upright or turned, holding two by two pages.
void PagesPerSheet(cairo_t* c, int w, int h, bool turned = false) {
    const double ph = turned ? std::min(h - 2.0, w * 0.7) : h,
                 pw = turned ? std::min(w - 2.0, ph / 0.72) : h * 0.72;
    const double x = (w - pw) / 2, y = (h - ph) / 2;
    Box(c, x, y, pw, ph, kPaper, kEdge);
    const double cw = (pw - 6) / 2, ch = (ph - 6) / 2;
    for (int i = 0; i < 4; ++i) {
        const double px = x + 2 + (i % 2) * (cw + 2), py = y + 2 + (i / 2) * (ch + 2);
        Box(c, px, py, cw, ch, kLightBlue, kBlue);
    }
}

// 2-sided: two sheets bound at their left edge like a book, or at their top edge like a pad.
void TwoSided(cairo_t* c, int w, int h, bool atTop = false) {
    if (atTop) {
        const double pw = w * 0.5, ph = h * 0.45, x = (w - pw) / 2;
        Sheet(c, x + 2, h / 2.0 - ph, pw - 2, ph);
        Sheet(c, x, h / 2.0, pw, ph);
        Set(c, kDark);
        Cr().cairo_set_line_width(c, 2);
        Cr().cairo_move_to(c, x, h / 2.0);
        Cr().cairo_line_to(c, x + pw, h / 2.0);
        Cr().cairo_stroke(c);
        return;
    }
    const double pw = w * 0.42, ph = h * 0.8, y = (h - ph) / 2;
    Sheet(c, w / 2.0 - pw, y + 2, pw, ph - 2);
    Sheet(c, w / 2.0, y, pw, ph);
    Set(c, kDark);
    Cr().cairo_set_line_width(c, 2);
    Cr().cairo_move_to(c, w / 2.0, y);
    Cr().cairo_line_to(c, w / 2.0, y + ph);
    Cr().cairo_stroke(c);
}

// A staple at the top left corner of a page.
void Staple(cairo_t* c, int w, int h) {
    const double pw = h * 0.72, x = (w - pw) / 2;
    Sheet(c, x, 0, pw, h);
    Set(c, kDark);
    Cr().cairo_set_line_width(c, 2);
    Cr().cairo_move_to(c, x + pw * 0.1, h * 0.18);
    Cr().cairo_line_to(c, x + pw * 0.3, h * 0.06);
    Cr().cairo_stroke(c);
}

// Two punched holes at the left edge of a page.
void Punch(cairo_t* c, int w, int h) {
    const double pw = h * 0.72, x = (w - pw) / 2;
    Sheet(c, x, 0, pw, h);
    Set(c, kDark);
    for (double y : {h * 0.3, h * 0.7}) {
        Cr().cairo_arc(c, x + pw * 0.12, y, std::max(1.5, h * 0.05), 0, 2 * kPi);
        Cr().cairo_fill(c);
    }
}

// A paper tray seen from the front with paper in it.
void Tray(cairo_t* c, int w, int h) {
    Box(c, 1, h * 0.35, w - 2, h * 0.55, kGrey, kDark);
    Box(c, w * 0.15, h * 0.2, w * 0.7, h * 0.3, kPaper, kEdge);
    Set(c, kDark);
    Cr().cairo_rectangle(c, w * 0.4, h * 0.6, w * 0.2, std::max(2.0, h * 0.08));
    Cr().cairo_fill(c);
}

// An output tray with a sheet coming out.
void Output(cairo_t* c, int w, int h) {
    Box(c, 1, h * 0.55, w - 2, h * 0.3, kGrey, kDark);
    Sheet(c, w * 0.2, h * 0.1, w * 0.6, h * 0.5);
}

// How a tray feeds its paper, small enough to stand between a paper's name and its media in a
// line of text: a sheet upright or lying, its leading edge (at the top) thick and blue, clear of
// the icon's sides so the text beside it keeps its gap.
void Feed(cairo_t* c, int w, int h, bool longEdge) {
    const double sw = longEdge ? w * 0.72 : w * 0.5, sh = longEdge ? h * 0.56 : h * 0.8;
    const double x = std::round((w - sw) / 2), y = std::round((h - sh) / 2) + h * 0.04;
    Cr().cairo_rectangle(c, x, y, sw, sh);
    Set(c, kPaper);
    Cr().cairo_fill_preserve(c);
    Set(c, kDark);
    Cr().cairo_set_line_width(c, w * 0.11); // still a line when shrunk to a text's height
    Cr().cairo_stroke(c);
    Set(c, kBlue);
    Cr().cairo_rectangle(c, x - w * 0.04, y - h * 0.08, sw + w * 0.08, h * 0.16);
    Cr().cairo_fill(c);
}

// The printer: a box with its panel, the output slot and two trays below.
void Printer(cairo_t* c, int w, int h) {
    Box(c, w * 0.08, h * 0.1, w * 0.84, h * 0.5, {0.92, 0.92, 0.94}, kDark);
    Box(c, w * 0.2, h * 0.02, w * 0.6, h * 0.12, kPaper, kEdge);
    Box(c, w * 0.62, h * 0.2, w * 0.22, h * 0.12, {0.3, 0.45, 0.6}, kDark);
    for (int i = 0; i < 2; ++i) {
        Box(c, w * 0.08, h * (0.62 + 0.18 * i), w * 0.84, h * 0.16, kGrey, kDark);
        Set(c, kDark);
        Cr().cairo_rectangle(c, w * 0.42, h * (0.68 + 0.18 * i), w * 0.16, std::max(1.0, h * 0.04));
        Cr().cairo_fill(c);
    }
}

// Colour: three overlapping discs.
void Colour(cairo_t* c, int w, int h) {
    const double r = std::min(w, h) * 0.27;
    const Rgb discs[] = {{0.0, 0.68, 0.94}, {0.93, 0.0, 0.55}, {1.0, 0.85, 0.0}};
    const double at[][2] = {{0.38, 0.38}, {0.62, 0.38}, {0.5, 0.62}};
    for (int i = 0; i < 3; ++i) {
        Cr().cairo_arc(c, w * at[i][0], h * at[i][1], r, 0, 2 * kPi);
        Cr().cairo_set_source_rgba(c, discs[i].r, discs[i].g, discs[i].b, 0.75);
        Cr().cairo_fill(c);
    }
}

// An arrow to the right: from the paper to the print.
void Arrow(cairo_t* c, int w, int h) {
    Set(c, kBlue);
    Cr().cairo_move_to(c, 1, h * 0.4);
    Cr().cairo_line_to(c, w * 0.55, h * 0.4);
    Cr().cairo_line_to(c, w * 0.55, h * 0.2);
    Cr().cairo_line_to(c, w - 1, h * 0.5);
    Cr().cairo_line_to(c, w * 0.55, h * 0.8);
    Cr().cairo_line_to(c, w * 0.55, h * 0.6);
    Cr().cairo_line_to(c, 1, h * 0.6);
    Cr().cairo_close_path(c);
    Cr().cairo_fill(c);
}

// The padlock of a locked setting.
void Padlock(cairo_t* c, int w, int h) {
    const double bw = w * 0.7, bh = h * 0.45, x = (w - bw) / 2, y = h * 0.48;
    Set(c, kDark);
    Cr().cairo_set_line_width(c, std::max(1.5, w * 0.12));
    Cr().cairo_arc(c, w / 2.0, y, bw * 0.3, kPi, 2 * kPi);
    Cr().cairo_line_to(c, w / 2.0 + bw * 0.3, y + 1);
    Cr().cairo_move_to(c, w / 2.0 - bw * 0.3, y + 1);
    Cr().cairo_line_to(c, w / 2.0 - bw * 0.3, y);
    Cr().cairo_stroke(c);
    Box(c, x, y, bw, bh, kGold, {0.5, 0.35, 0.05});
    Set(c, kDark);
    Cr().cairo_arc(c, w / 2.0, y + bh * 0.45, std::max(1.0, bw * 0.09), 0, 2 * kPi);
    Cr().cairo_fill(c);
}

// The place of a preview picture: white, in a thin frame; the pages draw the sheet on it.
void Preview(cairo_t* c, int w, int h) {
    Box(c, 0, 0, w, h, kPaper, kGrey);
}

// A puzzle piece: the extensions of the printer. A square body with a round knob on its top and
// on its right, drawn as one outline.
void Extensions(cairo_t* c, int w, int h) {
    const double s = std::min(w, h), r = s * 0.13;
    const double x0 = (w - s) / 2 + s * 0.1, y0 = (h - s) / 2 + s * 0.24;
    const double x1 = x0 + s * 0.64, y1 = y0 + s * 0.64;
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Each knob's centre lies 0.55 r outside its side, so its arc meets the side at the angle
    // `b` from the side's line.
    const double b = std::atan2(0.55, 0.835);
    Cr().cairo_move_to(c, x0, y0);
    Cr().cairo_arc(c, cx, y0 - 0.55 * r, r, kPi - b, 2 * kPi + b);
    Cr().cairo_line_to(c, x1, y0);
    Cr().cairo_arc(c, x1 + 0.55 * r, cy, r, 1.5 * kPi - b, 2.5 * kPi + b);
    Cr().cairo_line_to(c, x1, y1);
    Cr().cairo_line_to(c, x0, y1);
    Cr().cairo_close_path(c);
    Set(c, kLightBlue);
    Cr().cairo_fill_preserve(c);
    Set(c, kBlue);
    Cr().cairo_set_line_width(c, 1);
    Cr().cairo_stroke(c);
}

// Print mode pictures: a photo, a page of text, a drawing.
void Quality(cairo_t* c, int w, int h, int which) {
    switch (which) {
    case 0:
        Sheet(c, w * 0.2, 0, w * 0.6, h);
        break;
    case 1:
        Box(c, 1, 1, w - 2, h - 2, {0.6, 0.8, 1.0}, kDark);
        Set(c, kGreen);
        Cr().cairo_move_to(c, 2, h - 2);
        Cr().cairo_line_to(c, w * 0.4, h * 0.4);
        Cr().cairo_line_to(c, w * 0.65, h * 0.7);
        Cr().cairo_line_to(c, w - 2, h * 0.3);
        Cr().cairo_line_to(c, w - 2, h - 2);
        Cr().cairo_close_path(c);
        Cr().cairo_fill(c);
        break;
    case 2:
        // A leaf: less toner.
        Set(c, kGreen);
        Cr().cairo_move_to(c, w * 0.2, h * 0.85);
        Cr().cairo_curve_to(c, w * 0.1, h * 0.35, w * 0.45, h * 0.08, w * 0.85, h * 0.1);
        Cr().cairo_curve_to(c, w * 0.88, h * 0.55, w * 0.6, h * 0.88, w * 0.2, h * 0.85);
        Cr().cairo_fill(c);
        Set(c, kPaper);
        Cr().cairo_set_line_width(c, 1.2);
        Cr().cairo_move_to(c, w * 0.22, h * 0.83);
        Cr().cairo_curve_to(c, w * 0.4, h * 0.55, w * 0.55, h * 0.35, w * 0.8, h * 0.15);
        Cr().cairo_stroke(c);
        break;
    default:
        Box(c, 1, 1, w - 2, h - 2, kPaper, kEdge);
        Set(c, kBlue);
        Cr().cairo_set_line_width(c, 1);
        Cr().cairo_rectangle(c, w * 0.2, h * 0.25, w * 0.35, h * 0.45);
        Cr().cairo_arc(c, w * 0.62, h * 0.55, std::min(w, h) * 0.2, 0, 2 * kPi);
        Cr().cairo_stroke(c);
        break;
    }
}

// Graphics: a bar chart on a page.
void Chart(cairo_t* c, int w, int h) {
    Box(c, 1, 1, w - 2, h - 2, kPaper, kEdge);
    const Rgb bars[] = {kBlue, kGreen, kGold};
    const double heights[] = {0.45, 0.7, 0.3};
    const double bw = (w - 8) / 4.0;
    for (int i = 0; i < 3; ++i) {
        const double bh = (h - 6) * heights[i];
        Set(c, bars[i]);
        Cr().cairo_rectangle(c, 4 + i * bw * 1.3, h - 3 - bh, bw, bh);
        Cr().cairo_fill(c);
    }
}

// Presentation: a slide with a title bar and a pie.
void Slide(cairo_t* c, int w, int h) {
    Box(c, 1, 1, w - 2, h - 2, kPaper, kEdge);
    Set(c, kBlue);
    Cr().cairo_rectangle(c, 3, 3, w - 6, std::max(2.0, h * 0.15));
    Cr().cairo_fill(c);
    const double r = std::min(w, h) * 0.26, cx = w * 0.5, cy = h * 0.6;
    Set(c, kGold);
    Cr().cairo_move_to(c, cx, cy);
    Cr().cairo_arc(c, cx, cy, r, 0, 2 * kPi);
    Cr().cairo_fill(c);
    Set(c, {0.85, 0.25, 0.2});
    Cr().cairo_move_to(c, cx, cy);
    Cr().cairo_arc(c, cx, cy, r, -kPi / 2, kPi / 3);
    Cr().cairo_close_path(c);
    Cr().cairo_fill(c);
}

// The balance of quality and speed: a pair of scales.
void Balance(cairo_t* c, int w, int h) {
    Set(c, kDark);
    Cr().cairo_set_line_width(c, std::max(1.5, w * 0.06));
    Cr().cairo_move_to(c, w * 0.5, h * 0.15);
    Cr().cairo_line_to(c, w * 0.5, h * 0.85);
    Cr().cairo_move_to(c, w * 0.3, h * 0.85);
    Cr().cairo_line_to(c, w * 0.7, h * 0.85);
    Cr().cairo_move_to(c, w * 0.12, h * 0.25);
    Cr().cairo_line_to(c, w * 0.88, h * 0.25);
    Cr().cairo_stroke(c);
    for (double x : {w * 0.2, w * 0.8}) {
        Cr().cairo_set_line_width(c, 1);
        Cr().cairo_move_to(c, x, h * 0.25);
        Cr().cairo_line_to(c, x - w * 0.12, h * 0.55);
        Cr().cairo_move_to(c, x, h * 0.25);
        Cr().cairo_line_to(c, x + w * 0.12, h * 0.55);
        Cr().cairo_stroke(c);
        Set(c, kGold);
        Cr().cairo_arc(c, x, h * 0.55, w * 0.14, 0, kPi);
        Cr().cairo_fill(c);
        Set(c, kDark);
    }
}

// The colour balance sample: sky, sun, hills and a house with a red roof, each one flat colour
// (drawn without smoothing, so that the picture holds a few colours, one table entry each).
void Sample(cairo_t* c, int w, int h) {
    Cr().cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
    Box(c, 0, 0, w, h, {140 / 255.0, 200 / 255.0, 250 / 255.0}, kDark);
    Set(c, {1.0, 0.85, 0.2});
    Cr().cairo_arc(c, w * 0.78, h * 0.24, std::min(w, h) * 0.11, 0, 2 * kPi);
    Cr().cairo_fill(c);
    Set(c, {0.35, 0.68, 0.3});
    Cr().cairo_move_to(c, 1, h * 0.62);
    Cr().cairo_curve_to(c, w * 0.3, h * 0.38, w * 0.6, h * 0.45, w - 1, h * 0.58);
    Cr().cairo_line_to(c, w - 1, h - 1);
    Cr().cairo_line_to(c, 1, h - 1);
    Cr().cairo_close_path(c);
    Cr().cairo_fill(c);
    Set(c, {0.18, 0.45, 0.22});
    Cr().cairo_rectangle(c, 1, h * 0.8, w - 2, h * 0.2 - 1);
    Cr().cairo_fill(c);
    const double hx = w * 0.2, hy = h * 0.55, hw = w * 0.26, hh = h * 0.25;
    Set(c, {0.96, 0.9, 0.78});
    Cr().cairo_rectangle(c, hx, hy, hw, hh);
    Cr().cairo_fill(c);
    Set(c, {0.8, 0.18, 0.14});
    Cr().cairo_move_to(c, hx - w * 0.03, hy);
    Cr().cairo_line_to(c, hx + hw / 2, hy - hh * 0.7);
    Cr().cairo_line_to(c, hx + hw + w * 0.03, hy);
    Cr().cairo_close_path(c);
    Cr().cairo_fill(c);
    Set(c, kDark);
    Cr().cairo_rectangle(c, hx + hw * 0.4, hy + hh * 0.45, hw * 0.22, hh * 0.55);
    Cr().cairo_fill(c);
}

// Speed: a gauge with its needle far to the right.
void Speed(cairo_t* c, int w, int h) {
    const double r = std::min(w * 0.45, h * 0.8), cx = w / 2.0, cy = h * 0.85;
    Set(c, kGrey);
    Cr().cairo_set_line_width(c, std::max(2.0, r * 0.25));
    Cr().cairo_arc(c, cx, cy, r * 0.8, kPi, 1.6 * kPi);
    Cr().cairo_stroke(c);
    Set(c, kGreen);
    Cr().cairo_arc(c, cx, cy, r * 0.8, 1.6 * kPi, 2 * kPi);
    Cr().cairo_stroke(c);
    Set(c, kDark);
    Cr().cairo_set_line_width(c, std::max(1.5, r * 0.1));
    Cr().cairo_move_to(c, cx, cy);
    Cr().cairo_line_to(c, cx + r * 0.7 * std::cos(1.8 * kPi), cy + r * 0.7 * std::sin(1.8 * kPi));
    Cr().cairo_stroke(c);
    Cr().cairo_arc(c, cx, cy, std::max(1.5, r * 0.12), 0, 2 * kPi);
    Cr().cairo_fill(c);
}

// Settings of one's own: three sliders, each with its knob at another place (in greys, as it
// stands on the colour and the monochrome model alike).
void Sliders(cairo_t* c, int w, int h) {
    const double at[] = {0.3, 0.7, 0.5};
    for (int i = 0; i < 3; ++i) {
        const double y = h * (0.22 + 0.28 * i);
        Set(c, kDark);
        Cr().cairo_set_line_width(c, 1);
        Cr().cairo_move_to(c, w * 0.1, y + 0.5);
        Cr().cairo_line_to(c, w * 0.9, y + 0.5);
        Cr().cairo_stroke(c);
        const double kx = w * (0.1 + 0.8 * at[i]);
        Box(c, kx - 2, y - 3, 5, 7, kGrey, kDark);
    }
}

// Fine text: a page with a large letter A and lines of small text under it.
void FineText(cairo_t* c, int w, int h) {
    Box(c, w * 0.15, 1, w * 0.7, h - 2, kPaper, kEdge);
    const double x = w * 0.24, y = h * 0.12, lh = h * 0.38, lw = w * 0.24;
    Set(c, kInk);
    Cr().cairo_set_line_width(c, std::max(1.0, w * 0.05));
    Cr().cairo_move_to(c, x, y + lh);
    Cr().cairo_line_to(c, x + lw / 2, y);
    Cr().cairo_line_to(c, x + lw, y + lh);
    Cr().cairo_move_to(c, x + lw * 0.25, y + lh * 0.62);
    Cr().cairo_line_to(c, x + lw * 0.75, y + lh * 0.62);
    Cr().cairo_stroke(c);
    Cr().cairo_set_line_width(c, 1);
    for (int i = 0; i < 3; ++i) {
        const double ly = h * (0.62 + 0.12 * i) + 0.5;
        Cr().cairo_move_to(c, w * 0.24, ly);
        Cr().cairo_line_to(c, w * (i == 2 ? 0.55 : 0.76), ly);
    }
    Cr().cairo_stroke(c);
}

// A copier: the printer with its scanner's lid open on top.
void Copier(cairo_t* c, int w, int h) {
    Box(c, w * 0.08, h * 0.3, w * 0.84, h * 0.42, {0.92, 0.92, 0.94}, kDark);
    Box(c, w * 0.08, h * 0.22, w * 0.84, h * 0.1, kLightBlue, kDark);
    Set(c, kDark);
    Cr().cairo_set_line_width(c, 2);
    Cr().cairo_move_to(c, w * 0.1, h * 0.2);
    Cr().cairo_line_to(c, w * 0.55, h * 0.04);
    Cr().cairo_stroke(c);
    Box(c, w * 0.08, h * 0.74, w * 0.84, h * 0.22, kGrey, kDark);
    Box(c, w * 0.62, h * 0.4, w * 0.2, h * 0.1, {0.3, 0.45, 0.6}, kDark);
}

// Copies as a user finds them in the output tray: collated sets fanned out, every other set
// turned, or every other set shifted aside; and jobs parted by a coloured sheet.
void Copies(cairo_t* c, int w, int h, int how) {
    const double sw = w * 0.34, sh = h * 0.62;
    // The set that differs is drawn last, over the others.
    for (int i : {0, 2, 1}) {
        const bool turned = how == 1 && i == 1;
        const double dy = how == 2 && i == 1 ? h * 0.22 : 0;
        const double x = w * 0.06 + i * w * 0.26, y = h * 0.3 - i * h * 0.1 + dy;
        if (turned) // about its centre
            Sheet(c, x - (sh - sw) / 2, y + (sh - sw) / 2, sh, sw);
        else if (how == 3 && i == 1)
            Box(c, x, y, sw, sh, {0.95, 0.75, 0.3}, kEdge);
        else
            Sheet(c, x, y, sw, sh);
    }
}

// The choices of the picture lists, by their option value: the pages on a sheet in their order
// (N-up), the bound edge (2-sided), the staples and the holes on a page, the tile masks.
void NumberAt(cairo_t* c, double cx, double cy, double size, int n) {
    // Seven-segment digits: readable at a few pixels without a font.
    static const unsigned char kSegments[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                              0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const std::string digits = std::to_string(n);
    const double dw = size * 0.45, dh = size * 0.8, gap = size * 0.15;
    double x = cx - (digits.size() * (dw + gap) - gap) / 2;
    const double y = cy - dh / 2;
    Set(c, kBlue);
    Cr().cairo_set_line_width(c, std::max(1.0, size * 0.12));
    for (char d : digits) {
        const unsigned s = kSegments[d - '0'];
        const double xs[] = {x, x + dw}, ys[] = {y, y + dh / 2, y + dh};
        auto seg = [&](double x0, double y0, double x1, double y1) {
            Cr().cairo_move_to(c, x0, y0);
            Cr().cairo_line_to(c, x1, y1);
        };
        if (s & 0x01)
            seg(xs[0], ys[0], xs[1], ys[0]);
        if (s & 0x02)
            seg(xs[1], ys[0], xs[1], ys[1]);
        if (s & 0x04)
            seg(xs[1], ys[1], xs[1], ys[2]);
        if (s & 0x08)
            seg(xs[0], ys[2], xs[1], ys[2]);
        if (s & 0x10)
            seg(xs[0], ys[1], xs[0], ys[2]);
        if (s & 0x20)
            seg(xs[0], ys[0], xs[0], ys[1]);
        if (s & 0x40)
            seg(xs[0], ys[1], xs[1], ys[1]);
        Cr().cairo_stroke(c);
        x += dw + gap;
    }
}

// A sheet upright or turned, centred in the picture; its rectangle.
// The number of the page in row r, column k of an N-up sheet of the kind `v` (710-725 as the
// upright choices: 711-713 two pages left to right, right to left, top to bottom; 714-717 four,
// 718-721 nine and 722-725 sixteen pages, right then down, down then right, and each of those
// from the right), and the column it stands in.
int NupPageNumber(unsigned v, int r, int k, int rows, int cols, int* column) {
    const bool down =
        v == 713 || v == 715 || v == 717 || v == 719 || v == 721 || v == 723 || v == 725;
    const bool fromRight =
        v == 712 || v == 716 || v == 717 || v == 720 || v == 721 || v == 724 || v == 725;
    *column = fromRight ? cols - 1 - k : k;
    if (fromRight && cols == 1) // two pages stacked: right to left reads upwards
        return rows - r;
    return down ? k * rows + r + 1 : r * cols + k + 1;
}

void ChoiceSheet(cairo_t* c, int w, int h, bool turned, double* x, double* y, double* sw,
                 double* sh) {
    *sh = turned ? std::min(h - 4.0, (w - 4.0) / 1.41) : h - 4.0;
    *sw = turned ? *sh * 1.41 : *sh / 1.41;
    *x = (w - *sw) / 2;
    *y = (h - *sh) / 2;
    Sheet(c, *x, *y, *sw, *sh, false);
}

// A line through the rectangle (x0, y0)-(x1, y1) from (ax, ay) in direction (dx, dy), drawn only
// where it lies inside the rectangle.
void LineInside(cairo_t* c, double x0, double y0, double x1, double y1, double ax, double ay,
                double dx, double dy) {
    double from = -1e9, to = 1e9;
    const double p[] = {-dx, dx, -dy, dy}, q[] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            from = std::max(from, t);
        else
            to = std::min(to, t);
    }
    if (from >= to)
        return;
    Cr().cairo_move_to(c, ax + from * dx, ay + from * dy);
    Cr().cairo_line_to(c, ax + to * dx, ay + to * dy);
}

// The tile masks of the copy-protection pattern (10360 none, 10361-10370 the ten masks): a tile
// showing where the mask leaves the pattern's tone out.
void TileMask(cairo_t* c, int mask, int w, int h) {
    // Clear of the cell's edges, so that a chosen tile shows the highlight around it.
    Box(c, 5, 4, w - 10, h - 8, kPaper, kEdge);
    const double x0 = 8, y0 = 7, x1 = w - 8.0, y1 = h - 7.0;
    Set(c, kDark);
    Cr().cairo_set_line_width(c, 1.5);
    auto lines = [&](double dx, double dy, double step) {
        // Parallel lines in direction (dx, dy), `step` apart along the rectangle's edges.
        const double span = (x1 - x0) + (y1 - y0);
        for (double k = -span; k <= span; k += step)
            LineInside(c, x0, y0, x1, y1, dx == 0 ? x0 + k : x0, dx == 0 ? y0 : y0 + k, dx, dy);
        Cr().cairo_stroke(c);
    };
    auto grid = [&](double step, auto&& mark) {
        for (double y = y0 + step / 2; y < y1; y += step)
            for (double x = x0 + step / 2; x < x1; x += step)
                mark(x, y);
    };
    switch (mask) {
    case 0: { // none: a "no pattern" sign, a ring struck through
        const double r = std::min(x1 - x0, y1 - y0) / 2 - 1, d = r * 0.7;
        Cr().cairo_arc(c, w / 2.0, h / 2.0, r, 0, 2 * kPi);
        Cr().cairo_move_to(c, w / 2.0 + d, h / 2.0 - d);
        Cr().cairo_line_to(c, w / 2.0 - d, h / 2.0 + d);
        Cr().cairo_stroke(c);
        return;
    }
    case 1: // dots
        grid(6, [&](double x, double y) {
            Cr().cairo_arc(c, x, y, 1.4, 0, 2 * kPi);
            Cr().cairo_fill(c);
        });
        return;
    case 2: // rows
        return lines(1, 0, 4);
    case 3: // columns
        return lines(0, 1, 4);
    case 4: // rising lines
        return lines(1, -1, 6);
    case 5: // falling lines
        return lines(1, 1, 6);
    case 6: // cross-hatch
        lines(1, -1, 8);
        return lines(1, 1, 8);
    case 7: // squares
        for (int row = 0; y0 + row * 5 < y1; ++row)
            for (int col = row % 2; x0 + col * 5 < x1; col += 2) {
                const double x = x0 + col * 5, y = y0 + row * 5;
                Cr().cairo_rectangle(c, x, y, std::min(5.0, x1 - x), std::min(5.0, y1 - y));
            }
        Cr().cairo_fill(c);
        return;
    case 8: // rings
        Cr().cairo_set_line_width(c, 1);
        grid(9, [&](double x, double y) {
            if (x + 3 > x1 || y + 3 > y1)
                return;
            Cr().cairo_arc(c, x, y, 3, 0, 2 * kPi);
            Cr().cairo_stroke(c);
        });
        return;
    case 9: // waves
        for (double y = y0 + 3; y + 2 <= y1; y += 6) {
            Cr().cairo_move_to(c, x0, y);
            for (double x = x0; x + 8 <= x1; x += 8)
                Cr().cairo_curve_to(c, x + 2.7, y - 2, x + 5.3, y + 2, x + 8, y);
        }
        Cr().cairo_stroke(c);
        return;
    case 10: // diamonds
        grid(8, [&](double x, double y) {
            Cr().cairo_move_to(c, x, y - 3);
            Cr().cairo_line_to(c, x + 3, y);
            Cr().cairo_line_to(c, x, y + 3);
            Cr().cairo_line_to(c, x - 3, y);
            Cr().cairo_close_path(c);
            Cr().cairo_fill(c);
        });
        return;
    default: // none: the plain tile
        return;
    }
}

// The staples or holes of a staple or punch position (by the value of its upright choice:
// 775-782 staples, 791-798 holes) on the sheet at (x, y), sw x sh. On a sheet drawn with a
// folded top right corner, a staple set across that corner goes inside the fold, not on it.
void FinishingMarks(cairo_t* c, unsigned v, double x, double y, double sw, double sh,
                    bool foldedCorner = false) {
    const bool punch = v >= 790;
    Set(c, kDark);
    Cr().cairo_set_line_width(c, 2);
    const double l = std::min(sw, sh) * 0.12;
    auto mark = [&](double px, double py, bool across) {
        if (punch) {
            Cr().cairo_arc(c, px, py, std::max(1.5, std::min(sw, sh) * 0.06), 0, 2 * kPi);
            Cr().cairo_fill(c);
            return;
        }
        Cr().cairo_move_to(c, px - (across ? l : 0), py - (across ? 0 : l));
        Cr().cairo_line_to(c, px + (across ? l : 0), py + (across ? 0 : l));
        Cr().cairo_stroke(c);
    };
    // A staple set across a corner: rising to the right at the left corner, falling at the right.
    auto slanted = [&](double px, double py, bool rightCorner) {
        const double d = l * 0.7;
        Cr().cairo_move_to(c, px - d, py + (rightCorner ? -d : d));
        Cr().cairo_line_to(c, px + d, py + (rightCorner ? d : -d));
        Cr().cairo_stroke(c);
    };
    const double left = x + sw * 0.1, right = x + sw * 0.9, top = y + sh * 0.1;
    if (!punch) {
        switch (v) {
        case 775: // 33: top right, slanted
            return foldedCorner ? slanted(right - l * 0.8, top + l * 0.8, true)
                                : slanted(right, top, true);
        case 776: // 34: top left, slanted
            return slanted(left, top, false);
        case 777: // 49: top right
            return mark(right, top, true);
        case 778: // 50: top left
            return mark(left, top, true);
        case 779: // 65: two at the top
            mark(x + sw * 0.3, top, true);
            return mark(x + sw * 0.7, top, true);
        case 780: // 66: two on the right
            mark(right, y + sh * 0.3, false);
            return mark(right, y + sh * 0.7, false);
        case 781: // 67: two on the left
            mark(left, y + sh * 0.3, false);
            return mark(left, y + sh * 0.7, false);
        case 782: // 68: saddle stitch, on the fold
            mark(x + sw / 2, y + sh * 0.3, false);
            return mark(x + sw / 2, y + sh * 0.7, false);
        default:
            return;
        }
    }
    const int holes = v == 791 || v == 792   ? 2
                      : v == 794 || v == 795 ? 3
                      : v == 797 || v == 798 ? 4
                                             : 0;
    const bool atTop = v == 792 || v == 795 || v == 798;
    for (int i = 0; i < holes; ++i) {
        const double t = (i + 1.0) / (holes + 1.0);
        if (atTop)
            mark(x + sw * t, top, true);
        else
            mark(left, y + sh * t, false);
    }
}

// The layers of the preview pictures, by bitmap id: the sheet (6001 upright, 6002 turned, 6004
// and 6003 the same as the two sheets of a 2-sided job) and, drawn over it, the front sheet in
// greyscale (6005 upright, 6006 turned), the pages per sheet (6060-6063 upright: 2, 4, 9, 16;
// 6064-6067 turned; 6100-6107 the same in greyscale), the lighter print of toner saving (6124
// upright, 6125 turned), the pages' numbers in the order of each N-up kind (6110-6116 upright: 2
// left to right, right to left, top to bottom, 4 right then down, down then right, 9 and 16 right
// then down; 6117-6123 turned), the bound edge (6070-6072 left, right, top; 6073-6075 turned), the
// staples (6080-6084 top right slanted, top left slanted, top right, top left, saddle;
// 6085-6089 turned; 6126-6128 two at the top, at the right, at the left; 6129-6131 turned) and
// the holes (6090-6094 two at the left, two at the top, four at the left, four at the top, three
// at the left; 6095-6099 turned). Upright layers are 50 x 69, turned ones 68 x 50; outside what
// they draw they are the key colour, so that a layer shows the one below and the page's
// background shows around the sheet.
struct PreviewLayer {
    unsigned first, last;
    bool turned;
};
constexpr PreviewLayer kPreviewLayers[] = {
    {6001, 6001, false}, {6002, 6003, true},  {6004, 6004, false}, {6005, 6005, false},
    {6006, 6006, true},  {6060, 6063, false}, {6064, 6067, true},  {6100, 6103, false},
    {6104, 6107, true},  {6110, 6116, false}, {6117, 6123, true},  {6124, 6124, false},
    {6125, 6125, true},  {6070, 6072, false}, {6073, 6075, true},  {6080, 6084, false},
    {6085, 6089, true},  {6090, 6094, false}, {6095, 6099, true},  {6126, 6128, false},
    {6129, 6131, true},
};
constexpr int kPreviewLong = 69, kPreviewShort = 50, kPreviewTurnedLong = 68;

bool PreviewLayerTurned(unsigned id, bool* turned) {
    for (const PreviewLayer& l : kPreviewLayers)
        if (id >= l.first && id <= l.last) {
            *turned = l.turned;
            return true;
        }
    return false;
}

// The front sheet of a preview picture w x h: clear of the right and bottom edges by the room
// the second sheet (or the shadow) takes.
void PreviewSheetRect(int w, int h, double* x, double* y, double* sw, double* sh) {
    *x = 1;
    *y = 1;
    *sw = w - 5;
    *sh = h - 5;
}

// A page's contents in the rectangle: a picture across its top, lines of text below; in
// shades of grey for a greyscale job.
void PageContents(cairo_t* c, double x, double y, double w, double h, bool grey = false) {
    const double line = std::max(1.0, h * 0.045);
    if (h >= 14) {
        const double ph = h * 0.34;
        Box(c, x, y, w, ph, grey ? Rgb{0.86, 0.86, 0.86} : kLightBlue,
            grey ? Rgb{0.45, 0.45, 0.45} : kBlue);
        Set(c, grey ? Rgb{0.5, 0.5, 0.5} : kGreen);
        Cr().cairo_move_to(c, x + 1, y + ph - 1);
        Cr().cairo_line_to(c, x + w * 0.35, y + ph * 0.45);
        Cr().cairo_line_to(c, x + w * 0.55, y + ph * 0.7);
        Cr().cairo_line_to(c, x + w - 1, y + ph * 0.3);
        Cr().cairo_line_to(c, x + w - 1, y + ph - 1);
        Cr().cairo_close_path(c);
        Cr().cairo_fill(c);
        y += ph + line * 2;
        h -= ph + line * 2;
    }
    Set(c, kGrey);
    for (double ly = y; ly + line <= y + h; ly += line * 2.5) {
        Cr().cairo_rectangle(c, x, std::round(ly), w, line);
        Cr().cairo_fill(c);
    }
}

// The sheet, with its shadow or the back of a 2-sided job; or, to be laid over it, its front
// alone in greyscale.
void PreviewSheet(cairo_t* c, int w, int h, bool twoSided, bool grey) {
    double x, y, sw, sh;
    PreviewSheetRect(w, h, &x, &y, &sw, &sh);
    if (!grey && twoSided)
        Box(c, x + 4, y + 4, sw, sh, kPaper, kEdge); // the sheet's back, printed too
    else if (!grey)
        Box(c, x + 3, y + 3, sw, sh, kGrey, kGrey); // its shadow
    Box(c, x, y, sw, sh, kPaper, kEdge);
    const double m = std::round(std::min(sw, sh) * 0.14);
    PageContents(c, x + m, y + m, sw - 2 * m, sh - 2 * m, grey);
}

// The grid of n pages on a preview sheet: two of them one above the other on an upright sheet
// and side by side on a turned one.
struct PageGrid {
    int rows, cols;
    double x, y, cw, ch; // the first cell and a cell's size
};

PageGrid PreviewGrid(int w, int h, bool turned, int n) {
    double x, y, sw, sh;
    PreviewSheetRect(w, h, &x, &y, &sw, &sh);
    const int side = n == 2 ? 1 : n == 4 ? 2 : n == 9 ? 3 : 4;
    const int cols = n == 2 ? (turned ? 2 : 1) : side, rows = n == 2 ? (turned ? 1 : 2) : side;
    return PageGrid{rows, cols, x + 2, y + 2, (sw - 4) / cols, (sh - 4) / rows};
}

// Pages per sheet: the sheet's face cleared and n pages set on it.
void PreviewPages(cairo_t* c, int w, int h, bool turned, int n, bool grey) {
    double x, y, sw, sh;
    PreviewSheetRect(w, h, &x, &y, &sw, &sh);
    Box(c, x + 1, y + 1, sw - 2, sh - 2, kPaper, kPaper);
    const PageGrid g = PreviewGrid(w, h, turned, n);
    for (int r = 0; r < g.rows; ++r)
        for (int k = 0; k < g.cols; ++k) {
            const double px = g.x + k * g.cw, py = g.y + r * g.ch;
            Box(c, std::round(px), std::round(py), std::floor(g.cw), std::floor(g.ch), kPaper,
                kLightBlue);
            const double m = std::max(2.0, std::min(g.cw, g.ch) * 0.18);
            if (g.cw > 2 * m + 1 && g.ch > 2 * m + 1)
                PageContents(c, std::round(px) + m, std::round(py) + m, std::floor(g.cw) - 2 * m,
                             std::floor(g.ch) - 2 * m, grey);
        }
}

// The pages' numbers over the pages of an N-up sheet, in the order of the kind (as the upright
// choices 711-722), each on a white patch that keeps it readable over the page.
void PreviewPageNumbers(cairo_t* c, int w, int h, bool turned, unsigned kind) {
    const int n = kind >= 722 ? 16 : kind >= 718 ? 9 : kind >= 714 ? 4 : 2;
    const PageGrid g = PreviewGrid(w, h, turned, n);
    const double size = std::min(g.cw, g.ch) * (n == 2 ? 0.6 : 0.7);
    for (int r = 0; r < g.rows; ++r)
        for (int k = 0; k < g.cols; ++k) {
            int col = 0;
            const int number = NupPageNumber(kind, r, k, g.rows, g.cols, &col);
            const double cx = g.x + (col + 0.5) * g.cw, cy = g.y + (r + 0.5) * g.ch;
            const double pw = size * (number > 9 ? 1.25 : 0.75), ph = size;
            Set(c, kPaper);
            Cr().cairo_rectangle(c, std::round(cx - pw / 2), std::round(cy - ph / 2), std::ceil(pw),
                                 std::ceil(ph));
            Cr().cairo_fill(c);
            NumberAt(c, cx, cy, size * 0.8, number);
        }
}

// Toner saving prints lighter: white dots over every other pixel of the sheet's face, so that
// what the layers below drew shows through paler.
void PreviewTonerSave(cairo_t* c, int w, int h) {
    double x, y, sw, sh;
    PreviewSheetRect(w, h, &x, &y, &sw, &sh);
    Set(c, kPaper);
    for (int py = static_cast<int>(y) + 1; py < static_cast<int>(y + sh) - 1; ++py)
        for (int px = static_cast<int>(x) + 1 + (py & 1); px < static_cast<int>(x + sw) - 1;
             px += 2)
            Cr().cairo_rectangle(c, px, py, 1, 1);
    Cr().cairo_fill(c);
}

// The bound edge of a 2-sided job: a blue bar along it.
void PreviewBinding(cairo_t* c, int w, int h, unsigned edge) {
    double x, y, sw, sh;
    PreviewSheetRect(w, h, &x, &y, &sw, &sh);
    Set(c, kBlue);
    if (edge == 2)
        Cr().cairo_rectangle(c, x, y, sw, 3);
    else
        Cr().cairo_rectangle(c, edge == 0 ? x : x + sw - 3, y, 3, sh);
    Cr().cairo_fill(c);
}

void PreviewLayerPicture(cairo_t* c, unsigned id, int w, int h) {
    static constexpr int kPages[] = {2, 4, 9, 16};
    static constexpr unsigned kStaples[] = {775, 776, 777, 778, 782};
    static constexpr unsigned kHoles[] = {791, 792, 797, 798, 794};
    bool turned = false;
    PreviewLayerTurned(id, &turned);
    double x, y, sw, sh;
    PreviewSheetRect(w, h, &x, &y, &sw, &sh);
    static constexpr unsigned kNupKinds[] = {711, 712, 713, 714, 715, 718, 722};
    if (id <= 6006)
        return PreviewSheet(c, w, h, id == 6003 || id == 6004, id >= 6005);
    if (id >= 6126)
        return FinishingMarks(c, 779 + (id - 6126) % 3, x, y, sw, sh);
    if (id >= 6124)
        return PreviewTonerSave(c, w, h);
    if (id >= 6110)
        return PreviewPageNumbers(c, w, h, turned, kNupKinds[(id - 6110) % 7]);
    if (id >= 6100)
        return PreviewPages(c, w, h, turned, kPages[(id - 6100) % 4], true);
    if (id < 6070)
        return PreviewPages(c, w, h, turned, kPages[(id - 6060) % 4], false);
    if (id < 6080)
        return PreviewBinding(c, w, h, (id - 6070) % 3);
    if (id < 6090)
        return FinishingMarks(c, kStaples[(id - 6080) % 5], x, y, sw, sh);
    FinishingMarks(c, kHoles[(id - 6090) % 5], x, y, sw, sh);
}

// A place of the user's quality sets: a sheet with a cyan, a magenta and a yellow patch, and
// the place's number.
void QualityPlace(cairo_t* c, int w, int h, int place) {
    const double sw = w * 0.7, sh = h - 4, x = (w - sw) / 2, y = 2;
    Sheet(c, x, y, sw, sh, false);
    const Rgb patches[] = {{0.0, 0.68, 0.9}, {0.88, 0.1, 0.55}, {0.98, 0.85, 0.1}};
    const double side = sw * 0.2, gap = (sw - 3 * side) / 4;
    for (int i = 0; i < 3; ++i)
        Box(c, x + gap + i * (side + gap), y + sh * 0.2, side, side, patches[i], kEdge);
    NumberAt(c, w / 2.0, y + sh * 0.68, sh * 0.42, place);
}

// The quality sets' places (6137-6144), and the same greyed (6152-6159) for a greyed list.
constexpr unsigned kFirstPlace = 6137, kFirstGreyPlace = 6152;

// The tracks of the colour balance sliders (6170-6175), stretched over each track by the page:
// what moving the thumb from left to right does. Brightness darker to lighter; contrast flat to
// strong (the upper half lighter and the lower darker as the thumb goes right); saturation grey
// to vivid (red, green and blue in three bands); red, green and blue each from its opposite
// colour through grey.
constexpr unsigned kFirstTrack = 6170, kLastTrack = 6175;
constexpr int kTrackW = 100, kTrackH = 10;

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void SliderTrack(cairo_t* c, int w, int h, unsigned which) {
    const Rgb grey{0.6, 0.6, 0.6};
    for (int x = 0; x < w; ++x) {
        const double t = w > 1 ? x / (w - 1.0) : 0;
        auto band = [&](double top, double bottom, Rgb k) {
            Set(c, k);
            Cr().cairo_rectangle(c, x, top, 1, bottom - top);
            Cr().cairo_fill(c);
        };
        switch (which) {
        case 0:
            band(0, h, Mix({0.08, 0.08, 0.08}, {1, 1, 1}, t));
            break;
        case 1:
            band(0, h / 2.0, Mix({0.62, 0.62, 0.62}, {1, 1, 1}, t));
            band(h / 2.0, h, Mix({0.5, 0.5, 0.5}, {0, 0, 0}, t));
            break;
        case 2:
            band(0, h / 3.0, Mix(grey, {0.95, 0.1, 0.1}, t));
            band(h / 3.0, h * 2 / 3.0, Mix(grey, {0.1, 0.75, 0.15}, t));
            band(h * 2 / 3.0, h, Mix(grey, {0.1, 0.25, 0.95}, t));
            break;
        default: {
            static const Rgb kColours[] = {{0.9, 0.1, 0.1}, {0.1, 0.75, 0.15}, {0.1, 0.25, 0.95}};
            const Rgb colour = kColours[which - 3];
            const Rgb opposite{1 - colour.r, 1 - colour.g, 1 - colour.b};
            band(0, h, t < 0.5 ? Mix(opposite, grey, t * 2) : Mix(grey, colour, t * 2 - 1));
            break;
        }
        }
    }
}

// The layers of the printer pictures of the printer properties, by bitmap id, kPrinterW x
// kPrinterH each: the printer with trays 1 and 2 and the bypass tray at its right (6240), and
// the installed options where they stand: the duplex unit above the bypass tray (6241), the
// paper bank's trays 3 and 4 (6242) or the large-capacity tray (6243) below, the inner finisher
// in the output space on top with its upper and shift trays (6244), the booklet finisher at the
// left (6245) and its punch unit (6246). Outside what they draw they are the key colour, so that
// each layer shows the ones below it. The paper page's tray regions (ui64/pages/tray_regions.cpp)
// are measured on these layers.
constexpr unsigned kPrinterFirst = 6240, kPrinterLast = 6246;
constexpr int kPrinterW = 64, kPrinterH = 60;

// The rotation dialog's print results, the pages as they come out of the printer at the size of
// the dialog's pictures: upright (6247 portrait, 6249 landscape) or rotated by 180 degrees
// (6248, 6250).
struct PrintResult {
    unsigned id;
    Picture picture;
};
constexpr PrintResult kPrintResults[] = {{6247, Picture::Portrait},
                                         {6248, Picture::PortraitRotated},
                                         {6249, Picture::Landscape},
                                         {6250, Picture::LandscapeRotated}};
constexpr int kPrintResultW = 72, kPrintResultH = 65;

void PrinterLayer(cairo_t* c, unsigned id, int w, int h) {
    Cr().cairo_scale(c, static_cast<double>(w) / kPrinterW, static_cast<double>(h) / kPrinterH);
    const Rgb body{0.92, 0.92, 0.94}, unit{0.86, 0.86, 0.9};
    auto drawer = [&](double y, double tall) {
        Box(c, 14, y, 36, tall, kGrey, kDark);
        Set(c, kDark);
        Cr().cairo_rectangle(c, 28, y + tall / 2 - 1, 8, 2);
        Cr().cairo_fill(c);
    };
    switch (id) {
    case 6240:
        Box(c, 18, 7, 28, 6, kPaper, kEdge); // a sheet in the output space
        Box(c, 14, 12, 36, 24, body, kDark);
        Box(c, 38, 15, 9, 5, {0.3, 0.45, 0.6}, kDark); // the panel
        drawer(36, 6);
        drawer(42, 6);
        Cr().cairo_move_to(c, 50, 27);
        Cr().cairo_line_to(c, 62, 31);
        Cr().cairo_line_to(c, 62, 33);
        Cr().cairo_line_to(c, 50, 31);
        Cr().cairo_close_path(c);
        Set(c, kGrey);
        Cr().cairo_fill_preserve(c);
        Set(c, kDark);
        Cr().cairo_set_line_width(c, 1);
        Cr().cairo_stroke(c);
        return;
    case 6241:
        Box(c, 50, 13, 6, 12, unit, kDark);
        Set(c, kBlue);
        Cr().cairo_set_line_width(c, 1.2);
        Cr().cairo_arc(c, 52.5, 19, 3, -kPi / 2, kPi / 2);
        Cr().cairo_stroke(c);
        return;
    case 6242:
        drawer(48, 6);
        drawer(54, 6);
        return;
    case 6243:
        drawer(48, 12);
        Set(c, kPaper);
        Cr().cairo_rectangle(c, 17, 50, 8, 5);
        Cr().cairo_fill(c);
        return;
    case 6244:
        Box(c, 16, 8, 16, 6, unit, kDark);
        Set(c, kDark);
        Cr().cairo_set_line_width(c, 1);
        for (double y : {10.0, 13.0}) { // its upper tray and its shift tray
            Cr().cairo_move_to(c, 16, y);
            Cr().cairo_line_to(c, 9, y - 2);
            Cr().cairo_stroke(c);
        }
        return;
    case 6245:
        Box(c, 1, 14, 12, 46, unit, kDark);
        Box(c, 11, 15, 4, 4, unit, kDark); // the bridge from the printer's output
        Set(c, kDark);
        Cr().cairo_set_line_width(c, 1);
        for (double y : {22.0, 32.0, 50.0}) {
            Cr().cairo_move_to(c, 1, y);
            Cr().cairo_line_to(c, 6, y - 2);
            Cr().cairo_stroke(c);
        }
        return;
    case 6246:
        Box(c, 3, 38, 8, 6, kGrey, kDark);
        Set(c, kDark);
        for (double x : {5.5, 8.5}) {
            Cr().cairo_arc(c, x, 41, 1, 0, 2 * kPi);
            Cr().cairo_fill(c);
        }
        return;
    default:
        return;
    }
}

void Choice(cairo_t* c, unsigned value, int w, int h) {
    if (value >= kPrinterFirst && value <= kPrinterLast)
        return PrinterLayer(c, value, w, h);
    double x, y, sw, sh;
    if (bool turned; PreviewLayerTurned(value, &turned))
        return PreviewLayerPicture(c, value, w, h);
    if (value >= 10360 && value <= 10370)
        return TileMask(c, static_cast<int>(value - 10360), w, h);
    if (value >= 6137 && value <= 6144)
        return QualityPlace(c, w, h, static_cast<int>(value - 6136));
    if (value >= kFirstTrack && value <= kLastTrack)
        return SliderTrack(c, w, h, value - kFirstTrack);
    if ((value >= 710 && value <= 725) || (value >= 740 && value <= 755)) {
        const bool turned = value >= 740;
        const unsigned v = turned ? value - 30 : value;
        ChoiceSheet(c, w, h, turned, &x, &y, &sw, &sh);
        const int side = v >= 722 ? 4 : v >= 718 ? 3 : v >= 714 ? 2 : 1;
        int cols = side, rows = side;
        if (v >= 711 && v <= 713)
            (turned ? cols : rows) = 2;
        const double cw = (sw - 4) / cols, ch = (sh - 4) / rows;
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < cols; ++k) {
                int col = 0;
                const int n = NupPageNumber(v, r, k, rows, cols, &col);
                const double cx = x + 2 + col * cw, cy = y + 2 + r * ch;
                Box(c, cx, cy, cw, ch, kLightBlue, kBlue);
                NumberAt(c, cx + cw / 2, cy + ch / 2, std::min(cw, ch) * 0.5, n);
            }
        return;
    }
    if ((value >= 700 && value <= 703) || (value >= 870 && value <= 873)) {
        const bool turned = value >= 870;
        const unsigned edge = (turned ? value - 870 : value - 700);
        ChoiceSheet(c, w, h, turned, &x, &y, &sw, &sh);
        if (edge == 0)
            return;
        // The bound edge (1 top, 2 right, 3 left): a dark bar just inside the sheet's edge, on
        // its white, so that it shows on any list background (the selection's blue hid a blue
        // bar on the edge).
        Set(c, kInk);
        Cr().cairo_set_line_width(c, 3);
        if (edge == 1) {
            Cr().cairo_move_to(c, x + 2, y + 2.5);
            Cr().cairo_line_to(c, x + sw * 0.8, y + 2.5);
        } else {
            const double ex = edge == 3 ? x + 2.5 : x + sw - 2.5;
            Cr().cairo_move_to(c, ex, edge == 2 ? y + sw * 0.2 : y + 2);
            Cr().cairo_line_to(c, ex, y + sh - 2);
        }
        Cr().cairo_stroke(c);
        return;
    }
    const bool staple = (value >= 770 && value <= 782) || (value >= 680 && value <= 692);
    const bool punch = (value >= 790 && value <= 803) || (value >= 804 && value <= 817);
    if (!staple && !punch)
        return Box(c, 1, 1, w - 2, h - 2, kPaper, kEdge);
    const bool turned = staple ? value < 770 : value >= 804;
    const unsigned v = staple ? (turned ? value + 90 : value) : (turned ? value - 14 : value);
    ChoiceSheet(c, w, h, turned, &x, &y, &sw, &sh);
    FinishingMarks(c, v, x, y, sw, sh, true);
}

void Cursor(cairo_t* c, int w, int h, bool pressed) {
    Set(c, {0, 0, 0});
    Cr().cairo_move_to(c, 1, 1);
    Cr().cairo_line_to(c, 1, h * 0.75);
    Cr().cairo_line_to(c, w * 0.22, h * 0.58);
    Cr().cairo_line_to(c, w * 0.35, h * 0.85);
    Cr().cairo_line_to(c, w * 0.45, h * 0.8);
    Cr().cairo_line_to(c, w * 0.33, h * 0.55);
    Cr().cairo_line_to(c, w * 0.55, h * 0.55);
    Cr().cairo_close_path(c);
    Cr().cairo_fill_preserve(c);
    Cr().cairo_set_source_rgb(c, 1, 1, 1);
    Cr().cairo_set_line_width(c, 1);
    Cr().cairo_stroke(c);
    if (pressed)
        Box(c, w * 0.55, h * 0.6, w * 0.4, h * 0.35, kPaper, kInk);
}

// A check box as a check list row shows it: at the icon's top left, of a row's height (the
// rest of the icon stays clear), ticked or not, greyed when the row cannot be changed.
void CheckBox(cairo_t* c, bool ticked, bool grey) {
    constexpr double kSide = 13, kTop = 1;
    const Rgb ink = grey ? Rgb{0.6, 0.6, 0.62} : kInk;
    Box(c, 0, kTop, kSide, kSide, grey ? Rgb{0.94, 0.94, 0.94} : kPaper, grey ? ink : kEdge);
    if (!ticked)
        return;
    Set(c, ink);
    Cr().cairo_set_line_width(c, 2);
    Cr().cairo_move_to(c, 3, kTop + 6.5);
    Cr().cairo_line_to(c, 5.5, kTop + 9.5);
    Cr().cairo_line_to(c, 10, kTop + 3.5);
    Cr().cairo_stroke(c);
}

void Draw(cairo_t* c, Picture what, int w, int h) {
    switch (what) {
    case Picture::Portrait:
        return Portrait(c, w, h);
    case Picture::Landscape:
        return Landscape(c, w, h);
    case Picture::PagesPerSheet:
        return PagesPerSheet(c, w, h);
    case Picture::TwoSided:
        return TwoSided(c, w, h);
    case Picture::Staple:
        return Staple(c, w, h);
    case Picture::Punch:
        return Punch(c, w, h);
    case Picture::Tray:
        return Tray(c, w, h);
    case Picture::Output:
        return Output(c, w, h);
    case Picture::Printer:
        return Printer(c, w, h);
    case Picture::Colour:
        return Colour(c, w, h);
    case Picture::Arrow:
        return Arrow(c, w, h);
    case Picture::Padlock:
        return Padlock(c, w, h);
    case Picture::Preview:
        return Preview(c, w, h);
    case Picture::Extensions:
        return Extensions(c, w, h);
    case Picture::Page:
        return Sheet(c, w * 0.2, 0, w * 0.6, h);
    case Picture::Photo:
        return Quality(c, w, h, 1);
    case Picture::Eco:
        return Quality(c, w, h, 2);
    case Picture::Drawing:
        return Quality(c, w, h, 3);
    case Picture::DragCursor:
        return Cursor(c, w, h, false);
    case Picture::PressedCursor:
        return Cursor(c, w, h, true);
    case Picture::LandscapeTurned:
        return Landscape(c, w, h, true);
    case Picture::PortraitRotated:
        return Portrait(c, w, h, true);
    case Picture::LandscapeRotated:
        return Landscape(c, w, h, false, true);
    case Picture::PagesPerSheetTurned:
        return PagesPerSheet(c, w, h, true);
    case Picture::BoundAtTop:
        return TwoSided(c, w, h, true);
    case Picture::RollUpright:
        return Roll(c, w, h, false);
    case Picture::RollTurned:
        return Roll(c, w, h, true);
    case Picture::FeedShortEdge:
        return Feed(c, w, h, false);
    case Picture::FeedLongEdge:
        return Feed(c, w, h, true);
    case Picture::Chart:
        return Chart(c, w, h);
    case Picture::Slide:
        return Slide(c, w, h);
    case Picture::Balance:
        return Balance(c, w, h);
    case Picture::Speed:
        return Speed(c, w, h);
    case Picture::Sample:
        return Sample(c, w, h);
    case Picture::Blank:
        return Sheet(c, w * 0.2, 0, w * 0.6, h, false);
    case Picture::Sliders:
        return Sliders(c, w, h);
    case Picture::FineText:
        return FineText(c, w, h);
    case Picture::Face:
        return;
    case Picture::Copier:
        return Copier(c, w, h);
    case Picture::Collate:
        return Copies(c, w, h, 0);
    case Picture::RotateCopies:
        return Copies(c, w, h, 1);
    case Picture::ShiftCopies:
        return Copies(c, w, h, 2);
    case Picture::Separator:
        return Copies(c, w, h, 3);
    case Picture::Checked:
        return CheckBox(c, true, false);
    case Picture::Unchecked:
        return CheckBox(c, false, false);
    case Picture::CheckedGrey:
        return CheckBox(c, true, true);
    case Picture::UncheckedGrey:
        return CheckBox(c, false, true);
    }
}

// Draws a picture into premultiplied ARGB pixels, rows top-down.
std::vector<uint32_t> Render(Picture what, int w, int h, unsigned choice = 0) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    cairo_surface_t* surface = Cr().cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    cairo_t* c = Cr().cairo_create(surface);
    const bool greyed = choice >= kFirstGreyPlace && choice < kFirstGreyPlace + 8;
    if (greyed)
        Choice(c, choice - kFirstGreyPlace + kFirstPlace, w, h);
    else if (choice != 0)
        Choice(c, choice, w, h);
    else
        Draw(c, what, w, h);
    Cr().cairo_destroy(c);
    Cr().cairo_surface_flush(surface);
    Cr().cairo_surface_destroy(surface);
    // A greyed choice: each colour as its grey, washed half way to the light grey of a greyed
    // control (premultiplied, so the wash is scaled by the pixel's cover).
    if (greyed)
        for (uint32_t& p : pixels) {
            const unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            const unsigned luma = (30 * r + 59 * g + 11 * b) / 100;
            const unsigned v = (luma + 200 * a / 255) / 2;
            p = (a << 24) | (v << 16) | (v << 8) | v;
        }
    return pixels;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Header(std::vector<uint8_t>& out, int w, int h, int bits, uint32_t imageSize,
            uint32_t colours = 0) {
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bits));
    Put32(out, 0); // BI_RGB
    Put32(out, imageSize);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, colours);
    Put32(out, 0);
}

// A pixel of a picture drawn on an opaque ground of `under` (0-255): blue, green, red; in
// greyscale each is the colour's luma, as the pages grey a colour.
std::array<uint8_t, 3> Opaque(uint32_t premultiplied, unsigned under, bool grey) {
    const unsigned a = premultiplied >> 24;
    std::array<uint8_t, 3> bgr{};
    for (int i = 0; i < 3; ++i)
        bgr[static_cast<size_t>(i)] =
            static_cast<uint8_t>(((premultiplied >> (8 * i)) & 0xFF) + under * (255 - a) / 255);
    if (grey)
        bgr.fill(static_cast<uint8_t>((30 * bgr[2] + 59 * bgr[1] + 11 * bgr[0]) / 100));
    return bgr;
}

// A 24-bit bitmap, rows bottom-up: a picture on the dialog face (240, 240, 240), or a layer of
// a preview picture (`layer`, its bitmap id) on the key colour (red 0xCC, blue 0x33) that the
// pages draw transparent, its soft edges laid on white paper.
std::vector<uint8_t> Bitmap(Picture what, int w, int h, unsigned layer = 0, bool grey = false) {
    const std::vector<uint32_t> px = Render(what, w, h, layer);
    const int stride = (w * 3 + 3) & ~3;
    constexpr uint8_t kKey[] = {0x33, 0x00, 0xCC}; // blue, green, red
    const unsigned under = layer ? 255 : 240;
    std::vector<uint8_t> out;
    Header(out, w, h, 24, static_cast<uint32_t>(stride * h));
    for (int y = h - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            const uint32_t p = px[static_cast<size_t>(y) * w + x];
            if (layer && (p >> 24) < 64) {
                out.insert(out.end(), kKey, kKey + 3);
                continue;
            }
            const std::array<uint8_t, 3> bgr = Opaque(p, under, grey);
            out.insert(out.end(), bgr.begin(), bgr.end());
        }
        out.resize(start + static_cast<size_t>(stride), 0);
    }
    return out;
}

// An 8-bit bitmap with its colour table, rows bottom-up: a picture on the dialog face whose
// colours the pages can adjust through the table. A colour past the 256th takes the nearest
// entry.
std::vector<uint8_t> IndexedBitmap(Picture what, int w, int h, bool grey) {
    const std::vector<uint32_t> px = Render(what, w, h);
    std::vector<std::array<uint8_t, 3>> table;
    std::vector<uint8_t> indices(px.size());
    for (size_t i = 0; i < px.size(); ++i) {
        const std::array<uint8_t, 3> bgr = Opaque(px[i], 240, grey);
        size_t at = 0;
        int nearest = INT_MAX;
        for (size_t t = 0; t < table.size(); ++t) {
            int distance = 0;
            for (size_t k = 0; k < 3; ++k)
                distance += std::abs(int{table[t][k]} - int{bgr[k]});
            if (distance < nearest) {
                nearest = distance;
                at = t;
            }
        }
        if (nearest != 0 && table.size() < 256) {
            at = table.size();
            table.push_back(bgr);
        }
        indices[i] = static_cast<uint8_t>(at);
    }
    const int stride = (w + 3) & ~3;
    std::vector<uint8_t> out;
    Header(out, w, h, 8, static_cast<uint32_t>(stride * h), static_cast<uint32_t>(table.size()));
    for (const auto& bgr : table) {
        out.insert(out.end(), bgr.begin(), bgr.end());
        out.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        const auto row = indices.begin() + static_cast<std::ptrdiff_t>(y) * w;
        out.insert(out.end(), row, row + w);
        out.resize(out.size() + static_cast<size_t>(stride - w), 0);
    }
    return out;
}

// An icon image: a 32-bit colour bitmap with its alpha, then the 1-bit mask (set where the
// picture is transparent); the header's height counts both.
std::vector<uint8_t> IconImage(Picture what, int side, int tall = 0, unsigned choice = 0) {
    const int wide = side;
    if (tall == 0)
        tall = side;
    const std::vector<uint32_t> px = Render(what, wide, tall, choice);
    const int maskStride = ((wide + 31) / 32) * 4;
    std::vector<uint8_t> out;
    Header(out, wide, tall * 2, 32, static_cast<uint32_t>(wide * tall * 4 + maskStride * tall));
    for (int y = tall - 1; y >= 0; --y)
        for (int x = 0; x < wide; ++x) {
            const uint32_t p = px[static_cast<size_t>(y) * wide + x];
            const unsigned a = p >> 24;
            for (int shift : {0, 8, 16}) {
                const unsigned v = (p >> shift) & 0xFF;
                out.push_back(static_cast<uint8_t>(a ? v * 255 / a : 0));
            }
            out.push_back(static_cast<uint8_t>(a));
        }
    for (int y = tall - 1; y >= 0; --y) {
        std::vector<uint8_t> row(static_cast<size_t>(maskStride), 0);
        for (int x = 0; x < wide; ++x)
            if ((px[static_cast<size_t>(y) * wide + x] >> 24) < 128)
                row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

struct BitmapRow {
    unsigned id;
    Picture picture;
    int w, h;
};

// The bitmaps the templates ask for (after the layers of the preview pictures).
std::vector<BitmapRow>& Bitmaps() {
    static std::vector<BitmapRow> rows;
    return rows;
}

constexpr unsigned kFirstTemplatePicture = 6500;

// The pictures of the picture lists' choices, by option value, at the lists' entry sizes.
struct ChoiceRow {
    unsigned first, last;
    int w, h;
};
const ChoiceRow kChoices[] = {
    {710, 725, 77, 78},     {740, 755, 77, 78},   {700, 703, 91, 51},   {870, 873, 91, 51},
    {775, 782, 49, 42},     {685, 692, 49, 42},   {791, 798, 49, 42},   {805, 812, 49, 42},
    {10360, 10370, 77, 45}, {6137, 6144, 40, 40}, {6152, 6159, 40, 40},
};
size_t ChoiceCount() {
    size_t n = 0;
    for (const ChoiceRow& r : kChoices)
        n += r.last - r.first + 1;
    return n;
}

// The pictures the model descriptions choose for the colour pictures of the pages, at the sizes
// of their controls: each in colour (6251, 6253, ...) for the colour model and in greyscale (one
// id on) for the monochrome one. The colour mode's discs (6251), the print modes photo (6253),
// graphics (6255), CAD (6257) and presentation (6259), and the colour balance sample (6261),
// 8 bits a pixel so that the pages adjust its colours through its table.
struct ModelPicture {
    unsigned id;
    Picture picture;
    int w, h;
};
constexpr ModelPicture kModelPictures[] = {
    {6251, Picture::Colour, 21, 22}, {6253, Picture::Photo, 36, 29},
    {6255, Picture::Chart, 36, 29},  {6257, Picture::Drawing, 36, 29},
    {6259, Picture::Slide, 36, 29},  {6261, Picture::Sample, 120, 97},
};

struct IconRow {
    unsigned id;
    Picture picture;
};

// The icons the pages load: the feed pictures of the trays (6193 long edge first, 6194 short
// edge first), the check list's
// states (7001-7004: unticked, unticked greyed, ticked, ticked greyed) and the value icons
// (7445-7452).
const IconRow kIcons[] = {
    {6193, Picture::FeedLongEdge},  {6194, Picture::FeedShortEdge}, {7001, Picture::Unchecked},
    {7002, Picture::UncheckedGrey}, {7003, Picture::Checked},       {7004, Picture::CheckedGrey},
    {7445, Picture::Portrait},      {7446, Picture::Landscape},     {7447, Picture::PagesPerSheet},
    {7448, Picture::TwoSided},      {7449, Picture::Staple},        {7450, Picture::Punch},
    {7451, Picture::Colour},        {7452, Picture::Photo},
};

const IconRow kCursors[] = {{8000, Picture::DragCursor}, {8001, Picture::PressedCursor}};

constexpr int kIconSide = 32;
constexpr unsigned kFirstImageId = 100; // ids of the single images behind the groups

std::vector<std::vector<uint8_t>>& Store() {
    static std::vector<std::vector<uint8_t>> store;
    return store;
}

// An icon or cursor group of one image: the directory header and its entry.
std::vector<uint8_t> Group(unsigned imageId, size_t imageSize, bool cursor, int w = kIconSide,
                           int h = kIconSide) {
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, cursor ? 2 : 1);
    Put16(out, 1);
    if (cursor) {
        Put16(out, kIconSide);
        Put16(out, kIconSide * 2);
    } else {
        out.push_back(static_cast<uint8_t>(w));
        out.push_back(static_cast<uint8_t>(h));
        out.push_back(0);
        out.push_back(0);
    }
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<uint32_t>(imageSize + (cursor ? 4 : 0)));
    Put16(out, imageId);
    return out;
}

} // namespace

size_t AddPictureResources(QorvResource* out, size_t room, WORD language) {
    auto& store = Store();
    store.clear();
    store.reserve(PictureResourceCount());
    size_t n = 0;
    auto add = [&](LPCWSTR type, unsigned id, std::vector<uint8_t> bytes) {
        if (n >= room)
            return;
        store.push_back(std::move(bytes));
        out[n++] = {type, MAKEINTRESOURCEW(id), language, store.back().data(),
                    static_cast<DWORD>(store.back().size())};
    };
    for (const PreviewLayer& l : kPreviewLayers)
        for (unsigned id = l.first; id <= l.last; ++id)
            add(MAKEINTRESOURCEW(2), id,
                Bitmap(Picture::Page, l.turned ? kPreviewTurnedLong : kPreviewShort,
                       l.turned ? kPreviewShort : kPreviewLong, id));
    for (unsigned id = kPrinterFirst; id <= kPrinterLast; ++id)
        add(MAKEINTRESOURCEW(2), id, Bitmap(Picture::Printer, kPrinterW, kPrinterH, id));
    for (const PrintResult& r : kPrintResults)
        add(MAKEINTRESOURCEW(2), r.id, Bitmap(r.picture, kPrintResultW, kPrintResultH));
    for (unsigned id = kFirstTrack; id <= kLastTrack; ++id)
        add(MAKEINTRESOURCEW(2), id, Bitmap(Picture::Page, kTrackW, kTrackH, id));
    for (const BitmapRow& b : Bitmaps())
        add(MAKEINTRESOURCEW(2), b.id, Bitmap(b.picture, b.w, b.h));
    for (const ModelPicture& m : kModelPictures)
        for (const bool grey : {false, true})
            add(MAKEINTRESOURCEW(2), m.id + (grey ? 1 : 0),
                m.picture == Picture::Sample ? IndexedBitmap(m.picture, m.w, m.h, grey)
                                             : Bitmap(m.picture, m.w, m.h, 0, grey));
    unsigned image = kFirstImageId;
    for (const IconRow& i : kIcons) {
        std::vector<uint8_t> bytes = IconImage(i.picture, kIconSide);
        const size_t size = bytes.size();
        add(MAKEINTRESOURCEW(3), image, std::move(bytes));
        add(MAKEINTRESOURCEW(14), i.id, Group(image, size, false));
        ++image;
    }
    // The choices as icons of their cells' sizes (icons load by any id; bitmaps only by the
    // ranges of the pages' libraries).
    for (const ChoiceRow& r : kChoices)
        for (unsigned v = r.first; v <= r.last; ++v) {
            std::vector<uint8_t> bytes = IconImage(Picture::Page, r.w, r.h, v);
            const size_t size = bytes.size();
            add(MAKEINTRESOURCEW(3), image, std::move(bytes));
            add(MAKEINTRESOURCEW(14), v, Group(image, size, false, r.w, r.h));
            ++image;
        }
    for (const IconRow& i : kCursors) {
        // A cursor image starts with its hot spot.
        std::vector<uint8_t> bytes;
        Put16(bytes, 1);
        Put16(bytes, 1);
        const std::vector<uint8_t> pixels = IconImage(i.picture, kIconSide);
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        const size_t size = pixels.size();
        add(MAKEINTRESOURCEW(1), image, std::move(bytes));
        add(MAKEINTRESOURCEW(12), i.id, Group(image, size, true));
        ++image;
    }
    return n;
}

size_t PictureResourceCount() {
    size_t layers = 0;
    for (const PreviewLayer& l : kPreviewLayers)
        layers += l.last - l.first + 1;
    layers += kPrinterLast - kPrinterFirst + 1 + std::size(kPrintResults) +
              2 * std::size(kModelPictures) + (kLastTrack - kFirstTrack + 1);
    return layers + Bitmaps().size() + 2 * ChoiceCount() + 2 * std::size(kIcons) +
           2 * std::size(kCursors);
}

unsigned PictureId(Picture picture, int width, int height) {
    auto& rows = Bitmaps();
    for (const BitmapRow& b : rows)
        if (b.picture == picture && b.w == width && b.h == height)
            return b.id;
    rows.push_back(BitmapRow{kFirstTemplatePicture + static_cast<unsigned>(rows.size()), picture,
                             width, height});
    return rows.back().id;
}

Picture PictureForSymbol(const std::string& symbol) {
    struct Word {
        const char* word;
        Picture picture;
    };
    static const Word kWords[] = {
        // The art of pictures that no member names.
        {"ART_SLIDERS", Picture::Sliders},
        {"ART_FINETEXT", Picture::FineText},
        {"ARROW", Picture::Arrow},
        {"PREVIEW", Picture::Preview},
        {"DIRECTION_SAME2", Picture::Landscape},
        {"DIRECTION_SAME", Picture::Portrait},
        {"DIRECTION_ROTATION2", Picture::LandscapeTurned},
        {"DIRECTION_ROTATION", Picture::Portrait},
        {"LAYOUT2", Picture::PagesPerSheetTurned},
        {"BOOKLET2", Picture::BoundAtTop},
        {"ILLUSTRATION1", Picture::Portrait},
        {"ILLUSTRATION2", Picture::Landscape},
        {"SORT_BMP_STANDARD", Picture::Collate},
        {"SORT_BMP_ROTATION", Picture::RotateCopies},
        {"SORT_BMP_SHIFT", Picture::ShiftCopies},
        {"BMP_SORT", Picture::Collate},
        {"JOBSEPARATOR", Picture::Separator},
        {"NOPRINT", Picture::Blank},
        // The printer pictures of the printer properties and of the paper page are their layers,
        // drawn by the pages.
        {"OPTION_BMP_PRINTER", Picture::Face},
        {"PRINTPOST_BMP_PRINTER", Picture::Face},
        {"EXTENSIONS_BMP_PRINTER", Picture::Face},
        {"BASIC_BMP_PRINTER", Picture::Face},
        // The colour pictures are the model's: its description chooses them (kModelPictures).
        {"BMP_COLOR", Picture::Face},
        {"PRINTQUALITY_BMP_PHOTO", Picture::Face},
        {"PRINTQUALITY_BMP_DTP", Picture::Face},
        {"PRINTQUALITY_BMP_CAD", Picture::Face},
        {"PRINTQUALITY_BMP_POP", Picture::Face},
        {"USER_QUALITY_SAMPLE", Picture::Face},
        {"BMP_PRINDED", Picture::Printer},
        {"BMP_COPIED", Picture::Copier},
        {"BRAND", Picture::Printer},
        {"PRINTER", Picture::Printer},
        {"PORTRAIT_ROLL", Picture::RollUpright},
        {"LANDSCAPE_ROLL", Picture::RollTurned},
        {"LANDSCAPE", Picture::Landscape},
        {"PORTLAIT", Picture::Portrait},
        {"PORTRAIT", Picture::Portrait},
        {"ORIENTATION", Picture::Portrait},
        {"COLOR", Picture::Colour},
        {"OUTPUT", Picture::Output},
        {"INPUT", Picture::Tray},
        {"TRAY", Picture::Tray},
        {"EXTENSIONS", Picture::Extensions},
        {"NUP", Picture::PagesPerSheet},
        {"LAYOUT", Picture::PagesPerSheet},
        {"SHOWTYPE_TAB", Picture::PagesPerSheet},
        {"DUPLEX", Picture::TwoSided},
        {"BOOKLET", Picture::TwoSided},
        {"DPRINT", Picture::TwoSided},
        {"STAPLE", Picture::Staple},
        {"PUNCH", Picture::Punch},
        {"PHOTO", Picture::Photo},
        {"SAMPLE", Picture::Photo},
        {"TONERSAVE", Picture::Eco},
        {"SPEED", Picture::Speed},
        {"PRINT_BALANCE", Picture::Balance},
        {"CAD", Picture::Drawing},
        {"DTP", Picture::Chart},
        {"POP", Picture::Slide},
        {"ILLEGALCOPY", Picture::Padlock},
    };
    for (const Word& w : kWords)
        if (symbol.find(w.word) != std::string::npos)
            return w.picture;
    return Picture::Page;
}
