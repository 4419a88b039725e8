/*
 * Answers how large a paper is and which part of it can be printed, from the description's paper
 * options or from the custom-size rows. Described papers are found by option number, and their
 * areas are further chosen by resolution, orientation and an optional condition. Custom sizes go
 * through the work area's rows, which are loaded before a paper is looked up in them. The output
 * query builds on the current-paper query, briefly placing the output paper in dmPaperSize when it
 * has to. Several queries therefore touch shared keys and rows although they only report sizes.
 */
#include "common/storage/paper_queries.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/desc_query.h"
#include "common/settings/devmode.h"
#include "common/rules/devmode_fields.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/item_values.h"
#include "common/settings/library_builds.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/user_lists.h"
#include "win/windows.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr LONG kPaperCustom = 256;
constexpr LONG kPaperCustomPrint = 448;
constexpr int16_t kRowLandscape = 2; // a custom-size row's feed orientation

LONG Clamp32(int64_t v) {
    return static_cast<LONG>(
        std::clamp<int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

bool Landscape(SettingsContext* ctx) {
    return static_cast<SHORT>(ItemGetValue(ctx, Key::dmOrientation, nullptr)) == 2;
}

const DescItemNode* PaperItem(SettingsContext* ctx) {
    const DescItemNode* node = ctx ? DescGetItem(Key::dmPaperSize, ctx) : nullptr;
    // Callers read the item's options as DescPaperOption, which holds only for a page picker, so
    // any other kind is treated as missing.
    if (node == nullptr || (node->uiType & 0x0FFF) != DESC_UI_PICKPAGE) {
        return nullptr;
    }
    return node;
}

// The setting bound to the paper item's symbol.
SettingItem* PaperSetting(SettingsContext* ctx, const DescItemNode* node) {
    // The symbol may be bound to no setting; dmPaperSize then stands in.
    SettingItem* item = ItemFindBySymbol(ctx, node->keySymbol);
    return item ? item : ItemFind(ctx, Key::dmPaperSize);
}

const DescPaperOption* FindOption(const DescItemNode* node, uint64_t option) {
    for (auto* o = static_cast<const DescOptionNode*>(node->valueData); o; o = o->next) {
        if (o->value == option) {
            return reinterpret_cast<const DescPaperOption*>(o);
        }
    }
    return nullptr;
}

bool RowConditionHolds(SettingsContext* ctx, const PaperAreaEntry* row) {
    // Symbol 0 marks a row without a condition. A symbol that no setting carries makes the row
    // fail instead of apply.
    if (row->conditionSymbol == 0) {
        return true;
    }
    SettingItem* item = ItemFindBySymbol(ctx, row->conditionSymbol);
    return item != nullptr && ItemGetOption(ctx, item) == row->conditionValue;
}

// Bounding the value to 0 through UINT32_MAX keeps the DWORD cast from wrapping.
LONG TenthsMm(int64_t dots) {
    return dots <= 0 ? 0
                     : static_cast<LONG>(ItemDotsToUser(
                           kUnitMetric, static_cast<DWORD>(std::min<int64_t>(dots, UINT32_MAX)),
                           kSettingsDpi));
}

} // namespace

int DescFindPaperArea(SettingsContext* context, DescPaperRect* area, DescPaperDims* paper,
                      unsigned option) {
    const DescItemNode* node = PaperItem(context);
    const DescPaperOption* found = node ? FindOption(node, option) : nullptr;
    if (found == nullptr) {
        return 0;
    }
    // Rows are matched by option numbers, so the options of these settings are read rather than
    // their stored values.
    const auto r =
        static_cast<uint16_t>(ItemGetOptionById(context, Key::rdmDstResolutionW, nullptr));
    const auto o = static_cast<uint16_t>(ItemGetOptionById(context, Key::dmOrientation, nullptr));
    // The first pass wants a row for the current orientation. The second takes any row of that
    // resolution whose condition holds and turns it, so a description may list one orientation
    // only.
    for (int pass = 0; pass < 2; ++pass) {
        for (const PaperAreaEntry* row = found->areas; row != nullptr; row = row->next) {
            if (row->resolution != r || (pass == 0 && row->orientation != o) ||
                !RowConditionHolds(context, row)) {
                continue;
            }
            const int64_t x = row->x, y = row->y;
            // A row at x 100, y 200 that is 4,760 wide and 6,600 high gives left 100, top 200,
            // right 4,860, bottom 6,800; turned, it gives 200, 100, 6,800, 4,860. The sums are
            // formed in 64 bits and clamped, so they can't overflow.
            const LONG right = Clamp32(x + row->width), bottom = Clamp32(y + row->height);
            const DescPaperRect rect = pass == 0 ? DescPaperRect{row->x, row->y, right, bottom}
                                                 : DescPaperRect{row->y, row->x, bottom, right};
            const DescPaperDims dims = pass == 0 ? DescPaperDims{row->extra1, row->extra2}
                                                 : DescPaperDims{row->extra2, row->extra1};
            // Either result pointer may be null, and neither target is written unless a row
            // matches.
            if (area != nullptr) {
                *area = rect;
            }
            if (paper != nullptr) {
                *paper = dims;
            }
            return 1;
        }
    }
    return 0;
}

int DescGetPaperArea(SettingsContext* context, DescPaperRect* area, DescPaperDims* paper,
                     unsigned option) {
    return DescFindPaperArea(context, area, paper, option);
}

int DescGetPaperSize(SettingsContext* context, DescPaperDims* size, unsigned key) {
    const DescItemNode* node = PaperItem(context);
    if (node == nullptr || size == nullptr) {
        return 0;
    }
    uint64_t option = 0;
    // Key 0 stands for the paper setting itself; another key supplies its own option, which is
    // looked up in the same paper list.
    if (key != 0) {
        option = ItemGetOptionById(context, key, nullptr);
    } else {
        SettingItem* item = PaperSetting(context, node);
        if (item == nullptr) {
            return 0;
        }
        option = ItemGetOption(context, item);
    }
    const DescPaperOption* paper = FindOption(node, option);
    if (paper == nullptr) {
        return 0;
    }
    *size = {paper->width, paper->height};
    if (Landscape(context)) {
        std::swap(size->width, size->height);
    }
    return 1;
}

// Sizes come out in tenths of a millimetre. `input` chooses the source rules, which turn by the
// page orientation, over the output rules, which turn only by the row's own.
int DescGetCustomSizeDims(SettingsContext* context, DescPaperDims* size, LONG paper, int input) {
    if (context == nullptr || size == nullptr || context->work == nullptr ||
        context->devmode == nullptr) {
        return 0;
    }
    const DEVMODEW& pub = context->devmode->devmode.pub;
    // The row is refreshed from the user size before anyone reads it, so this must run ahead of
    // rowDims or slotDims.
    auto rowOf = [&] {
        ListLoadAllFreeSizes(context);
        const int row = ListPaperIdToRow(static_cast<unsigned>(paper), context);
        ListStoreUserSizeRow(context, static_cast<unsigned>(paper), row);
        return row;
    };
    auto rowDims = [&](int row) {
        // A paper without a row gives 0 x 0, and the function still answers 1.
        if (row < 0 || row >= kFreeSizeRows) {
            return DescPaperDims{};
        }
        const FreeSizeRow& r = context->work->freeSizes[row];
        return DescPaperDims{TenthsMm(r.width), TenthsMm(r.length)};
    };
    auto slotDims = [&](int row) {
        // The row is loaded first and the size then read from the two free-size keys, which makes
        // those keys part of this query's effects.
        ListLoadFreeSize(context, row);
        return DescPaperDims{
            TenthsMm(static_cast<int64_t>(ItemGetValue(context, Key::wdmFreeSizeWidth, nullptr))),
            TenthsMm(static_cast<int64_t>(ItemGetValue(context, Key::wdmFreeSizeLength, nullptr)))};
    };
    const LibraryBuilds& builds = CtxBuilds();
    DescPaperDims dims{};
    if (input) {
        bool turn = true;
        // A named custom slot is read from its row; paper 256, or a device mode without
        // DM_PAPERSIZE, goes on to the cases below.
        if ((pub.dmFields & DM_PAPERSIZE) && pub.dmPaperSize != kPaperCustom) {
            dims = slotDims(rowOf());
        } else if (ItemGetValue(context, Key::rdmFuncSelectFreeShortOver, nullptr) == 1) {
            // An oversize paper has zeroed public sides, as they can't hold it, so the row is read
            // instead.
            dims = rowDims(rowOf());
            turn = !builds.shortOverSizeUnturned;
        } else {
            // The public sides are already in tenths of a millimetre and are taken as the caller
            // gave them, without a turn.
            dims = {pub.dmPaperWidth, pub.dmPaperLength};
            turn = false;
        }
        if (turn && Landscape(context)) {
            std::swap(dims.width, dims.height);
        }
    } else {
        int row = -1;
        // Paper 448 is refreshed from its user-size keys before use, whereas the other output
        // sizes are read from the slot without that refresh.
        if (paper == kPaperCustomPrint) {
            row = rowOf();
            dims = rowDims(row);
        } else {
            ListLoadAllFreeSizes(context);
            row = ListPaperIdToRow(static_cast<unsigned>(paper), context);
            dims = slotDims(row);
        }
        // The range test guards the index into freeSizes, as the lookup may have found no row.
        if (builds.customOutputTurnsWithRow && row >= 0 && row < kFreeSizeRows &&
            context->work->freeSizes[row].orientation == kRowLandscape) {
            std::swap(dims.width, dims.height);
        }
    }
    *size = dims;
    return 1;
}

int DescGetCustomPaperSize(SettingsContext* context, DescPaperDims* size, LONG paper) {
    return DescGetCustomSizeDims(context, size, paper, 1);
}

int DescGetCustomOutputSize(SettingsContext* context, DescPaperDims* size, LONG paper) {
    return DescGetCustomSizeDims(context, size, paper, 0);
}

int DescGetCurrentPaperSize(SettingsContext* context, DescPaperDims* size) {
    const DescItemNode* node = PaperItem(context);
    SettingItem* item = node ? PaperSetting(context, node) : nullptr;
    if (item == nullptr || size == nullptr) {
        return 0;
    }
    // Narrowing to SHORT restores the signed paper number before it is classified.
    const auto paper =
        static_cast<LONG>(static_cast<SHORT>(ItemGetValue(context, item->id, nullptr)));
    if (DmIsUserPaperId(paper)) {
        return DescGetCustomPaperSize(context, size, paper);
    }
    return DescGetPaperSize(context, size, 0);
}

int DescGetOutputPaperSize(SettingsContext* context, DescPaperDims* size) {
    if (context == nullptr || size == nullptr) {
        return 0;
    }
    const auto out =
        static_cast<LONG>(static_cast<SHORT>(ItemGetValue(context, Key::rdmOutPaperSize, nullptr)));
    if (DmIsSameSizeOutput(out)) {
        return DescGetCurrentPaperSize(context, size);
    }
    if (DmIsUserPaperId(out)) {
        return DescGetCustomOutputSize(context, size, out);
    }
    // The current-paper query reads dmPaperSize, so the output paper is lent to that key and the
    // former value put back. An early return added between the two writes would leave the wrong
    // source paper behind.
    const uint64_t former = ItemGetValue(context, Key::dmPaperSize, nullptr);
    ItemSetValue(context, Key::dmPaperSize, static_cast<uint64_t>(out));
    const int found = DescGetCurrentPaperSize(context, size);
    ItemSetValue(context, Key::dmPaperSize, former);
    return found;
}

// The ten slots and the two user sizes (256 and 448) of the custom-size table.
BOOL DmIsCustomPaperId(LONG value) {
    // Zero is ruled out here whatever DmIsUserPaperId would answer for it.
    return value != 0 && DmIsUserPaperId(value);
}
