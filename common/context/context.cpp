// Creation and release of settings contexts.
#include "common/context/context.h"

#include "common/base/wide_path.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/device/bidi_state.h"
#include "common/modules/modules.h"
#include "common/rules/desc_cache.h"
#include "common/rules/desc_query.h"
#include "common/settings/devmode.h"
#include "common/settings/hit_calls.h"
#include "common/settings/item_values.h"
#include "common/settings/library_builds.h"
#include "common/settings/process_services.h"
#include "common/settings/work_area.h"
#include "common/storage/devmode_default.h"
#include "common/storage/environment.h"
#include "common/storage/paper_geometry.h"
#include "common/storage/persistence.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"
#include "win/windows.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace {

std::atomic<int> conversionFlag{0};
std::atomic<int> copyPageTable{1};

template <class T> T* AllocZeroed(size_t count = 1) {
    return static_cast<T*>(CtxAllocZeroed(sizeof(T) * count));
}

void Free(void* block) {
    if (block) {
        GlobalFree(block);
    }
}

// Copies a wide text into a fixed buffer of `chars` characters, always terminated; returns the
// length copied.
size_t CopyWide(WCHAR* dst, size_t chars, const WCHAR* src) {
    size_t n = 0;
    if (src) {
        for (; n + 1 < chars && src[n]; ++n) {
            dst[n] = src[n];
        }
    }
    dst[n] = 0;
    return n;
}

// A heap copy of a wide text; null for null. Sets `failed` when the copy cannot be made.
WCHAR* DupWide(const WCHAR* s, bool& failed) {
    if (!s) {
        return nullptr;
    }
    size_t bytes = (WideLength(s) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(CtxAllocZeroed(bytes));
    if (!copy) {
        failed = true;
        return nullptr;
    }
    std::memcpy(copy, s, bytes);
    return copy;
}

// Functions marked hot make up a creation served from the cache (this file's creation up to its
// lookup and what it calls): the compiler keeps them together, so a hit touches few code pages.
// The characters of `text` before its terminator, at most `limit`.
[[gnu::hot]] size_t BoundedLength(const WCHAR* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n]) {
        ++n;
    }
    return n;
}

// The name a creation matches cached contexts by, where RequestPrinterName does not find it in
// place: a qualified name on current systems, the caller's or the spooler's before them.
[[gnu::noinline]] const WCHAR* CopiedPrinterName(WCHAR* copy, HANDLE printer,
                                                 const PRINTER_INFO_2W* callerInfo,
                                                 const WCHAR* qualified, size_t* length) {
    if (qualified) {
        CopyWide(copy, kPrinterNameChars, qualified);
        EnvQualifyPrinterName(printer, copy, kPrinterNameChars);
        *length = WideLength(copy);
        return copy;
    }
    if (callerInfo) {
        *length = CopyWide(copy, kPrinterNameChars, callerInfo->pPrinterName);
        return copy;
    }
    LPWSTR spooler = CtxGetPrinterName(printer);
    *length = CopyWide(copy, kPrinterNameChars, spooler);
    Free(spooler);
    return copy;
}

// The name a creation matches cached contexts by, as the printer-name cache of a new context
// would hold it (its first kPrinterNameChars - 1 characters): on current systems the printer
// information's name, qualified for a connection; before them the caller's name or the
// spooler's. A name that needs no change is matched where it is; a qualified or fetched one is
// copied into `copy`. Sets its length; null for none.
[[gnu::hot]] const WCHAR* RequestPrinterName(WCHAR* copy, HANDLE printer,
                                             const PRINTER_INFO_2W* callerInfo,
                                             const PRINTER_INFO_2W* info, size_t* length) {
    *length = 0;
    if (!EnvIsVistaOrLater()) [[unlikely]] {
        return CopiedPrinterName(copy, printer, callerInfo, nullptr, length);
    }
    const WCHAR* name = info ? info->pPrinterName : nullptr;
    if (!name) {
        return nullptr;
    }
    // Only a name that starts with two backslashes is qualified (the version is known).
    if (name[0] == W('\\') && name[1] == W('\\')) [[unlikely]] {
        return CopiedPrinterName(copy, printer, callerInfo, name, length);
    }
    *length = BoundedLength(name, kPrinterNameChars - 1);
    return name;
}

// Bytes of the buffer a creation offers the spooler for the printer's information: a QK7700's
// answer with its device mode takes under 2 KB.
constexpr DWORD kAnswerBufferBytes = 4096;

// The printer's level-2 information: in `buffer` when it fits, else in a block the caller frees
// (`fetched`); null when the spooler gives none.
[[gnu::hot]] const PRINTER_INFO_2W* AskPrinterInfo(HANDLE printer, BYTE* buffer, DWORD size,
                                                   void** fetched) {
    DWORD needed = 0;
    if (GetPrinterW(printer, 2, buffer, size, &needed)) {
        return reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) {
        return nullptr;
    }
    *fetched = GlobalAlloc(GPTR, needed);
    if (*fetched && GetPrinterW(printer, 2, static_cast<BYTE*>(*fetched), needed, &needed)) {
        return static_cast<const PRINTER_INFO_2W*>(*fetched);
    }
    return nullptr;
}

// The simulated user this process runs as; empty when unknown. Returns the name's length.
[[gnu::hot]] size_t CurrentUser(WCHAR* name) {
    DWORD size = kUserNameChars;
    if (!GetUserNameW(name, &size) || size == 0) {
        name[0] = 0;
        return 0;
    }
    name[kUserNameChars - 1] = 0;
    return size < kUserNameChars ? size - 1 : WideLength(name);
}

// Private copy of the caller's driver information: the driver path and help file are copied,
// every other pointer is null.
DRIVER_INFO_3W* CopyDriverInfo(const DRIVER_INFO_3W* src, bool& failed) {
    auto* copy = AllocZeroed<DRIVER_INFO_3W>();
    if (!copy) {
        failed = true;
        return nullptr;
    }
    copy->cVersion = src->cVersion;
    copy->pDriverPath = DupWide(src->pDriverPath, failed);
    copy->pHelpFile = DupWide(src->pHelpFile, failed);
    return copy;
}

void FreeDriverInfo(DRIVER_INFO_3W* info) {
    if (info) {
        Free(info->pDriverPath);
        Free(info->pHelpFile);
        Free(info);
    }
}

// Private copy of the caller's printer information: four names and the device mode are copied,
// every other pointer is null. The device mode takes the driver's whole size, filled from the
// caller's only up to its real size (dmSize + dmDriverExtra), the rest zero.
PRINTER_INFO_2W* CopyPrinterInfo(const PRINTER_INFO_2W* src, bool& failed) {
    auto* copy = AllocZeroed<PRINTER_INFO_2W>();
    if (!copy) {
        failed = true;
        return nullptr;
    }
    copy->pServerName = DupWide(src->pServerName, failed);
    copy->pPrinterName = DupWide(src->pPrinterName, failed);
    copy->pShareName = DupWide(src->pShareName, failed);
    copy->pDriverName = DupWide(src->pDriverName, failed);
    copy->Attributes = src->Attributes;
    copy->Priority = src->Priority;
    copy->DefaultPriority = src->DefaultPriority;
    copy->StartTime = src->StartTime;
    copy->UntilTime = src->UntilTime;
    copy->Status = src->Status;
    copy->cJobs = src->cJobs;
    copy->AveragePPM = src->AveragePPM;
    if (src->pDevMode) {
        size_t size = ModelDevmodeSize();
        auto* dm = static_cast<BYTE*>(CtxAllocZeroed(size));
        if (!dm) {
            failed = true;
        } else {
            const BYTE* from = reinterpret_cast<const BYTE*>(src->pDevMode);
            size_t real = size_t{LoadLe16(from + kDmoSize)} + LoadLe16(from + kDmoDriverExtra);
            std::memcpy(dm, from, real < size ? real : size);
            copy->pDevMode = reinterpret_cast<DEVMODEW*>(dm);
        }
    }
    return copy;
}

void FreePrinterInfo(PRINTER_INFO_2W* info) {
    if (info) {
        Free(info->pServerName);
        Free(info->pPrinterName);
        Free(info->pShareName);
        Free(info->pDriverName);
        Free(info->pDevMode);
        Free(info);
    }
}

// Step 6: the item table, every item with a side record of its own. False when out of memory.
bool CopyItemTable(SettingsContext* ctx) {
    ctx->itemTable = AllocZeroed<ItemTable>();
    if (!ctx->itemTable) {
        return false;
    }
    const int count = ItemDefCount();
    ctx->itemTable->count = static_cast<int16_t>(count);
    SettingItem* items = AllocZeroed<SettingItem>(static_cast<size_t>(count));
    ctx->itemTable->items = items;
    if (!items) {
        return false;
    }
    // The side records live in one block (the first item's pointer owns it): thousands of
    // allocations a context would cost more than the copy.
    ItemExtra* extras = count > 0 ? AllocZeroed<ItemExtra>(static_cast<size_t>(count)) : nullptr;
    if (count > 0 && !extras) {
        return false;
    }
    // Filled from the definitions, as the template's items are, without the template's own
    // copy: a creation writes each item once.
    CtxFillItems(items, extras);
    return true;
}

void FreeItemTable(ItemTable* table) {
    if (!table) {
        return;
    }
    if (table->items) {
        if (table->count > 0) {
            Free(table->items[0].extra); // the block of every item's side record
        }
        Free(table->items);
    }
    Free(table);
}

// Frees a context and everything it owns; kind 0 also frees the font lists of the current
// buffer. Safe on a partly built context.
void FreeContext(SettingsContext* ctx, bool fontLists) {
    WorkArea* w = ctx->work;
    if (w) {
        CtxFreeFontTables(ctx);
        Free(w->savedCopy);
        Free(w->lockCopy); // null unless the administrator-lock feature is built in
    }
    if (fontLists && ctx->devmode) {
        StoreFreeFontLists(ctx);
    }
    CtxFreeUndoFontTables(ctx);
    ResUnloadDlls(ctx);
    if (ctx->descImage) {
        CondStackFree(ctx);
    }
    FreeItemTable(ctx->itemTable);
    ItemFreePageTable(ctx->groupTable);
    Free(ctx->model);
    Free(ctx->devmode);
    if (w) {
        for (SettingsBuffer* level : w->undo) {
            Free(level);
        }
        Free(w->overrideValues);
        ListCachePresetValues(ctx, nullptr, 3);
        CtxFreeModules(ctx);
        FreeDriverInfo(w->driverInfo);
        FreePrinterInfo(w->printerInfo);
        Free(w);
    }
    Free(ctx);
}

// Owns a context while it is built: whatever exit the building takes, a context not handed
// out is freed with everything made for it so far.
class Unfinished {
  public:
    explicit Unfinished(SettingsContext* ctx) : ctx_(ctx) {}
    ~Unfinished() {
        if (ctx_) {
            FreeContext(ctx_, false);
        }
    }
    Unfinished(const Unfinished&) = delete;
    Unfinished& operator=(const Unfinished&) = delete;
    // The context, now the caller's.
    SettingsContext* Finish() { return std::exchange(ctx_, nullptr); }

  private:
    SettingsContext* ctx_;
};

// Steps 5-22 of creation; null when out of memory (everything made so far is freed). Kept out
// of the creation's own code, which a cache hit runs.
[[gnu::noinline]] SettingsContext* Build(HANDLE printer, HANDLE infoPrinter, WORD flags,
                                         DWORD clientKind, const PRINTER_INFO_2W* callerInfo,
                                         const PRINTER_INFO_2W* info,
                                         const DRIVER_INFO_3W* driverInfo) {
    // A copy of the template made from the template's own sources (it is never built here):
    // the shared tables, the items, the page table, the model record and a work area that is all
    // zero, as the template's is, until the steps below set its members.
    auto* ctx = AllocZeroed<SettingsContext>();
    if (!ctx) {
        return nullptr;
    }
    Unfinished owner(ctx);
    CtxShareTemplateTables(ctx);
    // Step 7, the page table of the context's own, is made at its first use (ItemPageTable):
    // the commands that never open a page do without its hundred kilobytes.
    if (copyPageTable.load()) {
        ctx->groupTable = nullptr;
    }
    ctx->printer = printer;
    ctx->infoPrinter = infoPrinter;
    // Owned blocks are set as they are made, so a failure frees exactly what exists.
    bool failed = !CopyItemTable(ctx);
    if (!failed) {
        ctx->model = AllocZeroed<ModelRecord>();
        failed = !ctx->model;
    }
    WorkArea* w = failed ? nullptr : AllocZeroed<WorkArea>();
    if (failed || !w) {
        return nullptr;
    }
    *ctx->model = *ModelTemplateRecord();
    ctx->work = w;

    EnvCachePrinterInfo(info, ctx);
    if (driverInfo) {
        w->driverInfo = CopyDriverInfo(driverInfo, failed);
    }
    if (callerInfo) {
        w->printerInfo = CopyPrinterInfo(callerInfo, failed);
    }
    for (SettingsBuffer*& level : w->undo) {
        level = AllocZeroed<SettingsBuffer>();
        failed = failed || !level;
    }

    for (DWORD& word : w->uiWords) {
        word = 0;
    }
    w->brushes[0] = w->brushes[1] = nullptr;
    w->useMutex = (flags & kCtxNoMutex) ? 0 : 1;
    w->adminCheck = (flags & kCtxNoAdminCheck) ? 0 : 1;
    w->clientLevel = flags & kCtxLevelMask;
    w->creationFlags = flags;
    w->clientKind = clientKind;
    CurrentUser(w->callerUser);

    if (w->clientLevel == 0 || w->clientLevel == 1 || w->clientLevel == 3) {
        EnvGetDriverName(ctx);
    }
    const ModelEntry* model = CtxFindModel(ctx, w->driverName);
    w->modelFeatureBits = model ? model->featureBits : 0;
    EnvGetHelpRegionCode(ctx);

    w->overrideValues = nullptr;
    ListCachePresetValues(ctx, nullptr, 0); // nothing cached yet belongs to this context
    w->savedCopy = AllocZeroed<SettingsBuffer>();
    failed = failed || !w->savedCopy;
    if (ModelTestFeature(ctx, 2)) { // the administrator lock keeps a lock copy
        w->lockCopy = AllocZeroed<SettingsBuffer>();
        failed = failed || !w->lockCopy;
    }
    if (failed) {
        return nullptr;
    }
    // Every context carries the engine modules, whichever deliverable or tool made it.
    static const bool modulesPlugged =
        (ExtPlugModules(), BidiPlugStorage(), StorePlugRules(), true);
    (void)modulesPlugged;
    CtxInitModules(ctx);

    if (w->clientLevel <= 3) {
        // Levels 0-3: the compiled description and the evaluator's value stack.
        ctx->descImage = DescLoadImage(ctx);
        if (!ctx->descImage || CondStackCreate(ctx) != 0) {
            return nullptr;
        }
        // The default device mode (creation mode: the client level).
        ctx->devmode = DmBuildDefault(ctx, w->clientLevel);
        if (!ctx->devmode) {
            return nullptr;
        }
        // The stored values: level 0, or levels 1-3 with flag 0x400.
        if (w->clientLevel == 0 || (flags & kCtxLoadStored)) {
            if (const auto load = CtxBuilds().loadStoredSettings) {
                load(ctx);
            } else {
                StoreLoadPrinterSettings(ctx);
                BidiLoadStoredAcquisition(ctx);
            }
        }
        if (w->clientLevel == 0) {
            if (const auto loaded = CtxBuilds().storedSettingsLoaded) {
                loaded(ctx);
            }
        }
        // The baseline against which later changes are compared.
        CtxSaveDevmodeCopy(ctx);
        return owner.Finish();
    }
    ctx->descImage = nullptr;
    ctx->devmode = nullptr;
    return owner.Finish();
}

} // namespace

void CtxSetConversionFlag(int on) {
    conversionFlag.store(on ? 1 : 0);
}
void CtxSetCopyPageTable(int on) {
    copyPageTable.store(on ? 1 : 0);
}

SettingsContext* CtxCreate(HANDLE printer, HANDLE infoPrinter, void* unused, DWORD clientKind) {
    return CtxCreateFull(printer, infoPrinter, unused, 0, clientKind, 0, nullptr, nullptr);
}

[[gnu::hot]] SettingsContext* CtxCreateEx(HANDLE printer, HANDLE infoPrinter, void* unused,
                                          WORD flags, DWORD clientKind, DWORD subKind,
                                          const PRINTER_INFO_2W* printerInfo) {
    return CtxCreateFull(printer, infoPrinter, unused, flags, clientKind, subKind, printerInfo,
                         nullptr);
}

[[gnu::hot]] SettingsContext* CtxCreateFull(HANDLE printer, HANDLE infoPrinter, void* unused,
                                            WORD flags, DWORD clientKind, DWORD subKind,
                                            const PRINTER_INFO_2W* printerInfo,
                                            const DRIVER_INFO_3W* driverInfo) {
    if (conversionFlag.load() == 1) {
        clientKind |= kClientConversionBit;
    }
    // The spooler's answer goes into a buffer on the stack, which most answers fit; a larger
    // one comes in a block of its own. Asking it is the work of every creation, a cache hit's too.
    alignas(8) BYTE answer[kAnswerBufferBytes];
    void* fetched = nullptr;
    const PRINTER_INFO_2W* info = printerInfo;
    if (!info) [[likely]] { // the full contexts are made without it
        info = AskPrinterInfo(printer, answer, sizeof answer, &fetched);
    }
    if (clientKind == kClientGraphics) {
        clientKind = kClientGraphicsKept;
    }

    WCHAR nameCopy[kPrinterNameChars];
    WCHAR user[kUserNameChars];
    size_t nameLength = 0;
    const WCHAR* name = RequestPrinterName(nameCopy, printer, printerInfo, info, &nameLength);
    const size_t userLength = CurrentUser(user);
    CacheRequest request{printer, infoPrinter, flags, clientKind, subKind,
                         name,    nameLength,  user,  userLength};
    SettingsContext* ctx = CtxCacheTake(request);
    if (!ctx) {
        ctx = Build(printer, infoPrinter, flags, clientKind, printerInfo, info, driverInfo);
    }
    if (fetched) [[unlikely]] {
        EnvFree(fetched);
    }
    return ctx;
}

void CtxDestroy(SettingsContext* ctx) {
    CtxRelease(ctx, kReleaseCache);
}

void CtxRelease(SettingsContext* ctx, WORD kind) {
    if (!ctx) {
        return;
    }
    bool fontLists = true;
    if (kind == kReleaseCache || kind == kReleaseCacheCaps) {
        ctx = CtxCacheOffer(ctx, kind);
    } else if (kind != kReleaseFree) {
        fontLists = false;
    }
    if (ctx) {
        FreeContext(ctx, fontLists);
    }
}

LPWSTR CtxGetPrinterName(HANDLE printer) {
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
    if (!info) {
        return nullptr;
    }
    bool failed = false;
    LPWSTR name = DupWide(info->pPrinterName, failed);
    EnvFree(info);
    return name;
}
