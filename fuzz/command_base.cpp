// Fuzz target: command bases and update lines of the settings interface for other programs. An
// input is a command base, then NUL-separated update lines. The lines are read as the reader
// reads them, then the base is set on a handle of a QK7700 "Office" and each update applied,
// with the change lines, the merged base and the free values of the updated command fetched.
// A set starts from a fresh context: the handle's first settings are put back for it, and the
// context is made afresh every 256th time (and must come out with those same settings).
#include "common/base/printer_data.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/rules/desc_cache.h"
#include "common/settings/devmode.h"
#include "common/settings/process_services.h"
#include "common/storage/environment.h"
#include "exclude/command_base.h"
#include "exclude/exc_handle.h"
#include "fuzz/pin_modules.h"
#include "interfaces/qorvexc.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct World {
    std::string dir;
    ExcHandle* handle = nullptr; // the caller's token
    SettingsBuffer first{};      // the settings of a fresh context
    unsigned sets = 0;
    World() {
        std::string error;
        dir = qorv::MachineMakeTempRoot(&error);
        if (dir.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                      "QK7700", u"Office", &error)) {
            std::fprintf(stderr, "command_base fuzz: no printer: %s\n", error.c_str());
            return;
        }
        EnvInitLocks();
        HANDLE printer = nullptr;
        WCHAR driverDir[MAX_PATH] = {};
        if (PrinterOpen(W("Office"), &printer, nullptr)) {
            if (PathGetDriverDirForPrinter(printer, driverDir))
                FuzzPinDriverModules(driverDir);
            ClosePrinter(printer);
        }
        handle = ExcGetExclusive("Office");
        const ExcHandle* record = ExcLookupHandle(handle);
        if (record == nullptr || record->context == nullptr ||
            record->context->devmode == nullptr) {
            handle = nullptr;
            return;
        }
        // What a rebuild makes: the first context holds device data acquired at its creation.
        CmdRebuildContext(ExcLookupHandle(handle), 0);
        std::memcpy(&first, record->context->devmode, sizeof(SettingsBuffer));
    }
    ~World() {
        CmdSetRebuildFunction(nullptr);
        ExcFreeExclusive(handle);
        CtxCachePurge(1);
        DescFreeImageCache();
        EnvFreeLocks();
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
};

World* world = nullptr;

// The pointer slots of a settings buffer: blocks (font lists and tables) that each context
// allocates and owns, not settings.
constexpr size_t kSlotBytes = kDmPointerSlotCount * sizeof(void*);

// Whether two settings buffers hold the same settings, their pointer slots aside.
bool SameSettings(const SettingsBuffer& a, const SettingsBuffer& b) {
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    const size_t end = kDmPointerSlotBase + kSlotBytes;
    return std::memcmp(x, y, kDmPointerSlotBase) == 0 &&
           std::memcmp(x + end, y + end, sizeof(SettingsBuffer) - end) == 0;
}

// A session's fresh context: the first settings put back (the context keeping its own blocks),
// or every 256th time a context made afresh, which must hold the same settings (else putting
// them back would not stand for it).
int FreshContext(ExcHandle* h, int acquire) {
    if (++world->sets % 256 != 0) {
        auto* bytes = reinterpret_cast<unsigned char*>(h->context->devmode);
        unsigned char slots[kSlotBytes];
        std::memcpy(slots, bytes + kDmPointerSlotBase, kSlotBytes);
        std::memcpy(h->context->devmode, &world->first, sizeof(SettingsBuffer));
        std::memcpy(bytes + kDmPointerSlotBase, slots, kSlotBytes);
        return 0;
    }
    const int result = CmdRebuildContext(h, acquire);
    if (result == 0 && !SameSettings(*h->context->devmode, world->first)) {
        std::fprintf(stderr, "command_base fuzz: a fresh context holds other settings\n");
        std::abort();
    }
    return result;
}

// Fetches a text with the size protocol.
template <typename Call> void Fetch(Call call) {
    int size = 0;
    if (call(0, nullptr, &size) == 1 && size > 0) {
        std::vector<char> text(static_cast<size_t>(size));
        call(size, text.data(), &size);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static World made;
    world = &made;
    if (world->handle != nullptr)
        CmdSetRebuildFunction(&FreshContext);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (world->handle == nullptr)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t end = input.find('\0', start);
        parts.push_back(input.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    char name[kCmdTokenSize], value[kCmdTokenSize];
    for (const std::string& part : parts)
        for (size_t offset = 0; offset <= part.size();) {
            const ptrdiff_t used = CmdParseLine(part.c_str() + offset, name, value);
            if (used <= 0)
                break;
            offset += static_cast<size_t>(used);
        }
    int changed = 0;
    ExcHandle* h = world->handle;
    if (ExcSetCommandBase(h, parts[0].c_str(), &changed) < 0)
        return 0;
    Fetch([&](int n, char* b, int* s) { return ExcGetCommandChange(h, n, b, s); });
    for (size_t i = 1; i < parts.size() && i <= 4; ++i) {
        ExcUpdateCommand(h, parts[i].c_str(), &changed);
        Fetch([&](int n, char* b, int* s) { return ExcGetCommandChange(h, n, b, s); });
        if (CmdParseLine(parts[i].c_str(), name, value) > 0)
            Fetch([&](int n, char* b, int* s) { return ExcGetCommandValue(h, name, 1, n, b, s); });
    }
    Fetch([&](int n, char* b, int* s) { return ExcGetCommandBase(h, n, b, s); });
    return 0;
}
