/*
 * Maintains the keyed lists and the string fields of a PrnInfoEx record. StatRecordList turns a
 * list name into the addresses of that list's count and head, and the append, find, remove and
 * empty functions all work through this pair, so one set of code serves all nine lists. Items
 * differ in size but share the StatListItem header, so a list can be walked without knowing its
 * item type. Change the lists through these functions, because the count has to agree with the
 * chain.
 */
#include "status/stat_record.h"

#include "status/stat_base.h"

#include <span>

namespace {
struct ModelNameRow {
    const char* name;
    BYTE index;
};
// The models this build knows by name: none, so every model is "unknown" (255).
constexpr std::span<const ModelNameRow> kModelNames{};
} // namespace

// A null name gives 255 as well, so 255 can't serve as the index of a row.
BYTE StatModelIndex(const char* modelName) {
    for (const ModelNameRow& row : kModelNames)
        if (modelName && std::strcmp(row.name, modelName) == 0)
            return row.index;
    return 255;
}

// Returns addresses inside the record, so callers can change count and head in place. They use
// both pointers unchecked: a new StatListName needs its own case here.
StatList StatRecordList(PrnInfoEx* r, StatListName name) {
    switch (name) {
    case StatListName::Engine:
        return {&r->cEngineStatus, &r->pEngineStatus};
    case StatListName::Emul:
        return {&r->cLoadedEmul, &r->pLoadedEmul};
    case StatListName::Font:
        return {&r->cLoadedFont, &r->pLoadedFont};
    case StatListName::Tray:
        return {&r->cTrayInfo, &r->pTrayInfo};
    case StatListName::Bin:
        return {&r->cOutBinInfo, &r->pOutBinInfo};
    case StatListName::Device:
        return {&r->cDeviceInfo, &r->pDeviceInfo};
    case StatListName::EmulUniq:
        return {&r->cEmulUniqInfo, &r->pEmulUniqInfo};
    case StatListName::Counter:
        return {&r->cCounterInfo, &r->pCounterInfo};
    case StatListName::Supply:
        return {&r->cSupplyInfo, &r->pSupplyInfo};
    }
    return {nullptr, nullptr};
}

// The result sizes the allocation and is stored in the item, so it must match the type that users
// of the list cast to with StatItemAs.
size_t StatListItemSize(StatListName name) {
    switch (name) {
    case StatListName::Engine:
        return sizeof(EngineStatusItem);
    case StatListName::Emul:
        return sizeof(EmulationItem);
    case StatListName::Tray:
        return sizeof(TrayItem);
    case StatListName::Bin:
        return sizeof(OutBinItem);
    case StatListName::EmulUniq:
        return sizeof(EmulUniqItem);
    case StatListName::Counter:
    case StatListName::Supply:
        return sizeof(ValueItem);
    case StatListName::Font:
    case StatListName::Device:
        break;
    }
    return sizeof(KeyItem);
}

// Allocates before touching the list, so a failure leaves it as it was. Duplicate keys are
// accepted, and order of arrival is kept. The walk relies on the zero fill for the new item's null
// next.
StatListItem* StatListAppend(PrnInfoEx* record, StatListName name, WORD key) {
    size_t size = StatListItemSize(name);
    auto* item = static_cast<StatListItem*>(StatAlloc(size));
    if (!item)
        return nullptr;
    item->size = static_cast<DWORD>(size);
    item->key = key;
    StatList list = StatRecordList(record, name);
    StatListItem** link = list.head;
    while (*link)
        link = &(*link)->next;
    *link = item;
    ++*list.count;
    return item;
}

StatListItem* StatListFind(const PrnInfoEx* record, StatListName name, WORD key) {
    // The cast only satisfies StatRecordList's signature; nothing is written through it here.
    StatList list = StatRecordList(const_cast<PrnInfoEx*>(record), name);
    for (StatListItem* item = *list.head; item; item = item->next)
        if (item->key == key)
            return item;
    return nullptr;
}

StatListItem* StatListFindOrAppend(PrnInfoEx* record, StatListName name, WORD key) {
    if (StatListItem* item = StatListFind(record, name, key))
        return item;
    return StatListAppend(record, name, key);
}

// Walks the links rather than the items, so removing the head needs no special case. Later items
// with the same key stay.
void StatListRemove(PrnInfoEx* record, StatListName name, WORD key) {
    StatList list = StatRecordList(record, name);
    for (StatListItem** link = list.head; *link; link = &(*link)->next) {
        if ((*link)->key == key) {
            StatListItem* gone = *link;
            *link = gone->next;
            StatFree(gone);
            // Keeps an unsigned count of 0 from wrapping round.
            if (*list.count)
                --*list.count;
            return;
        }
    }
}

void StatListEmpty(PrnInfoEx* record, StatListName name) {
    StatList list = StatRecordList(record, name);
    StatListItem* item = *list.head;
    while (item) {
        // The link must be read before the item that holds it is freed.
        StatListItem* next = item->next;
        StatFree(item);
        item = next;
    }
    *list.head = nullptr;
    *list.count = 0;
}

// The old string is freed only after the copy is made, so a failure keeps it and text may point
// into it. The NUL isn't copied: the last byte relies on StatAlloc returning zeroed memory.
bool StatRecordSetString(char** field, const char* text) {
    size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(StatAlloc(n + 1));
    if (!copy)
        return false;
    std::memcpy(copy, text, n);
    StatFree(*field);
    *field = copy;
    return true;
}

// Codes that differ only above bit 15 share a key: 40001 and 105537 both get key 40001. The code
// field keeps the full value.
EngineStatusItem* StatRecordAddEngineStatus(PrnInfoEx* record, DWORD code) {
    auto* item =
        StatItemAs<EngineStatusItem>(StatListAppend(record, StatListName::Engine, LOWORD(code)));
    if (item)
        item->code = code;
    return item;
}

// Call once the option list is complete; run before option 135 is added, it would drop option 1
// too early.
void StatRecordDropLoneDuplexFeed(PrnInfoEx* record) {
    if (StatRecordHasOption(record, 1) && !StatRecordHasOption(record, 135))
        StatListRemove(record, StatListName::Device, 1);
}
