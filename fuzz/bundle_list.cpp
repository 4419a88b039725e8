// A settings bundle's list, "settings.lst" beside a saved "settings.rst", as a user may have
// edited or copied it: the bytes become the list. An input whose first byte is odd saves a
// bundle beside it (the list rewritten in place); then the saved file is deleted with its
// bundle, as the file dialog deletes one, which removes the bundle folder the list names. No
// file outside a bundle folder may go.
#include "fuzz/fuzz_printer.h"

#include "ui64/framework/bundle.h"
#include "ui64/framework/library.h"

#include "common/storage/settings_file.h"
#include "common/storage/settings_exchange.h"
#include "qorv/message_box.h"

#include <cstdint>
#include <vector>

namespace {

// Files named as bundle members that lie outside every bundle folder.
std::vector<std::u16string> Sentinels(SettingsContext* ctx) {
    WCHAR shared[MAX_PATH] = {};
    PathGetSharedDir(shared, MAX_PATH, ctx);
    const std::u16string qorv = std::u16string(shared) + u"\\qorv";
    std::vector<std::u16string> files;
    for (const std::u16string& folder :
         {std::u16string(u"C:\\exp"), std::u16string(shared), qorv, qorv + u"\\2026121402000"}) {
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::u16string file = folder + u"\\R0000001.rsb";
        FuzzFile(file).Write(reinterpret_cast<const uint8_t*>("kept"), 4);
        files.push_back(file);
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPrinterWorld world("bundle_list", 1);
    static const bool pinned =
        (FuzzPinAllModules(qorv::MachineDriverFolder() + u"\\"), world.ctx != nullptr);
    if (!pinned || size == 0)
        return 0;
    static const std::vector<std::u16string> sentinels =
        (UiInstallCoreBuilds(), Sentinels(world.ctx));
    static const FuzzFile list(u"C:\\exp\\settings.lst");
    static const std::u16string saved = u"C:\\exp\\settings.rst";
    world.Restart();
    list.Write(data + 1, size - 1);
    if (data[0] & 1) {
        WCHAR bundle[MAX_PATH] = {};
        if (SetupMakeBundlePath(saved.c_str(), bundle, world.ctx)) {
            const std::u16string bundleFile = bundle;
            if (!PresetSaveSettingsFile(nullptr, bundle, 0x10000, world.ctx) ||
                !SetupExportBundle(saved.c_str(), bundle, world.ctx))
                SetupRemoveBundleFolder(bundleFile.c_str(), world.ctx);
        }
    }
    SetupDeleteBundleList(saved.c_str(), world.ctx);
    for (const std::u16string& file : sentinels)
        if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
            __builtin_trap();
    qorv::msgbox::Clear();
    list.Settle();
    return 0;
}
