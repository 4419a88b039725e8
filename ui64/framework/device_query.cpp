/*
 * Decides when the device is asked for its data, runs the query, and keeps track of whether the
 * acquired data are current. Most decisions first pick a source: the bidi INI for a printer that
 * is not a connection and has an entry there, the printer's stored data otherwise. Opening a sheet
 * either marks stored data available or passes the question to the modules through an event whose
 * answer they fill in. While the current flag is clear, the default trays are copied into the
 * input-tray keys; setting the flag ends that.
 */
#include "ui64/framework/device_query.h"

#include "ui64/framework/setup_folders.h"
#include "ui64/pages/pages.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/device/bidi_query.h"
#include "common/device/bidi_state.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/status_block.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/presets.h"
#include "common/storage/store_printer.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"

#include <string>

namespace {

constexpr DWORD kFeatureNoDeviceQuery = 37;
constexpr unsigned kModEventAskAgain = 65;
constexpr uint16_t kStringAsking = 7001;
constexpr uint16_t kStringNoAnswer = 7002;
// Fallback that marks a missing INI value, which a fallback of 0 could not tell from a stored 0.
constexpr int kIniFlagAbsent = 7;
constexpr DWORD kAcquireNoWindow = 4;

int ReadIniExFlag(SettingsContext* ctx, int fallback) {
    WCHAR path[kPathChars] = {};
    PathMakeDataFile(path, kPathChars, kBidiIniName, ctx);
    const WCHAR* section = EnvGetPrinterName(ctx);
    // Without a path or a printer name the caller's fallback comes back, so presence reads as
    // absent and the flag as clear.
    if (!path[0] || !section)
        return fallback;
    return SetFileReadInt(section, W("BidiExFlag"), fallback, path);
}

// The flag of the INI counts for a printer that is not a connection whose section holds it.
bool IniFlagCounts(SettingsContext* ctx) {
    return StateGetServerClientMode(ctx) != 1 && BidiHasIniExFlag(ctx);
}

// The flag where it counts, without the exception for printer data that cannot hold it.
bool FlagWhereItCounts(SettingsContext* ctx) {
    // Any nonzero INI value counts as set, but in printer data only bit 0 does: a stored 2 is set
    // in the INI and clear in printer data.
    return IniFlagCounts(ctx) ? BidiIsIniExFlagSet(ctx) != 0 : BidiIsPrinterExFlagSet(ctx) != 0;
}

} // namespace

int BidiQueryDeviceFromUi(void*, DWORD flags, SettingsContext* ctx) {
    if (!ctx)
        return 0;
    // The interface flags have their own numbering, so each is translated and other bits are
    // dropped. Flags of 10 (2 + 8) ask for both restrictions; 0 asks for neither.
    DWORD query = 0;
    if (flags & kUiQueryVersions)
        query |= kBidiVersionOnly;
    if (flags & kUiQueryBareName)
        query |= kBidiBareName;
    return BidiQueryDevice(ctx, query);
}

int BidiQueryDeviceInteractive(SettingsContext* ctx, HWND owner) {
    // Tested before the context, so with this feature on even a null context answers 1. These
    // early returns leave the stored versions untouched.
    if (CtxTestFeatureBit(kFeatureNoDeviceQuery))
        return 1;
    if (!ctx || !BidiIsSupportEnabled(ctx))
        return ctx ? 1 : 0;
    int result = 0;
    // The probe comes before the wait window, so a printer that fails it never brings the window
    // up; the result stays 0 and the versions are cleared below.
    if (EnvIsBidiEnabled(ctx) && BidiProbePrinter(ctx, kBidiVersionOnly)) {
        HWND window = BidiShowWaitWindow(ctx, owner);
        result = BidiQueryDeviceFromUi(nullptr, kUiQueryVersions, ctx);
        BidiCloseWaitWindow(owner, window);
    }
    // Old versions never survive a refresh that failed.
    if (!result) {
        ItemSetValue(ctx, Key::rdmSystemVersion, 0);
        ItemSetValue(ctx, Key::rdmEmulationVersion, 0);
    }
    return result;
}

HWND BidiShowWaitWindow(SettingsContext* ctx, HWND owner) {
    return MsgShowWaitWindow(ctx, owner, kStringAsking);
}

void BidiCloseWaitWindow(HWND owner, HWND window) {
    MsgCloseWaitWindow(owner, window);
}

int BidiShowNotice(SettingsContext* ctx, HWND owner) {
    return MsgWarn(ctx, owner, kStringNoAnswer);
}

int BidiQueryOnSheetOpen(SettingsContext* ctx, void* data) {
    // Queries turned off count as nothing to ask, hence 1 without any event.
    if (CtxTestFeatureBit(kFeatureNoDeviceQuery) || !BidiIsSupportEnabled(ctx))
        return 1;
    // An INI section decides alone: once it exists, the printer-data flag below is not consulted,
    // even if the INI flag is clear.
    if (StateGetServerClientMode(ctx) != 1 && BidiHasIniSection(ctx)) {
        if (BidiIsIniFlagSet(ctx))
            return BidiSetAvailableFlag(ctx);
        return static_cast<int>(BidiNotifyQueryEvent(ctx, data));
    }
    // Stored data are reused only if the printer flag is set and no module asks for a new query.
    // An answer of 0, also the result when no module responds, means the data may stand.
    if (BidiIsPrinterFlagSet(ctx->printer, ctx) && BidiAskModulesForQuery(ctx) == 0) {
        const int result = BidiSetAvailableFlag(ctx);
        // Without a readable value the function byte says no function was acquired.
        BYTE func = 0;
        BidiReadPrinterFunc(ctx->printer, &func, ctx);
        StateStoreBidiFunc(ctx, func);
        return result;
    }
    return static_cast<int>(BidiNotifyQueryEvent(ctx, data));
}

int BidiAcquireFull(SettingsContext* ctx) {
    return BidiRunAcquisition(ctx, nullptr, kAcquireNoWindow);
}

DWORD BidiNotifyQueryEvent(SettingsContext* ctx, void* data) {
    // The answer starts at 0, so an event that no module handles reads as not answered.
    ModQueryEvent event{data, 0};
    CtxNotifyModules(ctx, kModEventQueryDevice, &event);
    return event.answer;
}

DWORD BidiAskModulesForQuery(SettingsContext* ctx) {
    uint32_t answer = 0;
    CtxNotifyModules(ctx, kModEventAskAgain, &answer);
    return answer;
}

int BidiSetExFlag(SettingsContext* ctx) {
    // Chooses the place by the same test as the readers, so the flag set here is the one they look
    // at next. With no INI entry yet, it goes to printer data.
    if (IniFlagCounts(ctx))
        return BidiWriteExFlag(ctx, 1);
    return BidiWritePrinterExFlag(ctx->printer, 1, ctx);
}

int BidiIsDeviceDataCurrent(SettingsContext* ctx) {
    if (FlagWhereItCounts(ctx))
        return 1;
    // With the flag clear, a printer whose data cannot be used still answers 1, so the default
    // trays are not applied to it.
    return BidiCanUsePrinterData(ctx) ? 0 : 1;
}

int BidiSetTrayUnlessCurrent(SettingsContext* ctx, unsigned key, DWORD value) {
    // Tests the flag alone, without the exception for unusable printer data made in
    // BidiIsDeviceDataCurrent.
    if (FlagWhereItCounts(ctx))
        return 0;
    return ItemSetValue(ctx, key, value) ? 1 : 0;
}

void BidiApplyDefaultTrays(SettingsContext* ctx) {
    if (BidiIsDeviceDataCurrent(ctx) || PresetHasBatchInstallFile(ctx))
        return;
    auto tray = [&](unsigned key) {
        // Only the low word is the tray: a value of 0x10003 gives 3.
        return static_cast<DWORD>(ItemGetValue(ctx, key, nullptr) & 0xFFFF);
    };
    const DWORD cover = tray(Key::rdmCoverDefTray);
    const DWORD manual = tray(Key::rdmMPDefTray);
    const DWORD reverse = tray(Key::rdmReverseCoverDefTray);
    const DWORD chapter = tray(Key::rdmChapterDefTray1);
    BidiSetTrayUnlessCurrent(ctx, Key::rdmCoverInputTray, cover);
    // Front and back cover share one default tray; the reverse cover has its own.
    BidiSetTrayUnlessCurrent(ctx, Key::rdmBackCoverInputTray, cover);
    BidiSetTrayUnlessCurrent(ctx, Key::rdmMPInputTray, manual);
    BidiSetTrayUnlessCurrent(ctx, Key::rdmReverseCoverInputTray, reverse);
    // Set directly, without testing the flag again, since the check at the top has already found
    // it clear.
    ItemSetValue(ctx, Key::wdmChapterTray, chapter);
    const SettingItem* item = ItemFind(ctx, Key::wdmChapterTray);
    const WCHAR* ini = PathGetSettingsIni(ctx);
    // The chapter tray also goes into the settings INI as decimal text, so 3 is stored as "3". An
    // item without a value name, or no INI path, skips this and keeps only the value in the
    // context.
    if (item && item->valueName && item->valueName[0] && ini && ini[0]) {
        const std::string digits = std::to_string(chapter);
        SetFileWriteString(SetFileGetPrinterSection(ctx), item->valueName,
                           WString(digits.begin(), digits.end()).c_str(), ini);
    }
}

int BidiReadPrinterFunc(HANDLE printer, BYTE* buffer, SettingsContext*) {
    return buffer && StoreGetPrinterData(printer, buffer, 1, W("BidiFunc")) ? 1 : 0;
}

int BidiStoreFuncFlag(HANDLE printer, BYTE value, SettingsContext*) {
    return StoreSetPrinterDataBinary(printer, &value, 1, W("BidiFunc"));
}

int BidiReadPrinterExFlag(HANDLE printer, DWORD* value, SettingsContext*) {
    return value && StoreGetPrinterData(printer, value, sizeof(DWORD), W("BidiExFlag")) ? 1 : 0;
}

int BidiWritePrinterExFlag(HANDLE printer, DWORD value, SettingsContext*) {
    return StoreSetPrinterDataBinary(printer, &value, sizeof value, W("BidiExFlag"));
}

int BidiIsPrinterExFlagSet(SettingsContext* ctx) {
    DWORD value = 0;
    // The value starts at 0, and a failed read short-circuits the bit test, so missing printer
    // data mean not set.
    return BidiReadPrinterExFlag(ctx->printer, &value, ctx) && (value & 1) ? 1 : 0;
}

int BidiCreateIniFile(SettingsContext* ctx) {
    WCHAR path[kPathChars] = {};
    PathMakeDataFile(path, kPathChars, kBidiIniName, ctx);
    if (!path[0])
        return 0;
    // An existing file keeps its content; only its access rights are applied again below.
    if (!PathFileExists(path)) {
        HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 0;
        DWORD written = 0;
        const bool ok = WriteFile(file, "\r\n", 2, &written, nullptr) && written == 2;
        // Closed before any deletion, because the handle does not share delete access and an open
        // file could not be removed.
        CloseHandle(file);
        if (!ok) {
            // A half-written file is removed, or the next call would find it and take it as
            // complete.
            PathDeleteFile(path);
            return 0;
        }
    }
    return PathGrantSharedAccess(path);
}

int BidiHasIniExFlag(SettingsContext* ctx) {
    // Any value other than the marker means the entry exists, so a stored 0 counts as present
    // though not set.
    return ReadIniExFlag(ctx, kIniFlagAbsent) != kIniFlagAbsent ? 1 : 0;
}

int BidiIsIniExFlagSet(SettingsContext* ctx) {
    return ReadIniExFlag(ctx, 0) != 0 ? 1 : 0;
}
