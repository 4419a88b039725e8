// Colour-matching profiles as a user may choose them: the first part of an input is a profile
// file, checked as the sheet checks a chosen file and handed to the graphics library as the
// engine hands it a device profile; the second part is the settings INI with the printer's
// list of named profiles, each loaded and applied as the sheets load one, its file checked.
#include "fuzz/fuzz_parts.h"
#include "fuzz/fuzz_printer.h"

#include "ui64/framework/library.h"
#include "ui64/modules/ui_modules.h"

#include "common/modules/modules.h"
#include "common/storage/ini_file.h"
#include "qorv/engine.h"
#include "qorv/message_box.h"
#include "win/icm.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Device {
    qorv::EngineDevice* device = nullptr;
    Device() {
        std::string error;
        device = qorv::EngineOpen(u"Office", {}, &error);
    }
    ~Device() { qorv::EngineClose(device); }
};

void Transform(qorv::EngineDevice* device, std::string_view bytes) {
    using Create =
        HANDLE (*)(DHPDEV, LOGCOLORSPACEW*, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD);
    using Delete = BOOL (*)(DHPDEV, HANDLE);
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(qorv::EngineFunction(device, INDEX_DrvIcmCreateColorTransform)));
    auto remove = reinterpret_cast<Delete>(
        reinterpret_cast<void*>(qorv::EngineFunction(device, INDEX_DrvIcmDeleteColorTransform)));
    if (!create || !remove)
        return;
    // In a block of exactly its size, so that a read past it is caught.
    std::vector<uint8_t> profile(bytes.begin(), bytes.end());
    if (HANDLE t = create(qorv::EnginePdev(device), nullptr, nullptr, 0,
                          profile.empty() ? nullptr : profile.data(),
                          static_cast<ULONG>(profile.size()), nullptr, 0, 0))
        remove(qorv::EnginePdev(device), t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPrinterWorld world("colour_profile", 1);
    static const bool pinned =
        (FuzzPinAllModules(qorv::MachineDriverFolder() + u"\\"), world.ctx != nullptr);
    if (!pinned)
        return 0;
    static const FuzzSettingsFiles files = (UiInstallCoreBuilds(), FuzzSettingsFiles(world.ctx));
    static const Device device;
    static const FuzzFile profile(u"C:\\Windows\\fuzz.icm");
    const std::vector<std::string_view> parts = FuzzParts(data, size, 2);
    profile.Write(reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
    ModColorCheckProfileFile(profile.path.c_str());
    if (device.device)
        Transform(device.device, parts[0]);
    world.Restart();
    const std::string_view list = parts.size() > 1 ? parts[1] : std::string_view();
    files.ini.Write(reinterpret_cast<const uint8_t*>(list.data()), list.size());
    const int count = std::min(ExtCmmGetCount(world.ctx), 20);
    for (int n = -1; n < count + 1; ++n) {
        ExtCmmLoadProfile(world.ctx, n);
        ExtCmmApplyProfile(world.ctx, n);
        WCHAR section[64] = {};
        ExtCmmSectionName(world.ctx, section, n);
        WCHAR path[MAX_PATH] = {};
        SetFileReadString(section, u"wdmColorProfilePath", u"", path, MAX_PATH,
                          files.ini.path.c_str());
        if (path[0])
            ModColorCheckProfileFile(path);
    }
    ExtCmmRevalidate(world.ctx);
    ExtCmmSelectedProfile(world.ctx);
    qorv::msgbox::Clear();
    profile.Settle();
    files.ini.Settle();
    return 0;
}
