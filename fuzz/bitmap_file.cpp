// Bitmap files as a user may choose them (image stamps, pictures): the bytes become a file of a
// machine root, loaded as the pages load one and, when taken, dropped again.
#include "ui64/pages/ui_drawing.h"

#include "qorv/machine.h"
#include "qorv/ui.h"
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
    static const std::string host = qorv::MachineHostPath(u"C:\\Windows\\fuzz.bmp");
    if (std::FILE* f = std::fopen(host.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    LONG width = 0, height = 0;
    if (HBITMAP bitmap = GfxLoadBitmapFile(u"C:\\Windows\\fuzz.bmp", &width, &height)) {
        BITMAP info{};
        if (!GetObjectW(bitmap, sizeof info, &info) || info.bmWidth != width)
            __builtin_trap();
        DeleteObject(bitmap);
    }
    // The loaded bitmaps' pixels are kept in the paint log: it would only grow.
    qorv::ui::ClearPaintLog();
    return 0;
}
