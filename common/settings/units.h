// Lengths in 1,200-dpi dots and in the user's display unit (tenths of a millimetre or
// hundredths of an inch), custom-size limits, derived paper values, the character-set code of
// the system code page, user-text characters and the region codes.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;

// Unit flags of the conversions.
constexpr int kUnitMetric = 1; // tenths of a millimetre
constexpr int kUnitInch = 2;   // hundredths of an inch
constexpr DWORD kSettingsDpi = 1200;

// ---------------------------------------------------------------------------------------------
// Pure arithmetic. Intermediate products are 64-bit; a result beyond 32 bits is clamped.

// a x c / b as c x (a / b) + c x (a mod b) / b; 0 when b or c is 0.
DWORD ItemMulDiv(DWORD a, DWORD b, DWORD c);
// a x b / c; -1 when c is 0.
LONG ItemScaleRatio(LONG a, LONG b, LONG c);
// Hundredths of an inch to tenths of a millimetre, rounded up so that converting back gives at
// least n; and back, truncated.
DWORD ItemInchToMm(DWORD n);
DWORD ItemMmToInch(DWORD n);
// A length in the unit to dots at `dpi`: the largest even 1,200-dpi count whose
// back-conversion does not exceed the length, scaled. 0 for an unknown unit.
DWORD ItemUserToDots(int unit, DWORD length, DWORD dpi);
// Dots at `dpi` to the smallest length in the unit that covers them. 0 for an unknown unit.
DWORD ItemDotsToUser(int unit, DWORD dots, DWORD dpi);
// 1,200-dpi limits in the unit, moved inwards so that both shown values lie inside the limits.
void ItemLimitsToUser(int unit, DWORD minDots, DWORD maxDots, DWORD* outMin, DWORD* outMax);

// ---------------------------------------------------------------------------------------------
// Character sets and user-text characters.

// Code of a Windows character set in the driver's table; 0 when it is not there.
int ItemCharsetCodeOf(int charset);
// Code of the character set of the ANSI code page; 0 when unknown.
int ItemGetCharsetCode();
// Whether a typed character may go into a user text: type 1 names, type 2 other texts.
// `wideRange` is the build feature that admits 0x80-0xFF.
BOOL ItemIsValidTextCharIn(WCHAR ch, int type, bool wideRange);
// The same test with the build's own wide-range feature.
BOOL ItemIsValidTextChar(WCHAR ch, int type);

// ---------------------------------------------------------------------------------------------
// Region codes.

struct RegionRow {
    WORD id;
    WORD language;
    WORD subLanguage;
    WORD regionClass; // 9 for jp, cs, ct, kr and ru; not read by the core
    const WCHAR* code;
};
constexpr WORD kDefaultRegionId = 1;

// The 19 rows and the end row (numbers 0xFFFF, null code).
const RegionRow* ModelRegionTable();
// Id of the region of a two-letter code (letters of either case); kDefaultRegionId when unknown.
WORD ItemRegionIdOfCode(const WCHAR* code);
// The table's code of a region id; the default region's code when unknown.
const WCHAR* ItemRegionCodeOfId(unsigned id);
// The table's spelling of a two-letter code; the default region's code when unknown.
const WCHAR* ItemRegionCodeOfCode(const WCHAR* code);
// Whether a region id is in the table.
BOOL ItemIsKnownRegion(unsigned id);
// Primary language of the region whose id is the low byte of `id`; `sub` (when given) gets its
// sub-language. 0 (and sub 0) when there is no such region.
WORD ItemGetRegionLanguage(unsigned id, WORD* sub);
// Whether a region id is one of the European regions (ids 2-15).
BOOL ItemIsEuropeanRegionId(unsigned id);
// Region id of the two characters just before the "." of a file name's extension (not in a
// folder name); kDefaultRegionId when there are none or they name no region.
WORD ItemRegionIdFromFileName(const WCHAR* name);
// The table's code of those two characters; the default region's code when unknown.
const WCHAR* ItemRegionCodeFromFileName(const WCHAR* name);

// ---------------------------------------------------------------------------------------------
// Over a context's settings.

// Whether the user's display unit is metric (rdmDspUnit 0).
BOOL ItemIsMetricUnit(const SettingsContext* context);
// Whether the display unit is inches and the paper is the custom size (dmPaperSize 256).
BOOL ItemIsInchCustomPaper(const SettingsContext* context);
// Unit flag of the user's display unit (key 171 rdmDspUnit).
int ItemDisplayUnit(const SettingsContext* context);
// A 1,200-dpi length (or, for a non-zero key, that key's option value) in the display unit;
// 0 for a negative length.
DWORD ItemDotsToDisplayUnit(const SettingsContext* context, unsigned key, LONG dots);
// 1,200-dpi dots of a display-unit length, also stored as the option value of a non-zero key;
// 0 for a negative length.
DWORD ItemDisplayUnitToDots(SettingsContext* context, unsigned key, LONG length);
// The model's custom-size limits for key 916 wdmFreeSizeWidth or 917 wdmFreeSizeLength in the
// display unit; 0 for another key. Outputs may be null.
BOOL ItemGetCustomSizeLimits(const SettingsContext* context, unsigned key, DWORD* outMin,
                             DWORD* outMax);

// Whether the printer's region uses Letter-based sizes: a driver type and locale both set,
// the answer inverted by rdmHiddenFunc16.
BOOL ItemIsLetterRegion(const SettingsContext* context);
// Whether the document's paper is fitted to the region's default paper on output: the A4-fit
// function is on, the output paper is "same" or automatic, the print method allows it, no
// scaling other than fit, and the paper differs from the default but is in the output list.
BOOL ItemUseDefaultPaperFit(const SettingsContext* context);
// The paper printed on: rdmOutPaperSize, with "same" taken as the document's paper (or the
// default paper when fitted) and the automatic sizes as the default paper.
LONG ItemGetOutputPaperSize(const SettingsContext* context);
// Whether a paper is in the part of the model's output-paper list that the default paper selects.
BOOL ModelIsOutPaperListed(const SettingsContext* context, LONG paper);
// The region's default paper: Letter or A4, or Tabloid or A3 when a module asks for the large
// size (event 54).
LONG ItemGetDefaultPaper(const SettingsContext* context);

// Stores the ANSI code page's character-set code into a key.
void ItemSetCharsetKey(SettingsContext* context, unsigned key);
// Stores it into the authentication user name's (flag 1) and password's (flag 2) charset keys.
void ItemSetCharsetKeys(SettingsContext* context, DWORD flags);

// Code of the printer's region (rdmLanguageID); the default region's code when unknown.
const WCHAR* ItemGetRegionCode(const SettingsContext* context);
// Whether the printer's region (rdmLanguageID) is European.
BOOL ItemIsEuropeanRegion(const SettingsContext* context);

struct GroupMember;
struct OptionGroup;
struct FreeSizeLimitRow;
// The limits table of the context's model when the build has one for it (by the driver name
// the context cached), else null: the default table applies.
const FreeSizeLimitRow* ExtFindModelSizeLimits(SettingsContext* context);
// The first of the three length (2682-2684) or width (2689-2691) controls of the group that
// exists and is neither hidden nor disabled; null when none.
GroupMember* ExtFindSizeControl(SettingsContext* context, const OptionGroup* group, int length);
// Custom-size limits in 1,200-dpi dots for a tray and feed orientation (length 1: the length
// axis, 0: the width), rounded inwards to whole display units; 0 when no row matches.
int ExtGetFreeSizeLimits(SettingsContext* context, LONG tray, LONG orientation, DWORD* outMax,
                         DWORD* outMin, int length);
// The tray key of the custom size the current page edits (918 on the custom-size page; on the
// input page 342 for the input size, else 346); its orientation key follows it. 0 on other
// pages.
unsigned ExtFreeSizeTrayKey(const SettingsContext* context);
// The limits of a custom-size control of the current page (pages 1017 and 1041); 0 for other
// pages or controls.
int ExtGetFreeSizeControlLimits(SettingsContext* context, const GroupMember* member, DWORD* outMax,
                                DWORD* outMin);
