// What the device offers, as an application asks it: papers with their names and sizes, input
// bins with their names, the smallest and largest paper, resolutions, the landscape rotation
// and the copy count. The lists hold only what the current settings and installed options
// allow. A list call with a null buffer only counts; every list answers its number of entries,
// or -1 when the item is missing, of the wrong type, without options or nothing is listed.
#pragma once

#include <cstdint>

#include "win/wintypes.h"

struct SettingsContext;

struct CapsSize {
    int32_t width; // tenths of a millimetre
    int32_t length;
};
struct CapsShortSize {
    int16_t width;
    int16_t length;
};

constexpr int kCapsPaperNameChars = 64;
constexpr int kCapsBinNameChars = 24;

// The bin numbers and names (`chars` characters each) of the input-bin key.
int CapsGetBins(SettingsContext* ctx, WORD* out, unsigned key);
int CapsGetBinNames(SettingsContext* ctx, WCHAR* out, int chars, unsigned key);
// The paper numbers, names and sizes of the paper key (sizes for dmPaperSize only).
int CapsGetPapers(SettingsContext* ctx, WORD* out, unsigned key);
int CapsGetPaperNames(SettingsContext* ctx, WCHAR* out, int chars, unsigned key);
int CapsGetPaperSizes(SettingsContext* ctx, CapsSize* out, unsigned key);
// The name of one paper of dmPaperSize as the paper list names it, excluded or not, cut to
// `chars` characters with the terminator; false when the description lists no such paper or
// it has no name.
bool CapsGetPaperName(SettingsContext* ctx, int64_t paper, WCHAR* out, int chars);
// The offered paper of dmPaperSize the paper list names `name`, spelt in any case; 0 when none.
int64_t CapsFindPaperByName(SettingsContext* ctx, const WCHAR* name);
// which 4: the minimum, otherwise the maximum; answers length << 16 | width.
LONG CapsGetPaperExtent(SettingsContext* ctx, CapsShortSize* out, int which);
int CapsGetPaperExtentLong(SettingsContext* ctx, CapsSize* out, int maximum);
int CapsGetOrientationAngle(SettingsContext* ctx);
int CapsGetMaxCopies(SettingsContext* ctx);
int CapsHasDuplexUnit(SettingsContext* ctx);
// The ranges of the odd-page (key 98) and even-page (key 99) margins; each pair is asked when
// either of its outputs is given and needs its key to be numeric. 0 when all four are null.
int CapsGetMarginRange(SettingsContext* ctx, int32_t* oddMinimum, int32_t* oddMaximum,
                       int32_t* evenMinimum, int32_t* evenMaximum);
// Mode 1: resolution codes (one value an entry); otherwise {dpi, dpi} pairs (two values).
int CapsCollectResolutions(SettingsContext* ctx, int32_t* out, int mode);
int CapsGetResolutions(SettingsContext* ctx, int32_t* out);
