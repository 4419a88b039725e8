#include "ui64/framework/readiness.h"

#include "ui64/framework/client_rendering.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/frame.h"

#include "common/base/wide_path.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/rules/desc_query.h"
#include "common/settings/devmode.h"
#include "common/settings/devmode_sync.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/status_block.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/storage/store_helpers.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr WORD kReleaseNoCache = 1;

// The session mutex for a block of work on the shared files; `held` tells whether it may go on.
class SessionLock {
  public:
    SessionLock() : held_(EnvLockSessionMutex(nullptr) != FALSE) {}
    ~SessionLock() {
        if (held_)
            EnvUnlockSessionMutex(nullptr);
    }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;
    bool held() const { return held_; }

  private:
    bool held_;
};

WORD CreationFlags(int type) {
    WORD flags = kCtxNoMutex | kCtxNoAdminCheck;
    flags |= type == kInstallInitialise ? 3 : 1;
    if (type == kInstallBatch)
        flags |= kCtxLoadStored;
    return flags;
}

} // namespace

int StoreWritePrinterName(HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!info || !info->pPrinterName)
        return 0;
    const DWORD bytes = static_cast<DWORD>((WideLength(info->pPrinterName) + 1) * sizeof(WCHAR));
    return StoreSetPrinterData(printer, info->pPrinterName, bytes, REG_SZ, u"QORVPrinterName");
}

int StoreWriteDriverName(HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!info || !info->pDriverName)
        return 0;
    const DWORD bytes = static_cast<DWORD>((WideLength(info->pDriverName) + 1) * sizeof(WCHAR));
    return StoreSetPrinterData(printer, info->pDriverName, bytes, REG_SZ, u"DriverName");
}

int SetupCheckConnectionSettings(HANDLE printer, const PRINTER_INFO_2W* info,
                                 const DRIVER_INFO_3W*) {
    // The stored-settings check of a connection belongs to the connection set-up, which this
    // library does not run: every printer counts as ready here.
    (void)printer;
    (void)info;
    return 1;
}

int SetupEnsurePrinterReady(HANDLE printer, int flags, const PRINTER_INFO_2W* info,
                            const DRIVER_INFO_3W* driverInfo) {
    (void)flags;
    void* fetchedInfo = nullptr;
    void* fetchedDriver = nullptr;
    if (!info) {
        fetchedInfo = EnvGetPrinterInfo(printer, 2);
        info = static_cast<const PRINTER_INFO_2W*>(fetchedInfo);
    }
    if (!driverInfo) {
        fetchedDriver = EnvGetPrinterDriverInfo(printer, 3);
        driverInfo = static_cast<const DRIVER_INFO_3W*>(fetchedDriver);
    }
    int result = 1;
    if (info && EnvIsVistaOrLater()) {
        // Sections left by client-side rendering in the shared settings INI, once.
        SessionLock lock;
        int state = lock.held() ? SetupNeedsCsrIniCorrection(printer, info, 0) : 1;
        if (state == 2)
            state = SetupCorrectCsrIni(printer, info, 0, 1);
        if (state == 1)
            result = 0;
    }
    if (result)
        result = SetupCheckConnectionSettings(printer, info, driverInfo);
    EnvFree(fetchedDriver);
    EnvFree(fetchedInfo);
    return result;
}

int SetupInitPrinterSettings(HANDLE printer, void* devmode, int type, const PRINTER_INFO_2W* info,
                             const DRIVER_INFO_3W* driverInfo) {
    const WORD flags = CreationFlags(type);
    if (type == kInstallUser || type == kInstallFirstUse)
        type = kInstallConnection;
    SettingsContext* ctx = UiCtxCreateWithFlags(printer, flags, kClientUi, info, driverInfo);
    if (!ctx)
        return 0;
    if (type == kInstallBatch)
        type = kInstallFirstDefault;
    // The custom-function keys start from the description's defaults.
    ItemSetValue(ctx, Key::wdmCustomFunc1,
                 static_cast<uint64_t>(DescGetItemDefault(Key::wdmCustomFunc1, ctx)));
    StoreSaveArea(printer, ctx, 2, 4);
    if (EnvIsNt5OrLater())
        StateSetOsKindNt5(ctx);
    else
        StateSetOsKindNt4(ctx);
    if (type != kInstallConnection) {
        StoreWritePrinterName(printer, info);
        StoreWriteDriverName(printer, info);
    }
    if (type == kInstallFirstDefault && devmode && ctx->devmode) {
        DmInitStateFlags(ctx);
        std::memcpy(devmode, &ctx->devmode->devmode, ModelDevmodeSize());
    }
    CtxRelease(ctx, kReleaseNoCache);
    return 1;
}

int SetupWriteInstallRecord(HANDLE printer, int type, int mode, const PRINTER_INFO_2W* info,
                            const DRIVER_INFO_3W* driverInfo) {
    if (!EnvIsTsModeEx(printer, driverInfo))
        return 1;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    WCHAR time[32] = {};
    for (int i = 0; stamp[i] && i < 31; ++i)
        time[i] = static_cast<unsigned char>(stamp[i]);
    WCHAR typeText[16] = {};
    char typeAnsi[16];
    std::snprintf(typeAnsi, sizeof(typeAnsi), "%u", static_cast<unsigned>(type & 0xFFFF));
    for (int i = 0; typeAnsi[i] && i < 15; ++i)
        typeText[i] = static_cast<unsigned char>(typeAnsi[i]);

    SessionLock lock;
    if (!lock.held())
        return 0;
    WCHAR section[kPrinterNameChars] = {};
    EnvGetPrinterNameFromInfo(printer, section, kPrinterNameChars, info);
    WCHAR ini[kPathChars] = {};
    if (!section[0] || !PathGetSettingsIniForPrinterEx(ini, mode == 1 ? 1 : 0, printer, info))
        return 0;
    StoreIniSectionName(section);
    WritePrivateProfileStringW(section, u"DrvInstTime", time, ini);
    if (mode == 2)
        WritePrivateProfileStringW(section, u"DrvFirstInstTime", time, ini);
    WritePrivateProfileStringW(section, u"DrvInstType", typeText, ini);
    WritePrivateProfileStringW(section, u"DrvInstVersion",
                               ModelSlotText(ModelTemplateRecord(), kModelDriverVersionText), ini);
    return 1;
}

int SetupHandleClientNameChange(HANDLE printer, const PRINTER_INFO_2W* info,
                                const DRIVER_INFO_3W* driverInfo) {
    if (!UiHasPrinterNameChanged(printer, info))
        return 0;
    if (!SetupWriteInstallRecord(printer, kInstallInitialise, 2, info, driverInfo))
        return 0;
    StoreWritePrinterName(printer, info);
    StoreWriteDriverName(printer, info);
    return 1;
}
