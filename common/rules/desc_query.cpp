// Item queries of the compiled description, the resolution table and the evaluator's stack.
#include "common/rules/desc_query.h"

#include <cstring>

#include "common/rules/cond_eval.h"
#include "common/catalogue/settings_context.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/catalogue/key_ids.h"
#include "win/winmem.h"

namespace {

// Row order matters: the lookups by resolution take the first match, so 600 x 600 gives code 3,
// and the other 600 dpi rows are reached only by stepping on with DescNextResolutionByDpi. The
// zero code of the last row ends every scan.
constexpr ResolutionEntry kResolutions[] = {
    {6, 200, 200},   {1, 300, 300},    {2, 400, 400},  {3, 600, 600},
    {4, 1200, 1200}, {5, 2400, 2400},  {17, 600, 600}, {18, 600, 600},
    {19, 600, 600},  {33, 150, 150},   {34, 300, 300}, {35, 300, 300},
    {36, 600, 600},  {37, 1200, 1200}, {20, 600, 600}, {0, 0, 0},
};

// Clears the modifier bits so that a type word can be compared with a single DESC_UI type.
uint16_t BaseType(uint16_t word) {
    return word & static_cast<uint16_t>(~DESC_UI_MODIFIERS);
}

// The minimum and maximum of a Numeric key's range into the outputs asked for; false when the
// key is no Numeric item with a value record.
bool NumericRange(SettingsContext* ctx, unsigned id, int32_t* low, int32_t* high) {
    const DescItemNode* node = DescGetItem(id, ctx);
    if (!node || BaseType(node->uiType) != DESC_UI_NUMERIC || !node->valueData)
        return false;
    NumericItemValue value;
    // Copied out rather than read through a typed pointer, so the record needs no particular
    // alignment in the image.
    std::memcpy(&value, node->valueData, sizeof value);
    if (low)
        *low = value.minimum;
    if (high)
        *high = value.maximum;
    return true;
}

// Reads one range for each pair of outputs and looks up a key only when its pair is wanted, so a
// missing second key does no harm to a caller who asks for the first alone. When the second lookup
// fails, the first pair has already been written although the result is 0.
int MarginRange(SettingsContext* ctx, unsigned first, unsigned second, int32_t* out1, int32_t* out2,
                int32_t* out3, int32_t* out4) {
    if (!out1 && !out2 && !out3 && !out4)
        return 0;
    if ((out1 || out2) && !NumericRange(ctx, first, out1, out2))
        return 0;
    if (!out3 && !out4)
        return 1;
    return NumericRange(ctx, second, out3, out4) ? 1 : 0;
}

} // namespace

DescItemNode* DescFindItemById(unsigned id, const SettingsContext* ctx) {
    if (id == 0 || !ctx || !ctx->descImage)
        return nullptr;
    // For a key with a slot the slot's answer is final, even when it is null; the list is not
    // searched. Other keys take the first list node with their id, so a later duplicate is not
    // seen here.
    if (DescSlotIndex(id) >= 0)
        return DescImageSlot(ctx->descImage, id);
    for (DescItemNode* node = ctx->descImage->items; node; node = node->next) {
        if (node->keyId == id)
            return node;
    }
    return nullptr;
}

DescItemNode* DescGetItem(unsigned id, SettingsContext* ctx) {
    if (id != Key::rdmPaperFreeSizeWidth && id != Key::rdmPaperFreeSizeLength)
        return DescFindItemById(id, ctx);
    // The conditions are evaluated against the context's current values, so the input type is set
    // to 1 for the selection and then put back. The context is therefore changed during the call,
    // and no return may come between the two writes.
    uint64_t saved = ItemGetValue(ctx, Key::wdmInputFreeSizeType, nullptr);
    ItemSetValue(ctx, Key::wdmInputFreeSizeType, 1);
    DescItemNode* node = DescSelectItemVariant(id, ctx, 1);
    ItemSetValue(ctx, Key::wdmInputFreeSizeType, saved);
    return node;
}

// Prefers the node DescFindItemById gives and looks further only when a requested condition holds
// for it. The replacement must have variant 0 and none of the requested conditions holding; if
// there is no such node the result is null, not the first node. With neither flag bit set, no
// condition is evaluated.
DescItemNode* DescSelectItemVariant(unsigned id, SettingsContext* ctx, int flags) {
    auto holds = [&](const DescItemNode* node) {
        return ((flags & 1) && CondIsOptionExcluded(node, 0, ctx)) ||
               ((flags & 2) && CondIsOptionDisabled(node, 0, ctx));
    };
    DescItemNode* first = DescFindItemById(id, ctx);
    if (!first || (flags & 3) == 0 || !holds(first))
        return first;
    for (DescItemNode* node = ctx->descImage->items; node; node = node->next) {
        if (node->keyId == id && node->variant == 0 && !holds(node))
            return node;
    }
    return nullptr;
}

ConstraintRecord* DescGetItemConstraint(unsigned id, SettingsContext* ctx) {
    const DescItemNode* node = DescGetItem(id, ctx);
    return node ? node->constraint : nullptr;
}

uint16_t DescGetItemType(unsigned id, SettingsContext* ctx) {
    const DescItemNode* node = DescGetItem(id, ctx);
    return node ? BaseType(node->uiType) : 0;
}

uint16_t DescGetItemFlags(unsigned id, SettingsContext* ctx) {
    const DescItemNode* node = DescGetItem(id, ctx);
    return node ? node->uiType : 0;
}

int64_t DescGetItemDefault(unsigned id, SettingsContext* ctx) {
    const DescItemNode* node = DescGetItem(id, ctx);
    if (!node || !node->valueData)
        return 0;
    const auto* data = static_cast<const uint8_t*>(node->valueData);
    switch (node->uiType & 0xFF) {
    case DESC_UI_PICKONE: {
        // The PickOne default is a position in the list, not a value: 2 follows two links and
        // returns the third option's value. A position past the end of the list gives 0.
        uint16_t index = node->defaultValue;
        auto* option = static_cast<const DescOptionNode*>(node->valueData);
        for (; option && index > 0; --index)
            option = option->next;
        return option ? static_cast<int64_t>(option->value) : 0;
    }
    case DESC_UI_BOOLEAN: {
        int32_t value;
        std::memcpy(&value, data, sizeof value);
        return value;
    }
    case DESC_UI_NUMERIC: {
        int32_t value;
        std::memcpy(&value, data + offsetof(NumericItemValue, defaultValue), sizeof value);
        return value;
    }
    case DESC_UI_STRING: {
        // Signed, so a stored 0xFFFF comes back as -1.
        int16_t value;
        std::memcpy(&value, data, sizeof value);
        return value;
    }
    default:
        return 0;
    }
}

void* DescGetItemValues(unsigned id, SettingsContext* ctx, int16_t* index) {
    const DescItemNode* node = DescGetItem(id, ctx);
    if (!node)
        return nullptr;
    // For a key that is not single-choice, or has no node, the output keeps what the caller put
    // there.
    if (index && (node->uiType & DESC_UI_SINGLE_CHOICE))
        *index = static_cast<int16_t>(node->defaultValue);
    return node->valueData;
}

int DescCountItemOptions(unsigned id, SettingsContext* ctx) {
    const DescItemNode* node = DescGetItem(id, ctx);
    if (!node)
        return -1;
    if (!(node->uiType & DESC_UI_OPTION_LIST))
        return 0;
    return DescListLength(node->valueData);
}

int DescIsItemDefined(SettingsContext* ctx, int unused, unsigned id) {
    return DescGetItem(id, ctx) && !(DescGetItemFlags(id, ctx) & DESC_UI_TYPEUNKNOWN) ? 1 : 0;
}

// Writes each allowed option's catalogue number, not its value in the description. One option
// without a symbol, or with a free one, makes the whole key unlistable, even if some codes are
// already written. A null array gives just the count, which can size the array for a second call;
// otherwise it needs room for the whole option list.
int DescListAllowedOptions(SettingsContext* ctx, uint32_t* codes, unsigned id) {
    const DescItemNode* node = DescGetItem(id, ctx);
    if (!node || BaseType(node->uiType) != DESC_UI_PICKONE || !node->valueData)
        return -1;
    int count = DescListLength(node->valueData);
    int allowed = 0;
    auto* option = static_cast<const DescOptionNode*>(node->valueData);
    for (int i = 0; option && i < count; ++i, option = option->next) {
        auto value = static_cast<unsigned>(option->value);
        const ValueSymbol* symbol = ItemFindValueDesc(id, value);
        if (!symbol || symbol->kind == VALUE_SYMBOL_FREE)
            return -1;
        if (CondIsOptionExcluded(node, value, ctx) == 0) {
            if (codes)
                codes[allowed] = static_cast<uint32_t>(symbol->number);
            ++allowed;
        }
    }
    return allowed > 0 ? allowed : -1;
}

// Asks only what the list contains: exclude conditions are not evaluated, so an option excluded
// now still counts. Unlike DescListAllowedOptions, it skips options without a usable symbol
// instead of giving up.
int DescHasOptionNumber(SettingsContext* ctx, unsigned id, int32_t number) {
    const DescItemNode* node = DescGetItem(id, ctx);
    if (!node || BaseType(node->uiType) != DESC_UI_PICKONE || !node->valueData)
        return -1;
    const int count = DescListLength(node->valueData);
    auto* option = static_cast<const DescOptionNode*>(node->valueData);
    for (int i = 0; option && i < count; ++i, option = option->next) {
        const ValueSymbol* symbol = ItemFindValueDesc(id, static_cast<unsigned>(option->value));
        if (symbol && symbol->kind != VALUE_SYMBOL_FREE && symbol->number == number)
            return 1;
    }
    return 0;
}

int DescGetShiftMarginRange(SettingsContext* ctx, int32_t* xMin, int32_t* xMax, int32_t* yMin,
                            int32_t* yMax) {
    return MarginRange(ctx, Key::rdmShiftMarginX, Key::rdmShiftMarginY, xMin, xMax, yMin, yMax);
}

int DescGetCreepMarginRange(SettingsContext* ctx, int32_t* insideMin, int32_t* insideMax,
                            int32_t* outsideMin, int32_t* outsideMax) {
    return MarginRange(ctx, Key::rdmCreepMarginInside, Key::rdmCreepMarginOutside, insideMin,
                       insideMax, outsideMin, outsideMax);
}

// The -1 for a missing record is separate from the evaluator's verdict, so test for it before
// using the result as a yes or no.
int CondIsOptionExcludedStrict(unsigned id, unsigned option, SettingsContext* ctx) {
    const ConstraintRecord* record = DescGetItemConstraint(id, ctx);
    return record ? CondEvalExcludeJudgeStrict(record, option, ctx) : -1;
}

// Only the link is read through the option type, which is why lists of other node types can be
// counted too. A null first node counts as 0.
int DescListLength(const void* first) {
    int n = 0;
    // Every list of the image starts with its link.
    for (auto* node = static_cast<const DescOptionNode*>(first); node; node = node->next)
        ++n;
    return n;
}

const ResolutionEntry* DescFindResolution(int code) {
    if (code == 0)
        return nullptr;
    for (const ResolutionEntry* row = kResolutions; row->code; ++row) {
        if (row->code == code)
            return row;
    }
    return nullptr;
}

int DescFindResolutionCode(unsigned xDpi, unsigned yDpi) {
    if (xDpi == 0 || yDpi == 0)
        return 0;
    for (const ResolutionEntry* row = kResolutions; row->code; ++row) {
        if (row->xDpi == xDpi && row->yDpi == yDpi)
            return row->code;
    }
    return 0;
}

int DescFindResolutionByDpi(unsigned xDpi) {
    for (const ResolutionEntry* row = kResolutions; row->code; ++row) {
        if (row->xDpi == xDpi)
            return row->code;
    }
    return 0;
}

// The code only marks where to start; its own row need not have the resolution asked for. Starting
// from DescFindResolutionByDpi, 300 dpi yields 1, then 34, then 35, then 0. An unknown code, or 0,
// stops at the end row and gives 0.
int DescNextResolutionByDpi(unsigned xDpi, int code) {
    const ResolutionEntry* row = kResolutions;
    while (row->code && row->code != code)
        ++row;
    if (!row->code)
        return 0;
    for (++row; row->code; ++row) {
        if (row->xDpi == xDpi)
            return row->code;
    }
    return 0;
}

// Also returns -1 when the context or its work area is missing. The stored pointer is replaced
// without looking at the old one, so pair each call with CondStackFree.
int CondStackCreate(SettingsContext* ctx) {
    if (!ctx || !ctx->work)
        return -1;
    ctx->work->condStackTop = 0;
    ctx->work->condStackValues =
        static_cast<int32_t*>(GlobalAlloc(GPTR, kCondStackValues * sizeof(int32_t)));
    return ctx->work->condStackValues ? 0 : -1;
}

void CondStackFree(SettingsContext* ctx) {
    if (!ctx || !ctx->work || !ctx->work->condStackValues)
        return;
    GlobalFree(ctx->work->condStackValues);
    // Clearing the pointer makes a second call do nothing.
    ctx->work->condStackValues = nullptr;
    ctx->work->condStackTop = 0;
}
