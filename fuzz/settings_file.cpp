// Settings files as any user or program may hand them over: the bytes after the first become
// a settings file of a printer, which is loaded with the transfer the first byte picks of
// those the driver uses (plain, quiet, preset, stamp, custom size, copy, default file); with
// its top bit set, the file's rules are read as well.
#include "fuzz/fuzz_printer.h"

#include "common/storage/settings_file.h"
#include "common/storage/settings_rules.h"
#include "common/storage/settings_exchange.h"

#include <cstdint>
#include <iterator>

namespace {

int anyTerm(const char* name, void*) {
    return name[0] == 'A' ? 1 : (name[0] == 'B' ? 0 : -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPrinterWorld world("settings_file", 1);
    static const FuzzSettingsFiles files(world.ctx);
    if (!world.ctx || size == 0)
        return 0;
    // The first byte picks the transfer, the rest is the file: one load per input reaches
    // each transfer's code as seven loads of every input did.
    static constexpr DWORD kTransfers[] = {0x0u, 0x20004u, 0x20u, 0x80u, 0x2004u, 0x8u, 0x10u};
    const DWORD flags = kTransfers[data[0] % std::size(kTransfers)];
    world.Restart();
    DeleteFileW(files.ini.path.c_str()); // what the loads write to the lists starts afresh
    files.file.Write(data + 1, size - 1);
    const WCHAR* path = files.file.path.c_str();
    PresetLoadSettingsFile(world.printer, path, flags, world.ctx);
    // What was loaded must save again.
    if (flags == 0x20004u)
        PresetSaveSettingsFile(world.printer, files.ini.path.c_str(), 0x4, world.ctx);
    if (data[0] & 0x80) {
        SetFileTestConditionRows(path, anyTerm, nullptr);
        SetFileIsEnabled(path, world.ctx);
        SetFileHasVersion(path, world.ctx);
    }
    files.file.Settle();
    files.ini.Settle();
    return 0;
}
