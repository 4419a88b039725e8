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
WORD ItemRegionIdOfCode(const WCHAR* code);
const WCHAR* ItemRegionCodeOfId(unsigned id);
const WCHAR* ItemRegionCodeOfCode(const WCHAR* code);
BOOL ItemIsKnownRegion(unsigned id);
// Primary language of the region whose id is the low byte of `id`; `sub` (when given) gets its
// sub-language. 0 (and sub 0) when there is no such region.
WORD ItemGetRegionLanguage(unsigned id, WORD* sub);
BOOL ItemIsEuropeanRegionId(unsigned id);
// The two characters just before the "." of a file name's extension.
WORD ItemRegionIdFromFileName(const WCHAR* name);
const WCHAR* ItemRegionCodeFromFileName(const WCHAR* name);

// ---------------------------------------------------------------------------------------------
// Over a context's settings.

BOOL ItemIsMetricUnit(const SettingsContext* context);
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

BOOL ItemIsLetterRegion(const SettingsContext* context);
BOOL ItemUseDefaultPaperFit(const SettingsContext* context);
LONG ItemGetOutputPaperSize(const SettingsContext* context);
// Whether a paper is in the part of the model's output-paper list that the default paper selects.
BOOL ModelIsOutPaperListed(const SettingsContext* context, LONG paper);
LONG ItemGetDefaultPaper(const SettingsContext* context);

void ItemSetCharsetKey(SettingsContext* context, unsigned key);
void ItemSetCharsetKeys(SettingsContext* context, DWORD flags);

const WCHAR* ItemGetRegionCode(const SettingsContext* context);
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
