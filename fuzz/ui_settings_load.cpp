// Settings files loaded as the interface library loads them (the driver-named section, the
// kept keys, the repairs of a full load, the quality repair and the lists it writes): the
// first byte picks the load flags, the rest is the file.
#include "fuzz/fuzz_printer.h"

#include "ui64/framework/library.h"
#include "ui64/framework/settings_load.h"

#include "qorv/message_box.h"


#include <cstdint>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPrinterWorld world("ui_settings_load", 1);
    if (!world.ctx || size == 0)
        return 0;
    // The interface library's builds of the core operations are in place before anything runs.
    static const FuzzSettingsFiles files = (UiInstallCoreBuilds(), FuzzSettingsFiles(world.ctx));
    // Full, full under the driver's name, preset, quality, stamp and custom-size loads.
    static constexpr DWORD kFlags[] = {0x0u, 0x8001u, 0x8004u, 0x4u, 0x10u, 0x20u, 0x80u, 0x20004u};
    const DWORD flags = kFlags[data[0] % std::size(kFlags)];
    world.Restart();
    DeleteFileW(files.ini.path.c_str());
    files.file.Write(data + 1, size - 1);
    PresetLoadRstFile(world.printer, files.file.path.c_str(), flags, world.ctx);
    // The message boxes the load showed are forgotten: a log that grows with every input makes
    // libFuzzer run each input twice and look for a leak.
    qorv::msgbox::Clear();
    files.file.Settle();
    files.ini.Settle();
    return 0;
}
