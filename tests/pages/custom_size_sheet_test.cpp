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
        const char* then; // steps after the typing, before the dialog's OK
        short tenthsLength, tenthsWidth;
        uint32_t dotsLength, dotsWidth;
    } cases[] = {
        // In the user's unit, inches: whole and with decimals.
        {"6", "4", "", 1524, 1016, 7200, 4800},
        {"5.91", "3.94", "", 1502, 1001, 7092, 4728},
        // The Units button switches the dialog to millimetres: the typed sizes are converted,
        // and what is typed next is in millimetres; its Cancel keeps inches.
        {"6", "4", "click 2695\nclick 2182\nok\nassert 2682 152.4\nassert 2689 101.6\n", 1524, 1016,
         7200, 4800},
        {"6", "4", "click 2695\nclick 2182\nok\ntype 2682 200\n", 2000, 1016, 9448, 4800},
        {"6", "4", "click 2695\nclick 2182\ncancel\nassert 2682 6.00\n", 1524, 1016, 7200, 4800},
    };
    for (const auto& c : cases) {
        const std::string script = std::string("select 2017 Custom size\ntype 2682 ") + c.length +
                                   "\ntype 2689 " + c.width + "\n" + c.then + "ok\nok\n";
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

// The dialog's Saved Sizes button opens the ten saved sizes: one named and sized there is kept
// with the printer, shown again at the next opening, and a cancelled edit keeps nothing.
TEST_F(SheetTest, TheSavedSizesKeepASizeForTheNextOpening) {
    const struct {
        const char* steps;
        LONG result;
    } runs[] = {
        {"select 2017 Custom size\nclick 2703\ntype 2365 Card\ntype 2220 10\ntype 2224 7\nok\n"
         "ok\nok\n",
         IDOK},
        {"select 2017 Custom size\nclick 2703\ntype 2365 Menu\ntype 2220 9\ncancel\nok\nok\n",
         IDOK},
        {"select 2017 Custom size\nclick 2703\nassert 2364 Card(7.00 x 10.00in)\n"
         "assert 2365 Card\nassert 2220 10.00\nassert 2224 7.00\nkey 2364 down\n"
         "assert 2365 \ncancel\ncancel\ncancel\n",
         IDCANCEL},
    };
    for (const auto& run : runs) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        EXPECT_EQ(RunDocumentSheet(run.steps, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  run.result)
            << run.steps << output;
    }
}

} // namespace
