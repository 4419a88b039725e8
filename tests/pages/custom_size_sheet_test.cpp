// The user's own paper size as a user enters it: chosen in the paper list, typed in its dialog,
// and carried by the device mode that OK writes.
#include "tests/pages/sheet_world.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t U32At(const std::vector<BYTE>& dm, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, dm.data() + offset, sizeof v);
    return v;
}

TEST_F(SheetTest, TheCustomSizeTypedInItsDialogIsThePapersSize) {
    constexpr size_t kFreeWidth = 828, kFreeLength = 832; // the custom size in 1,200-dpi dots
    const struct {
        const char* length;
        const char* width;
        short tenthsLength, tenthsWidth;
        uint32_t dotsLength, dotsWidth;
    } cases[] = {
        // In the user's unit, inches: whole and with decimals.
        {"6", "4", 1524, 1016, 7200, 4800},
        {"5.91", "3.94", 1502, 1001, 7092, 4728},
    };
    for (const auto& c : cases) {
        const std::string script = std::string("select 2017 Custom size\ntype 2682 ") + c.length +
                                   "\ntype 2689 " + c.width + "\nok\nok\n";
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << script << output;
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        EXPECT_EQ(dm->dmPaperSize, DMPAPER_USER) << script;
        EXPECT_EQ(dm->dmPaperLength, c.tenthsLength) << script;
        EXPECT_EQ(dm->dmPaperWidth, c.tenthsWidth) << script;
        EXPECT_EQ(dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH),
                  static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH))
            << script;
        EXPECT_EQ(U32At(out, kFreeLength), c.dotsLength) << script;
        EXPECT_EQ(U32At(out, kFreeWidth), c.dotsWidth) << script;
    }
}

} // namespace
