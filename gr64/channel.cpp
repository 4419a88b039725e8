// The output channel through the output library.
#include "gr64/channel.h"

#include "common/base/proc_address.h"
#include "gr64/enable.h"
#include "win/winmod.h"

namespace {
using StartDocFn = HANDLE (*)(HANDLE printer, DWORD jobId);
using ChannelFn = BOOL (*)(HANDLE channel);

ChannelFn channelCall(const Pdev* pdev, const char* name) {
    HMODULE module = pdev->stream.outputModule;
    return module ? GetProcAs<ChannelFn>(module, name) : nullptr;
}
} // namespace

int GrBindOutput(Pdev* pdev, DWORD jobId) {
    WCHAR path[MAX_PATH] = {};
    PageStream& s = pdev->stream;
    if (!GrAddDriverDirToPath(pdev, pdev->printer, path, MAX_PATH, 1))
        return 0;
    // The library is loaded by its full path, never found through the search path.
    s.outputModule = LoadLibraryW(path);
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
    if (ChannelFn f = channelCall(pdev, "DrvSplStartPage"))
        f(pdev->stream.channel);
}

int GrChannelEndPage(Pdev* pdev) {
    if (ChannelFn f = channelCall(pdev, "DrvSplEndPage"))
        f(pdev->stream.channel);
    return 1;
}

void GrChannelEndDoc(Pdev* pdev) {
    PageStream& s = pdev->stream;
    if (ChannelFn f = channelCall(pdev, "DrvSplEndDoc"))
        f(s.channel);
    if (ChannelFn f = channelCall(pdev, "DrvSplClose"))
        f(s.channel);
    if (s.outputModule && FreeLibrary(s.outputModule))
        s.outputModule = nullptr;
    s.write = nullptr;
    s.channel = nullptr;
}
