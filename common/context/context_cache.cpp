// The context cache: two tables of two slots each. Table 1 keeps device-capability contexts
// (released with kind 4, served to kind 0x1000000), table 2 every other context. Each table has
// its own critical section; the two are never held together, and contexts taken out of a
// table are freed outside it.
#include "common/context/context.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/settings/process_services.h"
#include "common/catalogue/key_ids.h"
#include "win/windows.h"

namespace {

struct CacheSlot {
    SettingsContext* ctx;
    DWORD tick;
};

constexpr int kTables = 2;
constexpr int kSlots = 2;

CacheSlot tables[kTables][kSlots];
// Table 0 serves the device-capability kind, table 1 every other kind.
int TableForKind(DWORD clientKind) {
    return clientKind == kClientCaps ? 0 : 1;
}

// Table 0 is guarded by process lock 1, table 1 by lock 2; never both at once.
class TableLock {
  public:
    explicit TableLock(int table) : lock_(table + 1) { EnvEnterLock(lock_); }
    ~TableLock() { EnvLeaveLock(lock_); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

  private:
    int lock_;
};

// Expired once 500 ms have passed, in unsigned 32-bit arithmetic: the age stays right across
// the wrap of the tick count.
bool Expired(DWORD now, DWORD tick) {
    return now - tick >= kCacheLifetimeMs;
}

bool SameText(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool Matches(const SettingsContext* cached, const CacheRequest& r) {
    const WorkArea* w = cached->work;
    if (!(r.flags & kCtxAnyPrinterHandle) && cached->printer != r.printer) {
        return false;
    }
    if (r.flags != 0 && !(r.flags & kCtxCacheAllowed)) {
        return false;
    }
    if (w->clientKind != r.clientKind || !SameText(w->printerName, r.printerName)) {
        return false;
    }
    if (r.clientKind == kClientConvert && r.subKind == 2 && w->callerMode != 2) {
        return false;
    }
    // Only a context built the same way (level, mutex, administrator and load flags) and for
    // the same user may serve.
    if ((w->creationFlags & kCtxContentFlags) != (r.flags & kCtxContentFlags)) {
        return false;
    }
    return SameText(w->callerUser, r.callerUser);
}

} // namespace

SettingsContext* CtxCacheTake(const CacheRequest& request) {
    CtxCachePurge(0);
    if (!request.printerName || request.printerName[0] == 0) {
        return nullptr;
    }
    int table = TableForKind(request.clientKind);
    SettingsContext* found = nullptr;
    {
        TableLock lock(table);
        for (CacheSlot& slot : tables[table]) {
            if (slot.ctx && Matches(slot.ctx, request)) {
                found = slot.ctx;
                slot = CacheSlot{};
                break;
            }
        }
    }
    if (found && (request.flags & kCtxAnyPrinterHandle)) {
        found->printer = request.printer;
        found->infoPrinter = request.infoPrinter;
    }
    return found;
}

SettingsContext* CtxCachePut(SettingsContext* ctx, int table, DWORD tick) {
    TableLock lock(table);
    CacheSlot* target = nullptr;
    for (CacheSlot& slot : tables[table]) {
        if (!slot.ctx) {
            target = &slot;
            break;
        }
    }
    SettingsContext* evicted = nullptr;
    if (!target) {
        // Both taken: the oldest goes (by age, so the choice holds across the tick wrap).
        target = &tables[table][0];
        for (CacheSlot& slot : tables[table]) {
            if (tick - slot.tick > tick - target->tick) {
                target = &slot;
            }
        }
        evicted = target->ctx;
    }
    *target = CacheSlot{ctx, tick};
    return evicted;
}

SettingsContext* CtxCacheOffer(SettingsContext* ctx, WORD kind) {
    // A context marked by the settings interface (rdmKolator bit 0) is never kept.
    if (ItemGetValue(ctx, Key::rdmKolator, nullptr) & 1) {
        return ctx;
    }
    return CtxCachePut(ctx, kind == kReleaseCacheCaps ? 0 : 1, GetTickCount());
}

int CtxCachePurge(int all) {
    SettingsContext* purged[kTables * kSlots] = {};
    int n = 0;
    DWORD now = GetTickCount();
    for (int table = 0; table < kTables; ++table) {
        TableLock lock(table);
        for (CacheSlot& slot : tables[table]) {
            if (slot.ctx && (all || Expired(now, slot.tick))) {
                purged[n++] = slot.ctx;
                slot = CacheSlot{};
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        CtxRelease(purged[i], kReleaseFree);
    }
    return n;
}

void CtxCacheClear() {
    for (auto& table : tables) {
        for (CacheSlot& slot : table) {
            slot = CacheSlot{};
        }
    }
}

int CtxCacheCount() {
    int n = 0;
    for (int table = 0; table < kTables; ++table) {
        TableLock lock(table);
        for (const CacheSlot& slot : tables[table]) {
            n += slot.ctx != nullptr;
        }
    }
    return n;
}
