// The device profile `qorvhost acquire` puts on a printer's port: the bytes become the profile
// the simulated device answers from, and a full acquisition runs on the printer's settings
// from the same first settings each time, as the command runs it.
#include "common/base/printer_data.h"
#include "fuzz/fuzz_printer.h"

#include "common/device/bidi_query.h"
#include "common/settings/work_area.h"
#include "qorv/environment.h"

#include <cstdint>
#include <vector>

namespace {

// The device of the printer's port answers from the profile; its bidirectional support is on
// (switched on by an administrator, as `qorvhost --admin acquire` does).
bool Connect() {
    CreateDirectoryW(u"C:\\QorvStandIn", nullptr);
    if (!WritePrivateProfileStringW(u"Devices", u"Office", u"device-Office.ini",
                                    u"C:\\QorvStandIn\\devices.ini"))
        return false;
    qorv::env::SetAdministrator(true);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    bool on = false;
    if (PrinterOpen(W("Office"), &printer, &all)) {
        DWORD needed = 0;
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> block(needed);
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
        if (needed && GetPrinterW(printer, 2, block.data(), needed, &needed)) {
            info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
            on = SetPrinterW(printer, 2, block.data(), 0) != FALSE;
        }
        ClosePrinter(printer);
    }
    qorv::env::SetAdministrator(false);
    return on;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPrinterWorld world("device_profile", 1);
    static const bool pinned =
        (FuzzPinAllModules(qorv::MachineDriverFolder() + u"\\"), world.ctx != nullptr);
    // The context sees the printer's attributes as they are now, not as they were when it was
    // made.
    static const bool connected =
        world.ctx && Connect() && !(world.ctx->work->attributesCached = 0);
    static const FuzzFile profile(u"C:\\QorvStandIn\\device-Office.ini");
    if (!connected || !pinned)
        return 0;
    world.Restart();
    profile.Write(data, size);
    // The stand-in records every call: a log that would only grow.
    DeleteFileW(u"C:\\QorvStandIn\\calls.log");
    BidiAcquireSettings(world.ctx);
    profile.Settle();
    return 0;
}
