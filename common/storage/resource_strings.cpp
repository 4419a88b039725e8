// Strings of the user-interface resource library with their live values.
#include "common/storage/resource_strings.h"
#include "common/settings/module_seam.h"

#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/size_controls.h"

#include <algorithm>
#include <string>

namespace {

// {option string id, string id of the text the interface shows for it}.
constexpr uint16_t kOptionTextTable[][2] = {
    {2284, 261},   {2285, 262},   {2286, 263},   {2431, 1012},  {2435, 1013},  {2436, 1014},
    {2447, 1018},  {2448, 1019},  {2747, 1130},  {2746, 1131},  {2745, 1132},  {2856, 1143},
    {2857, 1144},  {2122, 60401}, {2126, 60402}, {2127, 60403}, {2128, 60404}, {2481, 491},
    {2565, 60405}, {2883, 13014}, {2131, 60407}, {2132, 60405}, {2026, 13479}, {2027, 13480},
    {2701, 13463}, {2702, 13464}, {2514, 13467}, {2515, 13468}, {3087, 13469}, {3088, 13470},
    {2669, 92},    {2670, 13471}, {2671, 13472}, {2672, 92},    {2673, 13471}, {2674, 13473},
    {2184, 13474}, {2186, 13475}, {2185, 13476}, {2840, 13463}, {2841, 13464}, {3053, 13477},
    {3055, 13478}, {3197, 13537}, {3169, 13493}, {3170, 13494}, {3171, 13495}, {2001, 13376},
    {3217, 13644}, {3218, 13645}, {3219, 13646}, {3220, 13647}, {3221, 13648}, {3222, 13649},
    {3224, 13650}, {3226, 13651}, {3228, 13652},
};
// Makes a lost or doubled row show up when the table is edited; the number has to change together
// with the table.
static_assert(sizeof(kOptionTextTable) / sizeof(kOptionTextTable[0]) == 57);

// Tray names are appended to the loaded text, and sizes too unless a user's name replaces it
// first. Unit names replace the text, module texts are rewritten by the modules, and ranges fill
// the placeholders in it.
enum LiveKind { kTrayName = 1, kCustomSize = 2, kUnitName = 3, kModuleText = 4, kRange = 5 };

// Both ends of the id range are included. For tray names the offset within the range is added to
// key: id 31 in the row 29 to 37 with key 1453 reads setting 1455.
struct LiveRow {
    unsigned first, last; // string ids
    unsigned key;         // first key of a run (tray names), else 0
    LiveKind kind;
};

// The three tray rows share key 1453, so 29, 813 and 50017 show the same tray's name. The ranges
// do not overlap, and FindRow relies on that by taking the first match.
constexpr LiveRow kLiveRows[] = {
    {29, 37, 1453, kTrayName},  {813, 821, 1453, kTrayName},    {50017, 50025, 1453, kTrayName},
    {109, 118, 0, kCustomSize}, {752, 752, 0, kCustomSize},     {13379, 13379, 0, kCustomSize},
    {753, 753, 0, kCustomSize}, {13383, 13383, 0, kCustomSize}, {153, 154, 0, kUnitName},
    {565, 580, 0, kModuleText}, {13273, 13276, 0, kRange},
};

// The page that enters the custom size.
constexpr unsigned kPageCustomSize = 1041;
constexpr unsigned kPageSavedSizes = 1017, kSavedLengthField = 2220, kSavedWidthField = 2224;

constexpr unsigned kMetricUnitString = 153;
constexpr unsigned kInchUnitString = 154;
constexpr int kUnitChars = 16;

const LiveRow* FindRow(unsigned id) {
    for (const LiveRow& row : kLiveRows) {
        if (id >= row.first && id <= row.last) {
            return &row;
        }
    }
    return nullptr;
}

// Adds to what text already holds and cuts the result to size - 1 characters. With size 8, "Tray"
// plus ":Upper" becomes "Tray:Up". To replace a text, callers set text[0] to 0 first.
void Append(WCHAR* text, int size, const WString& more) {
    WString all = WString(text) + more;
    if (static_cast<int>(all.size()) >= size) {
        all.resize(static_cast<size_t>(size > 0 ? size - 1 : 0));
    }
    if (size > 0) {
        std::copy(all.begin(), all.end(), text);
        text[all.size()] = 0;
    }
}

WString UnitName(SettingsContext* ctx) {
    WCHAR unit[kUnitChars + 1] = {};
    // The last argument must stay 0. Strings 153 and 154 are themselves live unit names, so
    // loading them with live values would come back into UnitName without end.
    ResLoadString(ctx, ItemIsMetricUnit(ctx) ? kMetricUnitString : kInchUnitString, unit,
                  kUnitChars + 1, 0);
    return unit;
}

// Converts dots to the units the texts show, tenths for metric and hundredths for inches; a
// negative size is shown as 0.
DWORD Shown(SettingsContext* ctx, int64_t dots) {
    return dots < 0 ? 0 : ItemDotsToDisplayUnit(ctx, 0, static_cast<LONG>(dots));
}

// Brings a saved size within the limits of its tray and orientation for display only; the row
// itself is not changed. Without known limits the value passes through as it is.
LONG Clamp(SettingsContext* ctx, const FreeSizeRow& row, LONG value, int length) {
    DWORD high = 0;
    DWORD low = 0;
    if (!ExtGetFreeSizeLimits(ctx, row.tray, row.orientation, &high, &low, length)) {
        return value;
    }
    if (value > static_cast<LONG>(high)) {
        return static_cast<LONG>(high);
    }
    return value < static_cast<LONG>(low) ? static_cast<LONG>(low) : value;
}

void AppendCustomSize(SettingsContext* ctx, unsigned id, WCHAR* text, int size) {
    int64_t width = 0;
    int64_t length = 0;
    if (id >= 109 && id <= 118) {
        const FreeSizeRow& row = ctx->work->freeSizes[id - 109];
        width = Clamp(ctx, row, row.width, 0);
        length = Clamp(ctx, row, row.length, 1);
        // The extra zeroed byte ends the name even when userName is filled to its last byte.
        char name[sizeof row.userName + 1] = {};
        std::copy(std::begin(row.userName), std::end(row.userName), name);
        // A slot the user gave no name keeps the slot's own, so that no entry is a bare size.
        if (name[0] != 0) {
            WCHAR wide[sizeof row.userName + 1] = {};
            StrAnsiToWide(wide, name, sizeof row.userName + 1);
            text[0] = 0;
            Append(text, size, wide);
        }
    } else {
        // Two pairs of options hold the entered sizes, width first and length next to it: 752 and
        // 13379 read options 340 and 341, 753 and 13383 read 344 and 345. These values are not
        // clamped.
        const unsigned first = (id == 752 || id == 13379) ? 340 : 344;
        width = static_cast<int64_t>(ItemGetOptionById(ctx, first, nullptr));
        length = static_cast<int64_t>(ItemGetOptionById(ctx, first + 1, nullptr));
    }
    const DWORD w = Shown(ctx, width);
    const DWORD l = Shown(ctx, length);
    WCHAR numbers[64] = {};
    if (ItemIsMetricUnit(ctx)) {
        // Tenths are split into whole and decimal part: 2100 by 2970 gives "(210.0 x 297.0". In
        // the inch branch 850 by 1100 gives "(8.50 x 11.00". The unit and the closing parenthesis
        // follow in the Append below.
        wsprintfW(numbers, W("(%ld.%01d x %ld.%01d"), static_cast<long>(w / 10),
                  static_cast<int>(w % 10), static_cast<long>(l / 10), static_cast<int>(l % 10));
    } else {
        wsprintfW(numbers, W("(%ld.%02d x %ld.%02d"), static_cast<long>(w / 100),
                  static_cast<int>(w % 100), static_cast<long>(l / 100), static_cast<int>(l % 100));
    }
    Append(text, size, WString(numbers) + UnitName(ctx) + W(")"));
    if (ItemIsEuropeanRegion(ctx)) {
        // The replacement stops at the last opening parenthesis, so points in a name the user gave
        // stay as typed.
        ResUseDecimalComma(text);
    }
}

// The range, in display units, of the first field of a dimension of the saved sizes (texts 13273
// and 13275) or of the custom size, for a tray and orientation the model has no limits for: that
// of the size's own setting.
bool FieldRange(SettingsContext* ctx, unsigned id, int length, DWORD* low, DWORD* high) {
    GroupMember* field =
        id == 13273 || id == 13275
            ? ItemFindMemberByControlId(ctx, ItemFindGroup(ctx, kPageSavedSizes),
                                        length ? kSavedLengthField : kSavedWidthField)
            : ExtFindSizeControl(ctx, ItemFindGroup(ctx, kPageCustomSize), length);
    // The range arrives already in display units, so FillRange uses it without the conversion that
    // the dot limits need. On false, low and high are not to be used.
    return field != nullptr && ItemGetNodeRangeInDisplayUnit(ctx, field, low, high) != FALSE;
}

// The loaded text is the format: two text placeholders, minimum then maximum.
void FillFormat(WCHAR* text, int size, const WCHAR* low, const WCHAR* high) {
    WString format(text);
    WString out;
    int filled = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Only the first two %s are replaced and everything else is copied as it stands, so
        // another percent sign in the text does no harm. "%s - %s" with 100 and 297 becomes "100 -
        // 297".
        if (format[i] == W('%') && i + 1 < format.size() && format[i + 1] == W('s') && filled < 2) {
            out += filled++ == 0 ? low : high;
            ++i;
        } else {
            out += format[i];
        }
    }
    text[0] = 0;
    Append(text, size, out);
}

void FillRange(SettingsContext* ctx, unsigned id, WCHAR* text, int size) {
    const bool metric = ItemIsMetricUnit(ctx) != 0;
    const unsigned trayKey = ExtFreeSizeTrayKey(ctx);
    DWORD maxDots = 0;
    DWORD minDots = 0;
    DWORD lowShown = 0;
    DWORD highShown = 0;
    // Texts 13273 and 13274 describe the length, 13275 and 13276 the width.
    const int length = id <= 13274 ? 1 : 0;
    bool known = false;
    if (trayKey != 0) {
        // The setting after the tray's key holds the orientation. The limits come back with the
        // maximum first, the reverse of the order ResFillRange takes.
        known = ExtGetFreeSizeLimits(ctx, static_cast<SHORT>(ItemGetValue(ctx, trayKey, nullptr)),
                                     static_cast<SHORT>(ItemGetValue(ctx, trayKey + 1, nullptr)),
                                     &maxDots, &minDots, length) != 0;
        if (known) {
            lowShown = Shown(ctx, minDots);
            highShown = Shown(ctx, maxDots);
        } else {
            known = FieldRange(ctx, id, length, &lowShown, &highShown);
        }
    }
    if (known) {
        ResFillRange(ctx, text, size, lowShown, highShown);
        return;
    }
    // With no tray key or no known range, both placeholders show zero, written the way the current
    // unit is, so the placeholders do not reach the user.
    FillFormat(text, size, metric ? W("0") : W("0.00"), metric ? W("0") : W("0.00"));
}

} // namespace

void ResFillRange(SettingsContext* ctx, WCHAR* text, int size, DWORD low, DWORD high) {
    const bool metric = ItemIsMetricUnit(ctx) != 0;
    WCHAR shown[2][32] = {};
    int i = 0;
    for (DWORD value : {low, high}) {
        WCHAR* t = shown[i++];
        ResFormatFixedPoint(t, metric ? 10 : 100, static_cast<LONG>(value), ctx);
        // Whole millimetres go without their decimal.
        const int n = lstrlenW(t);
        // Cutting at n - 2 removes the last digit and the separator before it, be it point or
        // comma: "210.0" becomes "210", while "148.5" stays whole.
        if (metric && n >= 2 && t[n - 1] == W('0'))
            t[n - 2] = 0;
    }
    FillFormat(text, size, shown[0], shown[1]);
}

// The library is loaded at the first request and its handle is kept in the context until
// ResUnloadDlls releases it.
HMODULE ResLoadUiDll(SettingsContext* ctx) {
    if (ctx == nullptr || ctx->work == nullptr) {
        return nullptr;
    }
    if (ctx->resourceDll == nullptr) {
        const WCHAR* path = PathGetRegionResource(ctx);
        if (path != nullptr && path[0] != 0) {
            ctx->resourceDll = LoadLibraryW(path); // a failed load is tried again next time
        }
    }
    return ctx->resourceDll;
}

void ResUnloadDlls(SettingsContext* ctx) {
    if (ctx == nullptr) {
        return;
    }
    // Clearing each handle lets a second call pass without freeing twice, and makes ResLoadUiDll
    // load the library again when a string is next needed.
    for (HMODULE* module : {&ctx->resourceDll, &ctx->neutralResourceDll}) {
        if (*module != nullptr) {
            FreeLibrary(*module);
            *module = nullptr;
        }
    }
}

int ResLoadLiveString(SettingsContext* ctx, unsigned id, WCHAR* dst, int size) {
    return ResLoadString(ctx, id, dst, size, 1);
}

int ResLoadString(SettingsContext* ctx, unsigned id, WCHAR* dst, int size, int live) {
    if (dst == nullptr || size <= 0) {
        return 0;
    }
    // The empty start is what remains when the library or the string is missing; live values are
    // still added to it, and the returned length includes them.
    dst[0] = 0;
    // String 0 names no text: the library is not looked for.
    if (HMODULE library = id != 0 ? ResLoadUiDll(ctx) : nullptr) {
        LoadStringW(library, id, dst, size);
    }
    if (live) {
        ResAppendLiveValues(ctx, id, dst, size);
    }
    return lstrlenW(dst);
}

void ResAppendLiveValues(SettingsContext* ctx, unsigned id, WCHAR* text, int size) {
    const LiveRow* row = FindRow(id);
    if (row == nullptr || ctx == nullptr || ctx->work == nullptr || text == nullptr) {
        return;
    }
    switch (row->kind) {
    case kTrayName: {
        WCHAR name[kTextBufferChars] = {};
        ItemGetString(ctx, ItemFind(ctx, row->key + (id - row->first)), name);
        Append(text, size, WString(W(":")) + name);
        break;
    }
    case kCustomSize:
        AppendCustomSize(ctx, id, text, size);
        break;
    case kUnitName: {
        const WString unit = UnitName(ctx);
        text[0] = 0;
        // A unit name is held to 16 characters and the terminator even when the caller's buffer is
        // larger.
        Append(text, std::min(size, kUnitChars + 1), unit);
        break;
    }
    case kModuleText: {
        // The colour-matching module names its profiles. It writes a setting's whole text,
        // so it writes into a buffer of any text's size, which comes back cut to the caller's.
        WCHAR own[kTextBufferChars] = {};
        WideCopy(own, kTextBufferChars, text);
        ModStringEvent e{static_cast<uint16_t>(id), own};
        CtxNotifyModules(ctx, kModEventStringText, &e);
        // The modules write straight into own through the event, so its last place is closed again
        // before it is read as a string.
        own[kTextBufferChars - 1] = 0;
        text[0] = 0;
        Append(text, size, own);
        break;
    }
    case kRange:
        FillRange(ctx, id, text, size);
        break;
    }
}

void ResFormatFixedPoint(WCHAR* dst, DWORD scale, LONG value, SettingsContext* ctx) {
    int decimals = 0;
    // Counts the decimals of a scale that is a power of ten: 10 gives 1 and 100 gives 2. A scale
    // of 0 or 1 gives none, and one of 100000 gives five, more than the formats cover; in both
    // cases the plain integer is written.
    while (scale > 1) {
        scale /= 10;
        ++decimals;
    }
    static constexpr const WCHAR* kFormats[] = {W("%ld.%01u"), W("%ld.%02u"), W("%ld.%03u"),
                                                W("%ld.%04u")};
    if (decimals >= 1 && decimals <= 4) {
        LONG power = 1;
        for (int i = 0; i < decimals; ++i) {
            power *= 10;
        }
        // A negative value keeps its sign in front and its decimals as digits.
        const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
        // The sign is written separately because the whole part can be zero: -5 at scale 100
        // becomes "-0.05", where dividing the signed value would lose the minus.
        WCHAR* digits = dst;
        if (value < 0)
            *digits++ = W('-');
        wsprintfW(digits, kFormats[decimals - 1], static_cast<long>(magnitude / power),
                  static_cast<unsigned>(magnitude % power));
    } else {
        wsprintfW(dst, W("%ld"), static_cast<long>(value));
    }
    if (ctx != nullptr && ItemIsEuropeanRegion(ctx)) {
        ResUseDecimalComma(dst);
    }
}

void ResUseDecimalComma(WCHAR* text) {
    if (text == nullptr) {
        return;
    }
    // Works from the end back to the last opening parenthesis, or through the whole text when
    // there is none: "A.4 (8.50 x 11.00" becomes "A.4 (8,50 x 11,00".
    for (int i = lstrlenW(text) - 1; i >= 0 && text[i] != W('('); --i) {
        if (text[i] == W('.')) {
            text[i] = W(',');
        }
    }
}

// On 1 the caller owns the open file and has to close it; on 0 *file is HFILE_ERROR and nothing
// stays open.
int ResOpenBitmapFile(const WCHAR* path, HFILE* file) {
    if (file)
        *file = HFILE_ERROR;
    if (!path || !file)
        return 0;
    char ansi[kPathChars] = {};
    // _lopen takes only an ANSI path, so a path that cannot be converted, or converts to nothing,
    // counts as not openable.
    if (!StrWideToAnsi(ansi, path, static_cast<int>(sizeof ansi)) || !ansi[0])
        return 0;
    const HFILE opened = _lopen(ansi, OF_READ);
    if (opened == HFILE_ERROR)
        return 0;
    // The information header follows the 14-byte file header; its first field is its size.
    BYTE size[4] = {};
    // The size is stored low byte first, so 28 00 00 00 reads as 40, the length of a
    // BITMAPINFOHEADER; files with another header size are refused. After success the file stands
    // at offset 18, so a caller that reads the header has to seek first.
    if (_llseek(opened, 14, 0) == 14 && _lread(opened, size, 4) == 4 &&
        (size[0] | size[1] << 8 | size[2] << 16 | static_cast<DWORD>(size[3]) << 24) == 40) {
        *file = opened;
        return 1;
    }
    _lclose(opened);
    return 0;
}

// Gives the id of the text to show for an option, such as 261 for 2284. Without a row the result
// is 0, which ResLoadString takes as naming no text.
unsigned ResOptionTextId(unsigned optionId) {
    for (const auto& row : kOptionTextTable)
        if (row[0] == optionId)
            return row[1];
    return 0;
}
