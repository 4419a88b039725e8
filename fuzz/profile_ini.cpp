// Private-profile files as any program may leave them: the bytes become an INI file of a
// machine root, which is then read whole, by section and by key, and rewritten.
#include "qorv/machine.h"
#include "win/windows.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {
// The run's machine root, removed when the run ends.
struct FuzzRoot {
    std::string dir = qorv::MachineMakeTempRoot(nullptr);
    ~FuzzRoot() {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzRoot root;
    if (root.dir.empty())
        return 0;
    static const std::string host = qorv::MachineHostPath(u"C:\\Windows\\fuzz.ini");
    if (std::FILE* f = std::fopen(host.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const char16_t* file = u"fuzz.ini";
    WCHAR names[512], lines[512], value[64];
    DWORD n = GetPrivateProfileSectionNamesW(names, 512, file);
    // The first section and its first key, as found.
    if (n > 0) {
        GetPrivateProfileSectionW(names, lines, 512, file);
        GetPrivateProfileStringW(names, nullptr, u"", lines, 512, file);
        GetPrivateProfileStringW(names, lines, u"default", value, 64, file);
        GetPrivateProfileIntW(names, lines, -1, file);
        WritePrivateProfileStringW(names, u"Added", u"1", file);
        WritePrivateProfileStringW(names, lines, nullptr, file);
    }
    GetPrivateProfileStringW(u"Printer", u"Count", u"", value, 3, file);
    WritePrivateProfileSectionW(u"Section", u"a=1\0b=2\0", file);
    return 0;
}
