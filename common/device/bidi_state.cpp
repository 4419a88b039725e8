/*
 * Keeps the outcome of a device acquisition in two places, the printer's own data and an INI
 * section named after the printer, so that a later context can take it over. Saving writes the
 * settings first and the marker values after them. Loading checks the flag, reads the settings
 * into the context and moves them to printer data once a trial write there has worked. A print
 * server's copy of the INI goes through the same load and save under a borrowed printer name. The
 * rest finds out about a remote status service and job notices from the registry, the system
 * folder and a notification library.
 */
#include "common/base/store_writes.h"
#include "common/device/bidi_state.h"

#include "common/base/printer_data.h"
#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/device/remote_config.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/settings/work_area.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_file.h"
#include "common/storage/store_printer.h"
#include "common/storage/ini_file.h"
#include "common/storage/settings_exchange.h"
#include "win/winspool.h"

#include <cstring>

namespace {

constexpr WCHAR kFlagValue[] = W("BidiFlag");
constexpr WCHAR kFuncValue[] = W("BidiFunc");
constexpr WCHAR kExFlagValue[] = W("BidiExFlag");
constexpr WCHAR kPresetRefresh[] = W("PresetRefresh");
constexpr WCHAR kRemoteConnection[] = W("SyncomConnection");
constexpr WCHAR kRemoteKey[] = W("Software\\TOLVA\\Zuza Roridur Uravir");
constexpr WCHAR kNotifyLibrary[] = W("CMPNInf.dll");
// 520 bytes are 260 two-byte characters, the classic Windows path limit including the terminator.
constexpr DWORD kIniPathBytes = 520;
constexpr DWORD kTransferExtended = 0x100;
// Default for reading the flag when the entry is absent. BidiWriteIniFlag stores 0 or 1, so
// reading 7 means no record, while a stored 0 still counts as one.
constexpr int kNoRecord = 7;

// Feature bits that choose the remote status service.
constexpr DWORD kFeatureSyncom = 0;
constexpr DWORD kFeatureCmbidi = 7;

// The bidi INI's path in a 520-byte heap block; empty when the data folder is unknown.
class IniPath {
  public:
    explicit IniPath(SettingsContext* ctx) {
        path_ = static_cast<WCHAR*>(GlobalAlloc(GPTR, kIniPathBytes));
        if (path_)
            PathMakeDataFile(path_, kIniPathBytes / sizeof(WCHAR), kBidiIniName, ctx);
    }
    // One object owns the block; a copy would free it a second time.
    IniPath(const IniPath&) = delete;
    IniPath& operator=(const IniPath&) = delete;
    ~IniPath() {
        if (path_)
            GlobalFree(path_);
    }
    explicit operator bool() const { return path_ != nullptr; }
    const WCHAR* Get() const { return path_; }

  private:
    WCHAR* path_ = nullptr;
};

// Answers 1 once the write was attempted; 0 means that the path buffer could not be had.
int writeIniText(SettingsContext* ctx, const WCHAR* key, const WCHAR* value) {
    IniPath path(ctx);
    if (!path)
        return 0;
    SetFileWriteString(EnvGetPrinterName(ctx), key, value, path.Get());
    return 1;
}

// Leaves *value alone on failure, so callers first set it to the value that means "no" for them.
int readIniInt(SettingsContext* ctx, const WCHAR* key, int defaultValue, int* value) {
    IniPath path(ctx);
    if (!path)
        return 0;
    *value = SetFileReadInt(EnvGetPrinterName(ctx), key, defaultValue, path.Get());
    return 1;
}

// A name a server gives for its printer may only name an INI section: no path, no device.
bool isPlainPrinterName(const WCHAR* name) {
    if (!name[0])
        return false;
    // The walk also bounds the length: kPrinterNameChars - 1 characters pass and one more is
    // refused, because the terminator would no longer fit a name field of that size.
    for (size_t i = 0; name[i]; ++i) {
        if (i >= kPrinterNameChars - 1 || name[i] == W('\\') || name[i] == W('/') ||
            name[i] == W(':') || name[i] < 0x20)
            return false;
    }
    return true;
}

} // namespace

// ---- Printer data.

int BidiReadPrinterFlag(HANDLE printer, DWORD* value) {
    // Read into a local first, so a failed read leaves the caller's value as it was. With a null
    // `value` the call merely tests that the entry can be read.
    DWORD v = 0;
    if (!StoreGetPrinterData(printer, &v, sizeof v, kFlagValue))
        return 0;
    if (value)
        *value = v;
    return 1;
}

int BidiIsPrinterFlagSet(HANDLE printer, SettingsContext* ctx) {
    DWORD v = 0;
    return BidiReadPrinterFlag(printer, &v) && (v & 1) ? 1 : 0;
}

int BidiWritePrinterFlag(HANDLE printer, DWORD value, SettingsContext* ctx) {
    return StoreSetPrinterDataBinary(printer, &value, sizeof value, kFlagValue) ? 1 : 0;
}

int BidiWritePrinterFunc(HANDLE printer, BYTE value, SettingsContext* ctx) {
    return StoreSetPrinterDataBinary(printer, &value, 1, kFuncValue) ? 1 : 0;
}

// A flag that cannot be read answers 0 as well, and BidiLoadStoredAcquisition then leaves the
// record in the INI.
int BidiCanUsePrinterData(SettingsContext* ctx) {
    DWORD v = 0;
    if (!BidiReadPrinterFlag(ctx->printer, &v))
        return 0;
    // Written back through the spooler itself: the store helper leaves an unchanged value alone
    // without asking, so it would answer 1 for a handle that may not change printer data.
    return PrinterDataSet(ctx->printer, kFlagValue, REG_BINARY, reinterpret_cast<const BYTE*>(&v),
                          sizeof v) == ERROR_SUCCESS
               ? 1
               : 0;
}

// ---- The bidi INI.

int BidiHasIniSection(SettingsContext* ctx) {
    int v = kNoRecord;
    return readIniInt(ctx, kFlagValue, kNoRecord, &v) && v != kNoRecord ? 1 : 0;
}

int BidiIsIniFlagSet(SettingsContext* ctx) {
    int v = 0;
    return readIniInt(ctx, kFlagValue, 0, &v) && v != 0 ? 1 : 0;
}

int BidiWriteIniFlag(SettingsContext* ctx, int flag) {
    return writeIniText(ctx, kFlagValue, flag ? W("1") : W("0"));
}

int BidiWriteExFlag(SettingsContext* ctx, int flag) {
    return writeIniText(ctx, kExFlagValue, flag ? W("1") : W("0"));
}

int BidiWriteIniFunc(SettingsContext* ctx, DWORD value) {
    WCHAR text[8];
    // The mask keeps the low byte, matching the one-byte value in printer data: 0x1FF is written
    // as 255. Three digits and a terminator fit the 8 characters easily.
    wsprintfW(text, W("%u"), value & 0xFF);
    return writeIniText(ctx, kFuncValue, text);
}

int BidiReadIniFunc(SettingsContext* ctx) {
    int v = 0;
    if (!readIniInt(ctx, kFuncValue, 0, &v))
        return 0;
    // A missing entry reads as 0, and that 0 replaces the value the context held before.
    StateStoreBidiFunc(ctx, static_cast<DWORD>(v));
    return 1;
}

int BidiLoadIniSettings(SettingsContext* ctx) {
    IniPath path(ctx);
    if (!path)
        return 0;
    // The answer is that of the settings load alone; a function value that could not be read does
    // not change it.
    const int result = PresetLoadSettingsFile(ctx->printer, path.Get(), kTransferExtended, ctx);
    BidiReadIniFunc(ctx);
    return result;
}

int BidiSaveIniSettings(SettingsContext* ctx) {
    int result = 0;
    {
        // The inner scope frees this path before the writes below, which each allocate their own.
        IniPath path(ctx);
        if (!path)
            return 0;
        result = PresetSaveSettingsFile(ctx->printer, path.Get(), kTransferExtended, ctx);
    }
    BidiWriteIniFlag(ctx, 1);
    BidiWriteIniFunc(ctx, StateGetBidiFunc(ctx));
    BidiWriteExFlag(ctx, 1);
    return result;
}

int BidiDeleteIniSection(SettingsContext* ctx) {
    // Null for both key and value follows the private-profile convention for removing a whole
    // section.
    return writeIniText(ctx, nullptr, nullptr);
}

int BidiLoadStoredAcquisition(SettingsContext* ctx) {
    // Mode 1 or an unset flag means there is nothing to take over, which counts as success.
    if (StateGetServerClientMode(ctx) == 1 || !BidiIsIniFlagSet(ctx))
        return 1;
    BidiLoadIniSettings(ctx);
    if (BidiCanUsePrinterData(ctx)) {
        // The section is deleted last, after the save has succeeded, so a failed save keeps the
        // record for a later context. Where printer data cannot be written, the section stays too
        // and the settings are held in this context's memory, with 1 as the answer.
        if (!StoreSaveArea(ctx->printer, ctx, AREA_EXTENDED, kStoreModeForce | kStoreModeStorable))
            return 0; // the record stays where it is
        StoreLockFollowMemory(ctx->printer, ctx);
        BidiDeleteIniSection(ctx);
    }
    return 1;
}

// ---- A print server's record.

int BidiPresetRefreshHandler(const WCHAR* path, RemoteConfigBinding* binding,
                             SettingsContext* ctx) {
    if (!path || !binding || !ctx)
        return 0;
    const WCHAR* server = binding->serverPrinter;
    if (!isPlainPrinterName(server))
        return 0;
    // Without an entry for its printer the server holds no record, so this printer's own section
    // is dropped to match. A stored flag of 0 is not that case and goes on to the load.
    if (SetFileReadInt(server, kFlagValue, kNoRecord, path) == kNoRecord) {
        BidiDeleteIniSection(ctx);
        return 1;
    }
    // The load reads the section named by the context's printer name: the server's for now.
    WCHAR* name = ctx->work->printerName;
    // The name has to be back in place before BidiSaveIniSettings runs, or the record would be
    // filed under the server printer's name. The whole field is copied both ways, including what
    // follows the terminator.
    WCHAR kept[kPrinterNameChars];
    std::memcpy(kept, name, sizeof kept);
    WideCopy(name, kPrinterNameChars, server);
    PresetLoadSettingsFile(ctx->printer, path, kTransferExtended, ctx);
    StateStoreBidiFunc(ctx, static_cast<DWORD>(SetFileReadInt(server, kFuncValue, 0, path)));
    std::memcpy(name, kept, sizeof kept);

    BidiSaveIniSettings(ctx);
    const DWORD one = 1;
    StoreSetPrinterDataBinary(ctx->printer, &one, sizeof one, kPresetRefresh);
    if (const WCHAR* ini = PathGetSettingsIni(ctx); ini && ini[0])
        SetFileWriteString(EnvGetPrinterName(ctx), kPresetRefresh, W("1"), ini);
    return 1;
}

int BidiCopyServerPrinterData(HANDLE printer, const WCHAR* name, DWORD* storedType, BYTE* dst,
                              DWORD size, DWORD* needed, DWORD typeToStore,
                              RemoteConfigBinding* binding) {
    if (!binding || !name)
        return 0;
    auto getSize =
        reinterpret_cast<RemoteGetPrinterDataSizeFn>(binding->slots[kRemoteGetPrinterDataSize]);
    auto getData = reinterpret_cast<RemoteGetPrinterDataFn>(binding->slots[kRemoteGetPrinterData]);
    if (!getSize || !getData)
        return 0;
    // Both path fields serve as scratch for the remote calls, one for the key and one for the
    // value name, so their earlier contents are lost.
    StrWideToAnsi(binding->remotePathA, W("PrinterDriverData"), sizeof binding->remotePathA);
    StrWideToAnsi(binding->localPathA, name, sizeof binding->localPathA);
    binding->serverPrinterA[sizeof binding->serverPrinterA - 1] = 0;
    uint32_t length = 0;
    if (getSize(binding->configHandle, binding->serverType, binding->serverPrinterA,
                binding->remotePathA, binding->localPathA, &length) != 0 ||
        length == 0)
        return 0;
    // Only an answer of the requested size is taken; a larger one is not even fetched.
    if (length != size)
        return 0;
    BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, length));
    if (!buffer)
        return 0;
    int copied = 0;
    if (getData(binding->configHandle, binding->serverType, binding->serverPrinterA,
                binding->remotePathA, binding->localPathA, length, buffer) == 0) {
        // A failed local store is noted, yet the fetched bytes still go to the caller and the
        // answer is 1.
        WriteNotedError(PrinterDataSet(printer, name, typeToStore, buffer, length));
        if (storedType)
            *storedType = typeToStore;
        if (dst)
            std::memcpy(dst, buffer, length);
        if (needed)
            *needed = length;
        copied = 1;
    }
    GlobalFree(buffer);
    return copied;
}

void BidiPlugStorage() {
    // Static storage keeps the table valid after this function has returned.
    static const StoreDeviceServices kServices{&BidiCanUsePrinterData, &BidiCopyServerPrinterData};
    StoreSetDeviceServices(&kServices);
}

const BidiServerFile* BidiServerFiles() {
    // Doubled percent signs come out single from a printf-style format, which leaves an
    // environment variable such as %SystemRoot% in the path. The row with the null name ends the
    // list, so new files go before it.
    static const BidiServerFile kFiles[] = {
        {kBidiIniName,
         {W("%%SystemDrive%%\\_qorv\\%ws"), W("%%SystemRoot%%\\%ws"), W("%%SystemRoot%%\\%ws")},
         &BidiPresetRefreshHandler},
        {nullptr, {}, nullptr},
    };
    return kFiles;
}

// ---- The remote status service.

namespace {

// The selected service: its registry switch and library; null without one.
const WCHAR* remoteFlagName() {
    // Bit 7 is tested first and wins when both bits are set. remoteLibraryName has to keep the
    // same order, or one service's registry switch would be paired with the other's library.
    if (CtxTestFeatureBit(kFeatureCmbidi))
        return W("CMBIDI_FLG");
    if (CtxTestFeatureBit(kFeatureSyncom))
        return W("SYNCOM_FLG");
    return nullptr;
}
const WCHAR* remoteLibraryName() {
    if (CtxTestFeatureBit(kFeatureCmbidi))
        return W("CMBIDISS.dll");
    if (CtxTestFeatureBit(kFeatureSyncom))
        return W("SYNCOMSV.dll");
    return nullptr;
}

} // namespace

WCHAR* BidiGetRemoteServicePath(WCHAR* buffer, DWORD size, SettingsContext* ctx) {
    const WCHAR* library = remoteLibraryName();
    if (!buffer || size == 0)
        return buffer;
    buffer[0] = 0;
    if (library)
        PathMakeSystemFile(buffer, size, library);
    return buffer;
}

int BidiIsRemoteStatusInstalled(SettingsContext* ctx) {
    const WCHAR* flag = remoteFlagName();
    DWORD installed = 0;
    // The switch must read exactly 1; the file test below then catches a registry entry that has
    // outlived its library.
    if (!flag || !EnvReadHklmValue(kRemoteKey, flag, &installed, sizeof installed) ||
        installed != 1)
        return 0;
    WCHAR* path = static_cast<WCHAR*>(GlobalAlloc(GPTR, kPathChars * sizeof(WCHAR)));
    if (!path)
        return 0;
    BidiGetRemoteServicePath(path, kPathChars, ctx);
    const int exists = path[0] && PathFileExists(path) ? 1 : 0;
    GlobalFree(path);
    return exists;
}

int BidiReadRemoteConnection(HANDLE printer, DWORD* value, SettingsContext* ctx) {
    return StoreGetPrinterData(printer, value, sizeof(DWORD), kRemoteConnection) ? 1 : 0;
}

int BidiGetRemoteStatusState(SettingsContext* ctx) {
    if (!EnvIsTerminalServer(ctx->printer) || !BidiIsRemoteStatusInstalled(ctx))
        return 0;
    DWORD connection = 0;
    // A connection value that cannot be read gives 2, just like one other than 1.
    return BidiReadRemoteConnection(ctx->printer, &connection, ctx) && connection == 1 ? 1 : 2;
}

// ---- Print notification.

void BidiQueryJobNotification(SettingsContext* ctx, DWORD flags) {
    using CapabilityFn = uint32_t (*)(const char* printer, uint32_t* flags);
    using ValueFn = uint32_t (*)(uint32_t * flags);
    WCHAR* path = static_cast<WCHAR*>(GlobalAlloc(GPTR, kPathChars * sizeof(WCHAR)));
    HMODULE library = nullptr;
    CapabilityFn capability = nullptr;
    ValueFn value = nullptr;
    if (path) {
        PathMakeSystemFile(path, kPathChars, kNotifyLibrary);
        library = path[0] ? LoadLibraryW(path) : nullptr;
    }
    if (library) {
        capability = reinterpret_cast<CapabilityFn>(
            reinterpret_cast<void*>(GetProcAddress(library, "CMGetPrintNotificationCapability")));
        value = reinterpret_cast<ValueFn>(
            reinterpret_cast<void*>(GetProcAddress(library, "CMGetPrintNotificationValue")));
    }
    char printer[kPathChars] = {};
    uint32_t offered = 0;
    bool answered = false;
    // Both exports are needed before either is called, so a library with just one of them is
    // treated like a missing one.
    if (capability && value) {
        StrWideToAnsi(printer, EnvGetPrinterName(ctx), kPathChars);
        answered = capability(printer, &offered) == 0;
        if (!answered)
            offered = 0;
    }
    // Bit 0 is job completion and bit 1 job errors, so an offer of 2 stores 0 and 1. These two
    // keys are written on every path, with 0 when nothing answered, so an earlier offer cannot
    // linger.
    ItemSetValue(ctx, Key::rdmSupportFunc2SelectJobComplete, offered & 1);
    ItemSetValue(ctx, Key::rdmSupportFunc2SelectJobErr, (offered >> 1) & 1);
    uint32_t selected = 0;
    // The chosen notices keep their earlier values when the capability call failed, when the
    // caller wants capabilities only, or when this call fails.
    if (answered && !(flags & 1) && value(&selected) == 0) {
        ItemSetValue(ctx, Key::rdmFunc2SelectJobComplete, selected & 1);
        ItemSetValue(ctx, Key::rdmFunc2SelectJobErr, (selected >> 1) & 1);
    }
    // Freed after the last call, since both function pointers lead into the library.
    if (library)
        FreeLibrary(library);
    if (path)
        GlobalFree(path);
}
