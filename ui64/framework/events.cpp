/*
 * Handles document events from GDI and printer events from the spooler, and carries out a
 * printer's driver upgrade. Each printer handler opens the printer by name through EventPrinter,
 * then initialises and records settings or tells the job-control plug-in of the removal. Set-up
 * handlers fetch the printer's information first, hold the install guard or session lock only
 * around the steps that need them, and pass their result through a WriteWatch. Document events run
 * inside an export frame, and the start of a document also sends localized texts through the
 * device context.
 */
#include "ui64/framework/events.h"

#include "common/base/printer_data.h"
#include "ui64/framework/batch_install.h"
#include "ui64/framework/client_rendering.h"
#include "ui64/framework/driver_facts.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/identity.h"
#include "ui64/framework/job_values.h"
#include "ui64/framework/readiness.h"
#include "ui64/framework/setup_files.h"

#include "common/base/wide_path.h"
#include "common/base/store_writes.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/context/context.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "win/windrvui.h"
#include "win/winddi.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace {

constexpr DWORD kAccessAll = 0xF000C;    // PRINTER_ALL_ACCESS
constexpr DWORD kAccessUse = 0x20008;    // READ_CONTROL | PRINTER_ACCESS_USE
constexpr DWORD kAccessServer = 0xF0003; // SERVER_ALL_ACCESS
constexpr DWORD kAccessUseOnly = 8;      // PRINTER_ACCESS_USE
constexpr DWORD kFeatureServerSync = 7;
constexpr int kEscapeLocalizedStrings = 122;

// The printer opened by name with the first access that is granted, with its information.
class EventPrinter {
  public:
    // The order of the list matters: the strongest access comes first and weaker ones are tried
    // only after a refusal. The handle is set back to null after each failure, because get() and
    // the destructor take a non-null handle as open. A null name opens nothing.
    EventPrinter(const WCHAR* name, std::initializer_list<DWORD> accesses) {
        for (DWORD access : accesses) {
            PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
            if (name && PrinterOpen(name, &printer_, &defaults))
                break;
            printer_ = nullptr;
        }
    }
    ~EventPrinter() {
        EnvFree(driverInfo_);
        EnvFree(info_);
        if (printer_)
            ClosePrinter(printer_);
    }
    EventPrinter(const EventPrinter&) = delete;
    EventPrinter& operator=(const EventPrinter&) = delete;

    // Called at most once, after get() has proved non-null: the pointers are overwritten without
    // freeing earlier ones. Until then info() and driverInfo() are null. Either may stay null when
    // its query fails.
    void FetchInfo() {
        info_ = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer_, 2));
        driverInfo_ = static_cast<DRIVER_INFO_3W*>(EnvGetPrinterDriverInfo(printer_, 3));
    }
    HANDLE get() const { return printer_; }
    const PRINTER_INFO_2W* info() const { return info_; }
    const DRIVER_INFO_3W* driverInfo() const { return driverInfo_; }

  private:
    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
    DRIVER_INFO_3W* driverInfo_ = nullptr;
};

// Does nothing before Vista, without printer information or when the session lock is not obtained.
// It answers nothing, so a skipped clean-up does not change the event's result. Callers must have
// let go of their own SessionLock first.
void CleanClientRenderingLocked(HANDLE printer, const PRINTER_INFO_2W* info, int event) {
    if (!EnvIsVistaOrLater() || !info)
        return;
    SessionLock lock;
    if (lock.held())
        SetupCleanClientRendering(printer, info, 0, event);
}

// The export frame around a document event; the readiness step's answer does not matter here.
void RunDocumentFrame(HANDLE printer, HDC dc, bool sendStrings) {
    // The frame lives until the function returns, so the strings are sent while it is still in
    // place.
    ExportFrame frame(printer);
    frame.Ready(1);
    if (sendStrings)
        GfxSendLocalizedStrings(printer, dc);
}

} // namespace

int GfxSendLocalizedStrings(HANDLE printer, HDC dc) {
    LocalizedStringRow table[4];
    GfxLoadLocalizedStrings(printer, table);
    // The whole table goes out, 4 rows of 526 bytes or 2104 bytes, including the zero row that
    // ends it. ExtEscape answers 0 for an escape the driver does not support and a negative value
    // for an error; both give 0 here.
    return ExtEscape(dc, kEscapeLocalizedStrings, static_cast<int>(sizeof(table)),
                     reinterpret_cast<const char*>(table), 0, nullptr) > 0
               ? 1
               : 0;
}

void GfxLoadLocalizedStrings(HANDLE printer, LocalizedStringRow (&table)[4]) {
    const LocalizedStringRow rows[4] = {{731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {}};
    // The keys and empty texts are set before the library is sought, so every failure below still
    // leaves a valid table with its end row.
    std::copy(rows, rows + 4, table);
    WCHAR help[kPathChars] = {};
    WCHAR library[kPathChars] = {};
    // The help file's name gives the library's name by a change of extension: "abc.hlp" leads to
    // "abc.dll". The size passed is one character short of the buffer, which keeps the last zero
    // as terminator.
    if (StoreReadHelpFileName(help, sizeof(help) - sizeof(WCHAR), printer) && help[0] &&
        PathSetExt(help, help, W("dll"), kPathChars)) {
        // Only a plain file name of the driver folder is loaded.
        if (WStringView(help).find_first_of(W("\\/:")) == WStringView::npos &&
            PathGetDriverDirForPrinter(printer, library)[0])
            WideAppend(library, kPathChars, help);
        else
            library[0] = 0;
    }
    // Named by printer data: its texts are read, its code never runs.
    HMODULE module =
        library[0] ? LoadLibraryExW(library, nullptr, LOAD_LIBRARY_AS_DATAFILE) : nullptr;
    if (module) {
        // The end row has key 0 and is skipped. LoadStringW cuts a text to 260 characters and its
        // terminator, the size of the row's buffer; a string that is missing leaves the text
        // empty.
        for (LocalizedStringRow& row : table)
            if (row.key)
                LoadStringW(module, row.stringId, row.text, 261);
        FreeLibrary(module);
    }
}

INT UiDocumentEvent(HANDLE printer, HDC dc, INT event) {
    // Only the low word names the event; the high word is ignored.
    switch (event & 0xFFFF) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_STARTDOCPOST:
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOC:
        // The localized texts go out once per document, here; a new page only runs the frame.
        RunDocumentFrame(printer, dc, true);
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTPAGE:
        RunDocumentFrame(printer, dc, false);
        return DOCUMENTEVENT_SUCCESS;
    default:
        return DOCUMENTEVENT_UNSUPPORTED;
    }
}

BOOL UiPrinterEvent(const WCHAR* printerName, INT event) {
    switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION: {
        // The identity is taken before the handler opens the printer and lasts until it returns.
        // The initialise and delete handlers take theirs themselves, after the printer is open.
        SpoolerIdentity spooler;
        return UiOnAddConnection(printerName);
    }
    case PRINTER_EVENT_DELETE_CONNECTION: {
        SpoolerIdentity spooler;
        // The answer is dropped: a removal is reported as handled even when the printer can no
        // longer be opened.
        UiOnDeleteConnection(printerName);
        return TRUE;
    }
    case PRINTER_EVENT_INITIALIZE:
        return UiOnPrinterInitialize(printerName);
    case PRINTER_EVENT_DELETE:
        UiOnPrinterDelete(printerName);
        return TRUE;
    default:
        return TRUE;
    }
}

BOOL UiOnAddConnection(const WCHAR* printerName) {
    EventPrinter printer(printerName, {kAccessAll, kAccessUse});
    if (!printer.get())
        return FALSE;
    printer.FetchInfo();
    WriteWatch watch;
    BOOL result = TRUE;
    {
        // The inner block ends the lock and then the guard before the install record is written,
        // the same order UiOnPrinterInitialize brings about with Release and Leave.
        InstallInProgressGuard installing;
        SessionLock lock(CtxTestFeatureBit(kFeatureServerSync) != 0);
        if (!SetupInitPrinterSettings(printer.get(), nullptr, kInstallConnection, printer.info(),
                                      printer.driverInfo()))
            result = FALSE;
    }
    // The record is attempted even when the initialisation failed, but a success here does not
    // undo that failure. The copying steps below run only when both succeeded.
    if (!SetupWriteInstallRecord(printer.get(), 1, 0, printer.info(), printer.driverInfo()))
        result = FALSE;
    if (result) {
        result = SetupCopySettingsFiles(printer.get());
        if (result)
            result =
                SetupUpdateUserSettings(printer.get(), 1, printer.info(), printer.driverInfo());
        // This call answers the other way round from its neighbours: nonzero means failure.
        if (result &&
            SetupCopyBatchSettingsToUser(printer.get(), printer.info(), printer.driverInfo()))
            result = FALSE;
    }
    CleanClientRenderingLocked(printer.get(), printer.info(), kCsrEventAddConnection);
    return watch.Answer(result ? TRUE : FALSE);
}

BOOL UiOnDeleteConnection(const WCHAR* printerName) {
    // Removal can do with less than full access, so three kinds are tried. The information is not
    // fetched, since the context is made from the handle alone.
    EventPrinter printer(printerName, {kAccessAll, kAccessServer, kAccessUseOnly});
    if (!printer.get())
        return FALSE;
    if (SettingsContext* ctx = CtxCreate(printer.get(), printer.get(), nullptr, kClientUi)) {
        PluginJcOpenGated(ctx);
        // The user code is emptied before the notifications, so the plug-in is told of the ids
        // with the code already cleared in this context.
        if (SettingItem* userCode = ItemFind(ctx, Key::rdmUserCode))
            ItemSetString(ctx, userCode, W(""));
        for (DWORD id : {2u, 3u, 4u, 5u, 8u, 9u, 10u})
            PluginJcNotifyValue(ctx, id);
        PluginJcCloseGated(ctx);
        // Both pointers come from the context and are used before CtxDestroy. Clearing the batch
        // mark and the installed version takes back what an earlier set-up noted in this section.
        const WCHAR* ini = PathGetSettingsIni(ctx);
        const WCHAR* section = SetFileGetPrinterSection(ctx);
        SetupWriteBatchInstallDone(ini, section, 0);
        SetFileWriteString(section, W("DrvInstVersion"), W(""), ini);
        CtxDestroy(ctx);
    }
    // A context that could not be created still counts as success; only a printer that cannot be
    // opened gives FALSE.
    return TRUE;
}

BOOL UiOnPrinterInitialize(const WCHAR* printerName) {
    EventPrinter printer(printerName, {kAccessAll});
    if (!printer.get())
        return FALSE;
    printer.FetchInfo();
    SpoolerIdentity spooler;
    InstallInProgressGuard installing;
    WriteWatch watch;
    BOOL result = TRUE;
    // When printer data says the batch installation is done, the settings are left as they are and
    // only the client-rendering clean-up runs.
    if (!SetupIsBatchInstallDoneData(printer.get())) {
        if (!EnvIsNt5OrLater()) {
            // On this path no session lock is taken, and the record is written even when the
            // initialisation failed; either failure makes the result FALSE.
            const int initialised = SetupInitPrinterSettings(
                printer.get(), nullptr, kInstallInitialise, printer.info(), printer.driverInfo());
            installing.Leave();
            const int recorded =
                SetupWriteInstallRecord(printer.get(), 1, 0, printer.info(), printer.driverInfo());
            if (!initialised || !recorded)
                result = FALSE;
        } else if (!SetupIsBatchSectionPending(printer.get())) {
            SessionLock lock;
            if (lock.held() && SetupInitPrinterSettings(printer.get(), nullptr, kInstallInitialise,
                                                        printer.info(), printer.driverInfo())) {
                // Lock and guard are given up early, so the record is written outside both. If the
                // lock is not held or the initialisation fails, no record is written.
                lock.Release();
                installing.Leave();
                if (!SetupWriteInstallRecord(printer.get(), 1, 0, printer.info(),
                                             printer.driverInfo()))
                    result = FALSE;
            } else {
                result = FALSE;
            }
        }
    }
    CleanClientRenderingLocked(printer.get(), printer.info(), kCsrEventInitialise);
    return watch.Answer(result);
}

BOOL UiOnPrinterDelete(const WCHAR* printerName) {
    EventPrinter printer(printerName, {kAccessAll, kAccessServer, kAccessUseOnly});
    if (!printer.get())
        return FALSE;
    SpoolerIdentity spooler;
    // As for a removed connection, the plug-in is notified between open and close, but with other
    // ids, and no settings are changed here. A missing context is passed over.
    if (SettingsContext* ctx = CtxCreate(printer.get(), printer.get(), nullptr, kClientUi)) {
        PluginJcOpenGated(ctx);
        for (DWORD id : {256u, 257u, 258u})
            PluginJcNotifyValue(ctx, id);
        PluginJcCloseGated(ctx);
        CtxDestroy(ctx);
    }
    return TRUE;
}

BOOL UiUpgradePrinter(DWORD level, const BYTE* info) {
    const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(info);
    // The level is tested first because only level 1 has the layout that pPrinterName is then read
    // from.
    if (level != 1 || !upgrade || !upgrade->pPrinterName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EventPrinter printer(upgrade->pPrinterName, {kAccessAll});
    if (!printer.get()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    printer.FetchInfo();
    WriteWatch watch;
    // Starts as FALSE, so the upgrade succeeds only when the printer was made ready, a context was
    // created and the driver file names were written. The clean-up below runs in every one of
    // these cases.
    BOOL result = FALSE;
    if (SetupEnsurePrinterReady(printer.get(), 1, printer.info(), printer.driverInfo())) {
        if (SettingsContext* ctx =
                UiCtxCreate(printer.get(), kClientUi, printer.info(), printer.driverInfo())) {
            result = StoreWriteDriverFileNames(printer.get(), ctx) ? TRUE : FALSE;
            CtxDestroy(ctx);
        }
    }
    CleanClientRenderingLocked(printer.get(), printer.info(), kCsrEventUpgrade);
    return watch.Answer(result);
}
