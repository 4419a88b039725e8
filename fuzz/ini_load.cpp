// Settings INI and settings files as any program may leave them: the bytes become a file of a
// machine root, which is loaded whole into an image; its sections and keys are read with the
// cursor as the settings-file reader does, and lines are appended to a bounded buffer.
#include "common/storage/store_ini.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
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

// The name of the first section header of the image, as wide text.
std::u16string firstSection(const char* image) {
    for (const char* line = image; *line; line = StoreIniNextLine(line)) {
        if (line[0] != '[')
            continue;
        std::u16string name;
        for (const char* p = line + 1; *p && *p != ']' && *p != '\n' && name.size() < 300; ++p)
            name += static_cast<char16_t>(static_cast<unsigned char>(*p));
        return name;
    }
    return u"Printer";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzRoot root;
    if (root.dir.empty())
        return 0;
    static const std::string host = qorv::MachineHostPath(u"C:\\Windows\\fuzz.rst");
    if (std::FILE* f = std::fopen(host.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    char* image = StoreIniLoad(u"C:\\Windows\\fuzz.rst");
    if (!image)
        return 0;
    std::u16string name = firstSection(image);
    StoreIniSectionName(name.data());
    const char* body = StoreIniFindSection(name.c_str(), image);
    uint32_t cursor = 0;
    WCHAR value[64];
    char out[96];
    uint32_t outCursor = 0;
    for (const WCHAR* key : {u"RstVersion", u"setname", u"dmPaperSize", u"RstVersion", u"A"}) {
        StoreIniReadString(key, u"-", value, 64, body, &cursor);
        StoreIniAppend(&outCursor, key, value, out, sizeof(out));
    }
    // A cursor left by a larger image never reads outside this one.
    cursor = static_cast<uint32_t>(size) + 7;
    StoreIniReadString(u"setcomment", u"", value, 64, body, &cursor);
    StoreIniFree(image);
    return 0;
}
