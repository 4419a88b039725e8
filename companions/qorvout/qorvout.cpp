// Stand-in for the maker's output library: a channel per document that writes the job's bytes
// to the printer's job through the spooler (WritePrinter on the handle the graphics library
// was given, so a FILE: port's job ends up in the job's data).
//
// C:\QorvStandIn\qorvout.ini, section [Output], scripts failures: FailAt=N makes a write that
// would pass byte N of the document fail (nothing written), ShortAt=N makes it report one byte
// fewer written; the script is read when a document starts. Every call but a write is recorded
// in C:\QorvStandIn\calls.log ("out StartDocEx 1", "out StartPage", ...).
#include "companions/standin.h"
#include "win/winfile.h"
#include "win/winspool.h"

#include <string>

namespace {

struct Channel {
    HANDLE printer;
    DWORD jobId;
    long long failAt, shortAt; // scripted offsets, or -1
    uint64_t written = 0;
};

void logCall(const std::string& line) {
    standin::Record("out " + line);
}

// The byte offset a scripted failure starts at, or -1.
long long scripted(const char16_t* key) {
    int64_t at = -1;
    std::u16string text = standin::Read(standin::Path(u"qorvout.ini"), u"Output", key);
    return standin::Number(text, &at) && at >= 0 ? at : -1;
}

HANDLE startDoc(const char* name, HANDLE printer, DWORD jobId) {
    logCall(std::string(name) + " " + std::to_string(jobId));
    return new Channel{printer, jobId, scripted(u"FailAt"), scripted(u"ShortAt")};
}

} // namespace

QORV_EXPORT HANDLE DrvSplStartDocEx(HANDLE printer, DWORD jobId) {
    return startDoc("StartDocEx", printer, jobId);
}

QORV_EXPORT HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) {
    return startDoc("StartDoc", printer, jobId);
}

QORV_EXPORT BOOL DrvSplWritePrinter(HANDLE channel, const void* bytes, DWORD count,
                                    DWORD* written) {
    auto* c = static_cast<Channel*>(channel);
    if (!c || !written) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *written = 0;
    const long long failAt = c->failAt, shortAt = c->shortAt;
    uint64_t end = c->written + count;
    if (failAt >= 0 && end > static_cast<uint64_t>(failAt)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    DWORD n = count;
    if (shortAt >= 0 && end > static_cast<uint64_t>(shortAt) && n > 0)
        n -= 1;
    DWORD done = 0;
    if (n > 0 && !WritePrinter(c->printer, const_cast<void*>(bytes), n, &done))
        return FALSE;
    c->written += done;
    *written = done;
    return TRUE;
}

QORV_EXPORT BOOL DrvSplStartPage(HANDLE channel) {
    logCall("StartPage");
    return channel ? TRUE : FALSE;
}

QORV_EXPORT BOOL DrvSplEndPage(HANDLE channel) {
    logCall("EndPage");
    return channel ? TRUE : FALSE;
}

QORV_EXPORT BOOL DrvSplEndDoc(HANDLE channel) {
    logCall("EndDoc");
    return channel ? TRUE : FALSE;
}

QORV_EXPORT BOOL DrvSplClose(HANDLE channel) {
    logCall("Close");
    delete static_cast<Channel*>(channel);
    return TRUE;
}
