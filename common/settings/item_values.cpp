/*
 * Reads and writes settings values in place in a context's device-mode buffers: the current one,
 * the saved copy and the lock copy. An item's type word and offset lead to an address, and one
 * typed read and one typed store serve the functions above them. A value has two forms, the stored
 * number and the option number that rules and lists use; value maps and the tray overrides
 * translate between them. Writing to the current buffer also marks the item and the work area as
 * changed and raises change flags, so it needs a work area, while a write to the saved copy only
 * stores.
 */
#include "common/settings/item_values.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/admin_locks.h"

#include "common/base/str_convert.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/cond_getters.h"
#include "common/settings/devmode.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/work_area.h"

#include <atomic>
#include <cstring>

namespace {

constexpr uint64_t kChangedStateBits = 1; // state bits 0-1 after a write

BYTE* AddressIn(SettingsBuffer* buffer, const SettingItem* item) {
    if (!buffer || !item) {
        return nullptr;
    }
    // Pointer keys have slots of their own, so they are settled before the type word, whose area
    // and offset do not apply to them.
    if (ItemIsPointerKey(static_cast<unsigned>(item->id))) {
        return static_cast<BYTE*>(ItemPointerSlot(buffer, static_cast<WORD>(item->id)));
    }
    StorageArea area = ItemTypeArea(item->typeWord);
    if (area == AREA_NONE) {
        return nullptr;
    }
    // The value must lie inside the buffer, whatever the area offsets say.
    BYTE* base = DmAreaBase(buffer, static_cast<int>(area));
    // The position is worked out as a distance from the buffer's start, so the bounds are tested
    // on plain numbers before an address is formed from them.
    size_t start = static_cast<size_t>(base - reinterpret_cast<BYTE*>(buffer)) + item->offset;
    size_t width = ItemTypeSize(item->typeWord);
    // A type that reports no width still needs one byte. Without this, an item starting exactly at
    // the buffer's end would pass the test below and point just past it.
    if (width == 0) {
        width = 1;
    }
    if (start + width > sizeof(SettingsBuffer)) {
        return nullptr;
    }
    return reinterpret_cast<BYTE*>(buffer) + start;
}

// The saved and lock copies hang on the work area, the current buffer on the context itself.
// Without a work area the first two are null, and reads from them give 0.
SettingsBuffer* SnapshotBuffer(const SettingsContext* ctx) {
    return ctx && ctx->work ? ctx->work->savedCopy : nullptr;
}
SettingsBuffer* LockBuffer(const SettingsContext* ctx) {
    return ctx && ctx->work ? ctx->work->lockCopy : nullptr;
}
SettingsBuffer* CurrentBuffer(const SettingsContext* ctx) {
    return ctx ? ctx->devmode : nullptr;
}

uint64_t ReadAt(const BYTE* p, const SettingItem* item) {
    // The address is tested before the item is touched, so a missing item, which has no address,
    // reads as 0 as well. A 0 therefore does not tell a missing value from a stored zero.
    if (!p) {
        return 0;
    }
    if (ItemIsPointerKey(static_cast<unsigned>(item->id))) {
        void* ptr;
        std::memcpy(&ptr, p, sizeof ptr);
        return reinterpret_cast<uint64_t>(ptr);
    }
    uint32_t code = ItemTypeCode(item->typeWord);
    switch (code) {
    case ITEM_TYPE_S8:
        // Signed values are extended to 32 bits only, and the upper half of the result stays zero.
        // A stored byte 0xFF reads as 0xFFFFFFFF, so a caller wanting -1 must cast the result to a
        // 32-bit signed type before comparing.
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(p[0])));
    case ITEM_TYPE_S16:
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(LoadLe16(p))));
    case ITEM_TYPE_U8:
        return p[0];
    case ITEM_TYPE_U16:
        return LoadLe16(p);
    case ITEM_TYPE_U32:
    case ITEM_TYPE_U32_ALT:
        return LoadLe32(p);
    default:
        break;
    }
    if (ItemTypeIsBit(code)) {
        return (p[ItemBitByte(code)] >> ItemBitIndex(code)) & 1u;
    }
    // Text and block types answer with their address inside the buffer instead of a number. It is
    // no copy: later writes show through it, and it must not outlive the buffer.
    return reinterpret_cast<uint64_t>(p);
}

// Steps shared by the current and the snapshot write: pointer slot, address, typed store.
// Returns 0 without an address, 1 after a typed store, 2 after a pointer-slot store.
int StoreIn(SettingsBuffer* buffer, SettingItem* item, uint64_t value) {
    BYTE* p = AddressIn(buffer, item);
    if (!p) {
        return 0;
    }
    if (ItemIsPointerKey(static_cast<unsigned>(item->id))) {
        // The slot takes the pointer itself, not the data behind it, so that data must stay alive
        // as long as the slot may be read.
        void* ptr = reinterpret_cast<void*>(value);
        std::memcpy(p, &ptr, sizeof ptr);
        return 2;
    }
    uint32_t code = ItemTypeCode(item->typeWord);
    switch (code) {
    case ITEM_TYPE_S8:
    case ITEM_TYPE_U8:
        // Numbers are cut to the field's width without a range check: 0x1FF stored in one byte
        // becomes 0xFF. Validation has to happen before the store.
        p[0] = static_cast<BYTE>(value);
        return 1;
    case ITEM_TYPE_S16:
    case ITEM_TYPE_U16:
        StoreLe16(p, static_cast<WORD>(value));
        return 1;
    case ITEM_TYPE_U32:
    case ITEM_TYPE_U32_ALT:
        StoreLe32(p, static_cast<DWORD>(value));
        return 1;
    default:
        break;
    }
    if (ItemTypeIsBit(code)) {
        BYTE mask = static_cast<BYTE>(1u << ItemBitIndex(code));
        BYTE& b = p[ItemBitByte(code)];
        // Any nonzero value sets the bit, and the other bits of the byte, which may belong to
        // other items, stay as they are.
        b = value ? static_cast<BYTE>(b | mask) : static_cast<BYTE>(b & ~mask);
        return 1;
    }
    size_t size = ItemTypeSize(item->typeWord);
    // For text and block types the value is the address of the source, and the full field size is
    // read from it, so a shorter source must be padded first. Zero clears the field. The copy
    // allows overlap, since the source may be an address that a read gave from this same buffer.
    if (value) {
        std::memmove(p, reinterpret_cast<const void*>(value), size);
    } else {
        std::memset(p, 0, size);
    }
    return 1;
}

bool IsAnsiText(uint32_t code) {
    return code == ITEM_TYPE_ANSI_ALT || code == ITEM_TYPE_ANSI;
}
bool IsWideText(uint32_t code) {
    return code == ITEM_TYPE_WIDE_ALT || code == ITEM_TYPE_WIDE;
}

const ValueMap* ItemValueMap(const SettingItem* item) {
    return item && item->extra ? item->extra->valueMap : nullptr;
}

// Whether the key's map has a second sub-list, for the other orientation.
bool HasSecondSubList(const SettingItem* item) {
    switch (item->id) {
    case Key::rdmNUPType:
    case Key::rdmDuplexType:
    case Key::rdmPunchType:
    case Key::rdmStapleType:
        return true;
    default:
        return false;
    }
}

// The map's second sub-list, after the first one's stop row.
const ValueMap* SecondSubList(const ValueMap* map) {
    const ValueMap* row = map;
    // Each sub-list ends with a row whose option is 0. With options 1, 2, 0, 5, 0 the result is
    // the row with option 5. Call it only for maps that have a second sub-list; in others it would
    // run past the end.
    while (row->option != 0) {
        ++row;
    }
    return row + 1;
}

// The sub-list of the map that serves now: the second one for the N-up and duplex keys in
// landscape, and for the punch and staple keys while the effective orientation is landscape.
const ValueMap* ChooseSubList(const SettingsContext* ctx, const SettingItem* item,
                              const ValueMap* map) {
    if (!HasSecondSubList(item)) {
        return map;
    }
    // N-up and duplex follow the stored orientation, where 2 is landscape. Because the choice
    // depends on live settings, the same stored number can stand for another option once the
    // orientation changes.
    const bool second = item->id == Key::rdmNUPType || item->id == Key::rdmDuplexType
                            ? ItemGetValue(ctx, Key::dmOrientation, nullptr) == 2
                            : CondIsEffectiveLandscape(ctx) == 1;
    return second ? SecondSubList(map) : map;
}

// The model's value-override rows for a tray key; null when the table is empty or the key is
// no tray key.
const ValueOverrideRow* OverridesFor(const SettingItem* item) {
    const ValueOverrideRow* rows = ModelValueOverrideTable();
    // An option value of 0 ends the table, so one in the first row means that there are no
    // overrides.
    if (!rows || rows->optionValue == 0 || !ItemIsTrayKey(static_cast<unsigned>(item->id))) {
        return nullptr;
    }
    return rows;
}

// Tray keys whose override follows the administrator's tray lock.
bool FollowsTrayLock(uint64_t id) {
    return id == Key::dmDefaultSource || id == Key::wdmFreeSizeTray ||
           id == Key::rdmPaperFreeSizeTray || id == Key::rdmPrintFreeSizeTray;
}

uint64_t ApplyOverride(const SettingsContext* ctx, const SettingItem* item, uint64_t option) {
    const ValueOverrideRow* rows = OverridesFor(item);
    if (!rows) {
        return option;
    }
    // Several rows may name the same option, and the first whose condition holds wins. Take option
    // 4 replaced by 7 under key A and by 9 under key B: with A zero and B nonzero the result is 9,
    // with both zero it stays 4.
    for (const ValueOverrideRow* r = rows; r->optionValue != 0; ++r) {
        if (r->optionValue != option || r->conditionKey == 0) {
            continue;
        }
        if (ItemOverrideHolds(ctx, item, r)) {
            return r->replacement;
        }
        // Under the tray lock the row's own condition is not asked; the lock setting decides for
        // every row alike. Once it has said no, the later rows would say the same, so the search
        // ends here.
        if (ModelTestFeature(ctx, 2) && FollowsTrayLock(item->id) &&
            StoreIsTrayLocked(const_cast<SettingsContext*>(ctx))) {
            return option;
        }
    }
    return option;
}

// An option equal to some override's replacement stands for that row's option value.
uint64_t UndoOverride(const SettingItem* item, uint64_t option) {
    const ValueOverrideRow* rows = OverridesFor(item);
    for (const ValueOverrideRow* r = rows; r && r->optionValue != 0; ++r) {
        if (r->replacement == option) {
            return r->optionValue;
        }
    }
    return option;
}

// The item must be an element of this context's own item table. A copy of it, or an item of
// another context, would give a meaningless position in the option array.
size_t ItemIndex(const SettingsContext* ctx, const SettingItem* item) {
    return static_cast<size_t>(item - ctx->itemTable->items);
}

} // namespace

bool ItemIsPointerKey(unsigned id) {
    return id == Key::rdmFontTable || id == Key::rdmDeviceFont || id == Key::rdmOptionFont ||
           id == Key::rdmInstOptionFont;
}

BYTE* ItemCurrentAddress(const SettingsContext* ctx, const SettingItem* item) {
    return AddressIn(CurrentBuffer(ctx), item);
}
BYTE* ItemSnapshotAddress(const SettingsContext* ctx, const SettingItem* item) {
    return AddressIn(SnapshotBuffer(ctx), item);
}
BYTE* ItemLockAddress(const SettingsContext* ctx, const SettingItem* item) {
    return AddressIn(LockBuffer(ctx), item);
}

uint64_t ItemReadCurrent(const SettingsContext* ctx, const SettingItem* item) {
    return ReadAt(ItemCurrentAddress(ctx, item), item);
}
uint64_t ItemReadSnapshot(const SettingsContext* ctx, const SettingItem* item) {
    return ReadAt(ItemSnapshotAddress(ctx, item), item);
}
uint64_t ItemReadLock(const SettingsContext* ctx, const SettingItem* item) {
    return ReadAt(ItemLockAddress(ctx, item), item);
}
bool ItemSameAsSnapshot(const SettingsContext* ctx, const SettingItem* item) {
    // A bit shares its byte with others, so comparing bytes would report a change made to a
    // neighbour; bits are compared by value instead.
    if (ItemTypeIsBit(ItemTypeCode(item->typeWord)))
        return ItemReadCurrent(ctx, item) == ItemReadSnapshot(ctx, item);
    const BYTE* now = ItemCurrentAddress(ctx, item);
    const BYTE* saved = ItemSnapshotAddress(ctx, item);
    // The whole field is compared, including what follows a text's terminator, so equal strings
    // with different remains after them count as changed. A missing address in either buffer also
    // counts as different.
    return now && saved && std::memcmp(now, saved, ItemTypeSize(item->typeWord)) == 0;
}

// An id without an item gives 0, the same as a stored zero. Callers that must tell them apart pass
// `outItem` and test it for null.
uint64_t ItemGetValue(const SettingsContext* ctx, unsigned id, SettingItem** outItem) {
    SettingItem* item = ItemFind(ctx, id);
    if (outItem) {
        *outItem = item;
    }
    return ItemReadCurrent(ctx, item);
}
uint64_t ItemGetSnapshotValue(const SettingsContext* ctx, unsigned id, SettingItem** outItem) {
    SettingItem* item = ItemFind(ctx, id);
    if (outItem) {
        *outItem = item;
    }
    return ItemReadSnapshot(ctx, item);
}
uint64_t ItemGetLockValue(const SettingsContext* ctx, unsigned id, SettingItem** outItem) {
    SettingItem* item = ItemFind(ctx, id);
    if (outItem) {
        *outItem = item;
    }
    return ItemReadLock(ctx, item);
}

uint64_t ItemGetOption(const SettingsContext* ctx, const SettingItem* item) {
    // When the work area keeps an option array, that array answers and neither the buffer nor the
    // maps are consulted. Otherwise the option is worked out from the stored value.
    if (item && ctx && ctx->work && ctx->work->overrideValues) {
        return ctx->work->overrideValues[ItemIndex(ctx, item)];
    }
    return ItemMapToOption(ctx, item, ItemReadCurrent(ctx, item));
}
uint64_t ItemGetOptionById(const SettingsContext* ctx, unsigned id, SettingItem** outItem) {
    SettingItem* item = ItemFind(ctx, id);
    if (outItem) {
        *outItem = item;
    }
    return ItemGetOption(ctx, item);
}

int ItemWrite(SettingsContext* ctx, SettingItem* item, uint64_t value) {
    int stored = StoreIn(CurrentBuffer(ctx), item, value);
    // Without an address nothing was stored and the item may be null, so the function leaves
    // before touching it.
    if (stored != 1) {
        return stored ? 1 : 0; // pointer slots mark nothing
    }
    item->state = (item->state & ~ITEM_FLAG_CHANGED_MASK) | kChangedStateBits;
    ctx->work->dirty = 1;
    // With scale type 1 both sides share one percentage, so a new horizontal scale is written to
    // the vertical one too. The nested write ends there, since the vertical key triggers neither
    // of these two couplings.
    if (item->id == Key::rdmScaleH && ItemGetValue(ctx, Key::rdmScaleType, nullptr) == 1) {
        ItemSetValue(ctx, Key::rdmScaleV, value);
    }
    // Scaling by one percentage scales both sides by it: a length percentage kept from scaling
    // apart would otherwise stay behind the zoom.
    if (item->id == Key::rdmScaleType && value == 1 &&
        ItemGetValue(ctx, Key::rdmScaleV, nullptr) != ItemGetValue(ctx, Key::rdmScaleH, nullptr)) {
        // With the horizontal scale at 80 and the vertical at 100, switching to type 1 sets the
        // vertical to 80. The type has been stored by now, and when both are equal no second write
        // marks the vertical key as changed.
        ItemSetValue(ctx, Key::rdmScaleV, ItemGetValue(ctx, Key::rdmScaleH, nullptr));
    }
    // The flags are raised after the coupled writes on purpose. Raising replaces the low half of
    // the change word, so the key the caller wrote has the last say over the vertical scale
    // written along with it.
    DWORD classes = static_cast<DWORD>(item->changeClasses) & kItemChangeClassMask;
    // Zero must not be passed on, because raising zero wipes the change word instead of leaving it
    // alone.
    if (classes) {
        ItemRaiseChangeFlags(ctx, classes);
    }
    return 1;
}

int ItemWriteSnapshot(SettingsContext* ctx, SettingItem* item, uint64_t value) {
    // A write to the saved copy leaves the item state, the dirty mark, the change flags and the
    // coupled scale alone, because the current settings have not changed.
    return StoreIn(SnapshotBuffer(ctx), item, value) ? 1 : 0;
}

int ItemSetValue(SettingsContext* ctx, unsigned id, uint64_t value) {
    return ItemWrite(ctx, ItemFind(ctx, id), value);
}
int ItemSetSnapshotValue(SettingsContext* ctx, unsigned id, uint64_t value) {
    return ItemWriteSnapshot(ctx, ItemFind(ctx, id), value);
}

int ItemSetOption(SettingsContext* ctx, SettingItem* item, uint64_t option) {
    if (!item) {
        return 0;
    }
    // The buffer takes the stored form, while the option array takes the option exactly as given.
    // Writing through ItemWrite alone leaves the array as it was, so code that works with options
    // should come through here.
    int result = ItemWrite(ctx, item, ItemMapFromOption(ctx, item, option));
    if (ctx->work && ctx->work->overrideValues) {
        ctx->work->overrideValues[ItemIndex(ctx, item)] = static_cast<uint16_t>(option);
    }
    return result;
}
int ItemSetOptionById(SettingsContext* ctx, unsigned id, uint64_t option) {
    return ItemSetOption(ctx, ItemFind(ctx, id), option);
}

namespace {
// Null until a loader is set. It is atomic so that one thread may set it while others are storing
// texts.
std::atomic<ItemResourceStringLoader> resourceStrings{nullptr};
} // namespace

void ItemSetResourceStringLoader(ItemResourceStringLoader loader) {
    resourceStrings.store(loader);
}

int ItemSetValueOrText(SettingsContext* ctx, unsigned id, uint64_t value) {
    SettingItem* item = ItemFind(ctx, id);
    if (!item) {
        return 0;
    }
    switch (ItemTypeCode(item->typeWord)) {
    case 7:
    case 8:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15: {
        // The text of user-interface string `value` with its live values; empty without the
        // resource library.
        WCHAR* text = ctx->work->textBuffer;
        // The buffer is emptied first, because it is shared by all such calls on the context and
        // would otherwise pass on the previous text when no loader is set.
        text[0] = 0;
        if (ItemResourceStringLoader load = resourceStrings.load()) {
            load(ctx, static_cast<unsigned>(value), text, kTextBufferChars);
        }
        return ItemSetString(ctx, item, text) ? 1 : 0;
    }
    default:
        // For every other type the value counts as an option, not as a stored number, so it goes
        // through the item's value map.
        return ItemSetOption(ctx, item, value);
    }
}

// The text goes into the caller's buffer, which needs room for as many characters as the field can
// hold plus a terminator, and at least six for the marker below. The result is the address of the
// stored value, not of the copy; null means there was none.
const BYTE* ItemGetString(const SettingsContext* ctx, const SettingItem* item, WCHAR* buffer) {
    if (!item || !buffer) {
        return nullptr;
    }
    const BYTE* p = ItemCurrentAddress(ctx, item);
    if (!p) {
        buffer[0] = 0;
        return nullptr;
    }
    uint32_t code = ItemTypeCode(item->typeWord);
    size_t size = ItemTypeSize(item->typeWord);
    if (IsAnsiText(code)) {
        // The stored text need not end inside its field: take at most `size` characters.
        const char* src = reinterpret_cast<const char*>(p);
        size_t n = strnlen(src, size);
        char text[kTextBufferChars];
        // No terminator was found within the field, so the text is copied and closed before
        // conversion. A full 32-byte field gives n = 32, a terminator at position 32 and 33
        // characters to convert. Fields longer than the local buffer are cut to fit it.
        if (n == size) {
            n = n < sizeof text - 1 ? n : sizeof text - 1;
            std::memcpy(text, src, n);
            text[n] = 0;
            src = text;
        }
        StrAnsiToWide(buffer, src, static_cast<int>(n + 1));
    } else if (IsWideText(code)) {
        size_t chars = size / sizeof(WCHAR);
        size_t n = 0;
        // The limit is tested before the character is read, so a text that fills its field
        // completely does not lead past the end.
        while (n < chars && LoadLe16(p + n * sizeof(WCHAR)) != 0) {
            buffer[n] = LoadLe16(p + n * sizeof(WCHAR));
            ++n;
        }
        buffer[n] = 0;
    } else {
        // An item that holds no text gives this marker, yet the address is still returned, so a
        // non-null result does not prove that the item is a text.
        static constexpr WCHAR kWrong[] = W("wrong");
        std::memcpy(buffer, kWrong, sizeof kWrong);
    }
    return p;
}

const BYTE* ItemSetString(SettingsContext* ctx, SettingItem* item, const WCHAR* text) {
    if (!item || !text) {
        return nullptr;
    }
    // Writing 0 first clears the whole field, so no remains of a longer text stay behind the new
    // one, and does the marking and flag raising that the direct copy below skips. The text must
    // not lie inside this item's field, as it would be wiped before it is read. An item of a
    // number type simply ends up as 0.
    ItemWrite(ctx, item, 0);
    BYTE* p = ItemCurrentAddress(ctx, item);
    if (!p) {
        return nullptr;
    }
    uint32_t code = ItemTypeCode(item->typeWord);
    size_t size = ItemTypeSize(item->typeWord);
    if (IsAnsiText(code) && size > 0) {
        StrWideToAnsi(reinterpret_cast<char*>(p), text, static_cast<int>(size));
    } else if (IsWideText(code) && size >= sizeof(WCHAR)) {
        // At most `size` bytes including the terminator.
        size_t room = size / sizeof(WCHAR) - 1;
        size_t n = 0;
        while (n < room && text[n] != 0) {
            StoreLe16(p + n * sizeof(WCHAR), text[n]);
            ++n;
        }
        StoreLe16(p + n * sizeof(WCHAR), 0);
    }
    return p;
}

uint64_t ItemMapToOption(const SettingsContext* ctx, const SettingItem* item, uint64_t stored) {
    const ValueMap* map = ItemValueMap(item);
    // A key without a map uses the same number in both forms. It leaves before the overrides,
    // which therefore affect only tray keys that have a map.
    if (!map) {
        return stored;
    }
    for (const ValueMap* row = ChooseSubList(ctx, item, map); row->option != 0; ++row) {
        // Rows marked as not offered are passed over, so a later row with the same stored value
        // can still supply the option.
        if (row->stored == static_cast<uint32_t>(stored) && row->option != VALUEMAP_NOT_OFFERED) {
            return ApplyOverride(ctx, item, row->option);
        }
    }
    // A stored value that the map does not know passes as its own option number, and an override
    // may still replace it.
    return ApplyOverride(ctx, item, stored);
}

uint64_t ItemMapFromOption(const SettingsContext* ctx, const SettingItem* item, uint64_t option) {
    const ValueMap* map = ItemValueMap(item);
    if (!map) {
        return option;
    }
    // The map knows only options as they were before an override, so the override is undone first.
    // With 4 replaced by 7, option 7 becomes 4 and then the stored value of row 4.
    option = UndoOverride(item, option);
    const ValueMap* serving = ChooseSubList(ctx, item, map);
    for (const ValueMap* row = serving; row->option != 0; ++row) {
        if (row->option == static_cast<uint16_t>(option)) {
            return row->stored;
        }
    }
    // An option of the other orientation's sub-list (a rule's portrait default while the page
    // is landscape) stands for the same stored value; passed unchanged, the option's number
    // would be stored as a value the map does not know.
    const ValueMap* other = !HasSecondSubList(item) ? nullptr
                            : serving == map        ? SecondSubList(map)
                                                    : map;
    for (const ValueMap* row = other; row && row->option != 0; ++row) {
        if (row->option == static_cast<uint16_t>(option) && row->option != VALUEMAP_NOT_OFFERED) {
            return row->stored;
        }
    }
    // An option found in neither sub-list is stored under its own number, the counterpart of the
    // pass-through when reading.
    return option;
}

int ItemIsStoredValueMapped(const SettingsContext* ctx, const SettingItem* item, uint64_t stored) {
    const ValueMap* map = ItemValueMap(item);
    // A key without a map answers 0 although its values pass unchanged elsewhere, so 0 alone does
    // not mean that the value is wrong.
    if (!map) {
        return 0;
    }
    for (const ValueMap* row = ChooseSubList(ctx, item, map); row->option != 0; ++row) {
        if (row->stored == static_cast<uint32_t>(stored) && row->option != VALUEMAP_NOT_OFFERED) {
            return 1;
        }
    }
    return 0;
}

DWORD ItemRaiseChangeFlags(SettingsContext* ctx, DWORD flags) {
    // The live change word sits behind the words of the undo levels, so the array needs
    // kUndoLevels + 1 entries.
    DWORD& word = ctx->work->changeWords[kUndoLevels];
    if (flags == 0) {
        word = 0;
        return 0;
    }
    // The low half holds only the latest change, while the high half collects. A word of
    // 0x00010003 raised with 0x00020004 becomes 0x00030004; flags with an empty low half leave the
    // old low half standing.
    if (flags & 0xFFFFu) {
        word &= ~0xFFFFu;
    }
    word |= flags;
    return word;
}

DWORD ItemGetChangeFlags(const SettingsContext* ctx) {
    return ctx->work->changeWords[kUndoLevels];
}

void ItemClearChangeFlags(SettingsContext* ctx, DWORD flags) {
    DWORD* words = ctx->work->changeWords;
    words[kUndoLevels] &= ~flags;
    // The words of the undo levels are touched only when the flags, compared as a number, reach
    // this threshold. Smaller flags are cleared in the live word alone.
    if (flags >= kItemChangeUndoClear) {
        for (int i = 0; i < kUndoLevels; ++i) {
            words[i] &= ~flags;
        }
    }
}

void ItemSetLoadResult(SettingsContext* ctx, int32_t result) {
    ctx->work->loadResult = result;
}
int32_t ItemGetLoadResult(const SettingsContext* ctx) {
    return ctx->work->loadResult;
}

int ItemIsTrayKey(unsigned id) {
    // Membership here decides which keys the override table may affect at all. A tray key missing
    // from the list would always keep its plain option.
    static constexpr uint16_t kTrayKeys[] = {
        Key::dmDefaultSource,          Key::rdmMPInputTray,       Key::rdmCoverInputTray,
        Key::rdmBackCoverInputTray,    Key::rdmPaperFreeSizeTray, Key::rdmPrintFreeSizeTray,
        Key::rdmReverseCoverInputTray, Key::wdmFreeSizeTray,      Key::wdmSrcFreeSizeTray,
        Key::wdmChapterUseTray1,       Key::wdmChapterUseTray2,   Key::wdmChapterUseTray3,
        Key::wdmChapterTray,           Key::wdmChapterUseTray4,   Key::wdmChapterUseTray5,
        Key::wdmChapterUseTray6,       Key::wdmChapterUseTray7,   Key::wdmChapterUseTray8,
        Key::wdmFreeSize1Tray,         Key::wdmFreeSize2Tray,     Key::wdmFreeSize3Tray,
        Key::wdmFreeSize4Tray,         Key::wdmFreeSize5Tray,     Key::wdmFreeSize6Tray,
        Key::wdmFreeSize7Tray,         Key::wdmFreeSize8Tray,     Key::wdmFreeSize9Tray,
        Key::wdmFreeSize10Tray,        Key::rdmCoverDefTray,      Key::rdmMPDefTray,
        Key::rdmChapterDefTray1,       Key::rdmChapterDefTray2,   Key::rdmChapterDefTray3,
        Key::rdmReverseCoverDefTray};
    for (uint16_t key : kTrayKeys) {
        if (key == id) {
            return 1;
        }
    }
    return 0;
}

BOOL ItemOverrideHolds(const SettingsContext* context, const SettingItem* item,
                       const ValueOverrideRow* row) {
    if (context == nullptr || item == nullptr || row == nullptr || row->conditionKey == 0) {
        return FALSE;
    }
    if (ModelTestFeature(context, 2) && FollowsTrayLock(item->id) &&
        StoreIsTrayLocked(const_cast<SettingsContext*>(context))) {
        // Under the tray lock this setting replaces the row's own condition, so the answer is the
        // same for every row. ApplyOverride relies on that when it stops at the first refusal.
        return ItemGetValue(context, Key::rdmLockInfoLockSmallPaperTray, nullptr) != 0;
    }
    // The condition is the current value of another key, and any nonzero value lets the row apply.
    // The same option can therefore map differently after that key changes.
    return ItemGetValue(context, row->conditionKey, nullptr) != 0;
}
