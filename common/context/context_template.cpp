// The template context of which every settings context is a deep copy: the run-time form of
// the definition table, the page table, the shared symbol tables, the model record, a settings
// buffer and the work-area image. Built once, on first use, and never written afterwards.
// Creation makes its copies from the same sources (the definitions, the constant tables) without
// building the template, so a process that only creates contexts never fills it.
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

} // namespace

void CtxFillItems(SettingItem* items, ItemExtra* extras) {
    const int count = ItemDefCount();
    const SettingItemDef* defs = ItemDefs();
    for (int i = 0; i < count; ++i) {
        FillItem(items[i], extras[i], defs[i]);
    }
    // The option dialog's paper and media combos show the chosen tray's paper and media: their
    // description items mirror tray 1's, so their items read through tray 1's value maps.
    const ItemTable table{static_cast<int16_t>(count), items};
    const struct {
        unsigned combo, tray;
    } kMirrored[] = {{Key::IDC_OPTION_CHOICE_PAPERSIZE, Key::rdmTray1Paper},
                     {Key::IDC_OPTION_CHOICE_PAPERMEDIA, Key::rdmTray1Media}};
    for (const auto& m : kMirrored) {
        SettingItem* combo = ItemTableFind(&table, m.combo);
        const SettingItem* tray = ItemTableFind(&table, m.tray);
        if (combo && tray)
            combo->extra->valueMap = tray->extra->valueMap;
    }
}

void CtxShareTemplateTables(SettingsContext* ctx) {
    ctx->groupTable = const_cast<GroupTable*>(GroupTemplateTable());
    ctx->keySymbols = ItemKeySymbolTable();
    ctx->valueSymbols = ItemValueSymbolTable();
    ctx->resourceSymbols = ItemResourceSymbolTable();
    ctx->messageSymbols = ItemMessageSymbolTable();
}

namespace {

std::unique_ptr<TemplateData> Build() {
    auto d = std::make_unique<TemplateData>();
    const auto count = static_cast<size_t>(ItemDefCount());
    d->items = std::make_unique<SettingItem[]>(count);
    d->extras = std::make_unique<ItemExtra[]>(count);
    CtxFillItems(d->items.get(), d->extras.get());
    d->itemTable = ItemTable{static_cast<int16_t>(count), d->items.get()};

    d->buffer = std::make_unique<SettingsBuffer>();
    DmFixPrivateSizes(d->buffer.get());
    d->work = std::make_unique<WorkArea>();

    SettingsContext& c = d->context;
    c.itemTable = &d->itemTable;
    CtxShareTemplateTables(&c);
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
