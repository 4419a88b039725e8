// The description's paper data as the device-mode code, the capability queries and the
// graphics header ask for it: the printable area of a paper at the current resolution and
// orientation, the dimensions of the current input and output paper (custom sizes included)
// and the described paper that matches a size.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;

// A printable area in dots at the row's resolution.
struct DescPaperRect {
    LONG left, top, right, bottom;
};
// A paper's width and height (dots for areas, tenths of a millimetre for sizes).
struct DescPaperDims {
    LONG width, height;
};

// 1 with the printable area and the paper's size in dots of paper option `option` at the
// current resolution (key 38) and orientation (key 7); a paper described only in the other
// orientation answers its first row transposed. 0 when nothing matches. Sums are taken in 64
// bits and clamped to 32.
int DescFindPaperArea(SettingsContext* context, DescPaperRect* area, DescPaperDims* paper,
                      unsigned option);
int DescGetPaperArea(SettingsContext* context, DescPaperRect* area, DescPaperDims* paper,
                     unsigned option);
// Width and height in tenths of a millimetre of the paper option that `key` holds (0: the
// paper item's setting), turned for landscape; 0 when the paper is not described.
int DescGetPaperSize(SettingsContext* context, DescPaperDims* size, unsigned key);
// The current input paper, custom sizes through their rows; 0 when unknown.
int DescGetCurrentPaperSize(SettingsContext* context, DescPaperDims* size);
// The output paper (key 46): the input paper for "same as input", a custom size through its
// row, else the described paper; 0 when unknown.
int DescGetOutputPaperSize(SettingsContext* context, DescPaperDims* size);
// The dimensions of custom paper value `paper` as input (`input` 1) or output paper (0) in
// tenths of a millimetre; 0 without settings or work area.
int DescGetCustomSizeDims(SettingsContext* context, DescPaperDims* size, LONG paper, int input);
int DescGetCustomPaperSize(SettingsContext* context, DescPaperDims* size, LONG paper);
int DescGetCustomOutputSize(SettingsContext* context, DescPaperDims* size, LONG paper);
// A custom-size paper value (one of the free-size slots).
BOOL DmIsCustomPaperId(LONG value);
