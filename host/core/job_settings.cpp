// The settings of a `print --set` job: the printer's settings with the job's changes, checked
// and their rules run as `set` does, into the job's device mode and a copy of the settings INI.
#include "common/base/printer_data.h"
#include "host/core/settings_store.h"
#include "host/host_core.h"
#include "host/host_machine.h"

#include "common/catalogue/item_def.h"
#include "common/context/context.h"
#include "common/device/job_control.h"
#include "common/rules/desc_cache.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/devmode_public.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "qorv/machine.h"
#include "ui64/framework/job_values.h"

#include <cstdio>
#include <memory>

namespace {

// The copy of the settings INI a job reads: the print method and the other settings kept in
// that INI are read from it again when the document starts, so a value given for this job only
// reaches the job through a copy of its own, which escape 121 hands to the graphics library.
// The caller removes the copy with the job. The items' lines are gathered and the copy written
// once at the end, not once an item.
struct JobIniCopy {
    std::u16string* path;
    std::unique_ptr<StoreIniWrites> writes;
    // Gathers the item for the copy, made from the settings INI at the first item beside it
    // (the driver takes no settings INI from another folder).
    bool Keep(HANDLE printer, SettingsContext* ctx, SettingItem* item) {
        if (path->empty()) {
            const std::u16string ini = PathGetSettingsIni(ctx);
            const size_t cut = ini.rfind(u'\\');
            WCHAR file[MAX_PATH] = {};
            if (cut == std::u16string::npos ||
                !GetTempFileNameW(ini.substr(0, cut).c_str(), u"qjb", 0, file))
                return false;
            *path = file;
            if (!CopyFileW(ini.c_str(), file, FALSE) && GetLastError() != ERROR_FILE_NOT_FOUND &&
                GetLastError() != ERROR_PATH_NOT_FOUND)
                return false;
            writes = std::make_unique<StoreIniWrites>(path->c_str());
        }
        return StoreSaveItem(printer, ctx, item, path->c_str()) != 0;
    }
    // Writes what was gathered; true when there was nothing to write.
    bool Write() { return !writes || writes->Flush(); }
};

} // namespace

QORV_EXPORT bool QorvHostCoreJobDevmode(const char* printerName, const HostSettingList* settings,
                                        std::vector<uint8_t>* devmode, std::u16string* jobIni) {
    const std::u16string name = qorv::MachineUtf16(printerName);
    JobIniCopy copy{jobIni, nullptr};
    HANDLE printer = nullptr;
    if (!PrinterOpen(name.c_str(), &printer, nullptr)) {
        if (!HostSayWayOut("print"))
            std::fprintf(stderr, "qorvhost print: no printer %s\n", printerName);
        return false;
    }
    EnvInitLocks();
    bool ok = true;
    SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
    if (!ctx || !ctx->devmode) {
        std::fprintf(stderr, "qorvhost print: cannot read the settings of %s\n", printerName);
        ok = false;
    }
    // The job values the job-control plug-in keeps for the printer (user ID, passwords), which
    // the job takes: what the sheet's OK checks sees them.
    if (ok)
        PluginJcPullValuesIfEnabled(ctx, PluginJcDocumentValueMask(ctx));
    for (const auto& [key, value] : *settings) {
        if (!ok)
            break;
        SettingItem* item = HostFindKey(ctx, key);
        if (!item) {
            std::fprintf(stderr, "qorvhost print: no setting %s\n", key.c_str());
            ok = false;
        } else if (const unsigned bit = StoreLockBitOfKey(static_cast<unsigned>(item->id));
                   bit && ItemGetValue(ctx, bit, nullptr) != 0) {
            std::fprintf(stderr,
                         "qorvhost print: %s is locked by the administrator; nothing changed\n",
                         key.c_str());
            ok = false;
        } else {
            ok = HostPickValue(ctx, item, key, value, "print");
        }
    }
    if (ok) {
        if (const std::string refused = HostSheetOkRefusal(ctx); !refused.empty()) {
            std::fprintf(stderr, "qorvhost print: %s; nothing was printed\n", refused.c_str());
            ok = false;
        }
    }
    // Every setting kept in the settings INI goes into the job's copy, those the rules changed
    // as well as those given.
    bool kept = true;
    for (int i = 0; ok && kept && i < ctx->itemTable->count; ++i) {
        SettingItem* item = &ctx->itemTable->items[i];
        if (item->storageClass == ITEM_STORE_SETTINGS_INI)
            kept = copy.Keep(printer, ctx, item);
    }
    if (ok && !(kept && copy.Write())) {
        std::fprintf(stderr, "qorvhost print: the settings cannot be kept for the job: %s\n",
                     HostErrorText(GetLastError()).c_str());
        ok = false;
    }
    copy.writes.reset();
    if (ok) {
        DmStoreToPublicFields(ctx->devmode, ctx, 2);
        const auto* bytes = reinterpret_cast<const uint8_t*>(ctx->devmode);
        devmode->assign(bytes, bytes + ModelDevmodeSize());
    }
    if (ctx)
        CtxRelease(ctx, kReleaseFree);
    ClosePrinter(printer);
    // The module is unloaded once the job's settings are made (one copy of the core in the
    // process at a time): what the core keeps for the process goes now, as at a library's
    // detach.
    CtxCachePurge(1);
    DescFreeImageCache();
    EnvFreeLocks();
    return ok;
}
