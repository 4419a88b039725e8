#include "host/core/settings_store.h"

#include "host/host_machine.h"

#include "common/base/store_writes.h"
#include "common/base/byte_order.h"
#include "common/base/printer_data.h"
#include "common/context/context.h"
#include "common/device/job_control.h"
#include "common/rules/desc_query.h"
#include "common/settings/devmode.h"
#include "common/storage/devmode_public.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/settings/process_services.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/user_code.h"
#include "ui64/framework/installed_trays.h"
#include "ui64/framework/job_values.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The printer-data value that marks a change being stored.
constexpr WCHAR kChangeMark[] = u"QorvHostChangePending";

// A kill at a chosen step of the store, for the tests: QORV_HOST_KILL_AT names the step.
void killPoint(const char* step) {
    const char* at = std::getenv("QORV_HOST_KILL_AT");
    if (at && std::strcmp(at, step) == 0)
        ::_exit(137);
}

} // namespace

bool HostLockSettings(const char* command) {
    // QORV_HOST_LOCK_WAIT shortens the wait for the lock (milliseconds), for the tests.
    if (const char* wait = std::getenv("QORV_HOST_LOCK_WAIT"); wait && *wait)
        EnvSetSessionMutexWait(static_cast<DWORD>(std::strtoul(wait, nullptr, 10)));
    // The driver goes on without a mutex it cannot make; a change of the host's is refused then,
    // for it would not be kept from the changes of other runs.
    if (HANDLE mutex = EnvCreateSessionMutex()) {
        CloseHandle(mutex);
    } else {
        std::fprintf(stderr,
                     "qorvhost %s: the lock of the printers' settings cannot be had: %s; nothing "
                     "changed\n",
                     command, HostErrorText(GetLastError()).c_str());
        return false;
    }
    if (EnvLockSessionMutex(nullptr))
        return true;
    std::fprintf(stderr,
                 "qorvhost %s: the printers' settings are held by another program: %s; "
                 "nothing changed\n",
                 command, HostErrorText(GetLastError()).c_str());
    return false;
}

void HostUnlockSettings() {
    EnvUnlockSessionMutex(nullptr);
}

QORV_EXPORT bool QorvHostCoreLockSettings(const char* command) {
    return HostLockSettings(command);
}

QORV_EXPORT void QorvHostCoreUnlockSettings() {
    HostUnlockSettings();
}

void HostReportInterruptedChange(HANDLE printer, const char* command,
                                 const std::string& printerName) {
    DWORD type = 0, mark = 0, needed = 0;
    if (PrinterDataGet(printer, kChangeMark, &type, reinterpret_cast<BYTE*>(&mark), sizeof mark,
                       &needed) != ERROR_SUCCESS)
        return;
    std::fprintf(stderr,
                 "qorvhost %s: the last change of the settings of %s was cut short while they "
                 "were stored: some of its values may hold their earlier state; a change that is "
                 "stored whole clears this\n",
                 command, printerName.c_str());
}

bool HostStoreSettings(HANDLE printer, SettingsContext* ctx) {
    // The stored device mode is handed out later: its paper geometry, resolution, duplex and
    // media fields must follow the settings just changed (an orientation turns the paper).
    DmStoreToPublicFields(ctx->devmode, ctx, kPublicFieldsOfStore);
    // The settings INI lives in the shared folder, which a new machine may not have yet.
    std::u16string folder = PathGetSettingsIni(ctx);
    if (const size_t slash = folder.rfind(u'\\'); slash != std::u16string::npos && slash > 2) {
        folder.resize(slash);
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    // Each store counts whole, with the writes it makes on its way (the files its modules
    // keep); the first that fails ends the change, with its cause as the last error.
    WriteWatch watch;
    const DWORD one = 1;
    if (const DWORD rc = PrinterDataSet(printer, kChangeMark, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&one), sizeof one);
        rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return false;
    }
    killPoint("marked");
    if (!StoreSaveUserSettings(printer, ctx) || !watch.Clean())
        return false;
    killPoint("ini");
    if (!StoreSaveArea(printer, ctx, AREA_EXTENDED, 0) || !watch.Clean())
        return false;
    killPoint("printer-data");
    if (!StoreSaveDefaultDevmode(printer, ctx) || !watch.Clean())
        return false;
    killPoint("devmode");
    if (const DWORD rc = PrinterDataDelete(printer, kChangeMark); rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return false;
    }
    return true;
}

SettingsContext* HostOpenStoredSettings(HANDLE printer) {
    return CtxCreateEx(printer, printer, nullptr, 1 | kCtxLoadStored, kClientUi, 0, nullptr);
}

void HostTakeStoredSettings(HANDLE printer, SettingsContext* ctx, bool correct) {
    UserCodeLoadPrinterCode(printer, ctx);
    PluginJcPullValuesIfEnabled(ctx, PluginJcDocumentValueMask(ctx));
    if (correct)
        UiCorrectDocumentSettings(ctx, kPublicFieldsOfStore);
    StoreApplyLockedValues(printer, ctx);
}

bool HostStartFromDefaults(SettingsContext* ctx) {
    auto* buffer = static_cast<SettingsBuffer*>(CtxAllocZeroed(sizeof(SettingsBuffer)));
    if (!buffer)
        return false;
    DmFixPrivateSizes(buffer);
    ctx->devmode = buffer;
    for (const DescItemNode* node = ctx->descImage->items; node; node = node->next) {
        SettingItem* item = ItemFind(ctx, node->keyId);
        if (!item || node->variant != 0 || DescFindItemById(node->keyId, ctx) != node ||
            ItemIsPointerKey(node->keyId))
            continue;
        // Texts and blocks take an address, not a number: they start empty.
        const uint32_t code = ItemTypeCode(item->typeWord);
        if (code == ITEM_TYPE_ANSI || code == ITEM_TYPE_WIDE || code == ITEM_TYPE_ANSI_ALT ||
            code == ITEM_TYPE_WIDE_ALT || (code >= ITEM_TYPE_BLOCK && code <= ITEM_TYPE_BLOCK_LAST))
            continue;
        ItemSetOption(ctx, item, static_cast<uint64_t>(DescGetItemDefault(node->keyId, ctx)));
    }
    return true;
}

void HostCheckStoredDevmodes(HANDLE printer, const char* command, const std::string& printerName,
                             bool repair) {
    for (DWORD level : {8u, 9u}) {
        DWORD needed = 0;
        GetPrinterW(printer, level, nullptr, 0, &needed);
        std::vector<BYTE> answer(needed);
        if (needed < sizeof(PRINTER_INFO_8W) ||
            !GetPrinterW(printer, level, answer.data(), needed, &needed))
            continue;
        const auto* at = reinterpret_cast<const BYTE*>(
            reinterpret_cast<const PRINTER_INFO_8W*>(answer.data())->pDevMode);
        if (!at || DmFitsIn(at, static_cast<size_t>(answer.data() + answer.size() - at)))
            continue;
        const size_t held = static_cast<size_t>(answer.data() + answer.size() - at);
        std::string wanted;
        if (held >= kDmMinPublicSize)
            wanted = ", where its sizes ask for " +
                     std::to_string(LoadLe16(at + kDmoSize) + LoadLe16(at + kDmoDriverExtra));
        bool removed = false;
        if (repair) {
            PRINTER_INFO_8W none{};
            removed = SetPrinterW(printer, level, reinterpret_cast<BYTE*>(&none), 0) != FALSE;
        }
        std::fprintf(stderr,
                     "qorvhost %s: the stored %s device mode of %s is damaged (%zu bytes%s); the "
                     "driver's default is used in its place%s\n",
                     command, level == 8 ? "default" : "per-user", printerName.c_str(), held,
                     wanted.c_str(), removed ? " and it is removed" : "");
    }
}
