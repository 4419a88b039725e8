/*
 * Turns the small codes of a request block into settings keys, and the values the printer offers
 * into the bits of a capability block. A request is copied out of the caller's device mode;
 * actions 2, 3 and 4 refill that device mode whole, while other actions lay the codes over it
 * inside the context's settings. Changed members gather in a bit mask, their rules run, and the
 * result goes back to the caller before the context's settings are restored. Capabilities gather
 * in a local block that is stored in one copy at the end. Both directions use the finisher code
 * table.
 */
#include "ui64/framework/extension_block.h"

#include "ui64/framework/device_query.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/device/bidi_query.h"
#include "common/rules/api_services.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/settings/devmode.h"
#include "common/storage/devmode_default.h"
#include "common/storage/paper_geometry.h"
#include "common/settings/item_values.h"
#include "common/storage/device_caps.h"
#include "common/storage/persistence.h"

#include <cstring>
#include <vector>

namespace {

// The value given for a code that has none. It is written to the key as a known value would be, so
// the member still gets its mask bit and its rules still run.
constexpr uint64_t kAllOnes = ~uint64_t{0};
constexpr BYTE kValidMark = 1;

// Byte offsets within the request block. kScale covers bytes 10 and 11, which is why kLayout
// starts at 12. From kDuplex on, a zero code asks for nothing and leaves the member as the
// caller's device mode has it.
enum ExtByte : size_t {
    kAction = 0,
    kValid = 1,
    kDuplex = 2,
    kSort = 3,
    kPunch = 4,
    kStaple = 5,
    kOutputTray = 6,
    kResolution = 7,
    kPrintArea = 8,
    kScale = 10, // u16 little-endian
    kLayout = 12,
    kOutputPaper = 13,
};

// Member i owns bit 1 << i of the change mask.
constexpr unsigned kMemberKeys[] = {
    Key::rdmKolator,          Key::rdmDstResolutionW,  Key::rdmOutPaperSize,
    Key::rdmOutputTrayID,     Key::rdmFuncSelectScale, Key::rdmFuncSelectNup,
    Key::rdmFuncSelectDuplex, Key::rdmFuncSelectSort,  Key::rdmFuncSelectPunch,
    Key::rdmFuncSelectStaple, Key::rdmScaleType,       Key::rdmScaleH,
    Key::rdmNUPPOSTKind,      Key::rdmNUPType,         Key::rdmDuplexType,
    Key::rdmSortType,         Key::rdmPunchType,       Key::rdmStapleType,
    Key::rdmExtPrintArea};

// The columns are option key, first code and second code; -1 marks a finisher without a first
// code. Row order counts, because DmFindSetFinisherRow stops at the first option that is set. The
// 0xFFFF row must stay last: both searches end on it, and its zero codes are what a request for a
// finisher tray gets when no option is set.
constexpr FinisherCodeRow kFinisherCodes[] = {{Key::rdmOutputOptionTypeFin1000, -1, 5},
                                              {Key::rdmOutputOptionTypeFin3000, -1, 7},
                                              {Key::rdmOutputOptionTypeFin2000, 31, 32},
                                              {Key::rdmOutputOptionTypeFinBF, 33, 34},
                                              {Key::rdmOutputOptionType14, -1, 36},
                                              {Key::rdmOutputOptionType15, 37, 38},
                                              {Key::rdmOutputOptionTypeFin2000NA, 31, 32},
                                              {Key::rdmOutputOptionTypeFin2000EU, 31, 32},
                                              {Key::rdmOutputOptionTypeFin2000NE, 31, 32},
                                              {Key::rdmOutputOptionTypeFin2000NoPunch, 31, 32},
                                              {Key::rdmOutputOption2TypeFin3000NA2, 6, 7},
                                              {Key::rdmOutputOption2TypeFin3000EU2, 6, 7},
                                              {Key::rdmOutputOption2TypeFin3000NA3, 6, 7},
                                              {Key::rdmOutputOption2TypeFin3000NoPunch, 6, 7},
                                              {Key::rdmOutputOption2TypeFinMF, 39, 40},
                                              {Key::rdmOutputOption2TypeFin50, 42, 43},
                                              {Key::rdmOutputOption2TypeFin100, 44, 45},
                                              {Key::rdmOutputOption2TypeFIN1NA, 39, 40},
                                              {Key::rdmOutputOption2TypeFIN1EU, 39, 40},
                                              {Key::rdmOutputOption2TypeFIN1NE, 39, 40},
                                              {Key::rdmOutputOption2TypeFIN1NoPunch, 39, 40},
                                              {Key::rdmOutputOption2TypeFIN2NA, 42, 43},
                                              {Key::rdmOutputOption2TypeFIN2EU, 42, 43},
                                              {Key::rdmOutputOption2TypeFIN2NE, 42, 43},
                                              {Key::rdmOutputOption2TypeFIN2NoPunch, 42, 43},
                                              {Key::rdmOutputOption2TypeFIN3NA, 44, 45},
                                              {Key::rdmOutputOption2TypeFIN3EU, 44, 45},
                                              {Key::rdmOutputOption2TypeFIN3NE, 44, 45},
                                              {Key::rdmOutputOption2TypeFIN3NoPunch, 44, 45},
                                              {Key::rdmOutputOption2TypeFIN4NA2, -1, 33},
                                              {Key::rdmOutputOption2TypeFIN4EU, -1, 33},
                                              {Key::rdmOutputOption2TypeFIN4NE, -1, 33},
                                              {Key::rdmOutputOption2TypeFIN4NoPunch, -1, 33},
                                              {Key::rdmOutputOption2TypeFin1Dom, -1, 33},
                                              {Key::rdmOutputOption2TypeFin2Dom, -1, 33},
                                              {0xFFFF, 0, 0}};
// The count includes the end row, so adding a finisher means raising this number too.
static_assert(sizeof(kFinisherCodes) / sizeof(kFinisherCodes[0]) == 36);

// Values of a function's codes 2 and up (code 1 has its own value).
constexpr uint64_t kDuplexTypes[] = {1, 2, 3};
// Index 0 belongs to code 2, so sort code 3 gives 4.
constexpr uint64_t kSortTypes[] = {1, 4, 6};
constexpr uint64_t kPunchTypes[] = {1, 2, 3};
// Several codes share a value: 4, 6 and 11 give 50, while 5, 7 and 12 give 49.
constexpr uint64_t kStapleTypes[] = {34, 33, 50, 49, 50, 49, 65, 67, 66, 50, 49};
constexpr uint64_t kResolutions[] = {600, 1200};
// Codes 16 and 17 have no paper; their entries hold the place so that code 18 still falls on 269.
constexpr uint64_t kOutputPapers[] = {9, 11, 70,  12,  13, 88,       1,        5,  43,
                                      6, 3,  267, 268, 66, kAllOnes, kAllOnes, 269};
// Percentages for the scale codes 0x4001 to 0x4007, in that order.
constexpr uint64_t kScales[] = {67, 70, 75, 80, 88, 100, 115};

// The value of code `code` (2 and up) in a table, or -1 outside it.
template <size_t N> uint64_t CodeValue(const uint64_t (&table)[N], int code) {
    // The test for 2 comes before the cast, so code - 2 is not negative when it becomes an index.
    // With kResolutions, code 3 gives 1200 and code 4 is past the end and gives all ones.
    return code >= 2 && static_cast<size_t>(code - 2) < N ? table[code - 2] : kAllOnes;
}

// A choice with an on/off key and a type key: code 1 off, codes 2 and up on with their type,
// any other code on with no type.
uint32_t ApplySwitched(SettingsContext* ctx, BYTE code, unsigned onKey, unsigned typeKey,
                       uint64_t type) {
    // Switching off touches the on/off key alone: the type key keeps its value and adds no bit to
    // the mask.
    if (code == 1)
        return DmSetMemberKey(ctx, onKey, 0);
    return DmSetMemberKey(ctx, onKey, 1) | DmSetMemberKey(ctx, typeKey, type);
}

// Codes 14 and 15 depend on which finisher option is set, so the same code can give different
// values on two printers; the other codes are fixed.
uint64_t OutputTray(SettingsContext* ctx, int code) {
    static constexpr uint64_t kTrays[] = {2, 13, 4};
    if (code == 1)
        return 0;
    if (code >= 2 && code <= 4)
        return kTrays[code - 2];
    // Codes 5 to 13 map to the run of values 15 to 23, so code 7 gives 17.
    if (code >= 5 && code <= 13)
        return static_cast<uint64_t>(code + 10);
    if (code == 14 || code == 15) {
        // The row is never null. If rdmOutputOptionTypeFin3000 is the first option set, code 14
        // gives 7 and code 15 gives all ones because of its -1. With no option set, the end row
        // gives 0 for both, the same value as code 1.
        const FinisherCodeRow* row = DmFindSetFinisherRow(ctx);
        const int16_t value = code == 14 ? row->secondCode : row->firstCode;
        return value < 0 ? kAllOnes : static_cast<uint64_t>(value);
    }
    if (code == 16)
        return 14;
    if (code == 17)
        return 1;
    return kAllOnes;
}

uint32_t ApplyLayout(SettingsContext* ctx, BYTE code) {
    if (code == 1)
        return DmSetMemberKey(ctx, Key::rdmFuncSelectNup, 0);
    // Kind and type for codes 2 to 7: code 5 gives kind 2 with type 34. The 0 in the first row is
    // a placeholder, since code 2 takes its type from the orientation.
    static constexpr uint64_t kLayouts[][2] = {{1, 0}, {1, 2}, {2, 33}, {2, 34}, {2, 37}, {2, 38}};
    uint64_t kind = kAllOnes, type = kAllOnes;
    if (code >= 2 && code <= 7) {
        kind = kLayouts[code - 2][0];
        type = kLayouts[code - 2][1];
        // The context holds the caller's device mode by the time the request is applied, so it is
        // the caller's orientation that decides here, not the printer's saved one.
        if (code == 2)
            type = ItemGetValue(ctx, Key::dmOrientation, nullptr) == DMORIENT_PORTRAIT ? 1 : 3;
    }
    return DmSetMemberKey(ctx, Key::rdmFuncSelectNup, 1) |
           DmSetMemberKey(ctx, Key::rdmNUPPOSTKind, kind) |
           DmSetMemberKey(ctx, Key::rdmNUPType, type);
}

uint32_t ApplyScale(SettingsContext* ctx, uint16_t code) {
    // Scale has no code for off; 0 leaves the scale switch, type and percentage as they are.
    if (code == 0)
        return 0;
    uint32_t mask =
        DmSetMemberKey(ctx, Key::rdmFuncSelectScale, 1) | DmSetMemberKey(ctx, Key::rdmScaleType, 1);
    // A code outside 0x4001 to 0x4007 is itself the percentage. So 0x4003 gives kScales[2], which
    // is 75, and 85 gives 85.
    const uint64_t percent = code >= 0x4001 && code <= 0x4007 ? kScales[code - 0x4001] : code;
    return mask | DmSetMemberKey(ctx, Key::rdmScaleH, percent);
}

// Bytes 2-13 of a valid request, in byte order; answers the change mask.
uint32_t ApplyRequest(SettingsContext* ctx, const BYTE* block) {
    uint32_t mask = 0;
    if (BYTE code = block[kDuplex])
        mask |= ApplySwitched(ctx, code, Key::rdmFuncSelectDuplex, Key::rdmDuplexType,
                              CodeValue(kDuplexTypes, code));
    if (BYTE code = block[kSort])
        mask |= ApplySwitched(ctx, code, Key::rdmFuncSelectSort, Key::rdmSortType,
                              CodeValue(kSortTypes, code));
    // Runs even when no sort code is given, so that dmCollate follows the sort switch the caller's
    // device mode came with. It has to stay after the sort step, and as it bypasses DmSetMemberKey
    // it adds no bit to the mask.
    ItemSetValue(ctx, Key::dmCollate, ItemGetValue(ctx, Key::rdmFuncSelectSort, nullptr) ? 1 : 0);
    if (BYTE code = block[kPunch])
        mask |= ApplySwitched(ctx, code, Key::rdmFuncSelectPunch, Key::rdmPunchType,
                              CodeValue(kPunchTypes, code));
    if (BYTE code = block[kStaple])
        mask |= ApplySwitched(ctx, code, Key::rdmFuncSelectStaple, Key::rdmStapleType,
                              CodeValue(kStapleTypes, code));
    if (BYTE code = block[kOutputTray])
        mask |= DmSetMemberKey(ctx, Key::rdmOutputTrayID, OutputTray(ctx, code));
    // Code 1 is a real value here, not off, and CodeValue starts at code 2, so 400 is picked
    // separately. The output paper below does the same with 8.
    if (BYTE code = block[kResolution])
        mask |= DmSetMemberKey(ctx, Key::rdmDstResolutionW,
                               code == 1 ? 400 : CodeValue(kResolutions, code));
    if (BYTE code = block[kPrintArea])
        mask |= DmSetMemberKey(ctx, Key::rdmExtPrintArea, code == 1 ? 0 : code == 2 ? 1 : kAllOnes);
    // The low byte comes first: bytes 0x03 and 0x40 make the code 0x4003.
    mask |= ApplyScale(ctx, static_cast<uint16_t>(block[kScale] | block[kScale + 1] << 8));
    if (BYTE code = block[kLayout])
        mask |= ApplyLayout(ctx, code);
    if (BYTE code = block[kOutputPaper])
        mask |= DmSetMemberKey(ctx, Key::rdmOutPaperSize,
                               code == 1 ? 8 : CodeValue(kOutputPapers, code));
    return mask;
}

// The values a key offers now; false when the list cannot be had.
bool Offered(SettingsContext* ctx, unsigned key, std::vector<uint32_t>* values) {
    DWORD count = 0;
    values->clear();
    // The first call passes no buffer and asks for the count. An answer other than 1, or a count
    // of 0, is taken as an empty list, which leaves the matching capability bits clear; only a
    // failing second call makes the build give up.
    if (CmdListSupportedValues(ctx, key, 0, nullptr, &count) != 1 || count == 0)
        return true;
    values->resize(count);
    return CmdListSupportedValues(ctx, key, count, values->data(), &count) == 0;
}

// One row of a value-to-bit map: the offered value, the byte of the capability block it belongs
// to, and the mask to set there.
struct Bit {
    uint32_t value;
    size_t byte;
    BYTE bit;
};
// Bits are ORed in, so those set earlier stay. A value without a row is passed over and a repeated
// one changes nothing.
void SetBits(BYTE* block, const std::vector<uint32_t>& values, std::initializer_list<Bit> bits) {
    for (uint32_t v : values)
        for (const Bit& b : bits)
            if (b.value == v)
                block[b.byte] |= b.bit;
}

} // namespace

uint32_t DmSetMemberKey(SettingsContext* ctx, unsigned key, uint64_t value) {
    // The position in the list is the bit number, so the list may not outgrow the 32 bits of the
    // mask. Duplex code 3, for example, sets rdmFuncSelectDuplex (bit 6) and rdmDuplexType (bit
    // 14), together 0x4040.
    for (size_t i = 0; i < sizeof(kMemberKeys) / sizeof(kMemberKeys[0]); ++i)
        if (kMemberKeys[i] == key) {
            ItemSetValue(ctx, key, value);
            return 1u << i;
        }
    return 0;
}

// The list has the rdmFuncSelect switches ahead of their type keys, so a switch's rules run before
// those of its type. Reordering the list changes that order as well as the bits. A member without
// a description node is passed over.
void DmRunMemberRules(SettingsContext* ctx, uint32_t mask) {
    for (size_t i = 0; i < sizeof(kMemberKeys) / sizeof(kMemberKeys[0]); ++i)
        if (mask & (1u << i))
            if (const DescItemNode* node = DescGetItem(kMemberKeys[i], ctx))
                CondRunItemTransact(node, ctx);
}

const FinisherCodeRow* DmFindSetFinisherRow(SettingsContext* ctx) {
    const FinisherCodeRow* row = kFinisherCodes;
    for (; row->optionKey != 0xFFFF; ++row)
        if (ItemGetValue(ctx, row->optionKey, nullptr) != 0)
            break;
    return row;
}

// A selector other than a space means the first column. The search covers the whole table, not
// just the option that is set, and stops before comparing the end row, so its zeros do not make
// code 0 a match.
int DmIsFinisherCode(int code, char selector) {
    for (const FinisherCodeRow* row = kFinisherCodes; row->optionKey != 0xFFFF; ++row)
        if ((selector == ' ' ? row->secondCode : row->firstCode) == code)
            return 1;
    return 0;
}

int DmApplyExtensionBlock(SettingsContext* ctx, DEVMODEW* devmode, bool* requested) {
    if (requested)
        *requested = false;
    // A device mode that fails these tests counts as success with nothing requested. The length is
    // tested before the block is read out of the private part.
    if (!ctx || !ctx->devmode || !devmode ||
        static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra < ModelDevmodeSize() ||
        !DmIsOwnDevmode(devmode))
        return 1;
    BYTE block[kDmExtensionSize];
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
    // kDmoExtension counts from the start of the full layout, so the public size is taken off and
    // the caller's own dmSize put in its place. The block is copied because the conversions below
    // write over the caller's device mode.
    std::memcpy(block, bytes + devmode->dmSize + (kDmoExtension - kDmPublicSize), sizeof(block));
    if (block[kValid] != kValidMark)
        return 1;
    // Set before the action runs, so a caller sees a request was found even when the result is 0.
    if (requested)
        *requested = true;
    DeviceMode* own = &ctx->devmode->devmode;
    // Actions 2, 3 and 4 ignore the codes and return before the settings are saved, so what they
    // do to the context's settings is not undone. Other actions, 0 included, go on to the codes.
    switch (block[kAction]) {
    case 2:
        DmInitDefaults(ctx);
        DmConvertVersion(own, devmode);
        return 1;
    case 3:
        if (!BidiAcquireFull(ctx))
            return 0;
        DmConvertVersion(own, devmode);
        return 1;
    case 4:
        DmInitDefaults(ctx);
        // The stored settings go over the defaults and the device is asked last, so later sources
        // win.
        StoreLoadSettings(ctx->printer, 2, ctx);
        DmConvertVersion(own, devmode);
        if (!BidiAcquireFull(ctx))
            return 0;
        DmConvertVersion(own, devmode);
        return 1;
    default:
        break;
    }
    // The request is worked out in the context's settings, which get their own back after.
    std::vector<BYTE> saved(ModelDevmodeSize());
    std::memcpy(saved.data(), own, saved.size());
    // The caller's device mode is the base for the codes, so members the request leaves at 0 come
    // back with the caller's values.
    DmConvertVersion(devmode, own);
    // Cleared for each request that reaches this point, so bit 0 is set and this member's rules
    // run even when the codes are all 0.
    uint32_t mask = DmSetMemberKey(ctx, Key::rdmKolator, 0);
    mask |= ApplyRequest(ctx, block);
    // Rules run once the whole request is written, so none of them works on a half-applied one.
    DmRunMemberRules(ctx, mask);
    DmSyncResolutionFromKey(ctx->devmode, ctx);
    DmSetDuplexField(ctx->devmode, ctx);
    // The result must be copied out before the saved settings go back, or the caller would receive
    // the context's old settings.
    DmConvertVersion(own, devmode);
    std::memcpy(own, saved.data(), saved.size());
    return 1;
}

// The block is built locally, so a list that cannot be had leaves both stored blocks as they were.
int DmBuildExtensionBlock(SettingsContext* ctx) {
    BYTE block[kDmExtensionSize] = {};
    block[1] = CapsHasDuplexUnit(ctx) ? 7 : 0;
    std::vector<uint32_t> values;
    if (!Offered(ctx, Key::rdmSortType, &values))
        return 0;
    // For sort and punch the bit number is the request code less 2: sort value 4 is code 3 and
    // sets 0x02.
    SetBits(block, values, {{1, 2, 0x01}, {4, 2, 0x02}, {6, 2, 0x04}});
    block[3] = 3;
    if (!Offered(ctx, Key::rdmPunchType, &values))
        return 0;
    SetBits(block, values, {{1, 4, 0x01}, {2, 4, 0x02}, {3, 4, 0x04}});
    if (!Offered(ctx, Key::rdmStapleType, &values))
        return 0;
    SetBits(block, values,
            {{34, 5, 0x01},
             {33, 5, 0x02},
             {18, 5, 0x04},
             {17, 5, 0x08},
             {2, 5, 0x10},
             {1, 5, 0x20},
             {65, 5, 0x40},
             {67, 5, 0x80},
             {66, 6, 0x01},
             {50, 6, 0x02},
             {49, 6, 0x04}});
    if (!Offered(ctx, Key::rdmOutPaperSize, &values))
        return 0;
    // Here bits start at code 1 and run on through bytes 13 to 15: paper 269 is code 18, bit 17,
    // which is 0x02 of byte 15.
    SetBits(block, values,
            {{8, 13, 0x01},
             {9, 13, 0x02},
             {11, 13, 0x04},
             {70, 13, 0x08},
             {12, 13, 0x10},
             {13, 13, 0x20},
             {88, 13, 0x40},
             {1, 13, 0x80},
             {5, 14, 0x01},
             {43, 14, 0x02},
             {6, 14, 0x04},
             {3, 14, 0x08},
             {267, 14, 0x10},
             {268, 14, 0x20},
             {66, 14, 0x40},
             {269, 15, 0x02}});
    // The bit of tray 2 is set whether or not the list has it. This is a plain assignment, so it
    // has to come before the trays are ORed in.
    block[7] = 0x02;
    if (!Offered(ctx, Key::rdmOutputTrayID, &values))
        return 0;
    SetBits(block, values,
            {{0, 7, 0x01},
             {2, 7, 0x02},
             {13, 7, 0x04},
             {4, 7, 0x08},
             {15, 7, 0x10},
             {16, 7, 0x20},
             {17, 7, 0x40},
             {18, 7, 0x80},
             {19, 8, 0x01},
             {20, 8, 0x02},
             {21, 8, 0x04},
             {22, 8, 0x08},
             {23, 8, 0x10},
             {14, 8, 0x80}});
    for (uint32_t tray : values) {
        // These values already have bits of their own; what is left may be a finisher code.
        if ((tray >= 15 && tray <= 23) || tray == 0 || tray == 2 || tray == 4 || tray == 13 ||
            tray == 14)
            continue;
        // The second column is tried first, so a value found in both columns, such as 33, sets
        // 0x20 and not 0x40. The two bits stand for tray codes 14 and 15.
        if (DmIsFinisherCode(static_cast<int>(tray), ' '))
            block[8] |= 0x20;
        else if (DmIsFinisherCode(static_cast<int>(tray), 'f'))
            block[8] |= 0x40;
    }
    // Called without a buffer it gives the number of pairs, hence two entries for each below.
    const int n = CapsCollectResolutions(ctx, nullptr, 0);
    if (n > 0) {
        std::vector<int32_t> pairs(static_cast<size_t>(n) * 2);
        CapsCollectResolutions(ctx, pairs.data(), 0);
        // Only resolutions equal in both directions count: 600 by 600 sets 0x02, 1200 by 600 sets
        // nothing.
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            if (pairs[i] == pairs[i + 1])
                SetBits(block, {static_cast<uint32_t>(pairs[i])},
                        {{400, 10, 0x01}, {600, 10, 0x02}, {1200, 10, 0x04}});
    }
    // These three bytes are fixed and do not depend on what the printer offers.
    block[11] = 1;
    block[12] = 0x3F;
    block[17] = 1;
    std::memcpy(ModelGetPrivateDevmode(ctx) + (kDmoQcomCaps - kDmPublicSize), block, sizeof(block));
    // Clearing the block also clears its valid mark, so DmApplyExtensionBlock will not take an old
    // request in these settings for a new one.
    std::memset(ModelGetPrivateDevmode(ctx) + (kDmoExtension - kDmPublicSize), 0, kDmExtensionSize);
    return 1;
}
