// The template context from which every settings context is deep-copied: the run-time form of
// the definition table, the page table, the shared symbol tables, the model record, a settings
// buffer and the work-area image. Built once, on first use, and never written afterwards.
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/settings/work_area.h"

#include <memory>

namespace {

struct TemplateData {
    std::unique_ptr<SettingItem[]> items;
    std::unique_ptr<ItemExtra[]> extras;
    ItemTable itemTable{};
    std::unique_ptr<SettingsBuffer> buffer;
    std::unique_ptr<WorkArea> work;
    SettingsContext context{};
};

// Item i of the definitions: fields copied, the flag classes in its state, its own side record
// with the value map and the key name; no change classes.
void FillItem(SettingItem& item, ItemExtra& extra, const SettingItemDef& def) {
    item.id = def.id;
    item.symbolId = def.symbolId;
    item.typeWord = def.typeWord;
    item.offset = def.offset;
    item.storageClass = def.storageClass;
    item.section = def.section;
    item.valueName = def.valueName;
    item.special = def.special;
    item.state = def.flags & ITEM_FLAG_CLASS_MASK;
    item.extra = &extra;
    item.changeClasses = 0;
    extra.valueMap = def.valueMap;
    extra.name = def.name;
}

std::unique_ptr<TemplateData> Build() {
    auto d = std::make_unique<TemplateData>();
    int count = ItemDefCount();
    const SettingItemDef* defs = ItemDefs();
    d->items = std::make_unique<SettingItem[]>(static_cast<size_t>(count));
    d->extras = std::make_unique<ItemExtra[]>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        FillItem(d->items[i], d->extras[i], defs[i]);
    }
    d->itemTable = ItemTable{static_cast<int16_t>(count), d->items.get()};
    // The option dialog's paper and media combos show the chosen tray's paper and media: their
    // description items mirror tray 1's, so their items read through tray 1's value maps.
    const struct {
        unsigned combo, tray;
    } kMirrored[] = {{Key::IDC_OPTION_CHOICE_PAPERSIZE, Key::rdmTray1Paper},
                     {Key::IDC_OPTION_CHOICE_PAPERMEDIA, Key::rdmTray1Media}};
    for (const auto& m : kMirrored) {
        SettingItem* combo = ItemTableFind(&d->itemTable, m.combo);
        const SettingItem* tray = ItemTableFind(&d->itemTable, m.tray);
        if (combo && tray)
            combo->extra->valueMap = tray->extra->valueMap;
    }

    d->buffer = std::make_unique<SettingsBuffer>();
    DmFixPrivateSizes(d->buffer.get());
    d->work = std::make_unique<WorkArea>();

    SettingsContext& c = d->context;
    c.itemTable = &d->itemTable;
    c.groupTable = const_cast<GroupTable*>(GroupTemplateTable());
    c.keySymbols = ItemKeySymbolTable();
    c.valueSymbols = ItemValueSymbolTable();
    c.resourceSymbols = ItemResourceSymbolTable();
    c.messageSymbols = ItemMessageSymbolTable();
    c.model = const_cast<ModelRecord*>(ModelTemplateRecord());
    c.devmode = d->buffer.get();
    c.work = d->work.get();
    return d;
}

// Owned by a static, so a deliverable that is loaded and unloaded again frees it each time.
const TemplateData& Data() {
    static const std::unique_ptr<TemplateData> data = Build();
    return *data;
}

} // namespace

const SettingsContext* CtxGetTemplate() {
    return &Data().context;
}

const WorkArea* CtxWorkAreaTemplate() {
    return Data().work.get();
}
