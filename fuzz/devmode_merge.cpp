// Merges arbitrary device modes into a context of the QK7700 under the flags of the real
// callers, from the same default device mode each time. The merge must keep the driver's sizes,
// identity and area offsets, and every public field it validates inside its range.
#include "common/description/desc_parse.h"
#include "common/rules/desc_query.h"
#include "common/description/desc_sys.h"
#include "common/context/context.h"
#include "common/storage/devmode_default.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "qorv/environment.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The merge flags of the callers: enable-PDEV, start-doc, property sheet, document properties,
// device properties, conversion, print check, capabilities, settings file, external API.
constexpr DWORD kFlags[] = {0x10008,    0x20008,    0x2000006, 0x22000008, 0x400000A,
                            0x4000008,  0x8000008,  0x1000008, 0x10000008, 0x2220000A,
                            0x2260000A, 0x40000004, 0x10000};

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

struct World {
    SettingsContext* ctx = nullptr;
    SettingsBuffer start{};

    World() {
        qorv::env::Reset();
        static std::u16string name = u"Fuzz";
        static std::u16string driver = u"ZOPRA QK7700 QORV";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pDriverName = driver.data();
        ctx = CtxCreateEx(reinterpret_cast<HANDLE>(0x1001), nullptr, nullptr, 4 | kCtxNoMutex,
                          kClientUi, 0, &info);
        Check(ctx != nullptr);
        std::ifstream in(TestSourceDir() + "/models/QK7700ZP.QDF", std::ios::binary);
        std::vector<char> text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        Check(!text.empty());
        DescParse* parse = DescParseBuffer(text.data(), text.size());
        Check(parse != nullptr);
        size_t size = 0;
        void* image = DescBuildImage(parse, &size);
        Check(image != nullptr);
        DescRelocateImage(image);
        ctx->descImage = static_cast<const DescriptionImage*>(image);
        Check(CondStackCreate(ctx) == 0);
        ctx->devmode = DmBuildDefault(ctx, 2);
        Check(ctx->devmode != nullptr);
        std::memcpy(&start, ctx->devmode, sizeof start);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    SettingsContext* ctx = world.ctx;
    if (size == 0) {
        return 0;
    }
    const DWORD flags = kFlags[data[0] % (sizeof kFlags / sizeof kFlags[0])];
    // A caller's device mode holds dmSize + dmDriverExtra bytes: give the input that room.
    std::vector<BYTE> dm(data + 1, data + size);
    dm.resize(std::max<size_t>(dm.size(), kDmMinPublicSize));
    const size_t claimed = size_t{LoadLe16(&dm[kDmoSize])} + LoadLe16(&dm[kDmoDriverExtra]);
    dm.resize(std::max(dm.size(), claimed));

    std::memcpy(ctx->devmode, &world.start, sizeof world.start);
    ctx->work->mergeFlags = 0;
    Check(DmMergeDevmode(ctx, (data[0] & 0x80) ? nullptr : dm.data(), flags) == 1);

    const DEVMODEW& d = ctx->devmode->devmode.pub;
    const BYTE* b = reinterpret_cast<const BYTE*>(ctx->devmode);
    Check(d.dmSize == kDmPublicSize && d.dmDriverExtra == kDmPrivateSize);
    Check(LoadLe16(b + kDmoArea1Offset) == kDmArea1Offset);
    Check(LoadLe16(b + kDmoArea2Offset) == kDmArea2Offset);
    Check(LoadLe16(b + kDmoArea3Offset) == kDmArea3Offset);
    Check(DmIsSameModel(ctx->devmode));
    Check(d.dmCopies >= 1 && d.dmCopies <= 999);
    Check(d.dmScale >= 1 && d.dmScale <= 1000);
    Check(d.dmOrientation == 1 || d.dmOrientation == 2);
    Check(d.dmColor == 1 || d.dmColor == 2);
    Check(d.dmDuplex >= 1 && d.dmDuplex <= 3);
    Check(d.dmYResolution == d.dmPrintQuality);
    return 0;
}
