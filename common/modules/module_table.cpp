// The table of the ten extension modules, each context's private copy of it, and the calls of
// the seam: set up, free, notify and broadcast in table order, and the condition-hook keys.
#include "common/modules/modules.h"

#include "common/catalogue/settings_context.h"
#include "common/settings/work_area.h"

#include <atomic>

namespace {

// Gives each context its own copy of a module table and passes events and codes along it until a
// handler answers nonzero. Setup copies the records, allocates their private data and indexes the
// handlers worth notifying; release undoes this in reverse order of need. The plugged library
// table is shared by the whole process but read only during setup, so contexts already set up keep
// the handlers they copied. The core gets these calls as one seam structure.
constexpr unsigned kCmmHookFirst = 1292, kCmmHookLast = 1307;
constexpr unsigned kJobHookFirst = 1404, kJobHookLast = 1419;

// Module 4 asks for eight bytes of private data per context.
constexpr int64_t kChapterPrivateSize = 8;

// A row's position is its module number and its turn in the walk. With this table the notified
// index becomes 2, 3, 4, 6, 8, 9 and the file-item index stays empty, since those six handlers are
// all quiet.
const ExtensionModule kTable[kModuleCount] = {
    {0, nullptr, ExtBroadcastIgnored, ExtDialogMessageIgnored, ExtNotifyIgnored},
    {0, nullptr, ExtWatermarkBroadcast, ExtDialogMessageIgnored, ExtNotifyIgnored},
    {0, nullptr, ExtCmmBroadcast, ExtDialogMessageIgnored, ExtCmmNotify},
    {0, nullptr, ExtInchPaperBroadcast, ExtDialogMessageIgnored, ExtInchPaperNotify},
    {kChapterPrivateSize, nullptr, ExtSpecialPageBroadcast, ExtDialogMessageIgnored,
     ExtChapterNotify},
    {0, nullptr, ExtBroadcastIgnored, ExtDialogMessageIgnored, ExtEmptyModuleNotify},
    {0, nullptr, ExtBroadcastIgnored, ExtDialogMessageIgnored, ExtMediaFlagNotify},
    {0, nullptr, ExtBroadcastIgnored, ExtDialogMessageIgnored, ExtEmptyModuleNotify},
    {0, nullptr, ExtLockBroadcast, ExtDialogMessageIgnored, ExtLockNotify},
    {0, nullptr, ExtSeparationBroadcast, ExtDialogMessageIgnored, ExtMiscNotify},
};

// A library's own table of the ten modules, when it plugged one.
std::atomic<const ExtensionModule*> libraryTable{nullptr};

// Null before setup and after release, so notifying or broadcasting then simply answers 0.
ExtensionModuleList* listOf(SettingsContext* ctx) {
    return ctx && ctx->work ? ctx->work->modules : nullptr;
}

int initModules(SettingsContext* ctx) {
    if (!ctx || !ctx->work)
        return 0;
    WorkArea* w = ctx->work;
    // Cleared before any handler runs, so the init event finds no chapter table.
    w->chapterTable = nullptr;
    w->chapterLoaded = 0;
    auto* list = static_cast<ExtensionModuleList*>(GlobalAlloc(GPTR, sizeof(ExtensionModuleList)));
    if (!list)
        return 0;
    // Stored before it is filled because the init event at the end finds the list through the
    // context.
    w->modules = list;
    int count = 0;
    const ExtensionModule* table = ExtGetModuleTable(&count);
    // If the records cannot be allocated, the list stays valid but empty: setup answers 0 and
    // freeModules can still release it.
    list->records = nullptr;
    list->count = 0;
    if (count > 0) {
        auto* records = static_cast<ExtensionModule*>(
            GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(ExtensionModule)));
        if (records) {
            for (int i = 0; i < count; ++i) {
                // Copied by value, so the private pointer set below belongs to this context and
                // the shared table stays unchanged.
                records[i] = table[i];
                if (records[i].privateSize > 0)
                    records[i].privateData =
                        GlobalAlloc(GPTR, static_cast<SIZE_T>(records[i].privateSize));
            }
            list->records = records;
            list->count = count;
        }
    }
    list->notifiedCount = 0;
    list->fileItemCount = 0;
    // The index arrays have kModuleCount places, which bounds this loop as well as the record
    // count.
    for (int i = 0; i < list->count && i < kModuleCount; ++i) {
        const auto notify = list->records[i].onNotify;
        // Handlers are recognised by address, so another handler that merely returns 0 would still
        // be indexed.
        if (notify == nullptr || notify == ExtNotifyIgnored || notify == ExtEmptyModuleNotify)
            continue;
        list->notified[list->notifiedCount++] = static_cast<int8_t>(i);
        if (!ExtIsQuietOnFileItems(notify))
            list->fileItem[list->fileItemCount++] = static_cast<int8_t>(i);
    }
    CtxNotifyModules(ctx, kModEventInit, nullptr);
    return list->count;
}

void freeModules(SettingsContext* ctx) {
    if (!ctx || !ctx->work)
        return;
    // Comes before the list check, so the chapter table is released even when no list was made.
    ExtFreeChapterTable(ctx);
    ExtensionModuleList* list = ctx->work->modules;
    if (!list)
        return;
    // Sent while the records and private data still exist, since the handlers receive both. Only
    // then are the private blocks, the records and the list freed, in that order, because each is
    // reached through the next.
    CtxNotifyModules(ctx, kModEventFree, nullptr);
    for (int i = 0; i < list->count; ++i)
        if (list->records[i].privateData)
            GlobalFree(list->records[i].privateData);
    if (list->records)
        GlobalFree(list->records);
    GlobalFree(list);
    // Makes a second call stop at the list check instead of freeing twice.
    ctx->work->modules = nullptr;
}

int notifyModules(SettingsContext* ctx, unsigned event, void* data) {
    ExtensionModuleList* list = listOf(ctx);
    if (!list)
        return 0;
    const bool fileItem = event == kModEventFileItem;
    const int8_t* order = fileItem ? list->fileItem : list->notified;
    const int32_t count = fileItem ? list->fileItemCount : list->notifiedCount;
    for (int k = 0; k < count; ++k) {
        ExtensionModule& m = list->records[order[k]];
        // The first nonzero answer ends the walk, so later modules never see that event.
        if (m.onNotify(ctx, event, data, m.privateData))
            return 1;
    }
    return 0;
}

int broadcastModules(SettingsContext* ctx, unsigned code) {
    ExtensionModuleList* list = listOf(ctx);
    if (!list)
        return 0;
    // Walks every record, as a module left out of the notified index may still take broadcasts.
    // Only the low 16 bits of the code go on: 0x10147 arrives as 327.
    for (int i = 0; i < list->count; ++i) {
        ExtensionModule& m = list->records[i];
        if (m.onBroadcast && m.onBroadcast(ctx, code & 0xFFFF, m.privateData))
            return 1;
    }
    return 0;
}

const ModuleSeam kSeam = {initModules, freeModules, notifyModules, broadcastModules,
                          ExtEvalConditionKey};

} // namespace

// The count is kModuleCount for a plugged table too, so such a table must have ten rows.
const ExtensionModule* ExtGetModuleTable(int* count) {
    if (count)
        *count = kModuleCount;
    const ExtensionModule* table = libraryTable.load();
    return table ? table : kTable;
}

const ExtensionModule* ExtGetEngineModuleTable() {
    return kTable;
}

// Only the pointer is kept, so the table must stay alive while contexts may still be set up from
// it.
void ExtSetModuleTable(const ExtensionModule* table) {
    libraryTable.store(table);
}

const ModuleSeam* ExtModuleSeam() {
    return &kSeam;
}

void ExtPlugModules() {
    CtxSetModuleSeam(&kSeam);
}

// Both ends of each range count; a key between them, such as 1350, gives 0.
int32_t ExtEvalConditionKey(SettingsContext* ctx, unsigned key) {
    if (key >= kCmmHookFirst && key <= kCmmHookLast)
        return ExtCmmCondition(ctx, key);
    if (key >= kJobHookFirst && key <= kJobHookLast)
        return ExtSeparationCondition(ctx, key);
    return 0;
}

// A library's own handler has another address and so gets the file-item event. An engine handler
// that starts to act on that event must leave this list, or it will not be called for it.
bool ExtIsQuietOnFileItems(int (*notify)(SettingsContext*, unsigned, void*, void*)) {
    for (const auto quiet : {ExtCmmNotify, ExtInchPaperNotify, ExtChapterNotify, ExtMediaFlagNotify,
                             ExtLockNotify, ExtMiscNotify})
        if (notify == quiet)
            return true;
    return false;
}

int ExtBroadcastIgnored(SettingsContext*, unsigned, void*) {
    return 0;
}
// Its address matters as much as its answer: initModules leaves records with this handler out of
// the notified index.
int ExtNotifyIgnored(SettingsContext*, unsigned, void*, void*) {
    return 0;
}
int ExtEmptyModuleNotify(SettingsContext*, unsigned, void*, void*) {
    return 0;
}
int ExtDialogMessageIgnored(SettingsContext*, void*, void*) {
    return 0;
}
int ExtInchPaperBroadcast(SettingsContext*, unsigned, void*) {
    return 0;
}
