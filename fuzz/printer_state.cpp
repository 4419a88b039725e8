// The spooler's stored state of a printer as a damaged or hostile machine may hold it: the
// bytes become the printer's state file (its fields, default and per-user device modes and
// printer data), and everything a new settings context reads of it is read: the stored
// device mode as the default, the printer-data items and font lists, the folders it names.
#include "fuzz/fuzz_printer.h"

#include "common/storage/devmode_default.h"
#include "common/storage/printer_info.h"
#include "common/storage/paths.h"
#include "qorv/machine.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The printer's state file, replaced whole as the spooler does, so that no cached view
// outlives it.
struct StateFile {
    std::string path;

    explicit StateFile(const std::string& root) {
        std::error_code ec;
        for (const auto& e :
             std::filesystem::directory_iterator(root + "/state/spooler/printers", ec))
            path = e.path().string();
    }
    bool Store(const uint8_t* data, size_t size) const {
        const std::string temp = path + ".fuzz";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
        if (::close(fd) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0)
            return false;
        qorv::MachinePrinterFilesEdited(); // written behind the spooler's back
        return true;
    }
};

// What the spooler is left to see between inputs: the same small state each time, read before
// the input ends. The spooler keeps its view of the state file until the next look, so without
// it each input would free the previous input's view, and libFuzzer runs an input again to look
// for a leak whenever it allocates more than it frees.
constexpr char kBetweenInputs[] = "[printer]\nName=Office\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One context for the run, made from the installed state: each input is read into it.
    static FuzzPrinterWorld world("printer_state", kCtxNoMutex);
    static const StateFile state(world.dir);
    if (!world.ctx || state.path.empty() || !state.Store(data, size))
        return 0;
    SettingsContext* ctx = world.ctx;
    StoreFreeFontLists(ctx);
    world.Restart();
    DmCopyPrinterDefault(ctx);
    StoreAdoptPrinterDevmode(ctx);
    StoreLoadAreaItems(world.printer, ctx, 2, 0, nullptr);
    StoreLoadFontLists(world.printer, ctx);
    WCHAR folder[MAX_PATH] = {};
    for (const WCHAR* name : {u"_QORVDirectory", u"_QORVDirectoryClient"})
        PathGetDirFromPrinterData(world.printer, name, folder, MAX_PATH);
    if (state.Store(reinterpret_cast<const uint8_t*>(kBetweenInputs), sizeof kBetweenInputs - 1)) {
        DWORD needed = 0;
        GetPrinterW(world.printer, 2, nullptr, 0, &needed);
    }
    return 0;
}
