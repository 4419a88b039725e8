// The frame of the single-function interface: version check and negotiation, sessions and
// their last error.
#include "exclude/api_items.h"
#include "exclude/api_session.h"
#include "exclude/api_support.h"
#include "interfaces/qorvdrv.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/rules/api_services.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/status_block.h"
#include "common/settings/work_area.h"
#include "common/storage/devmode_default.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/module_data.h"
#include "common/storage/user_lists.h"
#include "win/windrvui.h"
#include "win/winmem.h"
#include "win/winspool.h"
#include "win/wintext.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kQualityOwnEntry = 128; // the session's own quality file (user macro 160)
constexpr int kStampOwnEntry = 256;
constexpr unsigned kQualityOwnNameId = 922;

void SetOsKind(SettingsContext* context) {
    if (EnvIsNt5OrLater())
        StateSetOsKindNt5(context);
    else
        StateSetOsKindNt4(context);
}

// Quality-list entry 128: the file of entry 0 with the character before its last '.' made
// 'y', named by resource string 922. Nothing is written when entry 0 names no such file.
void RegisterOwnQuality(SettingsContext* context) {
    const WCHAR* ini = PathGetSettingsIni(context);
    const WCHAR* section = ListGetSection(context);
    WCHAR key[32] = {}, file[kPathChars] = {};
    ListFormatQualityKey(key, 0);
    SetFileReadString(section, key, W(""), file, kPathChars, ini);
    WCHAR* dot = nullptr;
    for (WCHAR* p = file; *p != 0; ++p)
        if (*p == W('.'))
            dot = p;
    if (dot == nullptr || dot == file)
        return;
    // The session's file must not be one the list already names (entry 0's own file ends in
    // 'y' there, or another entry has that name): the next letter is taken instead.
    const int listed = std::max(ListGetQualityCount(context), 8);
    auto taken = [&] {
        for (int n = 0; n < listed; ++n) {
            WCHAR other[32] = {}, path[kPathChars] = {};
            ListFormatQualityKey(other, n);
            SetFileReadString(section, other, W(""), path, kPathChars, ini);
            if (path[0] != 0 && lstrcmpiW(path, file) == 0)
                return true;
        }
        return false;
    };
    static constexpr WCHAR kLetters[] = W("yzxwvutsrqponmlkjihgfedcba");
    for (const WCHAR* letter = kLetters; *letter != 0; ++letter) {
        dot[-1] = *letter;
        if (!taken())
            break;
    }
    if (taken())
        return;
    ListFormatQualityKey(key, kQualityOwnEntry);
    SetFileWriteString(section, key, file, ini);
    WCHAR name[kPathChars] = {};
    ResLoadString(context, kQualityOwnNameId, name, kPathChars, 0);
    WCHAR nameKey[40] = {};
    wsprintfW(nameKey, W("%sName"), key);
    SetFileWriteString(section, nameKey, name, ini);
}

// Stamp 256 is made from stamp 0 with an empty character name when the settings INI lacks
// it; the session's settings are left as they were.
void RegisterOwnStamp(SettingsContext* context) {
    if (ApiHasStoredStamp(context))
        return;
    CtxPushUndo(context);
    ListLoadStamp(context, 0);
    if (SettingItem* item = ItemFind(context, Key::wdmWmCharName))
        ItemSetString(context, item, W(""));
    ListSaveStamp(context, kStampOwnEntry);
    CtxPopUndo(context, 1);
}

// Lets the driver initialise the printer's device mode; its contents are not used.
bool LetDriverInitialise(HANDLE printer, WCHAR* name) {
    const LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
    if (size <= 0)
        return true;
    void* block = GlobalAlloc(GMEM_ZEROINIT, static_cast<size_t>(size));
    if (block == nullptr)
        return false;
    DocumentPropertiesW(nullptr, printer, name, static_cast<DEVMODEW*>(block), nullptr,
                        DM_OUT_BUFFER);
    GlobalFree(block);
    return true;
}

// The session's context and block; every step that must succeed does, or null.
ApiSession* MakeSession(HANDLE printer, WCHAR* name, int32_t iniVersion) {
    if (!LetDriverInitialise(printer, name))
        return nullptr;
    auto* session = static_cast<ApiSession*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(ApiSession)));
    if (session == nullptr)
        return nullptr;
    session->iniVersion = iniVersion;
    // Until the caller negotiates, the session runs at the version a fresh process starts with.
    session->version = iniVersion < kApiDefaultVersion ? iniVersion : kApiDefaultVersion;
    session->context = CtxCreate(printer, printer, nullptr, kClientApi);
    SettingsContext* context = session->context;
    const DWORD bufferSize = ModelSettingsBufferSize();
    if (context == nullptr || context->work == nullptr || context->devmode == nullptr) {
        ApiDestroySession(session);
        return nullptr;
    }
    ApiCheckShiftMargin(context);
    WorkArea* w = context->work;
    const bool byConnection = EnvIsVistaOrLater() && EnvIsConnectionPrinter(printer);
    std::memcpy(byConnection ? w->connectionName : w->printerName, name,
                kPrinterNameChars * sizeof(WCHAR));
    session->block = static_cast<ApiBlock*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(ApiBlock)));
    session->backup = static_cast<BYTE*>(GlobalAlloc(GMEM_ZEROINIT, bufferSize));
    if (session->block == nullptr || session->backup == nullptr) {
        ApiDestroySession(session);
        return nullptr;
    }
    std::memcpy(session->backup, context->devmode, bufferSize);
    w->api = session->block;
    w->chapterLoaded = 0;
    ItemLoadExtData(context);
    DmInitStateFlags(context);
    SetOsKind(context);
    // The session starts from the settings the driver hands out: a stored choice the printer
    // no longer offers (a tray or finisher taken out of its installed options) is corrected as
    // a device-mode call corrects it, before the first answer and before the copy that later
    // calls compare their changes with.
    ApiApplyDevmode(context, nullptr);
    std::memcpy(session->backup, context->devmode, bufferSize);
    RegisterOwnQuality(context);
    RegisterOwnStamp(context);
    ApiBindModelKeyControl(Key::rdmPresetNo, context);
    ApiRefreshLoadShareTable(*session);
    ApiBuildSupportBitmaps(*session);
    return session;
}

} // namespace

QORV_EXPORT int QORVDrvCheckAPIVer(const char* printerName) {
    if (printerName == nullptr || printerName[0] == 0)
        return 0;
    int v = ApiReadPrinterIniInt(printerName, W("QORVAPI"), W("QORVAPIVer"));
    // A negative value is no version: the count tables have rows 0..16 only.
    if (v < 0)
        v = kApiDefaultVersion;
    if (v > kApiHighestVersion)
        v = kApiHighestVersion;
    ApiState& state = ApiGetState();
    state.iniVersion = v;
    if (v <= kApiDefaultVersion)
        state.currentVersion = v;
    return v;
}

QORV_EXPORT unsigned QORVDrvEnable(const char* printerName) {
    if (printerName == nullptr || printerName[0] == 0)
        return 0;
    const int32_t iniVersion = QORVDrvCheckAPIVer(printerName);
    WCHAR name[kPrinterNameChars] = {};
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, printerName, -1, name, kPrinterNameChars) <= 0)
        return 0;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name, &printer, nullptr))
        return 0;
    ApiSession* session = MakeSession(printer, name, iniVersion);
    uint32_t handle = 0;
    if (session != nullptr) {
        // Each later call opens the printer again.
        session->context->printer = nullptr;
        session->context->infoPrinter = nullptr;
        handle = ApiRegisterSession(session);
        if (handle == 0)
            ApiDestroySession(session);
    }
    ClosePrinter(printer);
    return handle;
}

QORV_EXPORT int QORVDrvInit(unsigned handle, const QORVDrvInitRecord* init) {
    ApiSession* session = ApiLookupSession(handle);
    // A negative version has no row in the version tables; a missing record names none.
    if (session == nullptr || init == nullptr || init->requestedVersion < 0)
        return 0;
    session->version =
        init->requestedVersion < session->iniVersion ? init->requestedVersion : session->iniVersion;
    return 1;
}

QORV_EXPORT int QORVDrvDisable(unsigned handle) {
    ApiDestroySession(ApiUnregisterSession(handle));
    return 1;
}

QORV_EXPORT int QORVDrvGetLastError(unsigned handle) {
    const ApiSession* session = ApiLookupSession(handle);
    if (session == nullptr || session->block == nullptr || session->version < kApiLastErrorVersion)
        return -1;
    return session->block->lastError;
}
