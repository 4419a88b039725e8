// Applies arbitrary device answers to a context of the QK7700 as a full acquisition does,
// from the same first settings each time. An input is a run of replies {u8 item; u16 size
// (little-endian); size bytes}, for the items of the main query and the sub-items of item 15;
// the data call answers the number of 4-byte values (1 for texts). Texts must end within their
// fields and the memory setting may only take a value it offers.
#include "common/catalogue/key_ids.h"
#include "common/device/bidi_query.h"
#include "common/settings/item_values.h"
#include "fuzz/fuzz_printer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kItems[] = {1, 20, 21, 23, 2, 11, 8, 80, 81, 82, 83};
constexpr uint32_t kSubItems[] = {258, 2, 259};
constexpr size_t kSlots = std::size(kItems) + std::size(kSubItems);

std::vector<uint8_t> replies[kSlots];
bool answered[kSlots];

int slotOf(uint32_t item, uint32_t sub) {
    const uint32_t* list = item == kBidiItemSubQuery ? kSubItems : kItems;
    const size_t n = item == kBidiItemSubQuery ? std::size(kSubItems) : std::size(kItems);
    const uint32_t wanted = item == kBidiItemSubQuery ? sub : item;
    for (size_t i = 0; i < n; ++i)
        if (list[i] == wanted)
            return static_cast<int>(i + (item == kBidiItemSubQuery ? std::size(kItems) : 0));
    return -1;
}

int32_t deliver(int slot, uint32_t item, void* buffer, uint32_t size, uint32_t* needed) {
    if (slot < 0 || !answered[slot]) {
        *needed = 0;
        return buffer ? 1 : 0;
    }
    const auto bytes = static_cast<uint32_t>(replies[slot].size());
    *needed = bytes;
    if (!buffer)
        return 1;
    if (size < bytes)
        return 0;
    std::memcpy(buffer, replies[slot].data(), bytes);
    return item == 8 || item == kBidiItemSubQuery ? 1 : static_cast<int32_t>(bytes / 4);
}

int32_t getValue(uint64_t, uint32_t item, void* buffer, uint32_t size, uint32_t* needed) {
    return deliver(slotOf(item, 0), item, buffer, size, needed);
}
int32_t getValueEx(uint64_t, uint16_t item, uint32_t sub, void* buffer, uint32_t size,
                   uint32_t* needed) {
    return deliver(slotOf(item, sub), item, buffer, size, needed);
}
int32_t openQueryEx(uint64_t, uint64_t*, uint16_t, uint32_t) {
    return 1;
}

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPrinterWorld world("device_answers", 1 | kCtxLoadStored);
    if (!world.ctx)
        return 0;
    world.Restart();
    for (size_t i = 0; i < kSlots; ++i) {
        replies[i].clear();
        answered[i] = false;
    }
    for (size_t at = 0; at + 3 <= size;) {
        const size_t slot = data[at] % kSlots;
        const size_t length = std::min<size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        replies[slot].assign(data + at + 3, data + at + 3 + length);
        answered[slot] = true;
        at += 3 + length;
    }
    BidiFunctionTable table{};
    table.getValue = &getValue;
    table.getValueEx = &getValueEx;
    table.openQueryEx = &openQueryEx;
    const uint64_t before = ItemGetValue(world.ctx, Key::rdmPrinterMemory, nullptr);
    BidiApplyAllAnswers(&table, 1, 2, world.ctx);

    for (unsigned key : {Key::rdmSystemVersion, Key::rdmEmulationVersion, Key::rdmOther}) {
        SettingItem* item = ItemFind(world.ctx, key);
        const auto* text = reinterpret_cast<const char*>(ItemGetValue(world.ctx, key, nullptr));
        check(item && text &&
              strnlen(text, ItemTypeSize(item->typeWord)) < ItemTypeSize(item->typeWord));
    }
    const uint64_t memory = ItemGetValue(world.ctx, Key::rdmPrinterMemory, nullptr);
    check(memory == before ||
          ItemIsStoredValueMapped(world.ctx, ItemFind(world.ctx, Key::rdmPrinterMemory), memory));
    return 0;
}
