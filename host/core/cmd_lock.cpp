// qorvhost lock PRINTER KEY=VALUE... | --clear: the administrator's settings lock. Each value
// is set as `set` would set it, its lock bit goes on and the value is kept in the printer's
// data, which every later merge of a device mode applies; the favourite-settings and quality
// files listed for the printer take the locked values (their own put aside until the lock is
// lifted). --clear lifts every lock, as unticking every box of the limitation dialog does: the
// document defaults' lock lets go of the stamps it kept. Only an administrator may do either.
#include "host/host_machine.h"
#include "host/core/settings_store.h"

#include "ui64/framework/library.h"

#include "common/base/printer_data.h"
#include "common/base/store_writes.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/context/context.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/process_services.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/store_printer.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The values each lock keeps in printer data (the resolution lock keeps its code in a key).
struct LockedValue {
    unsigned bit, key;
    const WCHAR* data;
};
constexpr LockedValue kLockedValues[] = {
    {Key::rdmLock000InfoBitTray, Key::dmDefaultSource, kLockTrayData},
    {Key::rdmLock000InfoBitMedia, Key::rdmMediaType, kLockMediaData},
    {Key::rdmLock000InfoBitPrintType, Key::rdmPrnMethod, kLockPrnMethodData},
    {Key::rdmLock001InfoBitColor, Key::dmColor, kLockColorData},
    {Key::rdmLock000InfoBitNupKind, Key::rdmNUPPOSTKind, kLockNupKindData},
    {Key::rdmLock000InfoBitNupKind, Key::rdmNUPType, kLockNupTypeData},
    {Key::rdmLock000InfoBitDuplex, Key::rdmDuplexType, kLockDuplexTypeData},
    {Key::rdmLock000InfoBitResolution, Key::rdmDstResolutionBoth, nullptr},
};
// Every box of the limitation dialog.
constexpr unsigned kLockBits[] = {
    Key::rdmLock000InfoBitDefault,   Key::rdmLock000InfoBitTray,       Key::rdmLock000InfoBitMedia,
    Key::rdmLock000InfoBitNupKind,   Key::rdmLock000InfoBitNupKindAll, Key::rdmLock000InfoBitDuplex,
    Key::rdmLock000InfoBitPrintType, Key::rdmLock000InfoBitResolution, Key::rdmLock001InfoBitColor};

bool Lockable(unsigned key) {
    for (const LockedValue& v : kLockedValues)
        if (v.key == key)
            return true;
    return false;
}

// Keeps the locked values of the locks in `bits` in printer data.
bool KeepLockedValues(HANDLE printer, SettingsContext* ctx, const std::vector<unsigned>& bits) {
    for (const LockedValue& v : kLockedValues) {
        bool wanted = false;
        for (unsigned bit : bits)
            wanted = wanted || bit == v.bit;
        if (!wanted)
            continue;
        const auto value = static_cast<DWORD>(ItemGetValue(ctx, v.key, nullptr));
        if (!v.data)
            ItemSetValue(ctx, Key::rdmLockDstResolutionBoth, value);
        else if (!StoreSetPrinterDataBinary(printer, &value, sizeof value, v.data))
            return false;
    }
    return true;
}

int Lock(HANDLE printer, SettingsContext* ctx, const std::vector<std::string>& pairs) {
    std::vector<unsigned> bits;
    for (const std::string& pair : pairs) {
        const size_t eq = pair.find('=');
        const std::string key = pair.substr(0, eq), value = pair.substr(eq + 1);
        SettingItem* item = HostFindKey(ctx, key);
        if (!item || !Lockable(static_cast<unsigned>(item->id))) {
            std::fprintf(stderr,
                         "qorvhost lock: %s cannot be locked (dmDefaultSource, rdmMediaType, "
                         "rdmPrnMethod, dmColor, rdmNUPPOSTKind, rdmNUPType, rdmDuplexType, "
                         "rdmDstResolutionBoth); nothing changed\n",
                         key.c_str());
            return 2;
        }
        const unsigned bit = StoreLockBitOfKey(static_cast<unsigned>(item->id));
        if (!StoreIsLockOffered(ctx, bit)) {
            std::fprintf(stderr,
                         "qorvhost lock: %s cannot be locked on this model (its limitation "
                         "dialog offers no such lock); nothing changed\n",
                         key.c_str());
            return 2;
        }
        // A setting locked already is greyed by its own lock: its new value is judged by the
        // printer's rules alone, as a first lock's is.
        ItemSetValue(ctx, bit, 0);
        if (!HostApplyValue(ctx, item, key, value, "lock"))
            return 2;
        ItemSetValue(ctx, bit, 1);
        bits.push_back(bit);
    }
    if (!KeepLockedValues(printer, ctx, bits)) {
        std::fprintf(stderr, "qorvhost lock: the locked values could not be stored: %s\n",
                     HostErrorText(GetLastError()).c_str());
        return 1;
    }
    StoreApplyLockedValues(printer, ctx);
    return 0;
}

int run(HostContext& host) {
    if (host.args.size() < 2) {
        std::fprintf(stderr, "usage: qorvhost [--admin] lock PRINTER KEY=VALUE... | --clear\n");
        return 2;
    }
    const bool clear = host.args.size() == 2 && host.args[1] == "--clear";
    std::vector<std::string> pairs(host.args.begin() + 1, host.args.end());
    for (const std::string& pair : pairs)
        if (!clear && (pair.find('=') == std::string::npos || pair[0] == '=')) {
            std::fprintf(stderr, "qorvhost lock: %s is not KEY=VALUE\n", pair.c_str());
            return 2;
        }
    if (!HostUseRoot(host, true))
        return 1;
    if (!EnvIsCallerAdmin()) {
        std::fprintf(stderr, "qorvhost lock: only an administrator can lock or unlock the "
                             "settings of a printer; nothing changed\n");
        return 1;
    }
    const std::u16string name = qorv::MachineUtf16(host.args[0]);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!PrinterOpen(name.c_str(), &printer, &defaults)) {
        if (!HostSayWayOut("lock"))
            std::fprintf(stderr, "qorvhost lock: no printer %s\n", host.args[0].c_str());
        return 1;
    }
    EnvInitLocks();
    UiInstallCoreBuilds();
    if (!HostLockSettings("lock")) {
        ClosePrinter(printer);
        EnvFreeLocks();
        return 1;
    }
    int status = 0;
    WriteWatch watch;
    SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
    if (!ctx || !ctx->devmode) {
        std::fprintf(stderr, "qorvhost lock: cannot read the settings of %s: %s\n",
                     host.args[0].c_str(), HostErrorText(GetLastError()).c_str());
        status = 1;
    } else if (clear) {
        for (unsigned bit : kLockBits)
            ItemSetValue(ctx, bit, 0);
    } else {
        status = Lock(printer, ctx, pairs);
    }
    if (!status && !HostStoreSettings(printer, ctx)) {
        std::fprintf(stderr, "qorvhost lock: the settings could not be stored: %s\n",
                     HostErrorText(GetLastError()).c_str());
        status = 1;
    }
    if (!status) {
        // The listed settings files follow the lock, as after the lock page.
        CtxNotifyModules(ctx, kModEventApplyLockedResolution, nullptr);
        CtxNotifyModules(ctx, kModEventApplyLockedValues, nullptr);
        if (clear) {
            CtxNotifyModules(ctx, kModEventDeleteStampLocks, nullptr);
            for (const LockedValue& v : kLockedValues)
                if (const DWORD rc = v.data ? PrinterDataDelete(printer, v.data) : ERROR_SUCCESS;
                    rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
                    WriteNoteFailure(rc);
        }
        if (!watch.Clean()) {
            std::fprintf(stderr,
                         "qorvhost lock: the settings are stored, but the favourite and quality "
                         "files could not follow the locks: %s\n",
                         HostErrorText(GetLastError()).c_str());
            status = 1;
        }
    }
    if (!status) {
        std::printf(clear ? "every lock of %s is lifted\n" : "locked on %s:\n",
                    host.args[0].c_str());
        for (size_t i = 1; !clear && i < host.args.size(); ++i)
            std::printf("  %s\n", host.args[i].c_str());
    }
    if (ctx)
        CtxRelease(ctx, kReleaseFree);
    HostUnlockSettings();
    ClosePrinter(printer);
    EnvFreeLocks();
    return status;
}

const HostCommandRegistrar reg{
    {"lock", "PRINTER KEY=VALUE... | --clear",
     "lock settings of a printer for every user, or lift the locks (administrator only)", &run}};

} // namespace
