// Handles of the constraint-resolution interface and their registry.
#include "exclude/exc_handle.h"

#include "common/catalogue/command_table.h"
#include "common/catalogue/settings_context.h"
#include "common/base/str_convert.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/context/context.h"
#include "common/device/bidi_query.h"
#include "common/device/job_control.h"
#include "common/settings/item_values.h"
#include "win/winmem.h"
#include "win/winspool.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::mutex lock;
    std::map<uintptr_t, ExcHandle*> live;
    uintptr_t next = 0x10;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

void FreeText(char** text, size_t* length) {
    if (*text != nullptr)
        GlobalFree(*text);
    *text = nullptr;
    *length = 0;
}

} // namespace

ExcHandle* ExcRegisterHandle(ExcHandle* record) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const uintptr_t token = r.next;
    r.next += 0x10; // tokens are never reused, so a freed one stays unknown
    try {
        r.live.emplace(token, record);
    } catch (...) {
        return nullptr;
    }
    return reinterpret_cast<ExcHandle*>(token);
}

ExcHandle* ExcLookupHandle(const void* token) {
    if (token == nullptr)
        return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.live.find(reinterpret_cast<uintptr_t>(token));
    return it == r.live.end() ? nullptr : it->second;
}

ExcHandle* ExcUnregisterHandle(const void* token) {
    if (token == nullptr)
        return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.live.find(reinterpret_cast<uintptr_t>(token));
    if (it == r.live.end())
        return nullptr;
    ExcHandle* record = it->second;
    r.live.erase(it);
    return record;
}

void CmdClearChanges(ExcHandle* handle) {
    FreeText(&handle->changeLines, &handle->changeLength);
}

int ExcReplaceText(char** text, size_t* length, const char* bytes, size_t count) {
    auto* copy = static_cast<char*>(GlobalAlloc(GMEM_ZEROINIT, count + 1));
    if (copy == nullptr)
        return -1;
    std::memcpy(copy, bytes, count);
    FreeText(text, length);
    *text = copy;
    *length = count + 1;
    return 0;
}

namespace {

// The options installed in the printer properties (or acquired from the device) are the ones
// the driver is configured with: the commands' value lists read them under their
// configured-option keys, which nothing else sets, so without this a printer with a duplex
// unit or a finisher would offer neither duplex nor stapling to other programs.
void ConfigureInstalledOptions(SettingsContext* context) {
    constexpr unsigned kFirstOptionKey = 10014, kLastOptionKey = 10353;
    for (unsigned key = kFirstOptionKey; key <= kLastOptionKey; ++key)
        if (const uint32_t configured = CmdMapConditionKey(key);
            configured != 0 && ItemFind(context, key) != nullptr &&
            ItemFind(context, configured) != nullptr)
            ItemSetValue(context, configured, ItemGetValue(context, key, nullptr) != 0 ? 1 : 0);
}

} // namespace

int CmdRebuildContext(ExcHandle* handle, int acquire) {
    if (handle->context != nullptr) {
        CtxDestroy(handle->context);
        handle->context = nullptr;
        CtxCachePurge(1);
    }
    handle->context = CtxCreate(handle->printer, handle->printer, nullptr, kClientExc);
    if (handle->context == nullptr)
        return -1;
    // Device data are acquired on the first creation only; rebuilds use what is there.
    BidiEnsureAcquired(handle->context, acquire);
    ConfigureInstalledOptions(handle->context);
    // The printer's user code, as the job-control plug-in holds it.
    WCHAR wide[9] = {};
    if (PluginJcQueryPrinterValue(handle->printer, 1, 1, wide)) {
        wide[8] = 0;
        if (SettingItem* item = ItemFind(handle->context, Key::rdmUserCode)) {
            // The write copies the item's whole size: the buffer holds at least that.
            std::vector<char> code(std::max<size_t>(9, ItemTypeSize(item->typeWord)), '\0');
            StrWideToAnsi(code.data(), wide, 9);
            ItemWrite(handle->context, item, reinterpret_cast<uint64_t>(code.data()));
        }
    }
    return 0;
}

namespace {
std::atomic<CmdRebuildFunction> rebuildFunction{&CmdRebuildContext};
} // namespace

void CmdSetRebuildFunction(CmdRebuildFunction rebuild) {
    rebuildFunction.store(rebuild != nullptr ? rebuild : &CmdRebuildContext);
}

int CmdResetSession(ExcHandle* handle, int rebuild) {
    if (handle->changedFlags != nullptr)
        std::memset(handle->changedFlags, 0, kCmdTrackedKeys);
    if (handle->trackedValues != nullptr)
        std::memset(handle->trackedValues, 0, kCmdTrackedKeys * sizeof(int32_t));
    CmdClearChanges(handle);
    FreeText(&handle->commandBase, &handle->baseLength);
    return rebuild ? rebuildFunction.load()(handle, 0) : 0;
}

void ExcDestroyHandle(ExcHandle* handle) {
    if (handle == nullptr)
        return;
    CmdResetSession(handle, 0);
    if (handle->changedFlags != nullptr)
        GlobalFree(handle->changedFlags);
    if (handle->trackedValues != nullptr)
        GlobalFree(handle->trackedValues);
    if (handle->context != nullptr) {
        CtxDestroy(handle->context);
        CtxCachePurge(1);
    }
    if (handle->printer != nullptr)
        ClosePrinter(handle->printer);
    GlobalFree(handle);
}
