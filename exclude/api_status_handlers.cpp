// The SET, VERIFY and GET handlers of the status commands, by command id.
#include "exclude/api_items.h"
#include "exclude/api_session.h"
#include "exclude/api_status.h"
#include "exclude/api_support.h"
#include "exclude/qorvdrv.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/settings/admin_locks.h"
#include "common/settings/devmode.h"
#include "common/settings/devmode_sync.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "win/winspool.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Call = ApiStatusCall;
constexpr int32_t kRefused = -1;
constexpr int32_t kValueRecord = 32;
constexpr uint32_t kUserPaper = 256;
constexpr DWORD kDmOrientation = 0x1, kDmPaperSize = 0x2, kDmPaperLength = 0x4, kDmPaperWidth = 0x8,
                kDmCopies = 0x100, kDmDefaultSource = 0x200, kDmColor = 0x800;

uint32_t In(const Call& c, size_t at) {
    uint32_t v;
    std::memcpy(&v, c.record + at, sizeof v);
    return v;
}
void Out(Call& c, size_t at, uint64_t value) {
    const auto v = static_cast<uint32_t>(value);
    std::memcpy(c.record + at, &v, sizeof v);
}
uint64_t Get(const Call& c, unsigned key) {
    return ItemGetValue(c.context, key, nullptr);
}
bool Valid(const Call& c, unsigned key, uint64_t value) {
    return DmIsKeyValueValid(key, value, c.context) == 1;
}
void Set(Call& c, unsigned key, uint64_t value) {
    ItemSetValue(c.context, key, value);
}
unsigned Main(const Call& c) {
    return static_cast<unsigned>(c.row.mainKey);
}
unsigned Member(const Call& c, int slot) {
    return static_cast<unsigned>(c.row.memberKeys[slot]);
}
void AddFields(Call& c, DWORD set, DWORD clear) {
    DEVMODEW pub;
    std::memcpy(&pub, c.context->devmode, sizeof pub);
    pub.dmFields = (pub.dmFields | set) & ~clear;
    std::memcpy(c.context->devmode, &pub, sizeof pub);
}

// Record sizes and lowest interface versions of the commands with several layouts; row 0 is
// version 0.
struct Layout {
    int32_t size;
    int32_t api;
};
constexpr Layout kPaperLayouts[] = {{0, 0}, {32, 1}, {32, 12}};
constexpr Layout kNupLayouts[] = {{0, 0}, {32, 1}, {32, 10}};

// The layout of a record version: version 0 is read as version 1, a version beyond the
// table as the highest.
template <size_t N> const Layout& LayoutOf(const Layout (&rows)[N], uint32_t version) {
    return rows[std::clamp<size_t>(version, 1, N - 1)];
}
template <size_t N> bool LayoutAllowed(const Call& c, const Layout (&rows)[N]) {
    return c.session.version >= LayoutOf(rows, c.version).api;
}

// The switch-on trial: whether the function stays on with the value once the rules ran. The
// settings are put back whatever the answer.
bool TrySwitchOn(Call& c, unsigned switchKey, unsigned key, uint64_t value) {
    SettingsContext* ctx = c.context;
    if (Get(c, switchKey) != 0)
        return true;
    BYTE* snapshot = ApiSnapshotDevmode(ctx);
    if (snapshot == nullptr) {
        ApiSetLastError(&c.session, QORVDRV_ERROR_FAILED);
        return false;
    }
    Set(c, switchKey, 1);
    Set(c, key, value);
    if (c.row.id == 15)
        DmSetDuplexField(ctx->devmode, ctx);
    if (ctx->descImage != nullptr)
        for (const DescItemNode* node = ctx->descImage->items; node != nullptr; node = node->next)
            if (node->keyId == switchKey)
                CondRunItemTransact(node, ctx);
    DmSetDuplexField(ctx->devmode, ctx);
    ApiMergeDevmode(ctx, nullptr);
    const bool ok = Get(c, switchKey) != 0 && Valid(c, key, value);
    ApiRestoreDevmode(ctx, snapshot, 1);
    return ok;
}

// ---- SET.

int32_t SetValue(Call& c) {
    const uint32_t value = In(c, 4);
    if (!Valid(c, Main(c), value))
        return kRefused;
    Set(c, Main(c), value);
    const uint32_t id = c.row.id;
    const DWORD field = id == 2   ? kDmDefaultSource
                        : id == 5 ? kDmColor
                        : id == 6 ? kDmOrientation
                        : id == 9 ? kDmCopies
                                  : 0;
    if (field != 0)
        AddFields(c, field, 0);
    return 1;
}

// The switch rule: a request with its switch off turns the function off and nothing else.
bool SwitchedOff(Call& c, unsigned* switchKey) {
    *switchKey = ApiFindSwitchKey(c.row.id, nullptr);
    if (*switchKey == 0 || In(c, 28) != 0)
        return false;
    Set(c, *switchKey, 0);
    return true;
}

// Staple, punch, fold and toner saving: one kind key behind the switch.
int32_t SetSwitched(Call& c) {
    unsigned switchKey = 0;
    if (SwitchedOff(c, &switchKey))
        return 1;
    const unsigned key = Member(c, 1);
    const uint32_t value = In(c, 4);
    if (!Valid(c, key, value))
        return kRefused;
    if (c.row.id != 264 && !TrySwitchOn(c, switchKey, key, value))
        return kRefused;
    Set(c, key, value);
    Set(c, switchKey, In(c, 28));
    return 1;
}

int32_t SetDuplex(Call& c) {
    SettingsContext* ctx = c.context;
    const uint32_t type = In(c, 4);
    if (ModelTestFeature(ctx, 2) && StoreIsDuplexLocked(ctx)) {
        const int32_t n = ApiGetCapsCore(&c.session, 104, nullptr);
        std::vector<uint32_t> types(n > 0 ? static_cast<size_t>(n) : 0);
        if (n > 0 && ApiGetCapsCore(&c.session, 104, types.data()) != n) {
            ApiSetLastError(&c.session, QORVDRV_ERROR_FAILED);
            return kRefused;
        }
        if (std::find(types.begin(), types.end(), type) == types.end())
            return kRefused;
    }
    unsigned switchKey = 0;
    if (SwitchedOff(c, &switchKey)) {
        DmSetDuplexField(ctx->devmode, ctx);
        return 1;
    }
    if (!Valid(c, Key::rdmDuplexType, type) || !TrySwitchOn(c, switchKey, Key::rdmDuplexType, type))
        return kRefused;
    const bool margins = type >= 1 && type <= 3;
    const DWORD odd = ItemUserToDots(1, In(c, 8), 1200), even = ItemUserToDots(1, In(c, 12), 1200);
    if (margins && (!Valid(c, Key::rdmMarginOdd, odd) || !Valid(c, Key::rdmMarginEven, even)))
        return kRefused;
    Set(c, Key::rdmDuplexType, type);
    Set(c, switchKey, In(c, 28));
    DmSetDuplexField(ctx->devmode, ctx);
    if (margins) {
        Set(c, Key::rdmFuncSelectMargin, 1);
        Set(c, Key::rdmMarginOdd, odd);
        Set(c, Key::rdmMarginEven, even);
    }
    return 1;
}

// The N-up kind a type belongs to; 0 leaves the kind as it is.
uint32_t NupKindOf(uint32_t type) {
    switch (type) {
    case 1:
    case 2:
    case 3:
        return 1;
    case 33:
    case 34:
    case 37:
    case 38:
        return 2;
    case 65:
    case 66:
    case 69:
    case 70:
        return 3;
    case 97:
    case 98:
    case 101:
    case 102:
        return 4;
    case 129:
    case 130:
        return 11;
    case 161:
    case 162:
    case 163:
        return 10;
    case 32769:
    case 32770:
    case 32771:
    case 32772:
        return 9;
    default:
        return 0;
    }
}

int32_t SetNup(Call& c) {
    SettingsContext* ctx = c.context;
    if (!LayoutAllowed(c, kNupLayouts))
        return kRefused;
    const uint32_t type = In(c, 4);
    if (ModelTestFeature(ctx, 2) && StoreIsNupKindLocked(ctx) && type == 0)
        return kRefused;
    unsigned switchKey = 0;
    if (SwitchedOff(c, &switchKey))
        return 1;
    if (!Valid(c, Key::rdmNUPType, type))
        return kRefused;
    const uint64_t kind = Get(c, Key::rdmNUPPOSTKind);
    const uint32_t newKind = NupKindOf(type);
    if (newKind != 0) {
        if ((newKind == 10 || newKind == 11) && c.session.version < 15)
            return kRefused;
        // A description without the post-kind (no item, no options) has nothing to refuse.
        const int kindCheck = DmIsKeyValueValid(Key::rdmNUPPOSTKind, newKind, ctx);
        if (kindCheck != 1 && kindCheck != 2 && kindCheck != 3)
            return kRefused;
        Set(c, Key::rdmNUPPOSTKind, newKind);
    }
    const bool withLine = c.version >= 2 && type < 32769;
    if (!TrySwitchOn(c, switchKey, Key::rdmNUPType, type) ||
        (withLine && !Valid(c, Key::rdmNUPLine, In(c, 8)))) {
        Set(c, Key::rdmNUPPOSTKind, kind);
        return kRefused;
    }
    Set(c, Key::rdmNUPType, type);
    if (withLine)
        Set(c, Key::rdmNUPLine, In(c, 8));
    Set(c, switchKey, In(c, 28));
    return 1;
}

// A custom size within the bounds the capabilities give: 16-bit below version 16.
bool UserSizeInRange(Call& c, uint32_t width, uint32_t length) {
    if (width == 0 || length == 0)
        return false;
    if (c.session.version < 16) {
        uint16_t most[2] = {}, least[2] = {};
        ApiGetCapsCore(&c.session, 13, most);
        ApiGetCapsCore(&c.session, 14, least);
        const auto w = static_cast<uint16_t>(width), l = static_cast<uint16_t>(length);
        return width <= 0xFFFF && length <= 0xFFFF && w >= least[0] && w <= most[0] &&
               l >= least[1] && l <= most[1];
    }
    int32_t most[2] = {}, least[2] = {};
    ApiGetCapsCore(&c.session, 124, most);
    ApiGetCapsCore(&c.session, 125, least);
    const auto w = static_cast<int32_t>(width), l = static_cast<int32_t>(length);
    return w >= least[0] && w <= most[0] && l >= least[1] && l <= most[1];
}

int32_t SetPaper(Call& c) {
    SettingsContext* ctx = c.context;
    const uint32_t paper = In(c, 4);
    if (!LayoutAllowed(c, kPaperLayouts) || !Valid(c, Key::dmPaperSize, paper))
        return kRefused;
    if (paper != kUserPaper) {
        Set(c, Key::dmPaperSize, paper);
        AddFields(c, kDmPaperSize, kDmPaperLength | kDmPaperWidth);
        ApiDeriveSizeKeys(ctx);
        return 1;
    }
    uint32_t width = In(c, 8), length = In(c, 12);
    if (!UserSizeInRange(c, width, length))
        return kRefused;
    if (c.version >= 2 && !Valid(c, Key::rdmPaperFreeSizeOrient, In(c, 16)))
        return kRefused;
    if (length < width) {
        std::swap(width, length);
        std::memcpy(c.record + 8, &width, 4);
        std::memcpy(c.record + 12, &length, 4);
    }
    Set(c, Key::dmPaperSize, paper);
    const DWORD w =
        ItemDisplayUnitToDots(ctx, Key::rdmPaperFreeSizeWidth, static_cast<LONG>(width));
    const DWORD l =
        ItemDisplayUnitToDots(ctx, Key::rdmPaperFreeSizeLength, static_cast<LONG>(length));
    Set(c, Key::rdmPaperFreeSizeWidth, w);
    Set(c, Key::rdmPaperFreeSizeLength, l);
    const bool over = w > 32760 || l > 32760;
    Set(c, Key::rdmFuncSelectFreeShortOver, over ? 1 : 0);
    DEVMODEW pub;
    std::memcpy(&pub, ctx->devmode, sizeof pub);
    pub.dmPaperWidth = over ? 0 : static_cast<short>(width);
    pub.dmPaperLength = over ? 0 : static_cast<short>(length);
    pub.dmFields = over ? (pub.dmFields | kDmPaperSize) & ~(kDmPaperLength | kDmPaperWidth)
                        : (pub.dmFields | kDmPaperLength | kDmPaperWidth) & ~kDmPaperSize;
    std::memcpy(ctx->devmode, &pub, sizeof pub);
    ApiSyncPaperAndResolution(ctx);
    if (c.version >= 2)
        Set(c, Key::rdmPaperFreeSizeOrient, In(c, 16));
    ApiDeriveSizeKeys(ctx);
    return 1;
}

// ---- VERIFY.

bool Is(const Call& c, size_t at, unsigned key) {
    return In(c, at) == static_cast<uint32_t>(Get(c, key));
}

// Steps common to the switchable commands: 1 holds, 0 fails, -1 go on comparing.
int SwitchSteps(const Call& c) {
    const unsigned switchKey = ApiFindSwitchKey(c.row.id, nullptr);
    if (switchKey == 0)
        return 0;
    if (In(c, 28) == 0)
        return 1;
    return Get(c, switchKey) == 0 ? 0 : -1;
}

bool VerifyPaper(const Call& c) {
    if (!Is(c, 4, Key::dmPaperSize))
        return false;
    if (In(c, 4) != kUserPaper)
        return true;
    if (Get(c, Key::rdmFuncSelectFreeShortOver) == 0 &&
        !(Is(c, 8, Key::dmPaperWidth) && Is(c, 12, Key::dmPaperLength)))
        return false;
    SettingsContext* ctx = c.context;
    if (ItemDisplayUnitToDots(ctx, Key::rdmPaperFreeSizeWidth, static_cast<LONG>(In(c, 8))) !=
            Get(c, Key::rdmPaperFreeSizeWidth) ||
        ItemDisplayUnitToDots(ctx, Key::rdmPaperFreeSizeLength, static_cast<LONG>(In(c, 12))) !=
            Get(c, Key::rdmPaperFreeSizeLength))
        return false;
    return c.version < 2 || Is(c, 16, Key::rdmPaperFreeSizeOrient);
}

// ---- GET.

int32_t GetPaper(Call& c) {
    if (!LayoutAllowed(c, kPaperLayouts)) {
        ApiSetLastError(&c.session, 6);
        return kRefused;
    }
    const int32_t size = LayoutOf(kPaperLayouts, c.version).size;
    if (c.record == nullptr)
        return size;
    const uint64_t paper = Get(c, Key::dmPaperSize);
    Out(c, 4, paper);
    Out(c, 8, Get(c, Key::dmPaperWidth));
    Out(c, 12, Get(c, Key::dmPaperLength));
    Out(c, 16, 0);
    if (paper == kUserPaper && Get(c, Key::rdmFuncSelectFreeShortOver) != 0) {
        Out(c, 8,
            ItemDotsToDisplayUnit(c.context, Key::rdmPaperFreeSizeWidth,
                                  static_cast<LONG>(Get(c, Key::rdmPaperFreeSizeWidth))));
        Out(c, 12,
            ItemDotsToDisplayUnit(c.context, Key::rdmPaperFreeSizeLength,
                                  static_cast<LONG>(Get(c, Key::rdmPaperFreeSizeLength))));
    }
    if (c.version >= 2 && paper == kUserPaper)
        Out(c, 16, Get(c, Key::rdmPaperFreeSizeOrient));
    return size;
}

int32_t GetNup(Call& c) {
    if (!LayoutAllowed(c, kNupLayouts)) {
        ApiSetLastError(&c.session, 6);
        return kRefused;
    }
    if (c.record == nullptr)
        return kValueRecord;
    Out(c, 4, Get(c, Key::rdmNUPType));
    Out(c, 28, Get(c, Key::rdmFuncSelectNup));
    if (c.version >= 2)
        Out(c, 8, Get(c, Key::rdmNUPLine));
    return kValueRecord;
}

int32_t GetDuplex(Call& c) {
    if (c.record == nullptr)
        return kValueRecord;
    Out(c, 4, Get(c, Key::rdmDuplexType));
    const bool margins = Get(c, Key::rdmFuncSelectMargin) != 0;
    Out(c, 8, margins ? ItemDotsToUser(1, static_cast<DWORD>(Get(c, Key::rdmMarginOdd)), 1200) : 0);
    Out(c, 12,
        margins ? ItemDotsToUser(1, static_cast<DWORD>(Get(c, Key::rdmMarginEven)), 1200) : 0);
    Out(c, 28, Get(c, Key::rdmFuncSelectDuplex));
    return kValueRecord;
}

} // namespace

int ApiResolutionKind(SettingsContext* context) {
    const DescItemNode* node = ApiGetEffectiveItemNode(Key::rdmDstResolutionW, context);
    if (node == nullptr)
        return -1;
    const uint16_t type = node->uiType & ~DESC_UI_MODIFIERS;
    if (type == DESC_UI_PICKONE && node->valueData != nullptr)
        return 0;
    if (type == DESC_UI_NUMERIC && ItemGetValue(context, Key::rdmDstResolutionW, nullptr) != 0)
        return 1;
    return -1;
}

int32_t ApiStatusSetHandler(ApiStatusCall& c) {
    switch (c.row.id) {
    case 7:
        return SetPaper(c);
    case 14:
        return SetNup(c);
    case 15:
        return SetDuplex(c);
    case 20:
    case 21:
    case 51:
    case 264:
        return SetSwitched(c);
    default:
        return SetValue(c);
    }
}

int32_t ApiStatusVerifyHandler(ApiStatusCall& c) {
    bool holds = false;
    switch (c.row.id) {
    case 7:
        holds = VerifyPaper(c);
        break;
    case 14: {
        const int step = SwitchSteps(c);
        holds = step >= 0 ? step == 1
                          : (c.version < 2 || In(c, 4) > 0x8000 || Is(c, 8, Key::rdmNUPLine));
        break;
    }
    case 15:
    case 20:
    case 21:
    case 51:
        holds = SwitchSteps(c) != 0;
        break;
    case 264: {
        const int step = SwitchSteps(c);
        holds = step >= 0 ? step == 1
                          : Is(c, 28, Key::rdmFuncSelectTonerSave) && Is(c, 4, Key::rdmTonerSave);
        break;
    }
    default:
        holds = Is(c, 4, Main(c));
        break;
    }
    return holds ? 1 : -1;
}

int32_t ApiStatusGetHandler(ApiStatusCall& c) {
    switch (c.row.id) {
    case 7:
        return GetPaper(c);
    case 14:
        return GetNup(c);
    case 15:
        return GetDuplex(c);
    default:
        break;
    }
    if (c.record == nullptr)
        return kValueRecord;
    const uint32_t id = c.row.id;
    const bool switched = id == 20 || id == 21 || id == 51 || id == 264;
    Out(c, 4, Get(c, switched ? Member(c, 1) : Main(c)));
    if (switched)
        Out(c, 28, Get(c, ApiFindSwitchKey(id, nullptr)));
    return kValueRecord;
}
