// Fuzz target: DrvEscape of the graphics library on an enabled device of a QK7700 printer.
// The first byte picks the escape, the second the output buffer's size; the rest is the
// input, in a buffer of exactly its size (as is the output buffer), so any read or write past
// either is caught.
#include "fuzz/pin_modules.h"
#include "qorv/engine.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "win/winmod.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct EscapeWorld {
    std::string dir;
    qorv::EngineDevice* device = nullptr;

    EscapeWorld() {
        std::string error;
        dir = qorv::MachineMakeTempRoot(&error);
        if (dir.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                      "QK7700", u"Office", &error)) {
            std::fprintf(stderr, "drv_escape fuzz: no printer: %s\n", error.c_str());
            return;
        }
        // The device and its driver stay for the whole run, and so do the modules it loads.
        FuzzPinDriverModules(qorv::MachineDriverFolder() + u"\\");
        device = qorv::EngineOpen(u"Office", {}, &error);
        if (!device)
            std::fprintf(stderr, "drv_escape fuzz: no device: %s\n", error.c_str());
    }
    ~EscapeWorld() {
        qorv::EngineClose(device);
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
};

const unsigned kEscapes[] = {8,   17,  19,  20,  42,  111, 112, 113, 114, 115, 116, 117,
                             118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 140, 141};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EscapeWorld world;
    if (!world.device || size < 2)
        return 0;
    unsigned escape = kEscapes[data[0] % (sizeof kEscapes / sizeof kEscapes[0])];
    std::vector<uint8_t> output(data[1]);
    std::vector<uint8_t> input(data + 2, data + size);
    using Fn = ULONG (*)(SURFOBJ*, ULONG, ULONG, void*, ULONG, void*);
    auto drvEscape = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(qorv::EngineFunction(world.device, INDEX_DrvEscape)));
    drvEscape(qorv::EngineSurface(world.device), escape, static_cast<ULONG>(input.size()),
              input.empty() ? nullptr : input.data(), static_cast<ULONG>(output.size()),
              output.empty() ? nullptr : output.data());
    return 0;
}
