// The command table and its side tables.
#include "common/catalogue/command_table.h"
#include "common/catalogue/key_ids.h"

namespace {

// What the macros below paste together when a row names None: two empty spans and a null pointer.
// They stand in for a list because an array cannot be defined with no elements.
constexpr CommandTerms kTermsNone{};
constexpr CommandValueList kListNone{};
constexpr const CommandNumberRecord* kNumberNone = nullptr;

// First pass: the lists and records.
#define QORV_TERM(link, key, value)                                                                \
    CommandCondTerm {                                                                              \
        link, Key::key, value                                                                      \
    }
// A write has no use for the link, so it stays 0.
#define QORV_SET(key, value)                                                                       \
    CommandCondTerm {                                                                              \
        0, Key::key, value                                                                         \
    }
// Each list becomes a named array that later rows find by pasting the same name, so in the include
// file a list must come before the rows that use it.
#define QORV_CMD_TERMS(name, ...) constexpr CommandCondTerm kTerms##name[] = {__VA_ARGS__};
#define QORV_CMD_SETS(name, ...) QORV_CMD_TERMS(name, __VA_ARGS__)
// The arguments give the condition before the dependents, while CommandValueRow holds the
// dependents first. Both have the same type, so the compiler would not notice if they were
// swapped.
#define QORV_CMD_ROW(flags, value, text, condition, dependents)                                    \
    CommandValueRow {                                                                              \
        flags, value, text, CommandTerms(kTerms##dependents), CommandTerms(kTerms##condition)      \
    }
#define QORV_CMD_LIST(name, ...) constexpr CommandValueRow kList##name[] = {__VA_ARGS__};
// The five words are all 0 and only the condition varies. The pointer gives the record the same
// form of name as kNumberNone, so a command can paste either.
#define QORV_CMD_NUMBER(name, condition)                                                           \
    constexpr CommandNumberRecord kNumberRecord##name{{0, 0, 0, 0, 0},                             \
                                                      CommandTerms(kTerms##condition)};            \
    constexpr const CommandNumberRecord* kNumber##name = &kNumberRecord##name;
// Commands expand to nothing in this pass: they become elements of one array, and the lists cannot
// be defined inside its initialiser.
#define QORV_CMD(keyword, key, flags, access, kind, list, number)
#include "common/catalogue/command_table.inc"
#undef QORV_CMD_TERMS
#undef QORV_CMD_SETS
#undef QORV_CMD_LIST
#undef QORV_CMD_NUMBER
#undef QORV_CMD

// Second pass: the commands.
#define QORV_CMD_TERMS(name, ...)
// The lists already exist, so this pass drops them and leaves only the commands.
#define QORV_CMD_SETS(name, ...)
#define QORV_CMD_LIST(name, ...)
#define QORV_CMD_NUMBER(name, condition)
// The key is taken as written, without the Key:: that QORV_TERM and QORV_SET put in front, so a
// command can also pass a plain 0. The variant is 0 and both term lists of the entry are empty for
// each command built here.
#define QORV_CMD(keyword, key, flags, access, kind, list, number)                                  \
    CommandEntry{key,                                                                              \
                 0,                                                                                \
                 flags,                                                                            \
                 access,                                                                           \
                 kind,                                                                             \
                 #keyword,                                                                         \
                 kTermsNone,                                                                       \
                 CommandValueList(kList##list),                                                    \
                 kNumber##number,                                                                  \
                 kTermsNone},
// The same include file again, now expanding to the elements of this array in file order, which is
// the search order callers see.
constexpr CommandEntry kCommands[] = {
#include "common/catalogue/command_table.inc"
};
#undef QORV_CMD_TERMS
#undef QORV_CMD_SETS
#undef QORV_CMD_LIST
#undef QORV_CMD_NUMBER
#undef QORV_CMD
#undef QORV_CMD_ROW
#undef QORV_TERM
#undef QORV_SET
// Adding or removing a command stops the build here until the number is changed too; the header
// also states it.
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == 48);

constexpr uint32_t kRequiredKeys[] = {Key::dmPaperSize, Key::dmOrientation, Key::rdmOutPaperSize,
                                      Key::dmDefaultSource};

// The first key is the alias, the second the key whose command writes it out.
constexpr CommandAliasRow kAliasKeys[] = {{Key::rdmFuncSelectSort, Key::rdmSortType}};

constexpr const char* kFeedValues[] = {"SEF", "LEF", "ALL"};
constexpr uint32_t kFeedTriggerKeys[] = {Key::rdmFuncSelectStaple, Key::rdmFuncSelectPunch};

// Booklet kind, then duplex base: kind 1 has the base 17.
constexpr BookletDuplexRow kBookletRows[] = {{0, 1}, {1, 17}, {2, 20}};

// The order is part of the data, since a skip counts the rows right after its own. With wdmWmPage
// at 0, its skip of 2 leaves out the start page and end page rows; a row inserted between them
// would be left out in place of the end page.
constexpr WatermarkRow kWatermarkRows[] = {
    {kWmRowText, 0, kCmdKindString, Key::wdmWmChar},
    {kWmRowImage, 0, kCmdKindString, Key::wdmWmImage},
    {kWmRowBoth, 2, kCmdKindTwoState, Key::wdmWmPage},
    {kWmRowBoth, 0, kCmdKindNumber, Key::wdmWmStartPage},
    {kWmRowBoth, 0, kCmdKindNumber, Key::wdmWmEndPage},
    {kWmRowBoth, 0, 0, 0}, // "WMKORDER" = "PAPER"
    {kWmRowBoth, 0, kCmdKindChoice, Key::wdmWmPosi},
    {kWmRowBoth, 0, kCmdKindTwoState, Key::wdmWmOpaque},
    {kWmRowText, 0, kCmdKindNumber, Key::wdmWmDensity},
    {kWmRowImage, 0, kCmdKindNumber, Key::wdmWmFontScale},
    {kWmRowText, 0, kCmdKindChoice, Key::wdmWmEffect},
    {kWmRowText, 0, kCmdKindNumber, Key::wdmWmAngle},
    {kWmRowText, 0, kCmdKindString, Key::wdmWmFontName},
    {kWmRowText, 0, kCmdKindNumber, Key::wdmWmFontPoint},
    {kWmRowText, 0, kCmdKindChoice, Key::wdmWmFontStyle},
    {kWmRowText, 0, kCmdKindNumber, Key::wdmWmColorR},
    {kWmRowText, 0, kCmdKindNumber, Key::wdmWmColorG},
    {kWmRowText, 0, kCmdKindNumber, Key::wdmWmColorB},
};
constexpr const char* kWatermarkWords[] = {"WMKORDER", "PAPER"};

// The reported-option keys and the configured-option keys they read as.
constexpr ConditionKeyRange kConditionRanges[] = {
    {10014, 244}, {10046, 276}, {10078, 308}, {10290, 412}, {10322, 479}};

// The row with key 0 has a lock bit and a locked value but belongs to no setting, so a search by
// key must not take 0 as a match.
constexpr ModelValueLockRow kModelValueLocks[] = {
    {Key::dmDefaultSource, Key::rdmLock000InfoBitTray, Key::wdmLock001Info, 0},
    {Key::rdmMediaType, Key::rdmLock000InfoBitMedia, Key::wdmLock002Info, 0},
    {Key::rdmNUPPOSTKind, Key::rdmLock000InfoBitNupKind, Key::wdmLock003Info, 0},
    {0, Key::rdmLock000InfoBitNupKindAll, Key::wdmLock004Info, 0},
    {Key::rdmFuncSelectDuplex, Key::rdmLock000InfoBitDuplex, Key::wdmLock005Info, 0},
    {Key::rdmLockPrnMethod, Key::rdmLock000InfoBitPrintType, Key::wdmLock006Info, 0},
    {static_cast<int16_t>(Key::rdmLockDstResolutionBoth), Key::rdmLock000InfoBitResolution,
     Key::wdmLock007Info, 0},
    {Key::dmColor, Key::rdmLock001InfoBitColor, Key::wdmLock008Info, 0},
};

} // namespace

// The spans returned here and below view constants that last as long as the module is loaded, so
// callers can keep them without copying.
std::span<const CommandEntry> CmdGetCommandTable() {
    return kCommands;
}

std::span<const uint32_t> CmdGetRequiredKeys() {
    return kRequiredKeys;
}

uint32_t CmdMapAliasKey(uint32_t key) {
    // 0 is the answer for no alias, so it cannot serve as a command key in these rows.
    for (const CommandAliasRow& row : kAliasKeys)
        if (static_cast<uint32_t>(row.key) == key)
            return static_cast<uint32_t>(row.commandKey);
    return 0;
}

std::span<const char* const> CmdGetFeedValues() {
    return kFeedValues;
}

std::span<const uint32_t> CmdGetFeedTriggerKeys() {
    return kFeedTriggerKeys;
}

std::span<const BookletDuplexRow> CmdGetBookletRows() {
    return kBookletRows;
}

std::span<const WatermarkRow> CmdGetWatermarkRows() {
    return kWatermarkRows;
}

const char* CmdWatermarkWord(int index) {
    // Other indexes, negative ones included, give null instead of reading outside the two words.
    return index == 0 || index == 1 ? kWatermarkWords[index] : nullptr;
}

uint32_t CmdMapConditionKey(uint32_t key) {
    // The end of a range is exclusive, which matters because the first three ranges touch: 10077
    // is the last key of the second and gives 276 + 31 = 307, while 10078 opens the third and
    // gives 308. A key in the gap before 10290 gives 0.
    for (const ConditionKeyRange& r : kConditionRanges)
        if (key >= r.first && key < r.first + kConditionRangeSpan)
            return r.mappedFirst + (key - r.first);
    return 0;
}

// The rows have no end marker, and one real row has key 0, so a loop must run to
// CmdModelValueTableCount and not stop at a zero key.
const ModelValueLockRow* CmdGetModelValueTable() {
    return kModelValueLocks;
}

int CmdModelValueTableCount() {
    // Taken from the array itself, so it follows when rows are added.
    return static_cast<int>(sizeof(kModelValueLocks) / sizeof(kModelValueLocks[0]));
}
