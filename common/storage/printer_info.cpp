// The printer and driver the core runs for, as the spooler tells them: printer information,
// names, connection state, attributes, the driver folder and the terminal-server tests.
#include "common/storage/printer_info.h"

#include "common/settings/devmode.h"
#include "common/settings/library_builds.h"
#include "common/catalogue/settings_context.h"
#include "common/catalogue/model_record.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/settings/process_services.h"
#include "common/base/proc_address.h"
#include "common/base/wide_path.h"
#include "common/storage/help_region.h"

#include <iterator>

namespace {

// Answers 1 only when the library in driverDir loads, exports the test function and that function
// returns exactly 1; a failed allocation, an overlong path or a missing library gives 0. driverDir
// has to end in a backslash, because the file name is appended directly.
int terminalServerFromLibrary(const WCHAR* driverDir) {
    WCHAR* path = static_cast<WCHAR*>(GlobalAlloc(GPTR, kPathChars * sizeof(WCHAR)));
    if (!path)
        return 0;
    int answer = 0;
    constexpr WCHAR kLibrary[] = W("qorvtse.dll");
    size_t n = 0;
    while (driverDir[n] && n < kPathChars - 1)
        path[n] = driverDir[n], ++n;
    // std::size counts the terminator of kLibrary, so the loop below also ends the path, and a
    // folder that leaves no room for the whole name is not tried at all.
    if (n + std::size(kLibrary) <= kPathChars) {
        for (WCHAR c : kLibrary)
            path[n++] = c;
        if (HMODULE lib = LoadLibraryW(path)) {
            using IsTse = int (*)();
            // The function is called before FreeLibrary, since its address is valid only while the
            // library stays loaded.
            if (auto fn = GetProcAs<IsTse>(lib, "_IsTSE_WMICOM_QORV_Printer_Driver"))
                answer = fn() == 1 ? 1 : 0;
            FreeLibrary(lib);
        }
    }
    GlobalFree(path);
    return answer;
}

int terminalServerFromSystem() {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    info.wSuiteMask = VER_SUITE_TERMINAL;
    // For a suite mask, VER_AND asks that the bits set in wSuiteMask are present in the system's
    // mask; other suites being installed does not change the answer.
    const ULONGLONG mask = VerSetConditionMask(0, VER_SUITENAME, VER_AND);
    return VerifyVersionInfoW(&info, VER_SUITENAME, mask) ? 1 : 0;
}

constexpr WCHAR kDsSpooler[] = W("DsSpooler");
constexpr DWORD kDsBufferBytes = 260;
// The driver is a 64-bit one: without driver information its folder is the system folder's
// 64-bit driver folder, never the 32-bit one.
constexpr WCHAR kFallbackDriverDir[] = W("\\spool\\drivers\\x64\\3\\");

// Reads one "DsSpooler" text value into a 260-byte buffer; FALSE when missing or too long.
BOOL readDsSpooler(HANDLE printer, const WCHAR* value, WCHAR (&out)[kDsBufferBytes / 2]) {
    DWORD type = 0, needed = 0;
    out[0] = 0;
    if (GetPrinterDataExW(printer, kDsSpooler, value, &type, reinterpret_cast<BYTE*>(out),
                          kDsBufferBytes, &needed) != ERROR_SUCCESS)
        return FALSE;
    // Text stored by the spooler need not end in a terminator, so the last of the 130 characters
    // is forced to zero before the buffer is used as a string.
    out[kDsBufferBytes / 2 - 1] = 0;
    return TRUE;
}

// "\\" + server + "\" + printer into dst when the parts are set and fit.
BOOL joinServerName(WCHAR* dst, DWORD size, const WCHAR* server, const WCHAR* printer) {
    const DWORD serverLen = static_cast<DWORD>(lstrlenW(server));
    const DWORD printerLen = static_cast<DWORD>(lstrlenW(printer));
    // The 3 stands for the three backslashes, and >= keeps one place for the terminator. Server
    // "PRINT1" and printer "Office" make 6 + 6 + 3 = 15 characters, so a size of 16 passes and 15
    // is refused.
    if (serverLen == 0 || printerLen == 0 || serverLen + printerLen + 3 >= size)
        return FALSE;
    dst[0] = 0;
    return WideAppend(dst, size, W("\\\\")) && WideAppend(dst, size, server) &&
           WideAppend(dst, size, W("\\")) && WideAppend(dst, size, printer);
}

// Driver folder from the given driver information, else the spooler's; the fallback is the
// system folder's 64-bit driver folder.
void fillDriverDir(HANDLE printer, WCHAR* dst, const DRIVER_INFO_3W* info) {
    void* queried = nullptr;
    if (!info) {
        queried = EnvGetPrinterDriverInfo(printer, 3);
        info = static_cast<const DRIVER_INFO_3W*>(queried);
    }
    // The path names the driver file itself; cutting it after the last slash leaves a folder with
    // its trailing backslash, the same form as the fallback, so that callers can append a file
    // name. dst must hold kPathChars characters.
    const bool done = info && info->pDriverPath && WideCopy(dst, kPathChars, info->pDriverPath) &&
                      WideCutAfterLastSlash(dst);
    // info may point into the queried block, so the block is released only after the path has been
    // copied out. When the caller supplied the information, queried is null and nothing is freed.
    EnvFree(queried);
    if (done)
        return;
    dst[0] = 0;
    if (GetSystemDirectoryW(dst, kPathChars) == 0 ||
        !WideAppend(dst, kPathChars, kFallbackDriverDir))
        dst[0] = 0;
}

// Prefers the printer information already held by the work area and asks the spooler only without
// it. The caller passes *queried to EnvFree after use; it is null for a borrowed block, which must
// not be freed here.
const PRINTER_INFO_2W* contextPrinterInfo(SettingsContext* ctx, void** queried) {
    *queried = nullptr;
    if (ctx->work->printerInfo)
        return ctx->work->printerInfo;
    *queried = EnvGetPrinterInfo(ctx->printer, 2);
    return static_cast<const PRINTER_INFO_2W*>(*queried);
}

} // namespace

// The caller owns the returned block and releases it with EnvFree. On failure the result is null
// and *size is left unwritten.
void* EnvGetPrinterInfo(HANDLE printer, DWORD level, DWORD* size) {
    // A block of the size most answers take is offered first, so one spooler call usually
    // does (each call of the spooler reads the printer's state); a larger answer takes the
    // size it asks for in a second call. Either way the block holds the same answer, whose
    // size the call reports.
    // The block is not cleared: the answer fills what it uses, and nothing reads past it.
    constexpr DWORD kFirstTry = 8192;
    DWORD needed = 0;
    if (void* first = GlobalAlloc(GMEM_FIXED, kFirstTry)) {
        if (GetPrinterW(printer, level, static_cast<BYTE*>(first), kFirstTry, &needed)) {
            if (size)
                *size = needed;
            return first;
        }
        // GlobalFree may change the last error, and the test further down needs the one
        // GetPrinterW left to tell a buffer that was too small from a real failure.
        const DWORD error = GetLastError();
        GlobalFree(first);
        SetLastError(error);
    } else if (GetPrinterW(printer, level, nullptr, 0, &needed)) {
        return nullptr;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return nullptr;
    void* block = GlobalAlloc(GPTR, needed);
    // The second call overwrites needed, so the size of the block is kept apart for the caller. If
    // the printer's information has grown between the two calls, the second call fails and the
    // result is null.
    const DWORD allocated = needed;
    if (block && GetPrinterW(printer, level, static_cast<BYTE*>(block), allocated, &needed)) {
        if (size)
            *size = allocated;
        return block;
    }
    EnvFree(block);
    return nullptr;
}

const DEVMODEW* EnvAnswerDevmode(const void* answer, DWORD size, const DEVMODEW* devmode) {
    const auto* begin = static_cast<const BYTE*>(answer);
    const auto* at = reinterpret_cast<const BYTE*>(devmode);
    // The pointer must lie inside the answer before anything is read through it. The remaining
    // length is then counted from it: in an answer of 1024 bytes, a device mode at offset 768 has
    // 256 bytes to fit in.
    if (!begin || !at || at < begin || at >= begin + size)
        return nullptr;
    return DmFitsIn(at, static_cast<size_t>(begin + size - at)) ? devmode : nullptr;
}

// Asks for the size with an empty buffer first, then fetches into a block of that size. The caller
// frees the result with EnvFree; null means that either step failed.
void* EnvGetPrinterDriverInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    if (GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return nullptr;
    void* block = GlobalAlloc(GPTR, needed);
    if (block &&
        GetPrinterDriverW(printer, nullptr, level, static_cast<BYTE*>(block), needed, &needed))
        return block;
    EnvFree(block);
    return nullptr;
}

// Hot: called at every cache hit of a context creation (kept with the hit's other code).
[[gnu::hot]] void EnvFree(void* block) {
    if (block)
        GlobalFree(block);
}

// A printer counts as a connection when the spooler names a server for it. Null information counts
// as no connection, so callers can pass on a failed query without testing it.
int EnvIsConnectionInfo(const PRINTER_INFO_2W* info) {
    return info && info->pServerName && info->pServerName[0] ? 1 : 0;
}

int EnvIsConnectionPrinter(HANDLE printer) {
    void* block = EnvGetPrinterInfo(printer, 2);
    const int answer = EnvIsConnectionInfo(static_cast<const PRINTER_INFO_2W*>(block));
    EnvFree(block);
    return answer;
}

// Rewrites a name that starts with two backslashes from the server and queue names in the
// printer's "DsSpooler" data. Local names, older systems and missing values leave the name as it
// was.
void EnvQualifyPrinterName(HANDLE printer, WCHAR* name, DWORD size) {
    if (!EnvIsVistaOrLater() || !(name[0] == W('\\') && name[1] == W('\\')))
        return;
    WCHAR server[kDsBufferBytes / 2], queue[kDsBufferBytes / 2];
    if (!readDsSpooler(printer, W("shortServerName"), server) ||
        !readDsSpooler(printer, W("printerName"), queue))
        return;
    // The name is joined in a buffer of its own, so the old one survives when the parts do not
    // fit. The size test keeps the join within that buffer.
    WCHAR joined[kPrinterNameChars + 1];
    if (size <= kPrinterNameChars + 1 && joinServerName(joined, size, server, queue))
        WideCopy(name, size, joined);
}

// Null means no destination or no printer name to examine. Otherwise dst comes back, but it is
// written only for a connection whose name starts with \\CSR| and could be resolved; callers
// therefore empty dst beforehand and look at its first character to learn whether it was filled.
WCHAR* EnvResolveCsrName(HANDLE printer, WCHAR* dst, DWORD size, const PRINTER_INFO_2W* info) {
    if (!dst)
        return nullptr;
    void* queried = nullptr;
    if (!info) {
        queried = EnvGetPrinterInfo(printer, 2);
        info = static_cast<const PRINTER_INFO_2W*>(queried);
    }
    if (!info || !info->pPrinterName) {
        EnvFree(queried);
        return nullptr;
    }
    const WCHAR* name = info->pPrinterName;
    if (EnvIsVistaOrLater() && EnvIsConnectionInfo(info) && WideHasPrefixI(name, W("\\\\CSR|"))) {
        // The prefix is six characters long, and the server name runs from there to the next
        // backslash. \\CSR|PRT01\xyz gives the server PRT01; with a stored printerName of Office
        // the result is \\PRT01\Office.
        const WCHAR* server = name + 6;
        const WCHAR* slash = server;
        while (*slash && *slash != W('\\'))
            ++slash;
        WCHAR queue[kDsBufferBytes / 2];
        const size_t serverLen = static_cast<size_t>(slash - server);
        if (*slash && serverLen < kPrinterNameChars &&
            readDsSpooler(printer, W("printerName"), queue)) {
            // The zero fill supplies the terminator, which is sure to have a place because
            // serverLen is below the array size.
            WCHAR serverPart[kPrinterNameChars] = {};
            for (size_t i = 0; i < serverLen; ++i)
                serverPart[i] = server[i];
            WCHAR joined[kPrinterNameChars * 2];
            if (joinServerName(joined, size, serverPart, queue))
                WideCopy(dst, size, joined);
        }
    }
    EnvFree(queried);
    return dst;
}

WCHAR* EnvGetConnectionNameForPrinter(HANDLE printer, WCHAR* dst, DWORD size,
                                      const PRINTER_INFO_2W* info) {
    if (!dst || size == 0)
        return dst;
    dst[0] = 0;
    // A result that is still empty means the name was not of the \\CSR| form or could not be
    // resolved; the spooler's own name is then taken from the information the caller passed.
    if (EnvResolveCsrName(printer, dst, size, info) && dst[0] == 0 && info && info->pPrinterName)
        WideCopy(dst, size, info->pPrinterName);
    return dst;
}

WCHAR* PathGetDriverDirForPrinter(HANDLE printer, WCHAR* dst) {
    fillDriverDir(printer, dst, nullptr);
    return dst;
}

WCHAR* PathGetDriverDirForPrinterEx(HANDLE printer, WCHAR* dst, const DRIVER_INFO_3W* info) {
    fillDriverDir(printer, dst, info);
    return dst;
}

// Fills only the fields that are still blank, so the first answer stays for the life of the work
// area and one spooler block serves several getters. Connection state 0 means not yet known, 1 a
// connection and 2 none.
void EnvCachePrinterInfo(const PRINTER_INFO_2W* info, SettingsContext* ctx) {
    if (!info || !ctx)
        return;
    WorkArea* w = ctx->work;
    if (w->connectionState == 0)
        w->connectionState = EnvIsConnectionInfo(info) ? 1 : 2;
    // printerName may be rewritten with the published server and queue names, while
    // printerNameCopy below keeps the text exactly as the spooler gave it. EnvGetPrinterName and
    // EnvGetDeviceName can therefore differ for the same printer.
    if (w->printerName[0] == 0 && info->pPrinterName) {
        WideCopy(w->printerName, kPrinterNameChars, info->pPrinterName);
        EnvQualifyPrinterName(ctx->printer, w->printerName, kPrinterNameChars);
    }
    if (w->driverName[0] == 0 && info->pDriverName)
        WideCopy(w->driverName, kPrinterNameChars, info->pDriverName);
    // The attributes need a flag of their own, because 0 is a valid set of attributes and cannot
    // mark an empty cache.
    if (w->attributesCached == 0) {
        w->attributesCached = 1;
        w->printerAttributes = info->Attributes;
    }
    if (w->printerNameCopy[0] == 0 && info->pPrinterName)
        WideCopy(w->printerNameCopy, kPrinterNameChars, info->pPrinterName);
}

const WCHAR* EnvGetPrinterNameEx(SettingsContext* ctx, const PRINTER_INFO_2W* info) {
    WorkArea* w = ctx->work;
    // After a failed query the name stays empty, so the caller gets an empty string rather than
    // null and the next call asks the spooler again.
    if (w->printerName[0] == 0) {
        void* queried = nullptr;
        if (!info) {
            queried = EnvGetPrinterInfo(ctx->printer, 2);
            info = static_cast<const PRINTER_INFO_2W*>(queried);
        }
        EnvCachePrinterInfo(info, ctx);
        EnvFree(queried);
    }
    return w->printerName;
}

const WCHAR* EnvGetPrinterName(SettingsContext* ctx) {
    return EnvGetPrinterNameEx(ctx, ctx->work->printerInfo);
}

const WCHAR* EnvGetDeviceName(SettingsContext* ctx) {
    WorkArea* w = ctx->work;
    if (w->printerNameCopy[0] == 0) {
        void* queried = nullptr;
        EnvCachePrinterInfo(contextPrinterInfo(ctx, &queried), ctx);
        EnvFree(queried);
    }
    return w->printerNameCopy;
}

const WCHAR* EnvGetConnectionName(SettingsContext* ctx) {
    WorkArea* w = ctx->work;
    if (w->connectionName[0])
        return w->connectionName;
    // Null means the printer could not be queried, and the empty field is returned. For a printer
    // without a \\CSR| name the field stays empty too, but then the device name is handed out
    // without being stored here, so the next call comes this way again.
    if (!EnvResolveCsrName(ctx->printer, w->connectionName, kPrinterNameChars, w->printerInfo))
        return w->connectionName;
    return w->connectionName[0] ? w->connectionName : EnvGetDeviceName(ctx);
}

const WCHAR* EnvGetDriverName(SettingsContext* ctx) {
    WorkArea* w = ctx->work;
    if (w->driverName[0] == 0) {
        void* queried = nullptr;
        EnvCachePrinterInfo(contextPrinterInfo(ctx, &queried), ctx);
        EnvFree(queried);
    }
    // When the spooler gives no driver name, the model's default name is stored in the same field;
    // later spooler answers then no longer replace it.
    if (w->driverName[0] == 0)
        if (const WCHAR* model = ModelSlotText(ctx->model, kModelDefaultName))
            WideCopy(w->driverName, kPrinterNameChars, model);
    return w->driverName;
}

// One matching bit of the mask is enough for 1. A failed query answers 0 without setting the
// cached flag, so a later call tries again.
int EnvTestPrinterAttributes(DWORD mask, SettingsContext* ctx) {
    WorkArea* w = ctx->work;
    if (!w->attributesCached) {
        void* block = EnvGetPrinterInfo(ctx->printer, 2);
        if (!block)
            return 0;
        const auto* info = static_cast<const PRINTER_INFO_2W*>(block);
        w->attributesCached = 1;
        w->printerAttributes = info->Attributes;
        EnvCachePrinterInfo(info, ctx);
        EnvFree(block);
    }
    return (w->printerAttributes & mask) ? 1 : 0;
}

int EnvIsBidiEnabled(SettingsContext* ctx) {
    return EnvTestPrinterAttributes(PRINTER_ATTRIBUTE_ENABLE_BIDI, ctx);
}

int EnvIsConnection(SettingsContext* ctx) {
    WorkArea* w = ctx->work;
    if (w->connectionState == 0) {
        void* block = EnvGetPrinterInfo(ctx->printer, 2);
        const auto* info = static_cast<const PRINTER_INFO_2W*>(block);
        // A failed query passes null and is recorded as 2, so unlike the attributes it is not
        // asked for again.
        w->connectionState = EnvIsConnectionInfo(info) ? 1 : 2;
        EnvCachePrinterInfo(info, ctx);
        EnvFree(block);
    }
    return w->connectionState == 1 ? 1 : 0;
}

// The code is copied afresh on each call into a field shared with EnvGetHelpRegionCode. A pointer
// kept from one of them shows the other's text after the other has run.
const WCHAR* EnvCopyRegionCode(SettingsContext* ctx) {
    WideCopy(ctx->work->regionCode, sizeof(ctx->work->regionCode) / sizeof(WCHAR),
             ItemGetRegionCode(ctx));
    return ctx->work->regionCode;
}

const WCHAR* EnvGetHelpRegionCode(SettingsContext* ctx) {
    // A build that supplies its own help region function decides alone; the shared work-area field
    // is then not written here.
    if (const auto own = CtxBuilds().helpRegionCode)
        return own(ctx);
    WideCopy(ctx->work->regionCode, sizeof(ctx->work->regionCode) / sizeof(WCHAR),
             ItemGetHelpFileRegionCode(ctx));
    return ctx->work->regionCode;
}

// The folder is rebuilt on each call, because PathGetDriverDirFile appends a file name to this
// same buffer. A caller that needs both the folder and a file path has to copy the first before
// asking for the second.
const WCHAR* PathGetDriverDir(SettingsContext* ctx) {
    fillDriverDir(ctx->printer, ctx->work->driverDir, ctx->work->driverInfo);
    return ctx->work->driverDir;
}

const WCHAR* PathGetDriverDirFile(SettingsContext* ctx, const WCHAR* fileName) {
    PathGetDriverDir(ctx);
    // A name that does not fit empties the buffer, so the caller sees no path instead of a bare
    // folder or a cut name.
    if (!WideAppend(ctx->work->driverDir, kPathChars, fileName))
        ctx->work->driverDir[0] = 0;
    return ctx->work->driverDir;
}

int EnvIsTerminalServer(HANDLE printer) {
    return EnvIsTerminalServerEx(printer, nullptr);
}

int EnvIsTerminalServerEx(HANDLE printer, const DRIVER_INFO_3W* driverInfo) {
    // The system's suite decides on systems before Server 2003 and for calls without a printer.
    // Otherwise the driver's library decides alone: when it is missing, the answer is 0 and the
    // system is not asked.
    if (EnvIsServer2003OrLater() != 1 || printer == nullptr)
        return terminalServerFromSystem();
    WCHAR dir[kPathChars] = {};
    PathGetDriverDirForPrinterEx(printer, dir, driverInfo);
    return terminalServerFromLibrary(dir);
}

int EnvIsTsMode(HANDLE printer) {
    // The lambda only adapts the signature; the driver information is dropped, so the driver
    // folder is looked up from the printer handle.
    return EnvRememberTsMode([](HANDLE p, const DRIVER_INFO_3W*) { return EnvIsTerminalServer(p); },
                             printer, nullptr);
}

int EnvIsTsModeEx(HANDLE printer, const DRIVER_INFO_3W* driverInfo) {
    return EnvRememberTsMode(&EnvIsTerminalServerEx, printer, driverInfo);
}

int StoreAdoptPrinterDevmode(SettingsContext* ctx) {
    if (!ctx || !ctx->devmode)
        return 0;
    DWORD size = 0;
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(ctx->printer, 2, &size));
    if (!info)
        return 0;
    int result = 0;
    // A stored device mode shorter than its own sizes say is damaged: the default stands.
    const DEVMODEW* stored = EnvAnswerDevmode(info, size, info->pDevMode);
    const auto* dm = reinterpret_cast<const BYTE*>(stored);
    // Both sizes must match this driver's exactly, because the copy below takes a fixed number of
    // bytes whatever the stored structure says about itself.
    if (dm && DmGetSpecVersion(dm) != 0 && stored->dmSize == ModelPublicDevmodeSize() &&
        stored->dmDriverExtra == ModelPrivateDevmodeSize()) {
        std::memcpy(ctx->devmode, dm, ModelDevmodeSize());
        // The model test runs on the copy, so a result of 0 can also mean that the context's
        // device mode has already been replaced by one of another model.
        result = DmIsSameModelAndSize(ctx->devmode) ? 1 : 0;
    }
    // stored and dm point into this block, so it is freed only after the copy.
    EnvFree(info);
    return result;
}
