// The stamp preview's geometry: what the small paper pictures show of the watermark stamp and
// the copy-protection pattern, in preview pixels with integer arithmetic only: the font height
// scaled from points, the text box turned by the stamp's angle, its place on the picture, the
// tiles of a repeated stamp and the rows of the copy-protection pattern.
#pragma once

#include "win/windows.h"

struct GroupMember;
struct SettingsContext;

#include <cstdint>
#include <vector>

// round(100 sin k) and round(100 cos k) for k = 0..359 degrees (other k taken modulo 360).
int StampSin(int degrees);
int StampCos(int degrees);
// The table angle of a text angle: (360 - angle) mod 360, for any angle.
int StampTableAngle(int angle);
// (x, y) turned by the table angle about the origin, each coordinate truncated toward zero.
POINT StampRotate(POINT p, int tableAngle);

// The pixel height of a font of `points` on a paper whose shorter side has `paperDots` dots at
// `resolution` dots per inch (that side spans 50 pixels): MulDiv(points, 50, 72) / inches, the
// inches at least 1; 2 or less becomes 3 for a turned text, else 1 or less becomes 2.
int StampFontHeight(int points, int paperDots, int resolution, int angle);
// The width and height in pixels of an image of `dots` at `scale` percent.
int StampImageExtent(int dots, int scale, int resolution, int paperDots);

struct StampBox {
    POINT p[5];
    int width;
    int height;
};
// The box of a text measured as cx by cy, turned by `angle` degrees: P0-P3 the frame's corners,
// P4 the text's origin, all inside (0, 0)-(width, height). A circle frame (2) turns the box
// about the centre of a square of side max(cx, cy) + 12.
StampBox StampTextBox(int cx, int cy, int angle, int frame, POINT origin);
// The place of a width x height box in a w x h area for a position code.
POINT StampPlace(int code, int width, int height, int w, int h);
// The top-left corners of a stamp repeated over a w x h area, stepping width + gap and
// height + gap; a step of 0 or less places the stamp once.
std::vector<POINT> StampTiles(int width, int height, int gap, int w, int h);

// One text of the copy-protection pattern: its origin and whether it is the turned font.
struct GuardText {
    POINT at;
    bool turned;
};
// The repeated pattern's texts: rows from the top every pitch + height (at least 1); with the
// reverse switch every even row (counted from 1) runs from the right edge with the turned box
// (width2, its text origin q4), the others from the left with the box (width, origin p4).
std::vector<GuardText> StampGuardRows(int w, int h, int width, int height, POINT p4, int width2,
                                      POINT q4, int pitch, bool reverse);

// The colour of a colour number over a grey level (1 red ... 6 red and green; other numbers
// keep the grey).
COLORREF StampColour(int number, int grey);

// The argument of the preview painting's notification for a paper picture, in 8-byte slots as
// every notification of the control kinds: the picture control, the picture's proportions
// (50 x 69 or 68 x 50), the paint target or null, the target rectangle and the row of the
// picture table drawn.
struct StampPreviewEvent {
    GroupMember* control;
    int64_t width;
    int64_t height;
    HDC dc;
    const RECT* rect;
    int64_t pictureRow;
};
static_assert(sizeof(StampPreviewEvent) == 48);
// The watermark stamp drawn into the paper picture the preview painting composes (the memory
// context of its open batch, else `dc`), when the control carries a stamp descriptor and the
// stamp is on: the result of the final DeleteDC, 0 when nothing is drawn.
BOOL ModStampDrawPreview(SettingsContext* ctx, GroupMember* control, int pictureWidth,
                         int pictureHeight, HDC dc, const RECT* rect);
// The copy-protection pattern drawn into the pictures of the printed page and its copy while
// copy protection is on.
void ModCopyGuardDrawPreview(SettingsContext* ctx, GroupMember* control, int pictureWidth,
                             int pictureHeight, HDC dc, const RECT* rect);
