// Paper geometry: the source and output paper keys in device dots from the public fields, the
// description's paper data and the custom sizes; the resolution keys; dmDuplex and dmMediaType
// from the private settings.
#include "common/rules/desc_query.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/api_services.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/cond_computed.h"
#include "common/rules/devmode_fields.h"
#include "common/rules/devmode_validate.h"
#include "common/storage/paper_geometry.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/settings/library_builds.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/paper_queries.h"
#include "common/storage/user_lists.h"
#include "common/settings/module_seam.h"
#include "win/windows.h"

#include <algorithm>
#include <utility>

namespace {

// A custom side longer than this many 1,200-dpi dots no longer fits dmPaperLength/Width.
constexpr LONG kOversizeDots = 154771;

uint64_t Get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}
// A negative value is passed on sign-extended to 64 bits, so code here that reads a signed key
// back narrows it to SHORT first to recover the sign.
void Set(SettingsContext* ctx, unsigned key, int64_t value) {
    ItemSetValue(ctx, key, static_cast<uint64_t>(value));
}
bool Landscape(SettingsContext* ctx) {
    return static_cast<SHORT>(Get(ctx, Key::dmOrientation)) == 2;
}

// The printable area of a paper option and the paper's size, in dots.
struct DmPaperArea {
    LONG left, top, right, bottom;
    LONG paperWidth, paperHeight;
};
// On failure `area` is left untouched, so callers start from a zeroed one.
bool FindArea(SettingsContext* ctx, unsigned option, DmPaperArea* area) {
    DescPaperRect rect{};
    DescPaperDims paper{};
    if (!DescGetPaperArea(ctx, &rect, &paper, option)) {
        return false;
    }
    *area = {rect.left, rect.top, rect.right, rect.bottom, paper.width, paper.height};
    return true;
}

// The paper item of the description and the option node of a paper option value.
const DescPaperOption* FindPaperOption(SettingsContext* ctx, uint64_t option) {
    const DescItemNode* node = DescGetItem(Key::dmPaperSize, ctx);
    // The low 12 bits of uiType hold the kind of item. Only a page picker's options may be read as
    // DescPaperOption, so the cast further down depends on this test.
    if (node == nullptr || (node->uiType & 0x0FFF) != DESC_UI_PICKPAGE) {
        return nullptr;
    }
    for (auto* o = static_cast<const DescOptionNode*>(node->valueData); o; o = o->next) {
        if (o->value == option) {
            return reinterpret_cast<const DescPaperOption*>(o);
        }
    }
    return nullptr;
}

// The description's size of a paper option in tenths of a millimetre for the current
// orientation; false when the description has no such paper.
bool PaperSizeOfOption(SettingsContext* ctx, uint64_t option, LONG* width, LONG* length) {
    const DescPaperOption* paper = FindPaperOption(ctx, option);
    if (paper == nullptr) {
        return false;
    }
    *width = paper->width;
    *length = paper->height;
    if (Landscape(ctx)) {
        std::swap(*width, *length);
    }
    return true;
}

// The custom-size row of a paper (loaded and refreshed from the user-size keys); -1 for a
// paper that is not a custom size.
int CustomRow(SettingsContext* ctx, LONG paper) {
    // A row of 0 or more also tells the callers that the work area exists: they index
    // work->freeSizes with it and don't test the pointer again.
    if (!DmIsCustomPaperId(paper) || ctx->work == nullptr) {
        return -1;
    }
    // The rows are loaded before the paper is looked up, and the row found is then refreshed, so
    // callers must read freeSizes only after this returns.
    ListLoadAllFreeSizes(ctx);
    const int row = ListPaperIdToRow(static_cast<unsigned>(paper), ctx);
    ListStoreUserSizeRow(ctx, static_cast<unsigned>(paper), row);
    return row;
}

// Custom-size limits apply in the display unit; a side outside them becomes the limit.
LONG ClampToLimits(SettingsContext* ctx, unsigned limitKey, LONG dots) {
    DWORD low = 0;
    DWORD high = 0;
    // An upper limit of 0 counts as no limit at all, and the side passes unchanged.
    if (!ItemGetCustomSizeLimits(ctx, limitKey, &low, &high) || high == 0) {
        return dots;
    }
    // The conversion serves the comparison only. A side within the limits returns in its original
    // dots and so picks up no rounding from a trip through the display unit.
    const DWORD shown = ItemDotsToDisplayUnit(ctx, 0, dots);
    if (shown < low) {
        return static_cast<LONG>(ItemDisplayUnitToDots(ctx, 0, static_cast<LONG>(low)));
    }
    if (shown > high) {
        return static_cast<LONG>(ItemDisplayUnitToDots(ctx, 0, static_cast<LONG>(high)));
    }
    return dots;
}

// Zero or negative input gives 0, which also keeps a negative side from becoming a huge DWORD in
// the casts below.
LONG DotsAt(LONG dots1200, LONG dpi) {
    if (dots1200 <= 0 || dpi <= 0) {
        return 0;
    }
    return static_cast<LONG>(
        ItemMulDiv(static_cast<DWORD>(dots1200), kSettingsDpi, static_cast<DWORD>(dpi)));
}
// The caller must have ruled out oversize sides first: 154,771 dots are 154,771 / 1,200 x 254,
// about 32,760 tenths of a millimetre, just under the SHORT maximum of 32,767.
SHORT TenthsMm(LONG dots1200) {
    return static_cast<SHORT>(
        ItemDotsToUser(kUnitMetric, static_cast<DWORD>(dots1200), kSettingsDpi));
}

// The six paper keys from `first` on (source 40-45, output 47-52): length, width, printable
// length and width, x and y offsets, in dots.
void WritePaperKeys(SettingsContext* ctx, unsigned first, int64_t length, int64_t width,
                    int64_t printableLength, int64_t printableWidth, const DmPaperArea& a) {
    const int64_t values[] = {length, width, printableLength, printableWidth, a.left, a.top};
    for (unsigned i = 0; i < 6; ++i) {
        Set(ctx, first + i, values[i]);
    }
}

// WritePaperKeys and the copy loops address these keys as first key plus 0 to 5, so each group
// must stay consecutive. Renumbering that moves the last key of a group stops the build here.
static_assert(Key::rdmSrcYOffset == Key::rdmSrcPaperLengthDot + 5);
static_assert(Key::rdmDstYOffset == Key::rdmDstPaperLengthDot + 5);

// Keys 40-45 of a custom size: the printable area keeps the margins of the area on both sides.
void WriteSrcKeys(SettingsContext* ctx, LONG length, LONG width, const DmPaperArea& a) {
    // The arithmetic is done in 64 bits so that doubling a margin can't overflow a LONG. With a
    // length of 7,016 and a top margin of 100 the printable length is 6,816; an empty area makes
    // the whole sheet printable.
    WritePaperKeys(ctx, Key::rdmSrcPaperLengthDot, length, width,
                   int64_t{length} - 2 * int64_t{a.top}, int64_t{width} - 2 * int64_t{a.left}, a);
}

// Source side of the geometry: the paper value is mapped to a description option and its area
// looked up, then a custom size takes its sides from its row and any other paper from the
// description. Both ways end by updating the public paper fields. `swap` asks for a custom size to
// be turned in landscape. The resolution keys must be current before the call, since a custom size
// is scaled by them.
void SyncPaperDimensions(LONG paper, unsigned key, SettingsContext* ctx, SettingsBuffer* buffer,
                         bool swap) {
    if (ctx == nullptr || buffer == nullptr) {
        return;
    }
    DEVMODEW& pub = buffer->devmode.pub;
    SettingItem* item = ItemFind(ctx, key);
    // Areas are listed by the description's option number, not by the stored paper value. If the
    // key has no item, the value itself serves as the option.
    const uint64_t option = item ? ItemMapToOption(ctx, item, static_cast<uint64_t>(paper))
                                 : static_cast<uint64_t>(paper);
    DmPaperArea area{};
    const bool found = FindArea(ctx, static_cast<unsigned>(option), &area);
    // Cleared before the branches, so a change from an oversize custom paper to a described one
    // doesn't leave the mark standing, even when the described branch returns early.
    Set(ctx, Key::rdmFuncSelectFreeShortOver, 0);
    if (DmIsCustomPaperId(paper)) {
        const int row = CustomRow(ctx, paper);
        const LONG r = static_cast<LONG>(static_cast<SHORT>(Get(ctx, Key::rdmDstResolutionW)));
        // An unknown row starts with sides of 0, which the limits below may still raise to their
        // minimum.
        LONG l = row >= 0 ? ctx->work->freeSizes[row].length : 0;
        LONG w = row >= 0 ? ctx->work->freeSizes[row].width : 0;
        if (row >= 0) {
            ListRowToFreeSizeSrcKeys(ctx, row);
        }
        // Clamping comes before any turn, because each limit belongs to the width or the length as
        // the row states it.
        w = ClampToLimits(ctx, Key::wdmFreeSizeWidth, w);
        l = ClampToLimits(ctx, Key::wdmFreeSizeLength, l);
        const bool alwaysTurned = CtxBuilds().sourcePaperAlwaysTurned;
        // In builds with sourcePaperAlwaysTurned landscape alone turns the paper; in the others
        // the caller must ask for it through `swap`.
        const bool turned = (swap || alwaysTurned) && Landscape(ctx);
        if (turned) {
            std::swap(l, w);
        }
        const bool oversize = l > kOversizeDots || w > kOversizeDots;
        Set(ctx, Key::rdmFuncSelectFreeShortOver, oversize ? 1 : 0);
        // Both sides are scaled by the one horizontal resolution read above. If the description
        // has no area for the option, the margins are 0.
        WriteSrcKeys(ctx, DotsAt(l, r), DotsAt(w, r), found ? area : DmPaperArea{});
        // The turn is undone for the public fields unless the build always turns. For a landscape
        // row 5,000 wide and 8,000 long with `swap` set, the source keys are computed from length
        // 5,000 and width 8,000, while dmPaperLength is computed from 8,000 again.
        if (turned && !alwaysTurned) {
            std::swap(l, w);
        }
        // A side this long would be cut off in a SHORT, so the public sides are zeroed and their
        // field bits cleared; the dot keys written above still carry the real size.
        if (oversize) {
            pub.dmPaperLength = 0;
            pub.dmPaperWidth = 0;
            pub.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
        } else {
            // Modules get the first say over the public sides; the computed ones are stored only
            // when none of them marks the event as handled.
            ModPaperEvent event{&pub, 0};
            CtxNotifyModules(ctx, kModEventPaperToPublic, &event);
            if (!event.handled) {
                pub.dmPaperLength = TenthsMm(l);
                pub.dmPaperWidth = TenthsMm(w);
            }
            // Sides a module wrote (the size typed in inches) count as much as these.
            pub.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        }
    } else {
        // A paper that is invalid or has no area leaves the source keys and the public fields as
        // they were.
        if (!DmIsPaperSizeValid(static_cast<SHORT>(paper), ctx) || !found) {
            return;
        }
        // The printable size is the distance between the edges of the area, so opposite margins
        // may differ here, unlike in a custom size.
        WritePaperKeys(ctx, Key::rdmSrcPaperLengthDot, area.paperHeight, area.paperWidth,
                       int64_t{area.bottom} - area.top, int64_t{area.right} - area.left, area);
        LONG width = 0;
        LONG length = 0;
        if (PaperSizeOfOption(ctx, option, &width, &length)) {
            pub.dmPaperLength = static_cast<SHORT>(length);
            pub.dmPaperWidth = static_cast<SHORT>(width);
        }
        // The sides are filled in for information, but with their bits cleared it is DM_PAPERSIZE,
        // set below, that names the paper. CondCheckResolutionFit tests these bits to tell a typed
        // size from a named one.
        pub.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    }
    pub.dmFields |= DM_PAPERSIZE;
}

// Output side of the geometry, to be run after the source side, since a same-size output copies
// the source keys as they stand. There are three outcomes: a copy of the source, a custom size
// scaled from its row, or a described paper looked up afresh. `buffer` is only tested for null; no
// public field is written here directly.
void SyncOutputPaper(LONG paper, unsigned key, SettingsContext* ctx, SettingsBuffer* buffer,
                     bool swap) {
    if (ctx == nullptr || buffer == nullptr) {
        return;
    }
    DescPaperDims out{};
    // If the size can't be found, the two millimetre keys keep their previous values.
    if (DescGetOutputPaperSize(ctx, &out)) {
        Set(ctx, Key::rdmDstPaperLengthMM, out.height);
        Set(ctx, Key::rdmDstPaperWidthMM, out.width);
    }
    const LONG source = static_cast<SHORT>(Get(ctx, Key::dmPaperSize));
    const bool fromSource = CtxBuilds().outputPaperFromSource;
    if (DmIsSameSizeOutput(paper) && fromSource) {
        // The output paper is the source paper as computed, whatever kind of paper it is.
        for (unsigned i = 0; i < 6; ++i) {
            Set(ctx, Key::rdmDstPaperLengthDot + i,
                static_cast<int64_t>(Get(ctx, Key::rdmSrcPaperLengthDot + i)));
        }
        const int row = CustomRow(ctx, source);
        if (row >= 0) {
            ListRowToFreeSizeKeys(ctx, row);
        }
        return;
    }
    if (DmIsSameSizeOutput(paper)) {
        // Builds without outputPaperFromSource copy the keys for a custom source only, and don't
        // load the free-size keys from its row as the branch above does.
        if (DmIsCustomPaperId(source)) {
            for (unsigned i = 0; i < 6; ++i) {
                Set(ctx, Key::rdmDstPaperLengthDot + i,
                    static_cast<int64_t>(Get(ctx, Key::rdmSrcPaperLengthDot + i)));
            }
            return;
        }
        // A described source paper goes on through the lookup below as if it had been chosen for
        // the output.
        paper = source;
    }
    SettingItem* item = ItemFind(ctx, key);
    SettingItem* paperItem = ItemFind(ctx, Key::dmPaperSize);
    // The output key's own mapping is used when it knows the value. Otherwise dmPaperSize maps it,
    // which matters after the substitution above, where the value comes from the source paper's
    // key.
    SettingItem* mapper =
        item && ItemIsStoredValueMapped(ctx, item, static_cast<uint64_t>(paper)) ? item : paperItem;
    const uint64_t option = mapper ? ItemMapToOption(ctx, mapper, static_cast<uint64_t>(paper))
                                   : static_cast<uint64_t>(paper);
    DmPaperArea area{};
    const bool found = FindArea(ctx, static_cast<unsigned>(option), &area);
    if (DmIsCustomPaperId(paper)) {
        const int row = CustomRow(ctx, paper);
        // Here the two directions have separate resolutions: the length is scaled by the vertical
        // one and the width by the horizontal one.
        const LONG rw = static_cast<SHORT>(Get(ctx, Key::rdmDstResolutionW));
        const LONG rh = static_cast<SHORT>(Get(ctx, Key::rdmDstResolutionH));
        if (row >= 0) {
            ListRowToFreeSizeKeys(ctx, row);
        }
        LONG l = row >= 0 ? ctx->work->freeSizes[row].length : 0;
        LONG w = row >= 0 ? ctx->work->freeSizes[row].width : 0;
        const bool rowTurned = row >= 0 && ctx->work->freeSizes[row].orientation == 2;
        // The conditional binds last: builds with outputPaperFromSource follow the row's own
        // orientation, and the others turn only when `swap` is set and the page is landscape.
        if (fromSource ? rowTurned : swap && Landscape(ctx)) {
            std::swap(l, w);
        }
        if (!found) {
            area = DmPaperArea{};
        }
        const LONG length = DotsAt(l, rh);
        const LONG width = DotsAt(w, rw);
        WritePaperKeys(ctx, Key::rdmDstPaperLengthDot, length, width,
                       int64_t{length} - 2 * int64_t{area.top},
                       int64_t{width} - 2 * int64_t{area.left}, area);
    } else {
        // Returning here keeps the former output keys in dots, although the millimetre keys may
        // already have been renewed.
        if (!DmIsPaperSizeValid(static_cast<SHORT>(paper), ctx) || !found) {
            return;
        }
        WritePaperKeys(ctx, Key::rdmDstPaperLengthDot, area.paperHeight, area.paperWidth,
                       int64_t{area.bottom} - area.top, int64_t{area.right} - area.left, area);
    }
}

} // namespace

namespace {
// The resolution code (key 152) follows the print quality a device mode asks, where the
// description lists the resolutions by code: the code's rules set the resolution keys again
// whenever the rules run, so it must not name another resolution. A code already of that
// resolution stays; else the first offered one.
void FollowResolutionCode(SettingsContext* context, int64_t dpi) {
    // Zero and the negative quality constants of a device mode name no resolution in dots, so they
    // can't choose a code.
    if (dpi <= 0 || DescGetItemType(Key::rdmDstResolutionW, context) != DESC_UI_NUMERIC) {
        return;
    }
    SettingItem* item = ItemFind(context, Key::rdmDstResolutionBoth);
    if (item == nullptr || DescGetItem(Key::rdmDstResolutionBoth, context) == nullptr) {
        return;
    }
    const ResolutionEntry* current =
        DescFindResolution(static_cast<int>(Get(context, Key::rdmDstResolutionBoth)));
    // Only the horizontal resolution is compared, so a code with a different vertical one also
    // counts as matching and stays.
    if (current != nullptr && current->xDpi == dpi) {
        return;
    }
    const auto x = static_cast<unsigned>(dpi);
    // A code of 0 ends the search. If no candidate is offered, the previous code remains.
    for (int code = DescFindResolutionByDpi(x); code != 0;
         code = DescNextResolutionByDpi(x, code)) {
        const int offered = DmIsItemValueOffered(item, Key::rdmDstResolutionBoth,
                                                 static_cast<uint64_t>(code), context);
        if (offered == 1 || offered == 5) {
            Set(context, Key::rdmDstResolutionBoth, code);
            return;
        }
    }
}
} // namespace

void DmSyncResolutionFromQuality(SettingsBuffer*, SettingsContext* context) {
    if (context == nullptr) {
        return;
    }
    // Read as a signed SHORT because dmPrintQuality may hold a negative constant such as
    // DMRES_HIGH (-4). Such a value is copied to the three keys, but FollowResolutionCode ignores
    // it.
    const auto q = static_cast<int64_t>(static_cast<SHORT>(Get(context, Key::dmPrintQuality)));
    Set(context, Key::dmYResolution, q);
    Set(context, Key::rdmDstResolutionW, q);
    Set(context, Key::rdmDstResolutionH, q);
    FollowResolutionCode(context, q);
}

// The reverse of DmSyncResolutionFromQuality. The resolution code is not adjusted in this
// direction.
void DmSyncResolutionFromKey(SettingsBuffer*, SettingsContext* context) {
    if (context == nullptr) {
        return;
    }
    const auto r = static_cast<int64_t>(static_cast<SHORT>(Get(context, Key::rdmDstResolutionW)));
    Set(context, Key::rdmDstResolutionH, r);
    Set(context, Key::dmPrintQuality, r);
    Set(context, Key::dmYResolution, r);
}

void DmSetSrcPaperFromDimensions(SettingsBuffer* buffer, SettingsContext* context) {
    if (context == nullptr || buffer == nullptr) {
        return;
    }
    // Scaling uses the print quality, so the resolution keys have to be synchronised before this
    // is called.
    const LONG r = static_cast<SHORT>(Get(context, Key::dmPrintQuality));
    SettingItem* item = ItemFind(context, Key::dmPaperSize);
    DmPaperArea area{};
    // 256 is the user-defined paper size, whose area supplies the margins. Without an item or an
    // area the margins are 0.
    if (item &&
        !FindArea(context, static_cast<unsigned>(ItemMapToOption(context, item, 256)), &area)) {
        area = DmPaperArea{};
    }
    const DEVMODEW& pub = buffer->devmode.pub;
    // Negative public sides and qualities are raised to 0 before the unsigned casts. A
    // dmPaperLength of 2970 at 600 dpi gives about 7,016 dots (2970 / 254 x 600).
    const LONG length = static_cast<LONG>(
        ItemUserToDots(kUnitMetric, static_cast<DWORD>(std::max<LONG>(pub.dmPaperLength, 0)),
                       static_cast<DWORD>(std::max<LONG>(r, 0))));
    const LONG width = static_cast<LONG>(
        ItemUserToDots(kUnitMetric, static_cast<DWORD>(std::max<LONG>(pub.dmPaperWidth, 0)),
                       static_cast<DWORD>(std::max<LONG>(r, 0))));
    WriteSrcKeys(context, length, width, area);
}

void DmSetSrcPaper(LONG paper, unsigned key, SettingsContext* context, SettingsBuffer* buffer) {
    SyncPaperDimensions(paper, key, context, buffer, false);
}
void DmSetSrcPaperOriented(LONG paper, unsigned key, SettingsContext* context,
                           SettingsBuffer* buffer) {
    SyncPaperDimensions(paper, key, context, buffer, true);
}
// With no turn requested, a custom output paper is turned only by its row's orientation, and only
// in builds with outputPaperFromSource.
void DmSetDstPaper(LONG paper, unsigned key, SettingsContext* context, SettingsBuffer* buffer) {
    SyncOutputPaper(paper, key, context, buffer, false);
}

void DmSetDuplexField(SettingsBuffer* buffer, SettingsContext* context) {
    if (context == nullptr || buffer == nullptr) {
        return;
    }
    DEVMODEW& pub = buffer->devmode.pub;
    // The duplex switch comes first: when it is off, the binding is not consulted.
    if (Get(context, Key::rdmFuncSelectDuplex) == 0) {
        pub.dmDuplex = DMDUP_SIMPLEX;
        return;
    }
    // With this key set, a public value that is neither of the two duplex modes is left alone, and
    // the binding doesn't switch duplex on.
    if (Get(context, Key::wdmCustomFunc0) != 0 && pub.dmDuplex != DMDUP_VERTICAL &&
        pub.dmDuplex != DMDUP_HORIZONTAL) {
        return;
    }
    const auto binding = static_cast<LONG>(Get(context, Key::rdmDuplexType));
    const bool landscape = Landscape(context);
    if (binding == 0) {
        pub.dmDuplex = DMDUP_SIMPLEX;
    } else if (ModelFixedSetHas(0, binding)) {
        pub.dmDuplex = landscape ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
    } else {
        pub.dmDuplex = landscape ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
    }
}

void DmSetMediaTypeField(SettingsBuffer* buffer, SettingsContext* context) {
    if (context != nullptr && buffer != nullptr) {
        buffer->devmode.pub.dmMediaType = static_cast<DWORD>(Get(context, Key::rdmMediaType));
    }
}

// Collation is available when key 119 has more than one value available now, or one that is
// not 0.
BOOL DmIsCollateAvailable(SettingsContext* context) {
    DWORD count = 0;
    // The list is fetched in two calls: without a buffer the answer must be 1 and the count is
    // returned, and with a buffer the answer must be 0. Any other answer means no collation.
    if (CmdListSupportedValues(context, Key::rdmSortType, 0, nullptr, &count) != 1 || count == 0) {
        return 0;
    }
    // Without GMEM_MOVEABLE the memory is fixed, so the returned handle can be used directly as a
    // pointer.
    auto* values = static_cast<uint32_t*>(GlobalAlloc(GMEM_ZEROINIT, count * sizeof(uint32_t)));
    if (values == nullptr) {
        return 0;
    }
    DWORD listed = 0;
    BOOL available = 0;
    if (CmdListSupportedValues(context, Key::rdmSortType, count, values, &listed) == 0) {
        // The number filled in by the second call decides: a list of just 0 gives no, a list of
        // just 2 gives yes, and 0 with 1 gives yes.
        available = listed > 1 || (listed == 1 && values[0] != 0);
    }
    GlobalFree(values);
    return available;
}

// ---- Whether the page fits the print resolution.

namespace {

constexpr uint64_t kFitDots = 30708;
constexpr uint64_t kFitDotsLarge = 32124;
constexpr uint16_t kFallbackResolution = 600;

// The width key directly follows the length key in both groups, so one key number is enough to
// test both sides.
bool BothWithin(SettingsContext* ctx, unsigned lengthKey, uint64_t limit) {
    return Get(ctx, lengthKey) <= limit && Get(ctx, lengthKey + 1) <= limit;
}

} // namespace

int CondDstPaperFitsDots(SettingsContext* context) {
    return BothWithin(context, Key::rdmDstPaperLengthDot, kFitDots) ? 1 : 0;
}
int CondDstPaperFitsLarge(SettingsContext* context) {
    return BothWithin(context, Key::rdmDstPaperLengthDot, kFitDotsLarge) ? 1 : 0;
}
int CondSrcPaperFitsLarge(SettingsContext* context) {
    return BothWithin(context, Key::rdmSrcPaperLengthDot, kFitDotsLarge) ? 1 : 0;
}

// Measures the source paper after enlargement. Scaling takes precedence over page multiplication,
// and scale type 2 is not applied as scaling but still lets the multiplication branch run.
int CondScaledPaperFitsDots(SettingsContext* context) {
    uint64_t w = Get(context, Key::rdmSrcPaperLengthDot + 1);
    uint64_t l = Get(context, Key::rdmSrcPaperLengthDot);
    const uint64_t scaleType = Get(context, Key::rdmScaleType);
    if (Get(context, Key::rdmFuncSelectScale) != 0 && scaleType != 2) {
        const uint64_t h = Get(context, Key::rdmScaleH);
        // The factors are percentages: a width of 20,000 dots at 150 becomes 30,000 and fits
        // within 30,708, while at 160 it becomes 32,000 and doesn't. Scale type 1 applies the
        // horizontal factor to both sides.
        w = w * h / 100;
        l = l * (scaleType == 1 ? h : Get(context, Key::rdmScaleV)) / 100;
    } else if (Get(context, Key::rdmFuncSelectNup) != 0 && Get(context, Key::rdmNUPPOSTKind) == 9 &&
               Get(context, Key::rdmNUPType) > 0x8000) {
        const uint64_t v = Get(context, Key::rdmNUPType);
        // For 0x8001 a sheet of 4,960 x 7,016 becomes 9,920 x 7,016.
        if (v == 0x8001) {
            (w < l ? w : l) *= 2; // the shorter side doubles
        } else {
            // Above 0x8001 the excess over 0x8000 multiplies both sides, so 0x8003 makes each
            // three times as long.
            w *= v - 0x8000;
            l *= v - 0x8000;
        }
    }
    return w <= kFitDots && l <= kFitDots ? 1 : 0;
}

// More than a query: it rewrites the resolution and paper keys on the way. The order matters,
// since the lock must replace the resolution before the keys are synchronised, the paper is scaled
// by those keys, and the output paper may copy the source. Only then are the sides compared with
// the limits.
uint16_t CondCheckResolutionFit(SettingsContext* context, int useKey, int atLeast) {
    if (context == nullptr || context->devmode == nullptr) {
        return 0;
    }
    const unsigned key = useKey ? Key::rdmDstResolutionW : Key::dmPrintQuality;
    // The administrator's locked resolution replaces the one asked.
    bool locked = false;
    uint16_t lockedDpi = 0;
    uint16_t asked = 0;
    if (ModelTestFeature(context, 2) && Get(context, Key::rdmLock000InfoBitResolution) != 0) {
        if (const ResolutionEntry* row =
                DescFindResolution(static_cast<int>(Get(context, Key::rdmLockDstResolutionBoth)))) {
            locked = true;
            lockedDpi = row->xDpi;
            // The former value is kept for the comparison at the end, because the key is
            // overwritten here to have the geometry computed at the locked resolution.
            asked = static_cast<uint16_t>(Get(context, key));
            Set(context, key, lockedDpi);
        }
    }
    SettingsBuffer* buffer = context->devmode;
    const DEVMODEW& pub = buffer->devmode.pub;
    if (useKey) {
        DmSyncResolutionFromKey(buffer, context);
    } else {
        DmSyncResolutionFromQuality(buffer, context);
    }
    // The typed dimensions are used only when the public quality leads and both side bits are set;
    // one bit alone falls back to the named paper.
    if (!useKey &&
        (pub.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH)) {
        DmSetSrcPaperFromDimensions(buffer, context);
    } else {
        DmSetSrcPaper(static_cast<SHORT>(Get(context, Key::dmPaperSize)), Key::dmPaperSize, context,
                      buffer);
    }
    const LONG out = static_cast<SHORT>(Get(context, Key::rdmOutPaperSize));
    DmSetDstPaper(out, Key::rdmOutPaperSize, context, buffer);

    // Up to 600 dpi the page is accepted without measuring. The unsigned cast turns a negative
    // quality constant such as -4 into 65,532, so that one is measured.
    bool fits = static_cast<uint16_t>(pub.dmPrintQuality) <= kFallbackResolution;
    if (!fits) {
        const uint64_t share = Get(context, Key::rdmLoadShare) & 0xFF;
        // Low-byte values up to 2 get the larger limit and test a single paper: the source when
        // the output has the same size, else the output. Higher values must pass the smaller limit
        // with both the output and the scaled source.
        if (share <= 2) {
            fits = DmIsSameSizeOutput(out) ? CondSrcPaperFitsLarge(context) != 0
                                           : CondDstPaperFitsLarge(context) != 0;
        } else {
            fits = CondDstPaperFitsDots(context) != 0 && CondScaledPaperFitsDots(context) != 0;
        }
    }
    uint16_t r = fits ? 0 : kFallbackResolution;
    if (locked) {
        // The value held before the lock is compared. With a fallback of 600 and 300 asked,
        // `atLeast` answers 0; without it 300 differs from 600, and a lock at 1,200 leaves the
        // answer at 600. A page that fits answers 0 either way.
        if (atLeast ? asked <= r : asked == r) {
            r = 0;
        } else if (lockedDpi < r) {
            r = lockedDpi;
        }
    }
    return r;
}

void StorePlugRules() {
    // The rules are handed the address of this table, so it has static storage and outlives the
    // call.
    static const CondStorageServices kServices{&CondCheckResolutionFit};
    CondSetStorageServices(&kServices);
}
