/*
 * Maps handle values to shared objects in one process-wide table behind a mutex. Adding stores a
 * reference under a fresh number, looking up hands out another reference, and closing drops the
 * table's own.
 */
#include "handles.h"

#include "win/winsync.h"

#include <mutex>
#include <unordered_map>

namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<PlatObject>> objects;
    uintptr_t next = 0x100;
};

HandleTable& Table() {
    static auto* table = new HandleTable; // outlives every static destructor that closes
    return *table;
}

} // namespace

HANDLE PlatHandleAdd(std::shared_ptr<PlatObject> object) {
    if (!object)
        return nullptr;
    HandleTable& t = Table();
    std::lock_guard guard(t.lock);
    // Values step by 4 from 0x100, so the first are 0x100 and 0x104; zero and values still in use
    // are passed over if the counter wraps.
    while (t.objects.count(t.next) != 0 || t.next == 0)
        t.next += 4;
    uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<PlatObject> PlatHandleLookup(HANDLE handle) {
    HandleTable& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool PlatHandleClose(HANDLE handle) {
    std::shared_ptr<PlatObject> object;
    {
        HandleTable& t = Table();
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        // Moved out before the erase, or a destructor that closes another handle would lock the
        // same mutex again.
        object = std::move(it->second);
        t.objects.erase(it);
    }
    object.reset(); // destroyed outside the table lock
    return true;
}

extern "C" BOOL WINAPI CloseHandle(HANDLE handle) {
    return PlatHandleClose(handle) ? TRUE : FALSE;
}
