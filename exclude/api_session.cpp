// The session table, the last error, the printer of one call and the interface INI.
#include "exclude/api_session.h"

#include "common/base/printer_data.h"
#include "common/base/wide_path.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/rules/api_services.h"
#include "common/settings/process_services.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "win/winini.h"
#include "win/winmem.h"
#include "win/winspool.h"
#include "win/wintext.h"

#include <mutex>

namespace {

// 4095 is the most that 12 bits can number once 0 is left out, which keeps 0 free as the failure
// value.
constexpr uint32_t kSlots = 4095; // handle bits 0-11: slot + 1
constexpr uint32_t kGenerationShift = 12;
constexpr uint32_t kGenerationMask = 0xFFFFFu;

// A null session marks a free slot. The generation outlives the session, because the next
// registration counts on from it.
struct Slot {
    ApiSession* session;
    uint32_t generation;
};

// The lock guards the slots, not the contents of the sessions they point to.
struct Table {
    std::mutex lock;
    Slot slots[kSlots];
};

Table& TheTable() {
    static Table table;
    return table;
}

// The slot a handle names when it is live.
Slot* FindLive(Table& t, uint32_t handle) {
    // The caller must hold the table lock. Handle 0x3005 splits into index 5, which is slots[4],
    // and generation 3.
    const uint32_t index = handle & ((1u << kGenerationShift) - 1);
    if (index == 0 || index > kSlots)
        return nullptr;
    Slot& slot = t.slots[index - 1];
    if (slot.session == nullptr || slot.generation != handle >> kGenerationShift)
        return nullptr;
    return &slot;
}

} // namespace

ApiState& ApiGetState() {
    static ApiState state{kApiDefaultVersion, kApiHighestVersion};
    return state;
}

// Takes the first free slot, so a fresh table returns 0x1001, and the same slot returns 0x2001
// after a release. On 0 the table is full and the caller still owns the session.
uint32_t ApiRegisterSession(ApiSession* session) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    for (uint32_t i = 0; i < kSlots; ++i) {
        Slot& slot = t.slots[i];
        // The remainder brings 0xFFFFF back to 1, so a registered generation is never 0 and always
        // fits the upper 20 bits.
        if (slot.session != nullptr)
            continue;
        // A slot's next session gets the next generation, so old handles of it stay unknown.
        slot.generation = (slot.generation % kGenerationMask) + 1;
        slot.session = session;
        return (slot.generation << kGenerationShift) | (i + 1);
    }
    return 0;
}

ApiSession* ApiLookupSession(uint32_t handle) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    const Slot* slot = FindLive(t, handle);
    return slot == nullptr ? nullptr : slot->session;
}

// Ownership passes to the caller, who must destroy the session. A second call with the same handle
// gets null, which ApiDestroySession accepts.
ApiSession* ApiUnregisterSession(uint32_t handle) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    Slot* slot = FindLive(t, handle);
    if (slot == nullptr)
        return nullptr;
    ApiSession* session = slot->session;
    slot->session = nullptr;
    return session;
}

void ApiReleaseAllSessions() {
    Table& t = TheTable();
    for (uint32_t i = 0; i < kSlots; ++i) {
        ApiSession* session = nullptr;
        {
            // The lock covers only taking the session out. The teardown runs without it, since
            // std::mutex is not recursive and other slots need not wait.
            std::lock_guard<std::mutex> guard(t.lock);
            session = t.slots[i].session;
            t.slots[i].session = nullptr;
        }
        ApiDestroySession(session);
    }
}

// Accepts half-built sessions, because MakeSession calls it when one of its allocations fails;
// each part is tested before it is released.
void ApiDestroySession(ApiSession* session) {
    if (session == nullptr)
        return;
    if (session->context != nullptr) {
        // The work area points at session->block, so the link is cut before the context goes and
        // before the block is freed below.
        if (session->context->work != nullptr)
            session->context->work->api = nullptr;
        CtxDestroy(session->context);
        CtxCachePurge(1);
    }
    if (session->block != nullptr)
        GlobalFree(session->block);
    if (session->backup != nullptr)
        GlobalFree(session->backup);
    GlobalFree(session);
}

// Below kApiLastErrorVersion nothing is stored and 0 is returned; the same limit applies in
// QORVDrvGetLastError.
int ApiSetLastError(ApiSession* session, int32_t code) {
    if (session == nullptr || session->block == nullptr || session->version < kApiLastErrorVersion)
        return 0;
    session->block->lastError = code;
    return 1;
}

int ApiOpenPrinter(SettingsContext* context, HANDLE* printer, DWORD desiredAccess) {
    if (printer == nullptr)
        return 0;
    *printer = nullptr;
    if (context == nullptr || context->work == nullptr || context->work->printerName[0] == 0)
        return 0;
    const WorkArea* w = context->work;
    const WCHAR* name = w->printerName;
    // On Vista or later a name starting with two backslashes gives way to the connection name, if
    // one is set.
    if (EnvIsVistaOrLater() && WideHasPrefixI(name, W("\\\\")) && w->connectionName[0] != 0)
        name = w->connectionName;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, desiredAccess};
    // Access 0 goes straight to the plain open. Otherwise a refused request is tried again without
    // defaults, so success does not prove that the desired access was granted.
    if ((desiredAccess == 0 || !PrinterOpen(name, &h, &defaults)) &&
        !PrinterOpen(name, &h, nullptr))
        return 0;
    // Both handles are overwritten, so a nested caller must save the old ones first, as
    // ApiCallCapsHandler does.
    context->printer = h;
    context->infoPrinter = h;
    *printer = h;
    return 1;
}

// A context field that holds some other handle is left as it is.
void ApiClosePrinter(SettingsContext* context, HANDLE printer) {
    if (printer == nullptr)
        return;
    // The context must not keep a handle that is closed now.
    if (context != nullptr && context->printer == printer)
        context->printer = nullptr;
    if (context != nullptr && context->infoPrinter == printer)
        context->infoPrinter = nullptr;
    ClosePrinter(printer);
}

// The buffer must hold kPathChars characters. An empty path means that no INI could be named.
WCHAR* ApiGetPrinterIniPath(HANDLE printer, WCHAR* path) {
    path[0] = 0;
    const WCHAR* name = ModelSlotText(ModelTemplateRecord(), kModelApiIni);
    if (name == nullptr || name[0] == 0)
        return path;
    if (WideIsDrivePath(name)) {
        WideCopy(path, kPathChars, name);
        return path;
    }
    // Without the driver's directory the bare file name stands.
    WCHAR dir[kPathChars] = {};
    PathGetDriverDirForPrinter(printer, dir);
    // If either step fails the path is emptied, so a partial one never reaches the caller.
    if (!WideCopy(path, kPathChars, dir) || !WideAppend(path, kPathChars, name))
        path[0] = 0;
    return path;
}

// Every failure gives -1: no name, a name that does not convert into 257 characters with its NUL,
// a printer that does not open, no INI path, or a missing key. QORVDrvCheckAPIVer replaces such a
// negative value with the default version.
int ApiReadPrinterIniInt(const char* printerName, const WCHAR* section, const WCHAR* key) {
    WCHAR wide[257] = {};
    if (printerName == nullptr ||
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, printerName, -1, wide, 257) <= 0)
        return -1;
    HANDLE h = nullptr;
    if (!OpenPrinterW(wide, &h, nullptr))
        return -1;
    WCHAR path[kPathChars] = {};
    ApiGetPrinterIniPath(h, path);
    ClosePrinter(h);
    if (path[0] == 0)
        return -1;
    return static_cast<int>(GetPrivateProfileIntW(section, key, -1, path));
}
