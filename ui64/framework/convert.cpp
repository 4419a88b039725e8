/*
 * Converts device modes for the spooler and, in the same call, sets up or upgrades what the
 * printer keeps stored. The entry first applies the size contract, which converts into the
 * caller's buffer or just checks its size; CDM_CONVERT351 ends there. CDM_CONVERT and
 * CDM_DRIVER_DEFAULT go on to open the printer by name and run the upgrade or the default path.
 * Both hold the handle, printer information and driver information in one owner, whose destructor
 * also cleans up after client-side printers. A path that changes stored settings ends by writing
 * an install record, and that result decides the answer.
 */
#include "ui64/framework/convert.h"

#include "common/base/printer_data.h"
#include "common/base/store_writes.h"
#include "ui64/framework/batch_install.h"
#include "ui64/framework/client_rendering.h"
#include "ui64/framework/document_properties.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/ini_seeding.h"
#include "ui64/framework/job_values.h"
#include "ui64/framework/model_database.h"
#include "ui64/framework/page_state.h"
#include "ui64/framework/readiness.h"
#include "ui64/framework/server_sync.h"
#include "ui64/framework/setup_files.h"
#include "ui64/framework/setup_folders.h"

#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/context/context.h"
#include "common/device/bidi_state.h"
#include "common/rules/desc_query.h"
#include "common/settings/admin_locks.h"
#include "common/settings/devmode.h"
#include "common/settings/context_state.h"
#include "common/storage/devmode_default.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/section_names.h"
#include "common/storage/module_data.h"
#include "common/storage/devmode_versions.h"
#include "common/storage/admin_default_section.h"
#include "win/windrvui.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr DWORD kAccessUse = 0x20008; // PRINTER_ACCESS_USE | READ_CONTROL
constexpr DWORD kAccessAll = 0xF000C; // PRINTER_ALL_ACCESS
constexpr WORD kDriverVersion351 = 0x350;
constexpr DWORD kMergeStoreBack = 0x4000008;
constexpr DWORD kFeatureServerSync = 7;

// Null when the printer cannot be opened with this access; otherwise the caller owns the handle
// and closes it with ClosePrinter.
HANDLE OpenByName(const WCHAR* name, DWORD access) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    return PrinterOpen(name, &printer, &defaults) ? printer : nullptr;
}

// The printer open for the call, its information, and the clean-up of every path.
struct OpenPrinter {
    HANDLE printer = nullptr;
    PRINTER_INFO_2W* info = nullptr;
    // Filled in by the callers after their last Open. Close leaves it alone; the destructor frees
    // it.
    DRIVER_INFO_3W* driverInfo = nullptr;

    // Releases what it held first, so a second Open with stronger access replaces the first
    // handle. The result speaks for the handle alone and does not tell whether info was obtained,
    // so callers test info themselves.
    bool Open(const WCHAR* name, DWORD access) {
        Close();
        printer = OpenByName(name, access);
        if (printer)
            info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
        return printer != nullptr;
    }
    // Sets both members back to null, so a later call does not release them twice.
    void Close() {
        EnvFree(info);
        info = nullptr;
        if (printer)
            ClosePrinter(printer);
        printer = nullptr;
    }
    // Runs on each return of a function that holds one. The clean-up needs the handle and the
    // information, so it comes before Close; the Close inside Open skips it. A printer without a
    // published name gets the convert clean-up under the session mutex, or none when the mutex
    // cannot be taken, and is then not tested for a client-side name.
    ~OpenPrinter() {
        if (printer && EnvIsVistaOrLater() && info) {
            if (UiLacksPublishedPrinterName(printer)) {
                if (EnvLockSessionMutex(nullptr)) {
                    SetupCleanClientRendering(printer, info, 0, kCsrEventConvert);
                    EnvUnlockSessionMutex(nullptr);
                }
            } else if (UiIsClientRenderingPrinter(printer, info)) {
                SetupEndExportForClientRendering(printer, info);
            }
        }
        EnvFree(driverInfo);
        Close();
    }
};

// The key's description default, written through the item store.
void ResetToDescriptionDefault(SettingsContext* ctx, unsigned key) {
    ItemSetValue(ctx, key, static_cast<uint64_t>(DescGetItemDefault(key, ctx)));
}

// Looks for \Client anywhere in the name, in exact case: \\HOST\Client7 matches, \\HOST\client7
// does not. A null name answers false.
bool NameHasClient(const WCHAR* name) {
    return name && WStringView(name).find(W("\\Client")) != WStringView::npos;
}

// Another driver's device mode (or one without a private part) keeps its public fields; the
// rest is this driver's: the description's defaults with what the printer keeps in its settings
// INI and its administrator's locks. Nothing stored changes.
void TakePublicFields(SettingsContext* ctx, const void* in, DEVMODEW* out) {
    // Refills the context's own device mode, so a caller must be finished with what it held. The
    // defaults go in first because the foreign mode is merged over them.
    DmInitDefaults(ctx);
    DmMergeDevmode(ctx, in, kMergeStoreBack);
    DmConvertVersion(&ctx->devmode->devmode, out);
}

// A print server's device mode for the printer takes the place of the new default: an older
// one of this major version is converted first. Answers the server's kind (0 for none).
BYTE TakeServerDevmode(OpenPrinter& open, DEVMODEW* out) {
    if (!CtxTestFeatureBit(kFeatureServerSync))
        return 0;
    std::vector<BYTE> received(ModelDevmodeSize());
    SettingsContext* ctx =
        UiCtxCreateWithFlags(open.printer, 0x300, kClientUi, open.info, open.driverInfo);
    if (!ctx)
        return 0;
    BYTE serverType = 0;
    if (ctx->devmode && SetupFetchServerDevmode(ctx, received.data(), &serverType)) {
        // 1 converts and upgrades, 0 copies the whole mode. With any other result a mode of
        // another model gives its public fields, while one of this model leaves out as it was; the
        // server's kind is returned in each case.
        const int check = SetFileCheckDevmodeVersion(received.data());
        if (check == 1) {
            // The core takes the wanted form from the output's header, so the target is the
            // context's device mode, which already has one, and size must cover its dmSize plus
            // dmDriverExtra.
            LONG size = ModelDevmodeSize();
            if (DmConvertDevModeCore(nullptr, reinterpret_cast<const DEVMODEW*>(received.data()),
                                     &ctx->devmode->devmode.pub, &size, CDM_CONVERT) == 1) {
                SetFileUpgradeDevmode(received.data(), ctx);
                DmMergeDevmode(ctx, nullptr, kMergeStoreBack);
                std::memcpy(out, &ctx->devmode->devmode, ModelDevmodeSize());
            }
        } else if (check == 0) {
            std::memcpy(out, received.data(), ModelDevmodeSize());
        } else if (!DmIsSameModel(received.data())) {
            TakePublicFields(ctx, received.data(), out);
        }
    }
    CtxDestroy(ctx);
    return serverType;
}

// Fills out for CDM_DRIVER_DEFAULT. A connection or a printer already set up gets the defaults of
// a fresh context and no install record. Another printer goes through the first-time set-up, may
// then take a server's device mode, and gets its record last.
BOOL DriverDefault(const WCHAR* printerName, DEVMODEW* out) {
    OpenPrinter open;
    if (!open.Open(printerName, kAccessUse))
        return FALSE;
    const bool connection = open.info && EnvIsConnectionInfo(open.info);
    // Use access is enough to tell a connection. Other printers, including one whose information
    // could not be read, are opened again with full access, because the set-up below stores
    // settings for them.
    if (!connection && !open.Open(printerName, kAccessAll))
        return FALSE;
    open.driverInfo = static_cast<DRIVER_INFO_3W*>(EnvGetPrinterDriverInfo(open.printer, 3));
    InstallInProgressGuard installing;
    // Both signs are needed to count as set up: the batch-install data and a device mode kept with
    // the printer. With just one of them the set-up runs again.
    if (connection ||
        (SetupIsBatchInstallDoneData(open.printer) && PageHasPrinterDevMode(open.printer))) {
        SettingsContext* ctx =
            UiCtxCreateWithFlags(open.printer, 0x1B00, kClientUi, open.info, open.driverInfo);
        if (!ctx || !ctx->devmode) {
            CtxRelease(ctx, kReleaseFree);
            return FALSE;
        }
        DmInitDefaults(ctx);
        std::memcpy(out, &ctx->devmode->devmode, ModelDevmodeSize());
        CtxDestroy(ctx);
        return TRUE;
    }
    int initialised = 0;
    // Without the mutex nothing is initialised and the call fails below.
    if (EnvLockSessionMutex(nullptr)) {
        initialised = SetupInitPrinterSettings(open.printer, out, kInstallFirstDefault, open.info,
                                               open.driverInfo);
        EnvUnlockSessionMutex(nullptr);
    }
    // Left before the result is tested, so a failed set-up ends the in-progress state too, and
    // before the server is asked and the record written.
    installing.Leave();
    if (!initialised)
        return FALSE;
    // Has to follow the set-up: out holds the new default by now, and the server's device mode
    // replaces it.
    const BYTE serverType = TakeServerDevmode(open, out);
    // The choice covers both tests together: a name with \Client or a server of type 17 records 0,
    // anything else 2. An ordinary name with no server (type 0) therefore records 2.
    const int kind = NameHasClient(printerName) || serverType == 17 ? 0 : 2;
    return SetupWriteInstallRecord(open.printer, 1, kind, open.info, open.driverInfo) ? TRUE
                                                                                      : FALSE;
}

// Opens the printer once with use access just to choose the access for the real open. A printer
// that cannot be opened here counts as no connection, and the caller's attempt with full access
// then decides.
bool IsConnectionByName(const WCHAR* name) {
    HANDLE printer = OpenByName(name, kAccessUse);
    if (!printer)
        return false;
    const bool connection = EnvIsConnectionPrinter(printer) != 0;
    ClosePrinter(printer);
    return connection;
}

// Brings the stored settings up to date after the core has converted into out. Waiting batch
// instructions come first, whatever the version check says; then check 1 upgrades, 2 initialises
// again, and any other result refreshes files and stored data. The install record gets type 3 for
// the batch, 1 for the new initialisation and 2 for the other two.
BOOL UpgradeStoredSettings(const WCHAR* printerName, const DEVMODEW* in, DEVMODEW* out) {
    // Only a device mode of this model has a version of ours: another driver's is converted as
    // one of this version, and takes this driver's settings beside its public fields.
    const int check = SetFileCheckDevmodeVersion(in);
    const bool ours = DmIsSameModel(in) != 0;
    OpenPrinter open;
    if (!open.Open(printerName, IsConnectionByName(printerName) ? kAccessUse : kAccessAll))
        return FALSE;
    open.driverInfo = static_cast<DRIVER_INFO_3W*>(EnvGetPrinterDriverInfo(open.printer, 3));
    WCHAR ini[kPathChars] = {};
    // Ends here with success, no install record, and out as the core converted it. When no path
    // can be built, the upgrade goes on.
    if (PathGetSettingsIniForPrinter(ini, 0, open.printer) && !PathFileExists(ini))
        return TRUE; // never set up: nothing stored to upgrade
    InstallInProgressGuard installing;
    SettingsContext* ctx = UiCtxCreateWithFlags(open.printer, kCtxNoMutex | kCtxNoAdminCheck,
                                                kClientUi, open.info, open.driverInfo);
    if (!ctx || !ctx->devmode) {
        CtxRelease(ctx, kReleaseFree);
        return FALSE;
    }
    PluginJcResyncValues(ctx);
    StoreWritePrinterName(open.printer, open.info);
    WCHAR section[kPrinterNameChars] = {};
    WideCopy(section, kPrinterNameChars, SetFileGetPrinterSection(ctx));
    int type = 2;
    BOOL ok = TRUE;
    if (SetupBatchIniHasInstructions(section) ||
        SetupModelIniHasInstructions(section, open.printer)) {
        // A batch installation waits for the printer: it is set up again with it.
        if (!SetupInitPrinterSettings(open.printer, out, kInstallBatch, open.info, open.driverInfo))
            ok = FALSE;
        type = 3;
    } else if (check == 1) {
        if (!EnvIsConnection(ctx))
            SetupCheckModelDatabase(ctx);
        // Loads the caller's converted settings into the context, where the steps below change
        // them; the opposite conversion further down hands the result back through out.
        DmConvertVersion(out, &ctx->devmode->devmode);
        SetupInstallModelFiles(ctx, 0x1000);
        ItemLoadExtData(ctx);
        // Set after the extended data is loaded and before the area is saved, so that the save
        // works with the default and not with a value that was loaded.
        ResetToDescriptionDefault(ctx, Key::wdmCustomFunc1);
        StoreSaveArea(open.printer, ctx, AREA_EXTENDED, kStoreModeForce | kStoreModeCustomFunc);
        SetFileUpgradeDevmode(in, ctx);
        if (ModelTestFeature(ctx, 1))
            BidiQueryJobNotification(ctx, 1);
        DmMergeDevmode(ctx, nullptr, kMergeStoreBack);
        SetupRefreshLists(open.printer, ctx);
        // Waits until upgrade, merge and list refresh have changed the context's device mode; done
        // earlier, the caller would get a mode without those changes.
        DmConvertVersion(&ctx->devmode->devmode, out);
        SetupCopyModelIniInfo(open.printer, 0, 1, ctx, open.info, open.driverInfo);
        SetupSecureFolders(ctx);
        if (ModelTestFeature(ctx, 2) && ItemGetLockInfo(ctx) && StoreIsDefaultLocked(ctx))
            SetFileSyncDefaultSection(ctx);
    } else if (check == 2) {
        // The printer is set up anew here, and out is then overwritten with the defaults, so the
        // settings the core had converted from the caller's mode are dropped.
        if (!SetupInitPrinterSettings(open.printer, out, kInstallInitialise, open.info,
                                      open.driverInfo)) {
            ok = FALSE;
        } else if (out) {
            DmInitDefaults(ctx);
            if (ModelTestFeature(ctx, 1))
                BidiQueryJobNotification(ctx, 0);
            DmConvertVersion(&ctx->devmode->devmode, out);
        }
        type = 1;
    } else {
        // A mode that needs no upgrade, or another driver's. Files and stored data are refreshed
        // and out keeps the core's conversion, unless the mode is of another model.
        if (!EnvIsConnection(ctx))
            SetupCheckModelDatabase(ctx);
        SetupInstallModelFiles(ctx, 0x1000);
        SetupCopyModelIniInfo(open.printer, 0, 1, ctx, open.info, open.driverInfo);
        ResetToDescriptionDefault(ctx, Key::wdmCustomFunc1);
        StoreSaveArea(open.printer, ctx, AREA_EXTENDED, kStoreModeForce | kStoreModeCustomFunc);
        SetupSecureFolders(ctx);
        // Comes after the stores above because it refills the context's device mode with defaults
        // and the caller's public fields.
        if (!ours && out)
            TakePublicFields(ctx, in, out);
    }
    installing.Leave();
    // A failed set-up leaves no record, and a record that cannot be written fails the whole
    // upgrade.
    if (ok)
        ok = SetupWriteInstallRecord(open.printer, type, 0, open.info, open.driverInfo) ? TRUE
                                                                                        : FALSE;
    CtxDestroy(ctx);
    return ok;
}

} // namespace

// Works on the buffers alone and ignores the printer name. For CDM_CONVERT351 and
// CDM_DRIVER_DEFAULT a null or short output puts the needed size into *size with
// ERROR_INSUFFICIENT_BUFFER, so a caller can ask for the size first. CDM_CONVERT reports
// ERROR_INVALID_PARAMETER instead and leaves *size as it was.
int DmConvertDevModeCore(const WCHAR*, const DEVMODEW* source, DEVMODEW* output, LONG* size,
                         DWORD mode) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LONG privateSize = ModelPrivateDevmodeSize();
    switch (mode) {
    case CDM_CONVERT: {
        // The caller's header is read only when the buffer holds it.
        if (output && *size >= kDmMinPublicSize) {
            // The caller states the wanted form in the output's own header: dmSize 220 with
            // dmDriverExtra 1000 needs *size of at least 1220, and success sets *size to 1220.
            const LONG total = static_cast<LONG>(output->dmSize) + output->dmDriverExtra;
            if (*size >= total && DmConvertVersion(source, output) > 0) {
                *size = total;
                return 1;
            }
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    case CDM_CONVERT351: {
        const LONG needed = kDmSize0320 + privateSize;
        if (!output || *size < needed) {
            *size = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        // The header is written before the conversion because it tells DmConvertVersion which form
        // to produce. It stays written when the conversion fails.
        output->dmSpecVersion = kDmSpec0320;
        output->dmSize = kDmSize0320;
        output->dmDriverVersion = kDriverVersion351;
        output->dmDriverExtra = static_cast<WORD>(privateSize);
        if (DmConvertVersion(source, output) > 0) {
            *size = needed;
            return 1;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Checks the size and leaves the content alone; DriverDefault fills the buffer once the entry
    // sees the 2.
    case CDM_DRIVER_DEFAULT: {
        const LONG needed = kDmPublicSize + privateSize;
        if (!output || *size < needed) {
            *size = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        *size = needed;
        return 2;
    }
    default:
        return 2;
    }
}

BOOL UiConvertDevMode(const WCHAR* printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size,
                      DWORD mode) {
    const int state = DmConvertDevModeCore(printerName, in, out, size, mode);
    if (state == 0)
        return FALSE;
    // This mode is a plain conversion: no printer is opened and no stored setting changes.
    if (mode == CDM_CONVERT351)
        return TRUE;
    // The printer's stored settings set up or upgraded on the way: a store that did not happen
    // fails the conversion with its cause.
    WriteWatch watch;
    if (mode == CDM_CONVERT)
        return watch.Answer(UpgradeStoredSettings(printerName, in, out));
    if (mode == CDM_DRIVER_DEFAULT)
        return watch.Answer(DriverDefault(printerName, out));
    // Reached by modes without a contract, for which the core answered 2 without setting a last
    // error.
    return FALSE;
}

// Writes the header of the wanted form into output first and then converts into it, so a
// conversion that fails still leaves that header behind. No buffer size is passed: the caller must
// provide room for the form chosen here.
int DmCopyForCaller(const DEVMODEW* source, const DEVMODEW* input, DEVMODEW* output,
                    SettingsContext* ctx) {
    if (!output)
        return -1;
    if (!input) {
        std::memcpy(output, source, static_cast<size_t>(source->dmSize) + source->dmDriverExtra);
        return 1;
    }
    // The caller keeps the older public part it passed in; the private part is ours unless the
    // caller's own is shorter and the private part is not forced by rdmHidden3Func0.
    const bool smallerPublic = input->dmSize < source->dmSize;
    // Size and spec version change together, and the smaller public part wins: an input of 188
    // against a source of 220 keeps 188 and its own version, while 220 or more gets the source's.
    output->dmSpecVersion = smallerPublic ? input->dmSpecVersion : source->dmSpecVersion;
    output->dmSize = smallerPublic ? input->dmSize : source->dmSize;
    // With 2000 private bytes in the source, an input with 2400 gets 2000 and one with 1200 keeps
    // 1200. An input with 0 stays at 0 unless rdmHidden3Func0 is set; then it gets 2000, and
    // output needs more room than the input's header declares.
    const bool ourPrivate =
        input->dmDriverExtra >= source->dmDriverExtra ||
        (input->dmDriverExtra == 0 && ctx && ItemGetValue(ctx, Key::rdmHidden3Func0, nullptr) != 0);
    output->dmDriverVersion = ourPrivate ? source->dmDriverVersion : input->dmDriverVersion;
    output->dmDriverExtra = ourPrivate ? source->dmDriverExtra : input->dmDriverExtra;
    return DmConvertVersion(source, output) > 0 ? 1 : 0;
}
