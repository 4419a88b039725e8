// The stamp preview's geometry, in integer arithmetic over the two rotation tables.
#include "ui64/pages/stamp_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// The functions below share no state but the rotation tables. StampTextBox turns a measured text
// and gives a width and height, which are the kind of box StampPlace, StampTiles and
// StampGuardRows take to set it on the picture. Font height and image extent both scale to this
// side, so text and images keep their proportion to each other.
constexpr int kPreviewSide = 50; // pixels of the paper's shorter side
constexpr int kCircleMargin = 12;

// Values are hundredths rounded to the nearest integer, so whoever multiplies by one must divide
// by 100 afterwards.
struct Tables {
    std::array<int16_t, 360> sine{}, cosine{};
    Tables() {
        for (int k = 0; k < 360; ++k) {
            const double r = k * std::numbers::pi / 180.0;
            sine[static_cast<size_t>(k)] = static_cast<int16_t>(std::lround(100.0 * std::sin(r)));
            cosine[static_cast<size_t>(k)] = static_cast<int16_t>(std::lround(100.0 * std::cos(r)));
        }
    }
};

const Tables& tables() {
    // Built on the first call and only read after that.
    static const Tables t;
    return t;
}

size_t index(int degrees) {
    // The remainder of a negative number is negative in C++, hence the second step: -90 gives -90,
    // then 270.
    return static_cast<size_t>(((degrees % 360) + 360) % 360);
}

POINT add(POINT a, POINT b) {
    return {a.x + b.x, a.y + b.y};
}

} // namespace

int StampSin(int degrees) {
    return tables().sine[index(degrees)];
}

int StampCos(int degrees) {
    return tables().cosine[index(degrees)];
}

int StampTableAngle(int angle) {
    return static_cast<int>(index(360 - static_cast<int>(index(angle))));
}

POINT StampRotate(POINT p, int tableAngle) {
    const int c = StampCos(tableAngle), s = StampSin(tableAngle);
    // With y growing downwards, the mirrored table angle turns text counter-clockwise: (10, 0) at
    // text angle 90 uses table angle 270 and lands on (0, -10).
    return {(c * p.x - s * p.y) / 100, (s * p.x + c * p.y) / 100};
}

int StampFontHeight(int points, int paperDots, int resolution, int angle) {
    // A paper shorter than an inch (or an unknown resolution) counts as one inch.
    const int inches = resolution > 0 ? std::max(1, paperDots / resolution) : 1;
    // MulDiv rounds, the division truncates: 36 points on 4960 dots at 600 dpi is 25 / 8 = 3.
    int height = MulDiv(points, kPreviewSide, 72) / inches;
    if (height <= 2 && angle != 0)
        height = 3;
    else if (height <= 1)
        height = 2;
    return height;
}

int StampImageExtent(int dots, int scale, int resolution, int paperDots) {
    if (dots <= 0)
        return 0;
    // The resolution counts in whole hundreds: 1000 dots at 50 percent and 600 dpi make 500 * 6 =
    // 3000, which is 30 pixels on a paper of 4960 dots.
    const int64_t scaled = (static_cast<int64_t>(dots) * scale / 100) * (resolution / 100);
    const int64_t pixels = scaled * kPreviewSide / std::max(1, paperDots);
    // An image that has dots keeps at least one pixel, however small the scale.
    return static_cast<int>(std::clamp<int64_t>(pixels, 1, INT32_MAX));
}

StampBox StampTextBox(int cx, int cy, int angle, int frame, POINT origin) {
    StampBox box{};
    const int a = StampTableAngle(angle);
    if (frame == 2) {
        const int side = std::max(cx, cy) + kCircleMargin;
        const POINT centre{side / 2, side / 2};
        const POINT p0{side / 2 - cx / 2, side / 2 - cy / 2};
        // The text's origin is relative to the frame, so it moves with p0; a 20 x 10 text has side
        // 32, centre (16, 16) and p0 (6, 11).
        const POINT corners[5] = {
            p0, {p0.x, p0.y + cy}, {p0.x + cx, p0.y + cy}, {p0.x + cx, p0.y}, add(p0, origin)};
        for (int i = 0; i < 5; ++i)
            box.p[i] =
                add(StampRotate({corners[i].x - centre.x, corners[i].y - centre.y}, a), centre);
        box.width = box.height = side;
        return box;
    }
    const POINT corners[5] = {{0, 0}, {0, cy}, {cx, cy}, {cx, 0}, origin};
    // Corner 0 stays at (0, 0), so both minima end at 0 or below and the shift never moves a point
    // left or up.
    LONG minX = 0xFFFF, minY = 0xFFFF;
    for (int i = 0; i < 5; ++i) {
        box.p[i] = i == 0 ? corners[0] : StampRotate(corners[i], a);
        minX = std::min(minX, box.p[i].x);
        minY = std::min(minY, box.p[i].y);
    }
    // A 20 x 10 text at 90 degrees reaches up to y = -20; shifted, P0 is (0, 20) and the box 10 x
    // 20. The origin counts too, so one outside the frame widens the box.
    for (POINT& p : box.p) {
        p.x -= minX;
        p.y -= minY;
        box.width = std::max<int>(box.width, p.x);
        box.height = std::max<int>(box.height, p.y);
    }
    return box;
}

POINT StampPlace(int code, int width, int height, int w, int h) {
    const int bw = w / 2, bh = h / 2;
    switch (code) {
    case 0:
        // Each half is truncated on its own: a width of 11 in 50 starts at 25 - 5 = 20. A box
        // larger than the area gets a negative start.
        return {bw - width / 2, bh - height / 2};
    case 2:
        return {bw - width / 2, 0};
    case 4:
        return {w - width, 0};
    case 8:
        return {0, h - height};
    case 16:
        return {bw - width / 2, h - height};
    case 32:
        return {w - width, h - height};
    default:
        return {0, 0};
    }
}

std::vector<POINT> StampTiles(int width, int height, int gap, int w, int h) {
    const int dx = width + gap, dy = height + gap;
    // Without this a negative gap could give a step that never reaches the far edge, and the loops
    // would not end.
    if (dx <= 0 || dy <= 0)
        return {{0, 0}};
    std::vector<POINT> tiles;
    // Only the corner must lie inside, so the last tiles may overhang: width 10 and gap 5 in 50
    // start at 0, 15, 30 and 45.
    for (int y = 0; y < h; y += dy)
        for (int x = 0; x < w; x += dx)
            tiles.push_back({x, y});
    return tiles;
}

std::vector<GuardText> StampGuardRows(int w, int h, int width, int height, POINT p4, int width2,
                                      POINT q4, int pitch, bool reverse) {
    std::vector<GuardText> texts;
    // Steps of at least 1 here and in both row loops keep them advancing when sizes are zero or
    // the pitch is negative.
    const int dy = std::max(1, pitch + height);
    int row = 1;
    for (int y = 0; y < h; y += dy, ++row) {
        if (reverse && row % 2 == 0) {
            const int dx = std::max(1, width2 + 1);
            // Counts down from the right edge: w = 50 and width2 = 19 give x = 50, 30 and 10.
            for (int x = w; x > 0; x -= dx)
                texts.push_back({{x - p4.x, y + q4.y}, true});
        } else {
            const int dx = std::max(1, width + 1);
            for (int x = 0; x < w; x += dx)
                texts.push_back({{p4.x + x, p4.y + y}, false});
        }
    }
    return texts;
}

COLORREF StampColour(int number, int grey) {
    BYTE r = static_cast<BYTE>(grey), g = r, b = r;
    switch (number) {
    case 1:
        r = 255;
        break;
    case 2:
        g = 255;
        break;
    case 3:
        b = 255;
        break;
    case 4:
        g = b = 255;
        break;
    case 5:
        r = b = 255;
        break;
    case 6:
        r = g = 255;
        break;
    default:
        break;
    }
    // COLORREF holds red in the lowest byte: number 1 over grey 128 gives 0x8080FF.
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}
