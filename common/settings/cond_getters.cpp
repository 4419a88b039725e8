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

enum : unsigned {
    kKeyDefaultSource = 13,
    kKeyMachineId = 35,
    kKeyFuncSelectNup = 56,
    kKeyFuncSelectDuplex = 58,
    kKeyFuncSelectPunch = 62,
    kKeyFuncSelectStaple = 63,
    kKeyFuncSelectMark = 64,
    kKeyFuncSelectCover = 65,
    kKeyFuncSelectBack = 66,
    kKeyFuncSelectChapter = 69,
    kKeyFuncSelectReverseCover = 70,
    kKeyMPInputTray = 123,
    kKeyCoverInputTray = 125,
    kKeyBackCoverInputTray = 127,
    kKeyReverseCoverInputTray = 408,
    kKeyChapterTray = 1003,
};

// Keys with a getter slot, in slot order.
constexpr uint16_t kSlotKeys[] = {
    // settings of the job
    7, 13, 125, 123, 63, 121, 62, 120, 56, 92, 58, 94,
    // tray papers
    10175, 10176, 10177, 10178, 10179, 10180, 10181, 10189, 10190, 10191, 10192, 10193, 10194,
    10200, 10202, 10203, 10204,
    // tray orientations
    10143, 10144, 10145, 10146, 10147, 10148, 10149, 10157, 10158, 10159, 10160, 10161, 10162,
    10168, 10170, 10171, 10172,
    // tray locks
    10239, 10240, 10241, 10242, 10243, 10244, 10245, 10253, 10254, 10255, 10256, 10257, 10258,
    10264, 10266, 10267,
    // installed trays
    10018, 10021, 10022,
    // installed finishers
    10049, 10050, 10058, 10059, 10060, 10061, 10074, 10075, 10076, 10077, 10078, 10079, 10080,
    10081, 10082, 10083, 10084, 10086, 10087, 10088, 10089, 10090, 10091, 10092, 10093, 10094,
    10095, 10096, 10097, 10098, 10099, 10100, 10101, 10102, 10103};
static_assert(std::size(kSlotKeys) <= kCondGetterSlots);

// Slot of a key, by position: ids 0-127 and 10000-10299.
constexpr unsigned kLowKeys = 128;
constexpr unsigned kHighBase = 10000;
constexpr unsigned kHighKeys = 300;
constexpr uint8_t kNoSlot = 0xFF;

constexpr int Position(unsigned key) {
    if (key < kLowKeys)
        return static_cast<int>(key);
    if (key >= kHighBase && key < kHighBase + kHighKeys)
        return static_cast<int>(kLowKeys + key - kHighBase);
    return -1;
}

constexpr auto kSlotOf = [] {
    std::array<uint8_t, kLowKeys + kHighKeys> index{};
    index.fill(kNoSlot);
    for (size_t i = 0; i < std::size(kSlotKeys); ++i)
        index[static_cast<size_t>(Position(kSlotKeys[i]))] = static_cast<uint8_t>(i);
    return index;
}();

int64_t Signed(uint64_t v) {
    return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)));
}

bool Set(const SettingsContext* ctx, unsigned key) {
    return CondGetCached(ctx, key) != 0;
}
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
constexpr PaperClassRow kClasses[] = {QORV_PAPER_CLASSES, {0, 0}};
constexpr PaperClassRow kClasses162[] = {QORV_PAPER_CLASSES, {512, 3}, {0, 0}};
#undef QORV_PAPER_CLASSES

constexpr uint16_t kTrays144[] = {1, 3, 2, 256, 261, 262, 263, 0};
constexpr uint16_t kTraysLct[] = {1, 3, 2, 256, 11, 0}; // machines 158, 162 and 173

unsigned MachineId(const SettingsContext* ctx) {
    return static_cast<unsigned>(CondGetKeyValue(ctx, kKeyMachineId) & 0xFF);
}

} // namespace

int64_t CondGetKeyValue(const SettingsContext* ctx, unsigned key) {
    return Signed(ItemGetValue(ctx, key, nullptr));
}

int64_t CondGetCached(const SettingsContext* ctx, unsigned key) {
    const int position = Position(key);
    const uint8_t slot = position < 0 ? kNoSlot : kSlotOf[static_cast<size_t>(position)];
    if (slot == kNoSlot || !ctx || !ctx->work)
        return CondGetKeyValue(ctx, key);
    SettingItem*& item = ctx->work->condGetterSlots[slot];
    return Signed(item ? ItemReadCurrent(ctx, item) : ItemGetValue(ctx, key, &item));
}

unsigned CondModelCode(const SettingsContext* ctx) {
    return ctx && ctx->model ? static_cast<unsigned>(ModelSlotNumber(ctx->model, kModelCode)) : 0;
}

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
    return 0;
}

bool CondTrayKeys(const SettingsContext* ctx, unsigned source, bool multiPurpose, TrayKeys* out) {
    TrayKeys k{};
    switch (source) {
    case 1:
        k = {10175, 10143, 10239, 0};
        break;
    case 3:
        k = {10176, 10144, 10240, 0};
        break;
    case 2:
        k = {10177, 10145, 10241, 0};
        break;
    case 256:
        k = {10178, 10146, 10242, 0};
        break;
    case 261:
        k = In(CondModelCode(ctx), {144, 150}) ? TrayKeys{10179, 10147, 10243, 0}
                                               : TrayKeys{10200, 10168, 10264, 0};
        break;
    case 262:
        k = {10180, 10148, 10244, 0};
        break;
    case 263:
        k = {10181, 10149, 10245, 0};
        break;
    case 11:
        k = {10200, 10168, 10264, 10018};
        break;
    case 4:
        k = multiPurpose ? TrayKeys{10203, 10171, 10267, 10022}
                         : TrayKeys{10202, 10170, 10266, 10021};
        break;
    case 286:
        k = {10204, 10172, 0, 0};
        break;
    case 287:
    case 288:
    case 289:
    case 290:
        k = {static_cast<uint16_t>(10191 + source - 287),
             static_cast<uint16_t>(10159 + source - 287),
             static_cast<uint16_t>(10255 + source - 287), 0};
        break;
    case 295:
    case 296:
        k = {static_cast<uint16_t>(10189 + source - 295),
             static_cast<uint16_t>(10157 + source - 295),
             static_cast<uint16_t>(10253 + source - 295), 0};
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

int CondIsEffectiveLandscape(const SettingsContext* ctx) {
    const bool portrait = CondGetCached(ctx, kKeyOrientation) == 1;
    const auto nup = static_cast<uint16_t>(CondGetCached(ctx, kKeyNupType));
    if (static_cast<uint16_t>(CondGetCached(ctx, kKeyFuncSelectNup)) == 1 && nup >= 1 && nup <= 18)
        return portrait;
    if (CondGetCached(ctx, kKeyFuncSelectDuplex) == 1 &&
        static_cast<uint8_t>(CondGetCached(ctx, kKeyDuplexType)) > 16)
        return portrait;
    return !portrait;
}

int CondModelHasAutoTray(const SettingsContext* ctx) {
    const unsigned m = CondModelCode(ctx);
    if (In(m, {142, 144, 146, 149, 150, 151, 158, 160, 162, 164, 165, 166, 167, 170, 172, 173, 174,
               175}))
        return 1;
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

int CondPaperClass(const SettingsContext* ctx, unsigned paper) {
    const PaperClassRow* row = ModelPaperClassTable(ctx);
    for (; row && row->paper != 0; ++row)
        if (static_cast<uint16_t>(row->paper) == static_cast<uint16_t>(paper))
            return row->paperClass;
    return 0;
}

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
        uint16_t paper = 0xFFFF;
        int32_t o = -1;
        CondGetTrayPaper(ctx, *source, &paper, &o);
        if (match(paper) && o == orientation)
            return 1;
    }
    return 0;
}

} // namespace

int CondAnyTrayHoldsPaper(const SettingsContext* ctx, unsigned paper, int32_t orientation) {
    return AnyTray(ctx, orientation, [&](uint16_t held) { return held == paper; });
}

int CondAnyTrayHoldsClass(const SettingsContext* ctx, unsigned paperClass, int32_t orientation) {
    return AnyTray(ctx, orientation, [&](uint16_t held) {
        return static_cast<unsigned>(CondPaperClass(ctx, held)) == paperClass;
    });
}

int CondCanFeedPaper(const SettingsContext* ctx, int a) {
    if (!CondManualTrayUnused(ctx))
        return 0;
    const auto p = static_cast<uint16_t>(ItemGetOutputPaperSize(ctx));
    const bool sameDirection = a == CondIsEffectiveLandscape(ctx);
    switch (CondPaperClass(ctx, p)) {
    case 1:
        return sameDirection && CondAnyTrayHoldsPaper(ctx, p, 0);
    case 2:
        return sameDirection ? CondAnyTrayHoldsPaper(ctx, p, 0) : CondAnyTrayHoldsClass(ctx, 1, 0);
    case 3:
        return CondAnyTrayHoldsClass(ctx, 1, 0) || CondAnyTrayHoldsClass(ctx, 2, 0);
    default:
        return 0;
    }
}

int CondChapterUsesManualTray(const SettingsContext* ctx) {
    for (unsigned key : {997u, 998u, 999u, 1005u, 1006u, 1007u, 1008u})
        if (CondGetKeyValue(ctx, key) == kSourceManual)
            return 1;
    return 0;
}

int CondManualTrayUnused(const SettingsContext* ctx) {
    auto feeds = [&](int64_t tray, unsigned function) {
        return tray == kSourceManual && CondGetCached(ctx, function) == 1;
    };
    if (CondGetCached(ctx, kKeyDefaultSource) == kSourceManual ||
        feeds(CondGetCached(ctx, kKeyCoverInputTray), kKeyFuncSelectCover) ||
        feeds(CondGetCached(ctx, kKeyMPInputTray), kKeyFuncSelectMark) ||
        feeds(CondGetKeyValue(ctx, kKeyBackCoverInputTray), kKeyFuncSelectBack) ||
        feeds(CondGetKeyValue(ctx, kKeyReverseCoverInputTray), kKeyFuncSelectReverseCover))
        return 0;
    if (CondGetCached(ctx, kKeyFuncSelectChapter) == 1 &&
        (CondGetKeyValue(ctx, kKeyChapterTray) == kSourceManual || CondChapterUsesManualTray(ctx)))
        return 0;
    return 1;
}

int CondIsFreeSizePaper(unsigned paper) {
    const auto p = static_cast<int16_t>(paper);
    return p == 256 || (p >= 384 && p <= 393) || p == 448 || p == 449;
}

int CondIsUserSizePaper(unsigned paper) {
    const auto p = static_cast<int16_t>(paper);
    return (p >= 384 && p <= 393) || p == 449;
}

int CondUseDefaultPaperFit(const SettingsContext* ctx) {
    return ItemUseDefaultPaperFit(ctx) ? 1 : 0;
}
