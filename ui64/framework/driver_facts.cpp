/*
 * Copies facts about the driver into printer data and machine-wide registry values, and moves font
 * tables between printer data and the settings context. The file-name writers share one path: find
 * the driver information, cut the name after the last backslash, copy it to a buffer and store it
 * as text. Several functions use the context's single text buffer for this, so a call can
 * overwrite text that an earlier one left there. Most writers answer 1 or 0, and some drop the
 * results of their inner steps on purpose, so a 1 does not prove that each value was stored.
 */
#include "ui64/framework/driver_facts.h"

#include "common/base/printer_data.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/desc_fonts.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/storage/store_printer.h"
#include "common/storage/ini_file.h"
#include "common/catalogue/key_ids.h"

namespace {

constexpr WCHAR kPrintLogKey[] = W("Software\\TOLVA\\PrintLog");
constexpr WCHAR kDriverKey[] = W("SOFTWARE\\TOLVA\\QorvDrv");
constexpr WCHAR kCustomSetupKey[] = W("Software\\TOLVA\\QorvDrvCustomSetup");
constexpr DWORD kDefaultMaxLogFileSize = 64;

// Size in bytes with the terminator counted, as REG_SZ data expects: "log" gives (3 + 1) * 2 = 8.
DWORD TextBytes(const WCHAR* text) {
    return static_cast<DWORD>((WideLength(text) + 1) * sizeof(WCHAR));
}

int WriteText(HANDLE printer, const WCHAR* text, const WCHAR* valueName) {
    return text ? StoreSetPrinterDataString(printer, text, TextBytes(text), valueName) : 0;
}

// The part after the last backslash; null when there is none.
const WCHAR* AfterLastBackslash(const WCHAR* path) {
    // The result points into the given path, so it lives no longer than that path. A path ending
    // in a backslash gives an empty text, not null, which is why the caller also tests the first
    // character.
    const WCHAR* last = nullptr;
    for (const WCHAR* p = path; p && *p; ++p)
        if (*p == W('\\'))
            last = p;
    return last ? last + 1 : nullptr;
}

// The context's driver information, or one fetched for the holder's life.
class DriverInfo {
  public:
    // Information cached in the work area is borrowed and leaves fetched_ null; otherwise a level
    // 3 block is fetched and owned here. get() is null when there is no context or the fetch gave
    // nothing.
    explicit DriverInfo(SettingsContext* ctx) {
        if (ctx && ctx->work && ctx->work->driverInfo) {
            info_ = ctx->work->driverInfo;
        } else if (ctx) {
            fetched_ = EnvGetPrinterDriverInfo(ctx->printer, 3);
            info_ = static_cast<const DRIVER_INFO_3W*>(fetched_);
        }
    }
    ~DriverInfo() { EnvFree(fetched_); }
    // A copy would hold the same fetched_ pointer and free the block a second time.
    DriverInfo(const DriverInfo&) = delete;
    DriverInfo& operator=(const DriverInfo&) = delete;
    const DRIVER_INFO_3W* get() const { return info_; }

  private:
    const DRIVER_INFO_3W* info_ = nullptr;
    void* fetched_ = nullptr;
};

// The name is copied out because a fetched block is freed when info goes out of scope; a pointer
// into it would dangle. The buffer must hold kTextBufferChars characters, since that limit is
// passed whatever its real size.
const WCHAR* FileNamePart(SettingsContext* ctx, bool help, WCHAR* buffer) {
    DriverInfo info(ctx);
    if (!info.get() || !buffer)
        return nullptr;
    const WCHAR* name = AfterLastBackslash(help ? info.get()->pHelpFile : info.get()->pDriverPath);
    if (!name || !*name || !WideCopy(buffer, kTextBufferChars, name))
        return nullptr;
    return buffer;
}

// Runs a printer-data item pass under the item's key name instead of its stored-value name.
template <typename Pass> int UnderKeyName(SettingsContext* ctx, SettingItem* item, Pass pass) {
    if (!ctx || !item)
        return 0;
    const WCHAR* keyName = ItemGetKeyName(ctx, static_cast<unsigned>(item->id));
    if (!keyName || !*keyName)
        return 0;
    // The item itself is changed for the length of the pass, so the old name must be put back
    // before returning. A pass that left by an exception would skip the restore, and code that
    // reads the item meanwhile sees the key name.
    const WCHAR* saved = item->valueName;
    item->valueName = keyName;
    const int result = pass();
    item->valueName = saved;
    return result;
}

} // namespace

// ---- Font data.

int StoreSaveFontData(HANDLE printer, SettingsContext* ctx) {
    StoreSaveDeviceFonts(printer, ctx, kStoreFontsAlways);
    StoreSaveOptionFonts(printer, ctx, kStoreFontsAlways);
    StoreSaveFontTable(printer, ctx, kStoreFontsAlways);
    return 1;
}

int StoreSaveFontDataFresh(HANDLE printer, SettingsContext* ctx) {
    StoreSaveDeviceFonts(printer, ctx, kStoreFontsFromDescription);
    StoreSaveOptionFonts(printer, ctx, kStoreFontsFromDescription);
    StoreSaveFontTable(printer, ctx, kStoreFontsFromDescription);
    return 1;
}

int StoreSaveDeviceSettings(HANDLE printer, SettingsContext* ctx) {
    // Both saves run before their results are combined, so a failed area save does not keep the
    // font data from being written.
    const int area = StoreSaveArea(printer, ctx, AREA_EXTENDED, 0);
    const int fonts = StoreSaveFontData(printer, ctx);
    return area && fonts ? 1 : 0;
}

int StoreSaveDeviceSettingsFresh(HANDLE printer, SettingsContext* ctx) {
    const int area = StoreSaveArea(printer, ctx, AREA_EXTENDED, 0);
    const int fonts = StoreSaveFontDataFresh(printer, ctx);
    return area && fonts ? 1 : 0;
}

int StoreEnsureDefaultFontTables(HANDLE printer, SettingsContext* ctx) {
    uint16_t count = 0;
    // Only the success of the read counts. A stored count of 0 therefore also means the tables are
    // present, and nothing is written.
    if (StoreGetPrinterData(printer, &count, 2, W("DefFontTableNum")))
        return 1;
    return StoreSaveFontTable(printer, ctx, kStoreFontsDefaultTable | kStoreFontsFromDescription);
}

int StoreLoadDefaultFontTables(HANDLE printer, SettingsContext* ctx) {
    if (!ctx)
        return 0;
    SettingItem* tableItem = nullptr;
    // A table an undo level still points at stays for that level.
    void* old = reinterpret_cast<void*>(ItemGetValue(ctx, Key::rdmFontTable, &tableItem));
    if (old && !CtxUndoHoldsFontTable(ctx, old))
        GlobalFree(old);
    // Both keys are cleared before anything below can fail. Each early return then leaves an empty
    // table instead of a pointer to the block just freed.
    ItemSetValue(ctx, Key::rdmFontTableNum, 0);
    ItemSetValue(ctx, Key::rdmFontTable, 0);
    uint16_t count = 0;
    // A missing or zero count is a valid state without default tables, so it answers 1 with the
    // keys left at 0.
    if (!StoreGetPrinterData(printer, &count, 2, W("DefFontTableNum")) || count == 0)
        return 1;
    auto* block = static_cast<FontSubstitutionRecord*>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(FontSubstitutionRecord)));
    if (!block)
        return 0;
    // This loader reports success as 0, unlike the printer-data calls here. On success the
    // context's key takes over the block, and the next call frees it unless an undo level holds
    // it; on failure it is freed below.
    if (StoreLoadFontSubstTables(printer, block, count, kStoreFontsDefaultTable) == 0) {
        ItemSetValue(ctx, Key::rdmFontTableNum, count);
        ItemSetValue(ctx, Key::rdmFontTable, reinterpret_cast<uint64_t>(block));
        return 1;
    }
    GlobalFree(block);
    return 0;
}

// ---- Keys under their definition names.

int StoreReadKeyByDefName(HANDLE printer, SettingsContext* ctx, SettingItem* item) {
    return UnderKeyName(ctx, item,
                        [&] { return StoreLoadPrinterDataItem(printer, ctx, item, 0, nullptr); });
}

int StoreWriteKeyByDefName(HANDLE printer, SettingsContext* ctx, SettingItem* item) {
    return UnderKeyName(ctx, item, [&] { return StoreSavePrinterDataItem(printer, ctx, item); });
}

// ---- Driver and printer facts.

int StoreSetPrinterDataString(HANDLE printer, const WCHAR* text, DWORD size,
                              const WCHAR* valueName) {
    if (!printer || !text || !valueName || size == 0)
        return 0;
    return StoreSetPrinterData(printer, text, size, REG_SZ, valueName);
}

const WCHAR* EnvGetDriverFileName(SettingsContext* ctx, WCHAR* buffer) {
    return FileNamePart(ctx, false, buffer);
}

const WCHAR* EnvGetHelpFileName(SettingsContext* ctx, WCHAR* buffer) {
    return FileNamePart(ctx, true, buffer);
}

int StoreWriteDriverFileNames(HANDLE printer, SettingsContext* ctx) {
    if (!ctx)
        return 0;
    const ModelRecord* model = ctx->model ? ctx->model : ModelTemplateRecord();
    // Each write stands to the left of && so that it runs even when an earlier one failed; the
    // other order would skip it. The last two writers use the context's printer handle, not the
    // parameter, and their results are not counted.
    int result = 1;
    if (const WCHAR* output = ModelSlotText(model, kModelOutputLibrary); output && *output)
        result = WriteText(printer, output, W("SPLUserModePrinterDriver")) && result;
    if (const WCHAR* ini = ModelSlotText(model, kModelSettingsIni); ini && *ini)
        result = WriteText(printer, ini, W("DriverIniFileName")) && result;
    StoreWriteGrFileName(ctx);
    StoreWriteEdFileName(ctx);
    return result;
}

int StoreWriteGrFileName(SettingsContext* ctx) {
    if (!ctx || !ctx->work)
        return 0;
    const WCHAR* name = EnvGetDriverFileName(ctx, ctx->work->textBuffer);
    return name ? WriteText(ctx->printer, name, W("DriverGRFileName")) : 0;
}

int StoreWriteEdFileName(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    // Room for 26 characters and the terminator. Without an INI path the zeroed buffer is still
    // written, as an empty text.
    WCHAR name[27] = {};
    const WCHAR* ini = PathGetModelIni(ctx);
    if (ini && *ini)
        SetFileReadString(W("DriversFileName"), W("DriverEDFileName"), W(""), name, 27, ini);
    return WriteText(ctx->printer, name, W("DriverEDFileName"));
}

int StoreWriteHelpFileName(SettingsContext* ctx) {
    if (!ctx || !ctx->work)
        return 0;
    const WCHAR* name = EnvGetHelpFileName(ctx, ctx->work->textBuffer);
    return name ? WriteText(ctx->printer, name, W("HelpFileName")) : 0;
}

int StoreReadHelpFileName(WCHAR* buffer, DWORD size, HANDLE printer) {
    if (!buffer || size == 0)
        return 0;
    return StoreGetPrinterData(printer, buffer, size, W("HelpFileName"));
}

int StoreReadPrinterNameTo(HANDLE printer, WCHAR* buffer) {
    if (!buffer)
        return 0;
    // The full size is passed without asking the caller, so a shorter buffer could be overrun.
    return StoreGetPrinterData(printer, buffer, kPrinterNameChars * sizeof(WCHAR),
                               W("QORVPrinterName"));
}

int StoreReadPrinterName(HANDLE printer, WCHAR* buffer, SettingsContext* ctx) {
    if (!buffer && (!ctx || !ctx->work))
        return 0;
    return StoreReadPrinterNameTo(printer, buffer ? buffer : ctx->work->textBuffer);
}

int StoreWriteCapabilityFlag(HANDLE printer, const DWORD* value, SettingsContext*) {
    return value ? StoreSetPrinterData(printer, value, 4, REG_DWORD, W("QCapability")) : 0;
}

// ---- Registry.

int EnvWriteHklmValue(const WCHAR* subKey, const WCHAR* valueName, const void* data, DWORD size,
                      DWORD type) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 0;
    // The size is in bytes and, for REG_SZ, must include the terminator. The status is kept so
    // that the key is closed on failure too.
    const LONG status =
        RegSetValueExW(key, valueName, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

int EnvWriteDriverRegValue(const WCHAR* valueName, const void* data, DWORD size) {
    return EnvWriteHklmValue(kDriverKey, valueName, data, size, REG_SZ);
}

int SetupInitPrintLogKey(SettingsContext*) {
    WCHAR folder[kPathChars] = {};
    // Holding back two bytes keeps the last character zero, so the folder ends properly even if
    // the stored text has no terminator. An empty stored folder is treated like a missing one.
    if (!EnvReadHklmValue(kPrintLogKey, W("LogFileDirectory"), folder, sizeof(folder) - 2) ||
        !folder[0]) {
        WCHAR windows[kPathChars] = {};
        const UINT n = GetSystemWindowsDirectoryW(windows, kPathChars);
        // The call returns 0 on failure and the needed size when the buffer is too small, so both
        // ends are tested. With C:\Windows the value becomes C:\Windows\temp\PrintLog; if the path
        // does not fit, no default is written.
        if (n > 0 && n < kPathChars && WideCopy(folder, kPathChars, windows) &&
            WideAppend(folder, kPathChars, W("\\temp\\PrintLog")))
            EnvWriteHklmValue(kPrintLogKey, W("LogFileDirectory"), folder, TextBytes(folder),
                              REG_SZ);
    }
    // Only a failed read brings in the default of 64; a stored 0 is kept.
    DWORD size = 0;
    if (!EnvReadHklmValue(kPrintLogKey, W("MaxLogFileSize"), &size, sizeof(size)))
        EnvWriteHklmValue(kPrintLogKey, W("MaxLogFileSize"), &kDefaultMaxLogFileSize, 4, REG_DWORD);
    return 1;
}

int SetupWriteLogFileName(int flag, SettingsContext* ctx) {
    SetupInitPrintLogKey(ctx);
    if (flag != 1)
        return 1;
    WCHAR name[kTextBufferChars] = {};
    if (!EnvGetDriverFileName(ctx, name))
        return 0;
    // Finds the last dot and cuts behind it, keeping the dot itself: "drv.x.dll" becomes "drv.x."
    // and then "drv.x.log".
    WCHAR* dot = nullptr;
    for (WCHAR* p = name; *p; ++p)
        if (*p == W('.'))
            dot = p;
    if (dot)
        dot[1] = 0;
    else
        name[0] = 0;
    if (!WideAppend(name, kTextBufferChars, W("log")))
        return 0;
    // The context cannot be null here, because the driver file name is not found without one.
    return WriteText(ctx->printer, name, W("LogFileName"));
}

int SetupIsSaveDeviceSetupOn(SettingsContext*) {
    BYTE value[520] = {};
    if (!EnvReadHklmValue(kCustomSetupKey, W("SaveDeviceSetup"), value, sizeof(value)))
        return 0;
    // Compares the first two bytes in little-endian order: 01 00 gives 1, while 31 00, the text
    // "1", gives 0. Later bytes are ignored.
    return value[0] == 1 && value[1] == 0 ? 1 : 0;
}

// Replaces one character by one, so the length stays the same and "[A4]" becomes ",A4,". The text
// must be writable, since the caller's own buffer is changed.
WCHAR* SetFileMaskBrackets(WCHAR* text) {
    for (WCHAR* p = text; p && *p; ++p)
        if (*p == W('[') || *p == W(']'))
            *p = W(',');
    return text;
}
