// The model's constant data tables and the lookups over them.
#include "common/catalogue/model_tables.h"
#include "common/catalogue/key_ids.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "common/catalogue/item_def.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Custom media: entry n uses option value 13707 + n and the keys of its quotient, name and name
// character set (wdmCustomMedia1Quot, wdmCustomMedia1Name, wdmMedia1NameCharSet, each + n - 1).

constexpr std::array<CustomMediaRow, 17> MakeCustomMedia() {
    std::array<CustomMediaRow, 17> rows{};
    for (WORD n = 1; n <= 16; ++n) {
        rows[n - 1] = {n, static_cast<WORD>(13707 + n),
                       static_cast<WORD>(Key::wdmCustomMedia1Quot + n - 1),
                       static_cast<WORD>(Key::wdmCustomMedia1Name + n - 1),
                       static_cast<WORD>(Key::wdmMedia1NameCharSet + n - 1)};
    }
    return rows;
}
constexpr auto kCustomMedia = MakeCustomMedia();

// ---------------------------------------------------------------------------------------------
// Lock-restore map: runs of keys paired with rising ids from 10000; id 11922 is left out.

struct KeyRun {
    WORD first, last;
};
constexpr KeyRun kLockRuns[] = {
    {35, 686},    {697, 939}, {941, 1008}, {1010, 1216}, {1250, 1493}, {10001, 10434},
    {1218, 1249}, {1, 32},    {31, 34},    {687, 692},   {693, 696},   {1494, 1543},
};
constexpr WORD kLockSkippedId = 11922;

constexpr std::array<LockRestoreRow, kLockRestoreRows + 1> MakeLockMap() {
    std::array<LockRestoreRow, kLockRestoreRows + 1> rows{};
    int i = 0;
    WORD id = 10000;
    for (const KeyRun& run : kLockRuns) {
        for (unsigned key = run.first; key <= run.last; ++key) {
            if (id == kLockSkippedId) {
                ++id;
            }
            rows[i++] = {id++, static_cast<WORD>(key)};
        }
    }
    return rows;
}
constexpr auto kLockMap = MakeLockMap();
static_assert(kLockMap[kLockRestoreRows - 1].id == 11976);
static_assert(kLockMap[kLockRestoreRows].id == 0);

// ---------------------------------------------------------------------------------------------
// Installed options.

constexpr OptionCodeRow kOptionCodes[] = {
    {10014, 1},  {10018, 104}, {10020, 102}, {10021, 16}, {10023, 101},
    {10023, 30}, {10057, 15},  {10058, 33},  {10070, 3},  {0, 0},
};

constexpr FreeSizeLimitRow kDefaultSizeLimits[] = {
    {3, 4, 1, {59526, 6992, 14410, 4250, 59520, 6996, 14412, 4260}},
    {3, 4, 2, {14410, 6992, 14410, 6992, 14412, 6996, 14412, 6996}},
    {0, 0, 0, {}},
};

constexpr ValueOverrideRow kValueOverrides[] = {{0, 0, 0}};

// ---------------------------------------------------------------------------------------------
// Trays: device tray code -> tray index n; the keys are rdmTrayField<n> (10111 + n),
// rdmTrayOrient<n> (10143 + n), rdmTray<n+1>Paper (10175 + n), rdmTray<n+1>Media (10207 + n)
// and rdmTrayLock<n> (10239 + n).

struct TrayCode {
    DWORD code;
    WORD tray;
    WORD source;
};
constexpr TrayCode kTrays[13] = {
    {3, 0, 1},   {4, 1, 3},    {12, 1, 5}, {5, 2, 2},  {6, 3, 256},    {8, 5, 262},   {9, 6, 263},
    {7, 25, 11}, {11, 25, 11}, {1, 27, 4}, {2, 28, 4}, {101, 29, 286}, {70, 13, 298},
};
constexpr WORD kTrayKeyBase[] = {10111, 10143, 10175, 10207, 10239};

using TrayRows = std::array<DeviceCodeRow, 14>;

constexpr TrayRows MakeTrayKeys(WORD base) {
    TrayRows rows{};
    for (int i = 0; i < 13; ++i) {
        rows[i] = {static_cast<WORD>(base + kTrays[i].tray), 0, kTrays[i].code};
    }
    return rows;
}

// The source-value table has the rows of codes 11 and 7 the other way round.
constexpr TrayRows MakeTraySources() {
    TrayRows rows{};
    for (int i = 0; i < 13; ++i) {
        const int from = i == 7 ? 8 : i == 8 ? 7 : i;
        rows[i] = {kTrays[from].source, 0, kTrays[from].code};
    }
    return rows;
}

constexpr TrayRows kTrayTables[] = {
    MakeTrayKeys(kTrayKeyBase[0]), MakeTrayKeys(kTrayKeyBase[1]), MakeTrayKeys(kTrayKeyBase[2]),
    MakeTrayKeys(kTrayKeyBase[3]), MakeTrayKeys(kTrayKeyBase[4]), MakeTraySources(),
};
constexpr DeviceCodeRow kEmptyCodes[] = {{0, 0, 0}};

// ---------------------------------------------------------------------------------------------
// Papers and media: {value, 0, device code} in table order.

constexpr DeviceCodeRow kPaperOrient0[] = {
    {2048, 0, 0},  {1, 0, 23},    {3, 0, 58},    {5, 0, 21},    {6, 0, 27},    {7, 0, 25},
    {512, 0, 69},  {66, 0, 72},   {8, 0, 5},     {9, 0, 9},     {11, 0, 13},   {269, 0, 73},
    {12, 0, 7},    {13, 0, 11},   {518, 0, 75},  {14, 0, 62},   {28, 0, 31},   {31, 0, 33},
    {37, 0, 52},   {43, 0, 34},   {82, 0, 70},   {70, 0, 17},   {88, 0, 15},   {513, 0, 28},
    {514, 0, 60},  {20, 0, 53},   {27, 0, 32},   {517, 0, 64},  {93, 0, 66},   {2049, 0, 1},
    {449, 0, 2},   {267, 0, 90},  {268, 0, 91},  {270, 0, 92},  {271, 0, 93},  {538, 0, 257},
    {533, 0, 258}, {529, 0, 259}, {527, 0, 260}, {525, 0, 261}, {536, 0, 270}, {532, 0, 271},
    {528, 0, 272}, {526, 0, 273}, {541, 0, 103}, {542, 0, 104}, {544, 0, 106}, {545, 0, 108},
    {546, 0, 110}, {547, 0, 111}, {548, 0, 112}, {552, 0, 274}, {553, 0, 275}, {554, 0, 276},
    {555, 0, 277}, {556, 0, 278}, {557, 0, 279}, {558, 0, 280}, {559, 0, 281}, {560, 0, 282},
    {561, 0, 283}, {562, 0, 284}, {0, 0, 0},
};
static_assert(sizeof(kPaperOrient0) / sizeof(kPaperOrient0[0]) == 62 + 1);

constexpr DeviceCodeRow kPaperOrient1[] = {
    {2048, 0, 0},  {1, 0, 22},    {3, 0, 57},   {5, 0, 20},   {6, 0, 26},  {7, 0, 24},
    {512, 0, 56},  {268, 0, 88},  {66, 0, 86},  {8, 0, 4},    {9, 0, 8},   {11, 0, 12},
    {271, 0, 89},  {269, 0, 87},  {12, 0, 6},   {13, 0, 10},  {14, 0, 61}, {28, 0, 81},
    {31, 0, 82},   {37, 0, 80},   {43, 0, 78},  {82, 0, 71},  {70, 0, 16}, {88, 0, 14},
    {514, 0, 59},  {20, 0, 79},   {27, 0, 83},  {517, 0, 63}, {93, 0, 65}, {542, 0, 105},
    {544, 0, 107}, {545, 0, 109}, {518, 0, 74}, {2049, 0, 1}, {449, 0, 2}, {0, 0, 0},
};
static_assert(sizeof(kPaperOrient1) / sizeof(kPaperOrient1[0]) == 35 + 1);

constexpr DeviceCodeRow kMediaCodes[] = {
    {2048, 0, 0},   {1, 0, 1},      {2, 0, 3},      {257, 0, 6},    {258, 0, 5},    {260, 0, 2},
    {262, 0, 13},   {263, 0, 4},    {264, 0, 9},    {265, 0, 10},   {266, 0, 11},   {267, 0, 12},
    {268, 0, 14},   {269, 0, 15},   {270, 0, 16},   {271, 0, 20},   {513, 0, 18},   {515, 0, 19},
    {272, 0, 8},    {3, 0, 21},     {264, 0, 22},   {279, 0, 23},   {263, 0, 4},    {274, 0, 24},
    {517, 0, 25},   {280, 0, 26},   {281, 0, 27},   {282, 0, 28},   {283, 0, 29},   {284, 0, 30},
    {285, 0, 31},   {286, 0, 32},   {287, 0, 33},   {288, 0, 34},   {294, 0, 7},    {292, 0, 6},
    {293, 0, 17},   {297, 0, 39},   {291, 0, 40},   {298, 0, 41},   {276, 0, 36},   {275, 0, 37},
    {259, 0, 38},   {302, 0, 43},   {519, 0, 44},   {299, 0, 42},   {520, 0, 45},   {1025, 0, 100},
    {1026, 0, 101}, {1027, 0, 102}, {1028, 0, 103}, {1029, 0, 104}, {1030, 0, 105}, {1031, 0, 106},
    {1032, 0, 107}, {1033, 0, 108}, {1034, 0, 109}, {1035, 0, 110}, {1036, 0, 111}, {1037, 0, 112},
    {1038, 0, 113}, {1039, 0, 114}, {1040, 0, 115}, {0, 0, 0},
};
static_assert(sizeof(kMediaCodes) / sizeof(kMediaCodes[0]) == 63 + 1);

// ---------------------------------------------------------------------------------------------
// Output papers, model keys, fixed sets and legal values.

constexpr LONG kOutPaperListSeparator = 1027;
// Papers fitted to the region's small default paper (Letter and A4 onto each other); none to
// the large one.
constexpr LONG kOutPaperList[] = {1, 9, kOutPaperListSeparator, 0};

constexpr ModelKeyRow kModelKeys[kModelKeyTripleTableCount] = {
    {13, 1002, 2007},  {54, 1002, 2064},  {53, 1002, 2066}, {8, 1002, 2017},
    {46, 1002, 2053},  {209, 1002, 2041}, {65, 1042, 2071}, {64, 1042, 2073},
    {128, 1038, 2633}, {129, 1038, 2635}, {37, 1001, 2001},
};

template <int First, int Last> constexpr std::array<INT, Last - First + 1> Range() {
    std::array<INT, Last - First + 1> a{};
    for (int i = 0; i < Last - First + 1; ++i) {
        a[i] = First + i;
    }
    return a;
}

constexpr INT kSet0[] = {1, 17, 20};
constexpr INT kSet1[] = {2, 3, 18, 19, 21, 22};
constexpr auto kSet2 = Range<10004, 10009>();
constexpr auto kSet3 = Range<1, 5>();
constexpr INT kSet5[] = {10001, 10002, 10003, 10004, 10005, 10006, 10007,
                         10008, 10009, 10010, 10011, 10354, 10355};
constexpr auto kSet6 = Range<10014, 10045>();
constexpr std::array<INT, 128> MakeSet7() {
    std::array<INT, 128> a{};
    for (int i = 0; i < 64; ++i) {
        a[i] = 10046 + i;
        a[64 + i] = 10290 + i;
    }
    return a;
}
constexpr auto kSet7 = MakeSet7();
constexpr auto kSet8 = Range<10111, 10174>();
constexpr INT kSet9[] = {18, 19};
constexpr INT kSet10[] = {21, 22};
constexpr INT kSet11[] = {17};
constexpr INT kSet12[] = {20};

template <typename T> constexpr DWORD Count(const T& a) {
    return sizeof(a) / sizeof(a[0]);
}

constexpr FixedSet kFixedSets[] = {
    {0xFFFF, Count(kSet0), kSet0},        {0xFFFF, Count(kSet1), kSet1},
    {0xFFFF, kSet2.size(), kSet2.data()}, {0xFFFF, kSet3.size(), kSet3.data()},
    {0xFFFF, kSet3.size(), kSet3.data()}, {0xFFFF, Count(kSet5), kSet5},
    {0xFFFF, kSet6.size(), kSet6.data()}, {0xFFFF, kSet7.size(), kSet7.data()},
    {0xFFFF, kSet8.size(), kSet8.data()}, {0xFFFF, Count(kSet9), kSet9},
    {0xFFFF, Count(kSet10), kSet10},      {0xFFFF, Count(kSet11), kSet11},
    {0xFFFF, Count(kSet12), kSet12},      {0xFFFF, 0, nullptr},
};
constexpr unsigned kFixedSetCount = 13;

// Every set is in ascending order: a value is looked up by halving.
constexpr bool Ascending() {
    for (const FixedSet& set : kFixedSets)
        for (DWORD i = 1; i < set.count; ++i)
            if (set.values[i - 1] >= set.values[i])
                return false;
    return true;
}
static_assert(Ascending());

// Legal values per key. Most lists are not written out: a key takes the stored values of a
// value map (its own, or that of a key of the same kind: every tray key the trays of key 918,
// every media key the media of key 54, every paper key the papers of key 10175), or, without a
// map, the numbers of the catalogue's options of a key (1018). Only the lists below are
// chosen here: the resolutions, the driver's own paper sizes beyond the standard 1-118, the
// driver's own trays beyond the public bins 1-15 (256-290, and 298 of the tray table: 36), the
// media types a device mode may carry (the driver's 257-302 and 513-520 and the custom types
// 1025-1040: 70; the public 1-3 are the validator's own), and small ranges for the keys that
// have neither map nor options (switches 0-1, kinds from 0, the region ids 0-18, the output
// sizes 1024-1027 of paper fit, layouts from 1; the watermark kinds 0-4). The value maps these rows
// follow hold every public paper 1-118 and bin 1-11, 14, 15, the media above with 1-3 (and 2048, no
// media, for the tray media keys) and every code of the resolution table with 0. The rows are built
// once, at first use.
struct ValueRange {
    INT first;
    INT last;
};
// The values of the ranges in order; N must be their count.
template <size_t N> constexpr std::array<INT, N> Ranges(std::initializer_list<ValueRange> ranges) {
    std::array<INT, N> a{};
    size_t i = 0;
    for (const ValueRange& r : ranges) {
        for (INT v = r.first; v <= r.last; ++v) {
            a[i++] = v;
        }
    }
    return a;
}
constexpr auto kPaperValues = Ranges<56>({{256, 256}, {267, 271}, {512, 515}, {517, 562}});
constexpr auto kSourceValues = Ranges<36>({{256, 290}, {298, 298}});
constexpr auto kMediaValues = Ranges<70>({{257, 302}, {513, 520}, {1025, 1040}});
constexpr INT kResolutions[] = {150, 200, 300, 400, 600, 1200, 2400};

enum class ValueSource : BYTE { Map, Span, List, Run };
struct KeyValueSource {
    WORD key;
    ValueSource source;
    WORD from;   // Map, Run: the key whose map or catalogue options give the values
    INT first;   // Span: first value; Run: the step from one key of the run to the next
    DWORD count; // Span, List: values; Run: keys
    const INT* list;
    WORD from2; // Run: when non-zero, key + 1 of each step takes the values of this key
};
constexpr KeyValueSource Own(WORD key) {
    return {key, ValueSource::Map, key, 0, 0, nullptr, 0};
}
constexpr KeyValueSource Like(WORD key, WORD from) {
    return {key, ValueSource::Map, from, 0, 0, nullptr, 0};
}
constexpr KeyValueSource Span(WORD key, INT first, INT last) {
    return {key, ValueSource::Span, 0, first, static_cast<DWORD>(last - first + 1), nullptr, 0};
}
constexpr KeyValueSource Listed(WORD key, const INT* list, DWORD count) {
    return {key, ValueSource::List, 0, 0, count, list, 0};
}
// `keys` keys from `key` on, `step` apart, each like `from` (and the key after each like
// `from2`).
constexpr KeyValueSource Run(WORD key, DWORD keys, INT step, WORD from, WORD from2 = 0) {
    return {key, ValueSource::Run, from, step, keys, nullptr, from2};
}

constexpr KeyValueSource kKeyValueSources[] = {
    Listed(8, kPaperValues.data(), kPaperValues.size()),
    Listed(13, kSourceValues.data(), kSourceValues.size()),
    Listed(14, kResolutions, 7),
    Listed(17, kResolutions, 7),
    Listed(29, kMediaValues.data(), kMediaValues.size()),
    Own(36),
    Listed(38, kResolutions, 7),
    Listed(39, kResolutions, 7),
    Own(46),
    Own(53),
    Own(54),
    Own(87),
    Span(88, 0, 1),
    Own(91),
    Own(92),
    Own(94),
    Own(95),
    Own(108),
    Own(109),
    Own(110),
    Own(111),
    Own(112),
    Own(113),
    Span(117, 0, 4),
    Own(119),
    Own(120),
    Own(121),
    Own(122),
    Own(123),
    Own(124),
    Own(125),
    Own(126),
    Own(127),
    Own(128),
    Own(129),
    Own(131),
    Own(132),
    Own(133),
    Own(134),
    Own(137),
    Own(152),
    Span(169, 0, 18),
    Span(170, 0, 18),
    Own(171),
    Own(173),
    Span(175, 0, 2),
    Span(176, 0, 1),
    Own(177),
    Own(178),
    Own(179),
    Own(180),
    Own(181),
    Span(182, 0, 3),
    Own(200),
    Own(201),
    Own(209),
    Own(227),
    Own(229),
    Own(232),
    Span(242, 0, 1),
    Span(243, 0, 1),
    Own(342),
    Own(343),
    Own(346),
    Own(347),
    Span(398, 0, 4),
    Own(403),
    Own(404),
    Own(405),
    Own(406),
    Like(Key::rdmChapterMediaType, Key::rdmMediaType),
    Like(Key::rdmReverseCoverInputTray, Key::wdmFreeSizeTray),
    Like(Key::rdmReverseCoverMediaType, Key::rdmMediaType),
    Span(410, 1, 2),
    Own(444),
    Span(511, 0, 3),
    Own(512),
    Own(522),
    Own(523),
    Own(526),
    Span(600, 0, 1),
    Own(602),
    Own(603),
    Span(611, 1024, 1027),
    Span(612, 0, 2),
    Span(679, 1, 3),
    Span(680, 1, 2),
    Span(685, 0, 3),
    Span(687, 0, 3),
    Span(688, 0, 2),
    Like(Key::rdmLockPrnMethod, Key::rdmPrnMethod),
    Span(690, 0, 19),
    Span(693, 0, 8),
    Span(694, 0, 8),
    Span(695, 0, 1),
    Span(696, 0, 3),
    // Trays 1-32: paper 10175-10206, media 10207-10238.
    Run(Key::rdmTray1Paper, 32, 1, Key::rdmTray1Paper),
    Run(Key::rdmTray1Media, 32, 1, Key::rdmTray1Media),
    Own(10276),
    Own(10277),
    Like(Key::rdmChapterDefTray1, Key::wdmFreeSizeTray),
    Like(Key::rdmChapterDefTray2, Key::wdmFreeSizeTray),
    Like(Key::rdmChapterDefTray3, Key::wdmFreeSizeTray),
    Like(Key::rdmReverseCoverDefTray, Key::wdmFreeSizeTray),
    Like(Key::rdmLockDstResolutionBoth, Key::rdmDstResolutionBoth),
    Own(918),
    Own(919),
    Like(Key::wdmSrcFreeSizeTray, Key::wdmFreeSizeTray),
    Like(Key::wdmSrcFreeSizeOrient, Key::wdmFreeSizeOrient),
    Span(935, 0, 3),
    Span(936, 0, 1),
    Own(938),
    Own(939),
    Span(941, 0, 1),
    Own(947),
    Own(951),
    Own(954),
    Own(955),
    Own(956),
    Own(957),
    Own(958),
    Own(959),
    Own(960),
    Own(961),
    Own(962),
    Own(963),
    Own(964),
    Own(965),
    Own(966),
    Own(967),
    Own(968),
    Own(969),
    Like(Key::wdmChapterUseTray1, Key::wdmFreeSizeTray),
    Like(Key::wdmChapterUseTray2, Key::wdmFreeSizeTray),
    Like(Key::wdmChapterUseTray3, Key::wdmFreeSizeTray),
    Span(1002, 0, 3),
    Like(Key::wdmChapterTray, Key::wdmFreeSizeTray),
    Span(1004, 0, 2),
    Like(Key::wdmChapterUseTray4, Key::wdmFreeSizeTray),
    Like(Key::wdmChapterUseTray5, Key::wdmFreeSizeTray),
    Like(Key::wdmChapterUseTray6, Key::wdmFreeSizeTray),
    Like(Key::wdmChapterUseTray7, Key::wdmFreeSizeTray),
    Like(Key::wdmChapterUseTray8, Key::wdmFreeSizeTray),
    Own(1018),
    Span(1023, 0, 10),
    Span(1024, 0, 10),
    Like(Key::wdmWmTileColor, Key::wdmWmColor),
    Like(Key::wdmWmTileMask, Key::rdmCopyProtectTileMask),
    Span(1031, 0, 3),
    Span(1032, 0, 7),
    Span(1097, 0, 3),
    Own(1110),
    Like(Key::wdmDspUnit, Key::rdmDspUnit),
    // Custom sizes 1-10: tray and orientation of each.
    Run(Key::wdmFreeSize1Tray, 10, 4, Key::wdmFreeSizeTray, Key::wdmFreeSizeOrient),
    Own(1158),
    Own(1162),
    Like(Key::wdmPaperFreeSizeOrient2, Key::wdmFreeSizeOrient),
    Like(Key::wdmPaperFreeSizeOrient3, Key::wdmFreeSizeOrient),
    Like(Key::wdmPrintFreeSizeOrient2, Key::wdmFreeSizeOrient),
    Like(Key::wdmPrintFreeSizeOrient3, Key::wdmFreeSizeOrient),
    Like(Key::wdmFreeSizeOrient2, Key::wdmFreeSizeOrient),
    Like(Key::wdmFreeSizeOrient3, Key::wdmFreeSizeOrient),
    Run(Key::wdmCustomMedia1Quot, 16, 1, Key::rdmMediaType),
};
constexpr size_t CountKeyValueRows() {
    size_t n = 0;
    for (const KeyValueSource& s : kKeyValueSources) {
        n += s.source != ValueSource::Run ? 1 : s.count * (s.from2 != 0 ? 2 : 1);
    }
    return n;
}
constexpr size_t kKeyValueRowCount = CountKeyValueRows();
static_assert(kKeyValueRowCount == 259);

const SettingItemDef* FindDef(unsigned key) {
    const SettingItemDef* defs = ItemDefs();
    const SettingItemDef* end = defs + ItemDefCount();
    const SettingItemDef* at = std::lower_bound(
        defs, end, key, [](const SettingItemDef& d, unsigned id) { return d.id < id; });
    return at != end && at->id == key ? at : nullptr;
}

void AddValue(std::vector<INT>& values, INT v) {
    if (std::find(values.begin(), values.end(), v) == values.end()) {
        values.push_back(v);
    }
}

// The keys whose values come from the catalogue's options, each with the numbers of its
// options in table order: gathered in one pass over the option symbols.
class OptionNumbers {
  public:
    explicit OptionNumbers(std::vector<WORD> keys) : keys_(std::move(keys)) {
        std::sort(keys_.begin(), keys_.end());
        keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
        numbers_.resize(keys_.size());
        const SymbolTable* symbols = ItemValueSymbolTable();
        const auto* rows = static_cast<const ValueSymbol*>(symbols->rows);
        for (int16_t i = 0; i < symbols->count; ++i) {
            if (std::vector<INT>* values = Of(rows[i].itemId)) {
                AddValue(*values, static_cast<INT>(rows[i].number));
            }
        }
    }
    std::vector<INT>* Of(WORD key) {
        const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
        return at != keys_.end() && *at == key ? &numbers_[at - keys_.begin()] : nullptr;
    }

  private:
    std::vector<WORD> keys_;
    std::vector<std::vector<INT>> numbers_;
};

// The stored values of a key's map (its first list: a second list holds the same values for
// the other orientation), else the numbers of its options in the catalogue.
std::vector<INT> ValuesOf(WORD key, OptionNumbers& options) {
    std::vector<INT> values;
    const SettingItemDef* def = FindDef(key);
    if (def != nullptr && def->valueMap != nullptr) {
        for (const ValueMap* row = def->valueMap; row->option != 0; ++row) {
            AddValue(values, static_cast<INT>(row->stored));
        }
        return values;
    }
    if (const std::vector<INT>* numbers = options.Of(key)) {
        values = *numbers;
    }
    return values;
}

// The keys of the sources whose values are the options of a key without a map.
std::vector<WORD> KeysWithoutMap() {
    std::vector<WORD> keys;
    const auto add = [&](WORD key) {
        const SettingItemDef* def = FindDef(key);
        if (key != 0 && (def == nullptr || def->valueMap == nullptr)) {
            keys.push_back(key);
        }
    };
    for (const KeyValueSource& s : kKeyValueSources) {
        if (s.source == ValueSource::Map || s.source == ValueSource::Run) {
            add(s.from);
            add(s.from2);
        }
    }
    return keys;
}

struct KeyValueTable {
    std::vector<std::vector<INT>> lists; // the spans, and the values of the keys rows are like
    std::vector<std::pair<WORD, size_t>> listOfKey; // a key whose values a list holds, the list
    std::vector<KeyValueRow> rows;

    KeyValueTable() {
        lists.reserve(kKeyValueRowCount);
        rows.reserve(kKeyValueRowCount + 1);
        OptionNumbers options(KeysWithoutMap());
        for (const KeyValueSource& s : kKeyValueSources) {
            switch (s.source) {
            case ValueSource::Map:
                AddLike(s.key, s.from, options);
                break;
            case ValueSource::Span: {
                std::vector<INT> values;
                for (DWORD i = 0; i < s.count; ++i) {
                    values.push_back(s.first + static_cast<INT>(i));
                }
                lists.push_back(std::move(values));
                Add(s.key, lists.back());
                break;
            }
            case ValueSource::List:
                rows.push_back({s.key, s.count, s.list});
                break;
            case ValueSource::Run:
                for (DWORD i = 0; i < s.count; ++i) {
                    const auto key = static_cast<WORD>(s.key + i * static_cast<DWORD>(s.first));
                    AddLike(key, s.from, options);
                    if (s.from2 != 0) {
                        AddLike(static_cast<WORD>(key + 1), s.from2, options);
                    }
                }
                break;
            }
        }
        rows.push_back({0, 0, nullptr});
    }

    void Add(WORD key, const std::vector<INT>& values) {
        rows.push_back({key, static_cast<DWORD>(values.size()), values.data()});
    }

    // A row with the values of key `from`: gathered once, shared by every row like it (the
    // trays' rows are dozens of keys like one).
    void AddLike(WORD key, WORD from, OptionNumbers& options) {
        for (const auto& [made, at] : listOfKey) {
            if (made == from) {
                Add(key, lists[at]);
                return;
            }
        }
        lists.push_back(ValuesOf(from, options));
        listOfKey.emplace_back(from, lists.size() - 1);
        Add(key, lists.back());
    }
};

const KeyValueTable& KeyValues() {
    static const KeyValueTable table;
    return table;
}

} // namespace

BOOL ModelTestFeature(const SettingsContext* context, int feature) {
    return feature >= 0 && feature <= 5;
}

const CustomMediaRow* ModelCustomMediaKeys() {
    return kCustomMedia.data();
}

const LockRestoreRow* ModelLockRestoreMap() {
    return kLockMap.data();
}

WORD ModelLockRestoreKey(WORD id) {
    for (const LockRestoreRow* r = ModelLockRestoreMap(); r->id != 0; ++r) {
        if (r->id == id) {
            return r->key;
        }
    }
    return 0;
}

const OptionCodeRow* ModelOptionCodeTable() {
    return kOptionCodes;
}

const FreeSizeLimitRow* ModelDefaultSizeLimits() {
    return kDefaultSizeLimits;
}

const SizeLimitsOverride* ModelSizeLimitsOverride() {
    static constexpr SizeLimitsOverride kNone[] = {{0, nullptr}};
    return kNone;
}

const ValueOverrideRow* ModelValueOverrideTable() {
    return kValueOverrides;
}

const DeviceCodeRow* ModelTrayTableDefault(TrayTable table) {
    return kTrayTables[static_cast<int>(table)].data();
}
const DeviceCodeRow* ModelTrayTableOverride(TrayTable table) {
    return kEmptyCodes;
}
const DeviceCodeRow* ModelTrayTable(TrayTable table) {
    const DeviceCodeRow* head = ModelTrayTableOverride(table);
    return head->code != 0 || head->value != 0 ? head : ModelTrayTableDefault(table);
}
const DeviceCodeRow* ModelPaperCodesOrient0() {
    return kPaperOrient0;
}
const DeviceCodeRow* ModelPaperCodesOrient1() {
    return kPaperOrient1;
}
const DeviceCodeRow* ModelMediaCodeValues() {
    return kMediaCodes;
}

const DeviceCodeRow* ModelFindDeviceCode(const DeviceCodeRow* table, DWORD code) {
    // The end row is the one whose value is 0; code 0 is a real row of the paper and media
    // tables.
    for (const DeviceCodeRow* r = table; r->value != 0; ++r) {
        if (r->code == code) {
            return r;
        }
    }
    return nullptr;
}

WORD ModelPaperValueOfCode(DWORD code, int* orientation) {
    const DeviceCodeRow* r = ModelFindDeviceCode(ModelPaperCodesOrient0(), code);
    int orient = 0;
    if (r == nullptr) {
        r = ModelFindDeviceCode(ModelPaperCodesOrient1(), code);
        orient = 1;
    }
    if (r == nullptr) {
        return 0;
    }
    if (orientation != nullptr) {
        *orientation = orient;
    }
    return r->value;
}

const LONG* ModelOutPaperList() {
    return kOutPaperList;
}

BOOL ModelIsOutPaperListedFor(const LONG* list, LONG defaultPaper, LONG paper) {
    const bool firstPart = defaultPaper == 1 || defaultPaper == 9;
    bool inFirst = true;
    for (const LONG* p = list; *p != 0; ++p) {
        if (*p == kOutPaperListSeparator) {
            inFirst = false;
        } else if (*p == paper && inFirst == firstPart) {
            return TRUE;
        }
    }
    return FALSE;
}

const ModelKeyRow* ModelGetKeyTripleTable() {
    return kModelKeys;
}
int ModelKeyTripleTableCount() {
    return kModelKeyTripleTableCount;
}

const ModelKeyRow* ItemFindModelKeyRow(unsigned key) {
    for (const ModelKeyRow& r : kModelKeys) {
        if (static_cast<unsigned>(r.key) == key) {
            return &r;
        }
    }
    return nullptr;
}

const FixedSet* ModelFixedSetAt(unsigned n) {
    return n < kFixedSetCount ? &kFixedSets[n] : nullptr;
}

BOOL ModelFixedSetHas(unsigned n, LONG value) {
    const FixedSet* set = ModelFixedSetAt(n);
    if (set == nullptr) {
        return FALSE;
    }
    return std::binary_search(set->values, set->values + set->count, value) ? TRUE : FALSE;
}

const KeyValueRow* ModelKeyValueTable() {
    return KeyValues().rows.data();
}

namespace {

// Each colour setting adjusted per kind of object: all objects, text, line art, images.
constexpr WORD kObjectKeys[][4] = {
    {Key::rdmDitherType, Key::wdmDitherTypeText, Key::wdmDitherTypeLine, Key::wdmDitherTypeImage},
    {Key::rdmColorMatchingMode, Key::wdmColorMatchingText, Key::wdmColorMatchingLine,
     Key::wdmColorMatchingImage},
    {Key::rdmColorMode, Key::wdmColorModeText, Key::wdmColorModeLine, Key::wdmColorModeImage},
    {Key::rdmICMIntent, Key::wdmICMIntentText, Key::wdmICMIntentLine, Key::wdmICMIntentImage},
    {Key::rdmQualityFuncColorRevision, Key::wdmQualityFuncTextColorRevision,
     Key::wdmQualityFuncLineColorRevision, Key::wdmQualityFuncImageColorRevision},
    {Key::rdmBrightness, Key::wdmBrightnessText, Key::wdmBrightnessLine, Key::wdmBrightnessImage},
    {Key::rdmContrast, Key::wdmContrastText, Key::wdmContrastLine, Key::wdmContrastImage},
    {Key::rdmSaturation, Key::wdmSaturationText, Key::wdmSaturationLine, Key::wdmSaturationImage},
    {Key::rdmColorBalanceR, Key::wdmColorBalanceRText, Key::wdmColorBalanceRLine,
     Key::wdmColorBalanceRImage},
    {Key::rdmColorBalanceG, Key::wdmColorBalanceGText, Key::wdmColorBalanceGLine,
     Key::wdmColorBalanceGImage},
    {Key::rdmColorBalanceB, Key::wdmColorBalanceBText, Key::wdmColorBalanceBLine,
     Key::wdmColorBalanceBImage},
};

} // namespace

WORD ModelObjectKey(WORD all, unsigned object) {
    for (const auto& row : kObjectKeys)
        if (row[0] == all && object < 4)
            return row[object];
    return all;
}

WORD ModelAllObjectsKey(WORD key) {
    for (const auto& row : kObjectKeys)
        if (std::find(std::begin(row), std::end(row), key) != std::end(row))
            return row[0];
    return key;
}

WORD ModelShownObjectKey(WORD all, bool eachObject, uint64_t object, uint64_t icmType) {
    const bool intent = all == Key::rdmICMIntent;
    if (!eachObject || (intent && icmType == 0))
        return all;
    if (object > 2 || (intent && icmType > 2))
        return 0;
    return ModelObjectKey(all, static_cast<unsigned>(object) + 1);
}

BOOL ModelKeyAllowsValue(WORD key, LONG value) {
    for (const KeyValueRow* r = ModelKeyValueTable(); r->key != 0; ++r) {
        if (r->key == key) {
            for (DWORD i = 0; i < r->count; ++i) {
                if (r->values[i] == value) {
                    return TRUE;
                }
            }
            return FALSE;
        }
    }
    return FALSE;
}
