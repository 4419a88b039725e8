// The filter plug-in chain: the list of paths the first filter is opened with and the binding
// of its function table.
#include "gr64/filter_chain.h"

#include "common/base/proc_address.h"
#include "common/device/plugin_registry.h"
#include "win/winmem.h"
#include "win/winmod.h"

#include <cstring>

namespace {

// The chain owns copies of its texts, so it does not depend on how long the plug-in list lives.
char* copyText(const char* text) {
    size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(GlobalAlloc(GPTR, n + 1));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

} // namespace

PluginIdList* GrBuildFilterChain(const PluginEntryList* filters, const char* outputLibraryPath) {
    if (!outputLibraryPath)
        return nullptr;
    uint32_t paths = 0;
    // The copying loop below must test the same condition, because this count fixes the size of
    // the array. A null list counts as no paths.
    for (uint32_t i = 0; filters && i < filters->count; ++i)
        if (filters->entries[i] && filters->entries[i]->installPath)
            ++paths;
    // A chain without a filter would load the output library as its first filter.
    if (paths == 0)
        return nullptr;
    auto* chain = static_cast<PluginIdList*>(GlobalAlloc(GPTR, sizeof(PluginIdList)));
    if (!chain)
        return nullptr;
    // GPTR zeroes the memory, so slots not yet filled and the closing entry are null. Two filters
    // with paths give 4 slots: 0 and 1 for them, 2 for the output library and 3 null.
    chain->ids = static_cast<char**>(GlobalAlloc(GPTR, sizeof(char*) * (paths + 2)));
    if (!chain->ids) {
        GlobalFree(chain);
        return nullptr;
    }
    // Set before the texts are copied, so that a chain given up halfway can go through the normal
    // release.
    chain->count = paths + 2;
    uint32_t at = 0;
    bool ok = true;
    for (uint32_t i = 0; ok && i < filters->count; ++i) {
        const PluginEntry* e = filters->entries[i];
        if (e && e->installPath)
            ok = (chain->ids[at++] = copyText(e->installPath)) != nullptr;
    }
    if (ok)
        ok = (chain->ids[at] = copyText(outputLibraryPath)) != nullptr;
    if (!ok) {
        GrFreeFilterChain(chain);
        return nullptr;
    }
    return chain;
}

void GrFreeFilterChain(PluginIdList* chain) {
    if (!chain)
        return;
    // The id list is reached through the chain, so the chain itself goes last.
    PluginFreeIdList(chain);
    GlobalFree(chain);
}

int GrBindFilterInterface(Pdev* pdev) {
    // Cleared first, so a failed bind cannot leave a table of an earlier module behind. The two
    // function pointers may be set even on failure; only a non-null filter means bound.
    pdev->filter = nullptr;
    pdev->filterGetInterface = nullptr;
    pdev->filterDisposeInterface = nullptr;
    HMODULE module = pdev->stream.outputModule;
    if (!module)
        return 0;
    auto get = GetProcAs<FilterGetInterfaceFn>(module, "IQORVGetInterface");
    if (!get)
        return 0;
    pdev->filterGetInterface = reinterpret_cast<void*>(get);
    // This export is not required: the pointer may be null in a bound record.
    pdev->filterDisposeInterface = reinterpret_cast<void*>(
        GetProcAs<FilterDisposeInterfaceFn>(module, "IQORVDisposeInterface"));
    FilterInterface* table = nullptr;
    if (!get(kFilterInterfaceVersion, &table) || !table)
        return 0;
    pdev->filter = table;
    return 1;
}

void GrDropFilters(Pdev* pdev) {
    PluginFreeEntryList(static_cast<PluginEntryList*>(pdev->filters));
    GrFreeFilterChain(static_cast<PluginIdList*>(pdev->filterChain));
    // The pointers are cleared so that a later call does not free the same blocks again.
    pdev->filters = nullptr;
    pdev->filterChain = nullptr;
    pdev->filterChainActive = 0;
}
