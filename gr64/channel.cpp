// The output channel: the output library alone, or the chain of filter plug-ins that ends in
// it.
#include "gr64/channel.h"

#include "common/base/proc_address.h"
#include "common/device/plugin_registry.h"
#include "gr64/enable.h"
#include "gr64/filter_chain.h"
#include "gr64/header.h"
#include "win/winmod.h"

namespace {
using StartDocFn = HANDLE (*)(HANDLE printer, DWORD jobId);
using ChannelFn = BOOL (*)(HANDLE channel);

ChannelFn channelCall(const Pdev* pdev, const char* name) {
    HMODULE module = pdev->stream.outputModule;
    return module ? GetProcAs<ChannelFn>(module, name) : nullptr;
}

bool filtered(const Pdev* pdev) {
    return pdev->filterChainActive && pdev->filter;
}

// Undoes a filter binding that did not open: the table back to the filter, the filter
// unloaded.
void unbindFilter(Pdev* pdev) {
    PageStream& s = pdev->stream;
    if (pdev->filter && pdev->filterDisposeInterface)
        reinterpret_cast<FilterDisposeInterfaceFn>(pdev->filterDisposeInterface)(pdev->filter);
    pdev->filter = nullptr;
    pdev->filterGetInterface = nullptr;
    pdev->filterDisposeInterface = nullptr;
    if (s.outputModule)
        FreeLibrary(s.outputModule);
    s.outputModule = nullptr;
    s.write = nullptr;
    s.channel = nullptr;
}

} // namespace

int GrBindOutput(Pdev* pdev, DWORD jobId) {
    PageStream& s = pdev->stream;
    // A document that was never ended still holds its channel and the chain its filter was
    // opened with: it ends before anything is rebound or freed.
    if (s.outputModule)
        GrChannelEndDoc(pdev);
    GrFreeFilterChain(static_cast<PluginIdList*>(pdev->filterChain));
    pdev->filterChain = nullptr;

    WCHAR path[MAX_PATH] = {};
    bool havePath = GrAddDriverDirToPath(pdev, pdev->printer, path, MAX_PATH, 1) != 0;
    if (pdev->filterChainActive) {
        char ansi[MAX_PATH * 2] = {};
        if (havePath && GrUnicodeToAnsiName(path, ansi, sizeof ansi) > 0)
            pdev->filterChain =
                GrBuildFilterChain(static_cast<PluginEntryList*>(pdev->filters), ansi);
        if (!pdev->filterChain)
            GrDropFilters(pdev);
    }
    if (pdev->filterChainActive) {
        auto* chain = static_cast<PluginIdList*>(pdev->filterChain);
        s.outputModule = LoadLibraryA(chain->ids[0]);
        if (!s.outputModule)
            GrDropFilters(pdev); // the first filter is missing: the output library alone
    }
    if (pdev->filterChainActive) {
        if (!GrBindFilterInterface(pdev)) {
            unbindFilter(pdev);
            GrDropFilters(pdev);
            return 0;
        }
        s.write = pdev->filter->write;
        auto* chain = static_cast<PluginIdList*>(pdev->filterChain);
        if (!pdev->filter->open(&s.channel, chain->ids)) {
            unbindFilter(pdev);
            return 0;
        }
        pdev->filter->startDoc(s.channel, pdev->printer, jobId);
        return 1;
    }
    // The library is loaded by its full path, never found through the search path.
    s.outputModule = havePath ? LoadLibraryW(path) : nullptr;
    if (!s.outputModule)
        return 0;
    s.write = GetProcAs<ChannelWriteFn>(s.outputModule, "DrvSplWritePrinter");
    auto start = GetProcAs<StartDocFn>(s.outputModule, "DrvSplStartDocEx");
    if (!start)
        start = GetProcAs<StartDocFn>(s.outputModule, "DrvSplStartDoc");
    s.channel = start ? start(pdev->printer, jobId) : nullptr;
    return 1;
}

void GrChannelStartPage(Pdev* pdev) {
    if (filtered(pdev))
        pdev->filter->startPage(pdev->stream.channel);
    else if (ChannelFn f = channelCall(pdev, "DrvSplStartPage"))
        f(pdev->stream.channel);
}

int GrChannelEndPage(Pdev* pdev) {
    if (filtered(pdev))
        return pdev->filter->endPage(pdev->stream.channel) ? 1 : 0;
    if (ChannelFn f = channelCall(pdev, "DrvSplEndPage"))
        f(pdev->stream.channel);
    return 1;
}

void GrChannelEndDoc(Pdev* pdev) {
    PageStream& s = pdev->stream;
    if (filtered(pdev)) {
        pdev->filter->endDoc(s.channel);
        pdev->filter->close(s.channel);
        if (pdev->filterDisposeInterface)
            reinterpret_cast<FilterDisposeInterfaceFn>(pdev->filterDisposeInterface)(pdev->filter);
        pdev->filter = nullptr;
    } else {
        if (ChannelFn f = channelCall(pdev, "DrvSplEndDoc"))
            f(s.channel);
        if (ChannelFn f = channelCall(pdev, "DrvSplClose"))
            f(s.channel);
    }
    if (s.outputModule && FreeLibrary(s.outputModule))
        s.outputModule = nullptr;
    s.write = nullptr;
    s.channel = nullptr;
}
