// Stand-in for a filter plug-in of the output channel: it passes every byte through unchanged
// to the next member of the chain it is opened with (another filter, or the output library at
// the chain's end). It is found like any filter: registered under
// HKLM\Software\TOLVA\QorvPlugins\iQORVFilter\ID or listed in QORVPLUG.ini of the driver folder,
// either of them with its force-raw flag ("ForceRAW").
//
// C:\QorvStandIn\qorvfilt.ini, section [Filter], scripts failures: RefuseInterface=1 makes
// IQORVGetInterface refuse, RefuseOpen=1 makes open refuse, FailEndPage=N makes the end of
// page N refuse. Every call but a write is recorded in C:\QorvStandIn\calls.log ("filt open
// qorvfilt.dll -> qorvout.dll", "filt startPage 1", "filt close qorvfilt.dll 12345 bytes").
#include "companions/standin.h"
#include "interfaces/filter.h"
#include "win/winmod.h"

#include <cstring>
#include <string>

namespace {

using StartDocFn = HANDLE (*)(HANDLE printer, DWORD jobId);
using ChannelFn = BOOL (*)(HANDLE channel);

struct Channel {
    char** chain = nullptr; // as the caller handed it; read again at close
    HMODULE next = nullptr;
    FilterInterface* nextFilter = nullptr; // the next member when it is a filter
    HANDLE nextChannel = nullptr;
    ChannelWriteFn nextWrite = nullptr;
    int page = 0;
    uint64_t bytes = 0;
};

void logCall(const std::string& line) {
    standin::Record("filt " + line);
}

long long scripted(const char16_t* key) {
    int64_t v = 0;
    return standin::Number(standin::Read(standin::Path(u"qorvfilt.ini"), u"Filter", key), &v) ? v
                                                                                              : 0;
}

std::string baseName(const char* path) {
    if (!path)
        return "(none)";
    const char* cut = std::strrchr(path, '\\');
    return cut ? cut + 1 : path;
}

template <class Fn> Fn nextCall(const Channel* c, const char* name) {
    return c->next ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(c->next, name)))
                   : nullptr;
}

BOOL Open(HANDLE* channel, char** chain) {
    if (!channel || !chain || !chain[0] || !chain[1]) {
        logCall("open refused: no chain");
        return FALSE;
    }
    logCall("open " + baseName(chain[0]) + " -> " + baseName(chain[1]));
    if (scripted(u"RefuseOpen"))
        return FALSE;
    auto* c = new Channel;
    c->chain = chain;
    c->next = LoadLibraryA(chain[1]);
    auto get = nextCall<FilterGetInterfaceFn>(c, "IQORVGetInterface");
    bool ok = c->next != nullptr;
    if (ok && get) {
        ok = get(kFilterInterfaceVersion, &c->nextFilter) && c->nextFilter &&
             c->nextFilter->open(&c->nextChannel, chain + 1);
        if (ok)
            c->nextWrite = c->nextFilter->write;
    } else if (ok) {
        c->nextWrite = nextCall<ChannelWriteFn>(c, "DrvSplWritePrinter");
    }
    if (!ok) {
        if (c->next)
            FreeLibrary(c->next);
        delete c;
        return FALSE;
    }
    *channel = c;
    return TRUE;
}

BOOL StartDoc(HANDLE channel, HANDLE printer, DWORD jobId) {
    auto* c = static_cast<Channel*>(channel);
    logCall("startDoc " + std::to_string(jobId));
    if (!c)
        return FALSE;
    if (c->nextFilter)
        return c->nextFilter->startDoc(c->nextChannel, printer, jobId);
    auto start = nextCall<StartDocFn>(c, "DrvSplStartDocEx");
    if (!start)
        start = nextCall<StartDocFn>(c, "DrvSplStartDoc");
    c->nextChannel = start ? start(printer, jobId) : nullptr;
    return TRUE;
}

void StartPage(HANDLE channel) {
    auto* c = static_cast<Channel*>(channel);
    if (!c)
        return;
    c->page += 1;
    logCall("startPage " + std::to_string(c->page));
    if (c->nextFilter)
        c->nextFilter->startPage(c->nextChannel);
    else if (auto f = nextCall<ChannelFn>(c, "DrvSplStartPage"))
        f(c->nextChannel);
}

BOOL EndPage(HANDLE channel) {
    auto* c = static_cast<Channel*>(channel);
    if (!c)
        return FALSE;
    logCall("endPage " + std::to_string(c->page));
    if (scripted(u"FailEndPage") == c->page)
        return FALSE;
    if (c->nextFilter)
        return c->nextFilter->endPage(c->nextChannel);
    if (auto f = nextCall<ChannelFn>(c, "DrvSplEndPage"))
        f(c->nextChannel);
    return TRUE;
}

BOOL Write(HANDLE channel, const void* bytes, DWORD count, DWORD* written) {
    auto* c = static_cast<Channel*>(channel);
    if (!c || !written) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *written = 0;
    if (!c->nextWrite) {
        *written = count; // nothing to write to: the bytes go nowhere, as the library's would
        return TRUE;
    }
    BOOL ok = c->nextWrite(c->nextChannel, bytes, count, written);
    c->bytes += *written;
    return ok;
}

void EndDoc(HANDLE channel) {
    auto* c = static_cast<Channel*>(channel);
    logCall("endDoc");
    if (!c)
        return;
    if (c->nextFilter)
        c->nextFilter->endDoc(c->nextChannel);
    else if (auto f = nextCall<ChannelFn>(c, "DrvSplEndDoc"))
        f(c->nextChannel);
}

void Close(HANDLE channel) {
    auto* c = static_cast<Channel*>(channel);
    if (!c)
        return;
    // The chain is read again here: it must still be the caller's live array.
    logCall("close " + baseName(c->chain[0]) + " " + std::to_string(c->bytes) + " bytes");
    if (c->nextFilter) {
        c->nextFilter->close(c->nextChannel);
        if (auto dispose = nextCall<FilterDisposeInterfaceFn>(c, "IQORVDisposeInterface"))
            dispose(c->nextFilter);
    } else if (auto f = nextCall<ChannelFn>(c, "DrvSplClose")) {
        f(c->nextChannel);
    }
    FreeLibrary(c->next);
    delete c;
}

FilterInterface table = {0, &Open, &Close, &StartDoc, &EndDoc, &StartPage, &EndPage, &Write};

} // namespace

QORV_EXPORT BOOL IQORVGetInterface(uint32_t version, FilterInterface** iface) {
    logCall("getInterface " + std::to_string(version));
    if (scripted(u"RefuseInterface") || version != kFilterInterfaceVersion || !iface)
        return FALSE;
    *iface = &table;
    return TRUE;
}

QORV_EXPORT void IQORVDisposeInterface(FilterInterface*) {
    logCall("disposeInterface");
}
