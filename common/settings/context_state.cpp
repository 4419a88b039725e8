// The saved copy of the settings buffer and its font tables, undo levels of the settings
// buffer, item-table snapshots, the model list entry of a driver and the build feature bits.
#include "common/settings/context_state.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/settings/module_seam.h"
#include "common/catalogue/key_ids.h"
#include "win/windows.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

template <class T> T* AllocZeroed(size_t count = 1) {
    return static_cast<T*>(CtxAllocZeroed(sizeof(T) * count));
}

void Free(void* block) {
    if (block) {
        GlobalFree(block);
    }
}

// The font lists a settings buffer points at: the device fonts, the cartridge fonts and the
// substitution table. A block belongs to the buffers that point at it (the current one and the
// undo levels) and is freed when the last of them lets it go.
constexpr unsigned kFontListKeys[] = {Key::rdmDeviceFont, Key::rdmOptionFont, Key::rdmFontTable};

void* ListOf(SettingsBuffer* buffer, unsigned key) {
    return buffer ? *static_cast<void**>(ItemPointerSlot(buffer, key)) : nullptr;
}

// Whether undo levels `first` to 2 point at the block as the list of `key`.
bool LevelsHold(const WorkArea* w, unsigned key, const void* block, int first) {
    for (int i = first; block && i < kUndoLevels; ++i) {
        if (ListOf(w->undo[i], key) == block) {
            return true;
        }
    }
    return false;
}

// Whether the current buffer or undo levels `from` to 2 point at the block as the list of
// `key`: a block none of them holds has no owner left and is freed.
bool HeldElsewhere(const SettingsContext* ctx, unsigned key, const void* block, int from) {
    return ListOf(ctx->devmode, key) == block || LevelsHold(ctx->work, key, block, from);
}

// Frees the font lists only undo level 0 holds, before that level is dropped or overwritten.
void FreeListsOfLevel0(SettingsContext* ctx) {
    for (unsigned key : kFontListKeys) {
        void* block = ListOf(ctx->work->undo[0], key);
        if (block && !HeldElsewhere(ctx, key, block, 1)) {
            Free(block);
        }
    }
}

bool SameText(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

} // namespace

void* CtxAllocZeroed(SIZE_T bytes) {
    return GlobalAlloc(GMEM_ZEROINIT, bytes);
}

int CtxSaveDevmodeCopy(SettingsContext* ctx) {
    if (!ctx || !ctx->work || !ctx->work->savedCopy) {
        return 0;
    }
    if (!ctx->devmode) {
        return 1;
    }
    std::memcpy(ctx->work->savedCopy, ctx->devmode, sizeof(SettingsBuffer));
    // The copy gets blocks of its own for the three font tables (it shares key 10011's).
    struct FontTable {
        unsigned countKey, pointerKey;
        size_t entrySize;
    };
    static constexpr FontTable kTables[] = {
        {Key::rdmDeviceFontNum, Key::rdmDeviceFont, 68},
        {Key::rdmOptionFontNum, Key::rdmOptionFont, 68},
        {Key::rdmFontTableNum, Key::rdmFontTable, 128},
    };
    for (const FontTable& t : kTables) {
        uint64_t count = ItemGetValue(ctx, t.countKey, nullptr);
        const void* from = reinterpret_cast<const void*>(ItemGetValue(ctx, t.pointerKey, nullptr));
        void* copy = nullptr;
        if (count && from) {
            copy = CtxAllocZeroed(count * t.entrySize);
            if (copy) {
                std::memcpy(copy, from, count * t.entrySize);
            }
        }
        ItemSetSnapshotValue(ctx, t.countKey, copy ? count : 0);
        ItemSetSnapshotValue(ctx, t.pointerKey, reinterpret_cast<uint64_t>(copy));
    }
    return 1;
}

int CtxFreeFontTables(SettingsContext* ctx) {
    if (!ctx || !ctx->work || !ctx->work->savedCopy) {
        return 0;
    }
    for (unsigned key : {Key::rdmDeviceFont, Key::rdmOptionFont, Key::rdmFontTable}) {
        Free(reinterpret_cast<void*>(ItemGetSnapshotValue(ctx, key, nullptr)));
        ItemSetSnapshotValue(ctx, key, 0);
    }
    return 1;
}

const ModelEntry* CtxFindModel(const SettingsContext* ctx, LPCWSTR driverName) {
    if (!ctx || !ctx->model || !driverName) {
        return nullptr;
    }
    auto* list = static_cast<const ModelList*>(ctx->model->slots[kModelList].pointer);
    if (!list) {
        return nullptr;
    }
    for (int i = 0; i < list->count; ++i) {
        if (SameText(list->entries[i].modelName, driverName)) {
            return &list->entries[i];
        }
    }
    return nullptr;
}

int CtxUndoHoldsFontTable(const SettingsContext* ctx, const void* block) {
    if (!ctx || !ctx->work) {
        return 0;
    }
    for (unsigned key : kFontListKeys) {
        if (LevelsHold(ctx->work, key, block, 0)) {
            return 1;
        }
    }
    return 0;
}

void CtxFreeUndoFontTables(SettingsContext* ctx) {
    WorkArea* w = ctx ? ctx->work : nullptr;
    if (!w) {
        return;
    }
    for (unsigned key : kFontListKeys) {
        for (int i = 0; i < kUndoLevels; ++i) {
            void* block = ListOf(w->undo[i], key);
            if (block && !HeldElsewhere(ctx, key, block, i + 1)) {
                Free(block);
            }
            if (w->undo[i]) {
                *static_cast<void**>(ItemPointerSlot(w->undo[i], key)) = nullptr;
            }
        }
    }
}

int CtxPushUndo(SettingsContext* ctx) {
    WorkArea* w = ctx->work;
    // Level 2 takes level 1, level 1 takes level 0, level 0 takes the current buffer. The
    // font lists only the dropped oldest level held go with it.
    SettingsBuffer* oldest = w->undo[2];
    w->undo[2] = w->undo[1];
    w->undo[1] = w->undo[0];
    w->undo[0] = oldest;
    FreeListsOfLevel0(ctx);
    w->changeWords[2] = w->changeWords[1];
    w->changeWords[1] = w->changeWords[0];
    w->changeWords[0] = w->changeWords[kUndoLevels];
    if (oldest && ctx->devmode) {
        std::memcpy(oldest, ctx->devmode, sizeof(SettingsBuffer));
    }
    return CtxNotifyModules(ctx, kModEventUndoPushed, nullptr);
}

void CtxPopUndo(SettingsContext* ctx, int restore) {
    WorkArea* w = ctx->work;
    // A font list that neither the current buffer nor any undo level keeps after the pop is
    // freed.
    if (restore) {
        // The lists the current buffer held before it takes level 0's.
        void* replaced[std::size(kFontListKeys)];
        for (size_t k = 0; k < std::size(kFontListKeys); ++k) {
            replaced[k] = ListOf(ctx->devmode, kFontListKeys[k]);
        }
        if (ctx->devmode && w->undo[0]) {
            std::memcpy(ctx->devmode, w->undo[0], sizeof(SettingsBuffer));
        }
        for (size_t k = 0; k < std::size(kFontListKeys); ++k) {
            if (replaced[k] && !HeldElsewhere(ctx, kFontListKeys[k], replaced[k], 0)) {
                Free(replaced[k]);
            }
        }
        w->changeWords[kUndoLevels] = w->changeWords[0];
        w->dirty = 0;
        if (ctx->itemTable && ctx->itemTable->items) {
            for (int i = 0; i < ctx->itemTable->count; ++i) {
                ctx->itemTable->items[i].state &= ~ITEM_FLAG_CHANGED_MASK;
            }
        }
        CtxNotifyModules(ctx, kModEventUndoRestored, nullptr);
    } else {
        FreeListsOfLevel0(ctx);
    }
    // Level 0 takes level 1 and level 1 takes level 2; level 2 keeps its contents.
    SettingsBuffer* newest = w->undo[0];
    w->undo[0] = w->undo[1];
    w->undo[1] = w->undo[2];
    w->undo[2] = newest;
    if (w->undo[2] && w->undo[1]) {
        std::memcpy(w->undo[2], w->undo[1], sizeof(SettingsBuffer));
    }
    w->changeWords[0] = w->changeWords[1];
    w->changeWords[1] = w->changeWords[2];
}

int CtxSameAsUndo(const SettingsContext* ctx) {
    const WorkArea* w = ctx ? ctx->work : nullptr;
    return w && w->undo[0] && ctx->devmode &&
           std::memcmp(ctx->devmode, w->undo[0], sizeof(SettingsBuffer)) == 0;
}

ItemTable* CtxSnapshotItems(SettingsContext* ctx) {
    if (!ctx || !ctx->itemTable) {
        return nullptr;
    }
    auto* snap = AllocZeroed<ItemTable>();
    if (!snap) {
        return nullptr;
    }
    snap->count = ctx->itemTable->count;
    auto n = static_cast<size_t>(snap->count);
    snap->items = AllocZeroed<SettingItem>(n);
    if (!snap->items) {
        Free(snap);
        return nullptr;
    }
    std::memcpy(snap->items, ctx->itemTable->items, sizeof(SettingItem) * n);
    return snap;
}

void CtxRestoreItems(SettingsContext* ctx, ItemTable* snapshot) {
    if (!snapshot) {
        return;
    }
    if (snapshot->items && ctx && ctx->itemTable && ctx->itemTable->count == snapshot->count) {
        std::memcpy(ctx->itemTable->items, snapshot->items,
                    sizeof(SettingItem) * static_cast<size_t>(snapshot->count));
    }
    Free(snapshot->items);
    Free(snapshot);
}

int CtxTestFeatureBit(DWORD bit) {
    // The static build feature set: bits 7, 8, 11 and 23, then zero words.
    static constexpr DWORD kFeatureSet[] = {0x00800980u, 0};
    DWORD word = bit / 32;
    if (word >= sizeof kFeatureSet / sizeof kFeatureSet[0]) {
        return 0;
    }
    return (kFeatureSet[word] >> (bit % 32)) & 1u;
}

int CtxTestModelFlags(const SettingsContext* ctx, DWORD mask) {
    return ctx && ctx->work && (ctx->work->modelFeatureBits & mask) ? 1 : 0;
}

BOOL ItemTestFeature15() {
    return CtxTestFeatureBit(15) != 0;
}
