// Cached getters of the settings the computed condition keys read, and the predicates built
// on them.
#include "common/settings/cond_getters.h"

#include <array>
#include <initializer_list>

#include "common/catalogue/settings_context.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_record.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"

namespace {

// Keys with a getter slot, in slot order.
constexpr uint16_t kSlotKeys[] = {
    // settings of the job
    Key::dmOrientation, Key::dmDefaultSource, Key::rdmCoverInputTray, Key::rdmMPInputTray,
    Key::rdmFuncSelectStaple, Key::rdmStapleType, Key::rdmFuncSelectPunch, Key::rdmPunchType,
    Key::rdmFuncSelectNup, Key::rdmNUPType, Key::rdmFuncSelectDuplex, Key::rdmDuplexType,
    // tray papers
    Key::rdmTray1Paper, Key::rdmTray2Paper, Key::rdmTray3Paper, Key::rdmTray4Paper,
    Key::rdmTray5Paper, Key::rdmTray6Paper, Key::rdmTray7Paper, Key::rdmTray15Paper,
    Key::rdmTray16Paper, Key::rdmTray17Paper, Key::rdmTray18Paper, Key::rdmTray19Paper,
    Key::rdmTray20Paper, Key::rdmTray26PaperLCT1, Key::rdmTray28PaperManual,
    Key::rdmTray29PaperMulti, Key::rdmTray30PaperExt1,
    // tray orientations
    Key::rdmTrayOrient0, Key::rdmTrayOrient1, Key::rdmTrayOrient2, Key::rdmTrayOrient3,
    Key::rdmTrayOrient4, Key::rdmTrayOrient5, Key::rdmTrayOrient6, Key::rdmTrayOrient14,
    Key::rdmTrayOrient15, Key::rdmTrayOrient16, Key::rdmTrayOrient17, Key::rdmTrayOrient18,
    Key::rdmTrayOrient19, Key::rdmTrayOrient25, Key::rdmTrayOrient27, Key::rdmTrayOrient28,
    Key::rdmTrayOrient29,
    // tray locks
    Key::rdmTrayLock0, Key::rdmTrayLock1, Key::rdmTrayLock2, Key::rdmTrayLock3, Key::rdmTrayLock4,
    Key::rdmTrayLock5, Key::rdmTrayLock6, Key::rdmTrayLock14, Key::rdmTrayLock15,
    Key::rdmTrayLock16, Key::rdmTrayLock17, Key::rdmTrayLock18, Key::rdmTrayLock19,
    Key::rdmTrayLock25, Key::rdmTrayLock27, Key::rdmTrayLock28,
    // installed trays
    Key::rdmSourceOptionTypeLCT1, Key::rdmSourceOptionTypeManual, Key::rdmSourceOptionTypeMulti,
    // installed finishers
    Key::rdmOutputOptionTypeFin1000, Key::rdmOutputOptionTypeFin3000,
    Key::rdmOutputOptionTypeFin2000, Key::rdmOutputOptionTypeFinBF, Key::rdmOutputOptionType14,
    Key::rdmOutputOptionType15, Key::rdmOutputOptionTypeFin2000NA,
    Key::rdmOutputOptionTypeFin2000EU, Key::rdmOutputOptionTypeFin2000NE,
    Key::rdmOutputOptionTypeFin2000NoPunch, Key::rdmOutputOption2TypeFin3000NA2,
    Key::rdmOutputOption2TypeFin3000EU2, Key::rdmOutputOption2TypeFin3000NA3,
    Key::rdmOutputOption2TypeFin3000NoPunch, Key::rdmOutputOption2TypeFinMF,
    Key::rdmOutputOption2TypeFin50, Key::rdmOutputOption2TypeFin100,
    Key::rdmOutputOption2TypeFIN1NA, Key::rdmOutputOption2TypeFIN1EU,
    Key::rdmOutputOption2TypeFIN1NE, Key::rdmOutputOption2TypeFIN1NoPunch,
    Key::rdmOutputOption2TypeFIN2NA, Key::rdmOutputOption2TypeFIN2EU,
    Key::rdmOutputOption2TypeFIN2NE, Key::rdmOutputOption2TypeFIN2NoPunch,
    Key::rdmOutputOption2TypeFIN3NA, Key::rdmOutputOption2TypeFIN3EU,
    Key::rdmOutputOption2TypeFIN3NE, Key::rdmOutputOption2TypeFIN3NoPunch,
    Key::rdmOutputOption2TypeFIN4NA2, Key::rdmOutputOption2TypeFIN4EU,
    Key::rdmOutputOption2TypeFIN4NE, Key::rdmOutputOption2TypeFIN4NoPunch,
    Key::rdmOutputOption2TypeFin1Dom, Key::rdmOutputOption2TypeFin2Dom};
// The slot number indexes condGetterSlots in the work area, so a key list longer than that array
// would make CondGetCached write past its end. A key added to the list may need kCondGetterSlots
// raised as well.
static_assert(std::size(kSlotKeys) <= kCondGetterSlots);

// Slot of a key, by position: ids 0-127 and 10000-10299.
constexpr unsigned kLowKeys = 128;
constexpr unsigned kHighBase = 10000;
constexpr unsigned kHighKeys = 300;
// Slot numbers are stored in a byte and 0xFF is taken as the mark for "no slot", so the key list
// can hold at most 255 keys.
constexpr uint8_t kNoSlot = 0xFF;

// Folds the two id ranges into one dense index: key 5 gives 5, key 10000 gives 128 and key 10299
// gives 427, the last entry. Ids from 128 to 9999, and those from 10300 on, give -1.
constexpr int Position(unsigned key) {
    if (key < kLowKeys)
        return static_cast<int>(key);
    if (key >= kHighBase && key < kHighBase + kHighKeys)
        return static_cast<int>(kLowKeys + key - kHighBase);
    return -1;
}

// The index is built at compile time. A listed key outside both ranges would get position -1 and
// index far past the array, which a constant expression rejects, so such a key stops the build
// instead of corrupting the table.
constexpr auto kSlotOf = [] {
    std::array<uint8_t, kLowKeys + kHighKeys> index{};
    // The array starts zeroed, and 0 is the valid slot of dmOrientation. Without this fill every
    // key not in the list would read that setting's slot.
    index.fill(kNoSlot);
    for (size_t i = 0; i < std::size(kSlotKeys); ++i)
        index[static_cast<size_t>(Position(kSlotKeys[i]))] = static_cast<uint8_t>(i);
    return index;
}();

// Keeps the low 32 bits and reads them as signed: 0xFFFFFFFF becomes -1. The upper half of a
// 64-bit value is lost, so a pointer setting must not be read through these getters.
int64_t Signed(uint64_t v) {
    return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)));
}

bool Set(const SettingsContext* ctx, unsigned key) {
    return CondGetCached(ctx, key) != 0;
}
// Stops at the first key that is set, so the order of the list affects only how many settings are
// read, not the answer. An empty list gives false.
bool AnySet(const SettingsContext* ctx, std::initializer_list<unsigned> keys) {
    for (unsigned key : keys)
        if (Set(ctx, key))
            return true;
    return false;
}

bool In(unsigned v, std::initializer_list<unsigned> list) {
    for (unsigned x : list)
        if (x == v)
            return true;
    return false;
}

// ---- Paper classes and tray lists of the machines that have them.

// Machines 144, 158 and 173 share one class table; 162 adds paper 512.
#define QORV_PAPER_CLASSES                                                                         \
    {8, 1}, {12, 1}, {3, 1}, {5, 1}, {9, 2}, {1, 2}, {6, 3}, {11, 3}, {13, 3}, {70, 3}, {88, 3},   \
        {43, 3}, {82, 3}, {7, 3}, {514, 3}, {513, 3}, {14, 3}, {517, 3}, {93, 3}, {384, 3},        \
        {385, 3}, {386, 3}, {387, 3}, {388, 3}, {389, 3}, {390, 3}, {391, 3}, {392, 3}, {393, 3},  \
        {256, 3}, {                                                                                \
        448, 3                                                                                     \
    }
// The closing row with paper 0 is what ends the search in CondPaperClass, so new rows must go
// before it and no real row may use paper 0.
constexpr PaperClassRow kClasses[] = {QORV_PAPER_CLASSES, {0, 0}};
constexpr PaperClassRow kClasses162[] = {QORV_PAPER_CLASSES, {512, 3}, {0, 0}};
#undef QORV_PAPER_CLASSES

// Entries are source numbers for CondTrayKeys, not tray numbers: 1, 3, 2 and 256 lead to the keys
// of trays 1, 2, 3 and 4. The final 0 ends the loop in AnyTray.
constexpr uint16_t kTrays144[] = {1, 3, 2, 256, 261, 262, 263, 0};
constexpr uint16_t kTraysLct[] = {1, 3, 2, 256, 11, 0}; // machines 158, 162 and 173

// Only the low byte of the setting counts, so a stored 400 reads as 144. This id comes from a
// setting, while CondModelCode reads the model record; the table and list choices below use the
// one, the finisher and tray key choices the other.
unsigned MachineId(const SettingsContext* ctx) {
    return static_cast<unsigned>(CondGetKeyValue(ctx, Key::rdmMachineID) & 0xFF);
}

} // namespace

// Passes no place to remember the found item, so each call looks the key up again. It suits keys
// that are read seldom or have no slot.
int64_t CondGetKeyValue(const SettingsContext* ctx, unsigned key) {
    return Signed(ItemGetValue(ctx, key, nullptr));
}

int64_t CondGetCached(const SettingsContext* ctx, unsigned key) {
    const int position = Position(key);
    const uint8_t slot = position < 0 ? kNoSlot : kSlotOf[static_cast<size_t>(position)];
    // A key without a slot, or a context without a work area to hold the slots, still gets its
    // value by the plain lookup. Callers may therefore pass any key here.
    if (slot == kNoSlot || !ctx || !ctx->work)
        return CondGetKeyValue(ctx, key);
    // The reference lets ItemGetValue fill the slot itself on the first read. The slot keeps the
    // item and not its value, so each later read asks the item for its current value. A filled
    // slot is used with no new lookup, so code that moves or frees the items must empty the slots
    // first.
    SettingItem*& item = ctx->work->condGetterSlots[slot];
    return Signed(item ? ItemReadCurrent(ctx, item) : ItemGetValue(ctx, key, &item));
}

unsigned CondModelCode(const SettingsContext* ctx) {
    return ctx && ctx->model ? static_cast<unsigned>(ModelSlotNumber(ctx->model, kModelCode)) : 0;
}

// The groups overlap, so one option key can satisfy several: the FIN2 keys count for H and, except
// on model code 158, for G, while the FIN4 keys count for J and K and on 158 for G. J is K plus
// rdmOutputOption2TypeFin2Dom.
int CondFinGroupInstalled(const SettingsContext* ctx, FinGroup group) {
    switch (group) {
    case FinGroup::Fin2000:
        return AnySet(ctx, {Key::rdmOutputOptionTypeFin2000, Key::rdmOutputOptionTypeFin2000NA,
                            Key::rdmOutputOptionTypeFin2000EU, Key::rdmOutputOptionTypeFin2000NE,
                            Key::rdmOutputOptionTypeFin2000NoPunch});
    case FinGroup::Fin3000:
        return AnySet(ctx,
                      {Key::rdmOutputOptionTypeFin3000, Key::rdmOutputOption2TypeFin3000NA2,
                       Key::rdmOutputOption2TypeFin3000EU2, Key::rdmOutputOption2TypeFin3000NA3,
                       Key::rdmOutputOption2TypeFin3000NoPunch});
    case FinGroup::A:
        return CondFinGroupInstalled(ctx, FinGroup::Fin2000) ||
               CondFinGroupInstalled(ctx, FinGroup::Fin3000);
    case FinGroup::B:
        return Set(ctx, Key::rdmOutputOptionTypeFin1000);
    case FinGroup::C:
        return Set(ctx, Key::rdmOutputOptionTypeFinBF);
    case FinGroup::D:
        return Set(ctx, Key::rdmOutputOptionType14);
    case FinGroup::E:
        return Set(ctx, Key::rdmOutputOptionType15);
    case FinGroup::F:
        return AnySet(ctx, {Key::rdmOutputOption2TypeFinMF, Key::rdmOutputOption2TypeFIN1NA,
                            Key::rdmOutputOption2TypeFIN1EU, Key::rdmOutputOption2TypeFIN1NE,
                            Key::rdmOutputOption2TypeFIN1NoPunch});
    case FinGroup::G:
        return CondModelCode(ctx) == 158
                   ? AnySet(ctx,
                            {Key::rdmOutputOption2TypeFIN4NA2, Key::rdmOutputOption2TypeFIN4EU,
                             Key::rdmOutputOption2TypeFIN4NE, Key::rdmOutputOption2TypeFIN4NoPunch})
                   : AnySet(ctx, {Key::rdmOutputOption2TypeFIN2NA, Key::rdmOutputOption2TypeFIN2EU,
                                  Key::rdmOutputOption2TypeFIN2NE,
                                  Key::rdmOutputOption2TypeFIN2NoPunch});
    case FinGroup::H:
        return AnySet(ctx, {Key::rdmOutputOption2TypeFin50, Key::rdmOutputOption2TypeFIN2NA,
                            Key::rdmOutputOption2TypeFIN2EU, Key::rdmOutputOption2TypeFIN2NE,
                            Key::rdmOutputOption2TypeFIN2NoPunch});
    case FinGroup::I:
        return AnySet(ctx, {Key::rdmOutputOption2TypeFin100, Key::rdmOutputOption2TypeFIN3NA,
                            Key::rdmOutputOption2TypeFIN3EU, Key::rdmOutputOption2TypeFIN3NE,
                            Key::rdmOutputOption2TypeFIN3NoPunch});
    case FinGroup::J:
        return AnySet(ctx,
                      {Key::rdmOutputOption2TypeFin1Dom, Key::rdmOutputOption2TypeFIN4NA2,
                       Key::rdmOutputOption2TypeFIN4EU, Key::rdmOutputOption2TypeFIN4NE,
                       Key::rdmOutputOption2TypeFIN4NoPunch, Key::rdmOutputOption2TypeFin2Dom});
    case FinGroup::K:
        return AnySet(ctx, {Key::rdmOutputOption2TypeFin1Dom, Key::rdmOutputOption2TypeFIN4NA2,
                            Key::rdmOutputOption2TypeFIN4EU, Key::rdmOutputOption2TypeFIN4NE,
                            Key::rdmOutputOption2TypeFIN4NoPunch});
    }
    // Each enumerator returns inside the switch, so this is reached only by a value cast from
    // outside the enumeration.
    return 0;
}

// The keys are gathered in a local and copied out only at the end, so an unknown source leaves the
// caller's struct untouched. `multiPurpose` matters for source 4 alone.
bool CondTrayKeys(const SettingsContext* ctx, unsigned source, bool multiPurpose, TrayKeys* out) {
    TrayKeys k{};
    switch (source) {
    case 1:
        k = {Key::rdmTray1Paper, Key::rdmTrayOrient0, Key::rdmTrayLock0, 0};
        break;
    case 3:
        k = {Key::rdmTray2Paper, Key::rdmTrayOrient1, Key::rdmTrayLock1, 0};
        break;
    case 2:
        k = {Key::rdmTray3Paper, Key::rdmTrayOrient2, Key::rdmTrayLock2, 0};
        break;
    case 256:
        k = {Key::rdmTray4Paper, Key::rdmTrayOrient3, Key::rdmTrayLock3, 0};
        break;
    case 261:
        // Source 261 stands for different trays by model code: tray 5 on 144 and 150, elsewhere
        // the same paper, orientation and lock keys as source 11, but with no option key.
        k = In(CondModelCode(ctx), {144, 150})
                ? TrayKeys{Key::rdmTray5Paper, Key::rdmTrayOrient4, Key::rdmTrayLock4, 0}
                : TrayKeys{Key::rdmTray26PaperLCT1, Key::rdmTrayOrient25, Key::rdmTrayLock25, 0};
        break;
    case 262:
        k = {Key::rdmTray6Paper, Key::rdmTrayOrient5, Key::rdmTrayLock5, 0};
        break;
    case 263:
        k = {Key::rdmTray7Paper, Key::rdmTrayOrient6, Key::rdmTrayLock6, 0};
        break;
    case 11:
        k = {Key::rdmTray26PaperLCT1, Key::rdmTrayOrient25, Key::rdmTrayLock25,
             Key::rdmSourceOptionTypeLCT1};
        break;
    case 4:
        k = multiPurpose ? TrayKeys{Key::rdmTray29PaperMulti, Key::rdmTrayOrient28,
                                    Key::rdmTrayLock28, Key::rdmSourceOptionTypeMulti}
                         : TrayKeys{Key::rdmTray28PaperManual, Key::rdmTrayOrient27,
                                    Key::rdmTrayLock27, Key::rdmSourceOptionTypeManual};
        break;
    case 286:
        // This tray has paper and orientation keys but no lock key, so a caller must check `lock`
        // for 0 before reading it as a key.
        k = {Key::rdmTray30PaperExt1, Key::rdmTrayOrient29, 0, 0};
        break;
    case 287:
    case 288:
    case 289:
    case 290:
        // The offset from 287 is added to three first keys, so each of the three runs of key ids
        // must stay consecutive. Source 289 gives offset 2 and thus rdmTray19Paper,
        // rdmTrayOrient18 and rdmTrayLock18. The casts are needed because braces do not allow
        // narrowing to 16 bits.
        k = {static_cast<uint16_t>(Key::rdmTray17Paper + source - 287),
             static_cast<uint16_t>(Key::rdmTrayOrient16 + source - 287),
             static_cast<uint16_t>(Key::rdmTrayLock16 + source - 287), 0};
        break;
    case 295:
    case 296:
        // Same scheme from 295: source 296 gives rdmTray16Paper, rdmTrayOrient15 and
        // rdmTrayLock15.
        k = {static_cast<uint16_t>(Key::rdmTray15Paper + source - 295),
             static_cast<uint16_t>(Key::rdmTrayOrient14 + source - 295),
             static_cast<uint16_t>(Key::rdmTrayLock14 + source - 295), 0};
        break;
    default:
        return false;
    }
    *out = k;
    return true;
}

int CondGetTrayPaper(const SettingsContext* ctx, unsigned source, uint16_t* paper,
                     int32_t* orientation) {
    bool multiPurpose = false;
    if (source == kSourceManual) {
        // The listed model codes count as having the bypass tray whatever the option key says. The
        // bypass tray also wins when both options are set, as `multiPurpose` is then false.
        const bool bypass = In(CondModelCode(ctx), {143, 147, 149, 164, 172}) ||
                            Set(ctx, Key::rdmSourceOptionTypeManual);
        if (!bypass && !Set(ctx, Key::rdmSourceOptionTypeMulti))
            return 0;
        multiPurpose = !bypass;
    }
    TrayKeys k{};
    if (!CondTrayKeys(ctx, source, multiPurpose, &k))
        return 0;
    *paper = static_cast<uint16_t>(CondGetCached(ctx, k.paper));
    *orientation = static_cast<int32_t>(CondGetCached(ctx, k.orientation));
    return 1;
}

// Orientation 1 is portrait and any other value counts as landscape. Page layout or duplex can
// turn the result round, but only once: in portrait with layout type 5 and duplex type 20, both
// switched on, the first test returns 1 and duplex is not looked at.
int CondIsEffectiveLandscape(const SettingsContext* ctx) {
    const bool portrait = CondGetCached(ctx, Key::dmOrientation) == 1;
    const auto nup = static_cast<uint16_t>(CondGetCached(ctx, Key::rdmNUPType));
    if (static_cast<uint16_t>(CondGetCached(ctx, Key::rdmFuncSelectNup)) == 1 && nup >= 1 &&
        nup <= 18)
        return portrait;
    // Reached when page layout is off or its type lies outside 1 to 18. The duplex type is
    // compared by its low byte, so only values 17 to 255 of that byte turn the direction.
    if (CondGetCached(ctx, Key::rdmFuncSelectDuplex) == 1 &&
        static_cast<uint8_t>(CondGetCached(ctx, Key::rdmDuplexType)) > 16)
        return portrait;
    return !portrait;
}

int CondModelHasAutoTray(const SettingsContext* ctx) {
    const unsigned m = CondModelCode(ctx);
    if (In(m, {142, 144, 146, 149, 150, 151, 158, 160, 162, 164, 165, 166, 167, 170, 172, 173, 174,
               175}))
        return 1;
    // These two codes can only come from a context with a model record, since CondModelCode gives
    // 0 otherwise, so `ctx` is not null here.
    if (In(m, {145, 148}))
        return ctx->model && ModelSlotNumber(ctx->model, kModelDriverType) == 1;
    return 0;
}

const PaperClassRow* ModelPaperClassTable(const SettingsContext* ctx) {
    switch (MachineId(ctx)) {
    case 144:
    case 158:
    case 173:
        return kClasses;
    case 162:
        return kClasses162;
    default:
        return nullptr;
    }
}

// Knows the same machine ids as ModelPaperClassTable. CondCanFeedPaper needs both the classes and
// the trays, so a machine added to one switch has to be added to the other.
const uint16_t* ModelTrayList(const SettingsContext* ctx) {
    switch (MachineId(ctx)) {
    case 144:
        return kTrays144;
    case 158:
    case 162:
    case 173:
        return kTraysLct;
    default:
        return nullptr;
    }
}

// Both codes are compared as unsigned 16-bit values, so the upper bits of `paper` are ignored. A
// machine without a table skips the loop and gets 0, the same as a paper that is not listed.
int CondPaperClass(const SettingsContext* ctx, unsigned paper) {
    const PaperClassRow* row = ModelPaperClassTable(ctx);
    for (; row && row->paper != 0; ++row)
        if (static_cast<uint16_t>(row->paper) == static_cast<uint16_t>(paper))
            return row->paperClass;
    return 0;
}

// A paper without a class has class 0, so asking for class 0 gives 1 for it, also on machines that
// have no class table.
int CondPaperClassIs(const SettingsContext* ctx, unsigned paperClass) {
    const auto p = static_cast<unsigned>(ItemGetOutputPaperSize(ctx));
    return static_cast<uint8_t>(CondPaperClass(ctx, p)) == static_cast<uint8_t>(paperClass);
}

namespace {

// Whether some tray of the model's list holds a paper that `match` accepts with the
// orientation.
template <typename Match>
int AnyTray(const SettingsContext* ctx, int32_t orientation, Match match) {
    for (const uint16_t* source = ModelTrayList(ctx); source && *source; ++source) {
        // CondGetTrayPaper leaves both outputs alone for a tray it cannot read, and its result is
        // not checked here. Fresh values for each tray keep the previous tray's paper from being
        // tested again, and orientation -1 cannot equal the 0 that CondCanFeedPaper asks for.
        uint16_t paper = 0xFFFF;
        int32_t o = -1;
        CondGetTrayPaper(ctx, *source, &paper, &o);
        if (match(paper) && o == orientation)
            return 1;
    }
    return 0;
}

} // namespace

// The held code is 16 bits wide but `paper` is compared in full, so a caller must pass the code
// without sign extension or extra upper bits. CondCanFeedPaper cuts it to uint16_t first.
int CondAnyTrayHoldsPaper(const SettingsContext* ctx, unsigned paper, int32_t orientation) {
    return AnyTray(ctx, orientation, [&](uint16_t held) { return held == paper; });
}

// Class 0 would accept a tray whose paper has no class, so callers should ask for a class from 1
// up.
int CondAnyTrayHoldsClass(const SettingsContext* ctx, unsigned paperClass, int32_t orientation) {
    return AnyTray(ctx, orientation, [&](uint16_t held) {
        return static_cast<unsigned>(CondPaperClass(ctx, held)) == paperClass;
    });
}

int CondCanFeedPaper(const SettingsContext* ctx, int a) {
    if (!CondManualTrayUnused(ctx))
        return 0;
    const auto p = static_cast<uint16_t>(ItemGetOutputPaperSize(ctx));
    // CondIsEffectiveLandscape gives 0 or 1, so `a` must be exactly 0 or 1; another value never
    // counts as the same direction.
    const bool sameDirection = a == CondIsEffectiveLandscape(ctx);
    switch (CondPaperClass(ctx, p)) {
    // Class 1 papers feed only in the job's own direction and only from a tray holding that very
    // paper. For paper 8 in an effectively landscape job, a = 1 searches the trays for paper 8
    // with orientation 0, and a = 0 gives 0.
    case 1:
        return sameDirection && CondAnyTrayHoldsPaper(ctx, p, 0);
    case 2:
        // In the other direction a class 2 paper is served by any class 1 paper instead: for paper
        // 9 a tray with 8, 12, 3 or 5 in orientation 0 is enough.
        return sameDirection ? CondAnyTrayHoldsPaper(ctx, p, 0) : CondAnyTrayHoldsClass(ctx, 1, 0);
    case 3:
        // Class 3 ignores the direction and does not look for the paper itself; a tray with any
        // class 1 or class 2 paper in orientation 0 will do.
        return CondAnyTrayHoldsClass(ctx, 1, 0) || CondAnyTrayHoldsClass(ctx, 2, 0);
    default:
        return 0;
    }
}

// Does not check whether the chapter function is on; CondManualTrayUnused tests
// rdmFuncSelectChapter before it calls this.
int CondChapterUsesManualTray(const SettingsContext* ctx) {
    for (unsigned key : {Key::wdmChapterUseTray1, Key::wdmChapterUseTray2, Key::wdmChapterUseTray3,
                         Key::wdmChapterUseTray4, Key::wdmChapterUseTray5, Key::wdmChapterUseTray6,
                         Key::wdmChapterUseTray7})
        if (CondGetKeyValue(ctx, key) == kSourceManual)
            return 1;
    return 0;
}

int CondManualTrayUnused(const SettingsContext* ctx) {
    // A tray setting counts only while its function is on: rdmCoverInputTray at 4 with
    // rdmFuncSelectCover at 0 leaves the manual tray unused. The main source, tested first below,
    // needs no such switch.
    auto feeds = [&](int64_t tray, unsigned function) {
        return tray == kSourceManual && CondGetCached(ctx, function) == 1;
    };
    if (CondGetCached(ctx, Key::dmDefaultSource) == kSourceManual ||
        feeds(CondGetCached(ctx, Key::rdmCoverInputTray), Key::rdmFuncSelectCover) ||
        feeds(CondGetCached(ctx, Key::rdmMPInputTray), Key::rdmFuncSelectMark) ||
        feeds(CondGetKeyValue(ctx, Key::rdmBackCoverInputTray), Key::rdmFuncSelectBack) ||
        feeds(CondGetKeyValue(ctx, Key::rdmReverseCoverInputTray), Key::rdmFuncSelectReverseCover))
        return 0;
    if (CondGetCached(ctx, Key::rdmFuncSelectChapter) == 1 &&
        (CondGetKeyValue(ctx, Key::wdmChapterTray) == kSourceManual ||
         CondChapterUsesManualTray(ctx)))
        return 0;
    return 1;
}

int CondIsFreeSizePaper(unsigned paper) {
    // Only the low 16 bits decide, so 65792 (0x10100) is taken as 256.
    const auto p = static_cast<int16_t>(paper);
    return p == 256 || (p >= 384 && p <= 393) || p == 448 || p == 449;
}

// The free-size set without 256 and 448, so a paper accepted here is also accepted by
// CondIsFreeSizePaper. A code added here belongs there too.
int CondIsUserSizePaper(unsigned paper) {
    const auto p = static_cast<int16_t>(paper);
    return (p >= 384 && p <= 393) || p == 449;
}

int CondUseDefaultPaperFit(const SettingsContext* ctx) {
    return ItemUseDefaultPaperFit(ctx) ? 1 : 0;
}
