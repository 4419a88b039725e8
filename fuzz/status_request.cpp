// Fuzz target: status request records of the single-function interface. An input is a command
// index, a mode, a GET version and then the bytes of a request record; the record is set on a
// session of a QK7700 "Office" (with a changed-command mask) and the command read back.
#include "common/base/printer_data.h"
#include "common/context/context.h"
#include "common/rules/desc_cache.h"
#include "common/settings/process_services.h"
#include "common/storage/environment.h"
#include "fuzz/pin_modules.h"
#include "interfaces/qorvdrv.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr size_t kRecordRoom = 1024; // larger than every request record

struct World {
    std::string dir;
    unsigned handle = 0;
    World() {
        std::string error;
        dir = qorv::MachineMakeTempRoot(&error);
        if (dir.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                      "QK7700", u"Office", &error)) {
            std::fprintf(stderr, "status_request fuzz: no printer: %s\n", error.c_str());
            return;
        }
        EnvInitLocks();
        HANDLE printer = nullptr;
        WCHAR driverDir[MAX_PATH] = {};
        if (PrinterOpen(W("Office"), &printer, nullptr)) {
            if (PathGetDriverDirForPrinter(printer, driverDir)) {
                FuzzPinDriverModules(driverDir);
                // The capability calls load and free the interface library on every input.
                LoadLibraryW((std::u16string(driverDir) + u"qorvui.dll").c_str());
            }
            ClosePrinter(printer);
        }
        handle = QORVDrvEnable("Office");
        const QORVDrvInitRecord init{0, 16};
        QORVDrvInit(handle, &init);
    }
    ~World() {
        QORVDrvDisable(handle);
        CtxCachePurge(1);
        DescFreeImageCache();
        EnvFreeLocks();
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (world.handle == 0 || size < 3)
        return 0;
    // Ids 1..79 and 257..269, and one beyond each range.
    const unsigned index = data[0] % 94;
    const unsigned id = index < 80 ? index + 1 : 257 + (index - 80);
    const int mode = data[1] % 3;
    const int version = data[2] % 5;
    uint8_t record[kRecordRoom] = {};
    std::memcpy(record, data + 3, std::min(size - 3, kRecordRoom));
    uint8_t mask[QORVDRV_MASK_BYTES] = {};
    QORVDrvSetStatus(world.handle, id, record, mask, mode);
    uint8_t answer[kRecordRoom] = {};
    const int needed = QORVDrvGetStatus(world.handle, id, nullptr, version);
    if (needed > 0 && static_cast<size_t>(needed) <= sizeof answer)
        QORVDrvGetStatus(world.handle, id, answer, version);
    return 0;
}
