// The lists and buttons of the stamp, colour adjustment and hidden-functions dialogs as a user
// plays them from the sheet, and what OK stores: the stamp's section of the settings INI, the
// device mode, the printer data.
#include "tests/pages/sheet_world.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char16_t kSettingsIni[] = u"C:\\_qorv\\qorvdrv.ini";

std::u16string Stored(const std::u16string& section, const char16_t* key) {
    WCHAR text[300] = {};
    GetPrivateProfileStringW(section.c_str(), key, u"", text, 300, kSettingsIni);
    return text;
}

// A new text stamp takes the place, style, frame and colour picked from its lists, the colour
// with its red, green and blue (which the settings interface lists); tiled, the list offers the
// tiled places.
TEST_F(SheetTest, ANewTextStampKeepsItsPlaceStyleFrameAndColour) {
    const std::string add = "page 1003\nclick 2091\ntype 2310 Draft\ntype 2312 DRAFT\n";
    const struct {
        std::string steps;
        const char16_t *place, *style, *frame, *colour, *red, *green, *blue;
    } cases[] = {
        {"select 2305 Top right\nselect 2316 Bold italic\nselect 2318 Outline letters\n"
         "select 2320 Red\n",
         u"4", u"3", u"3", u"1", u"255", u"0", u"0"},
        {"select 2305 Bottom centre\nselect 2316 Italic\nselect 2318 Circle\nselect 2320 Cyan\n",
         u"16", u"2", u"2", u"4", u"0", u"255", u"255"},
        {"check 2306 on\nassert 2305 Centre, tiled\nselect 2305 Top left, tiled\n", u"65", u"0",
         u"0", u"0", u"0", u"0", u"0"},
        // A colour taken back by Restore Defaults is black again.
        {"select 2320 Yellow\nclick 2330\nassert 2320 Black\n", u"0", u"0", u"0", u"0", u"0", u"0",
         u"0"},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        const std::string script = add + c.steps + "ok\nok\n";
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << script;
        const std::u16string count = Stored(u"us", u"StampCount");
        ASSERT_FALSE(count.empty()) << script;
        const std::u16string section =
            u"Stamp" + qorv::MachineUtf16(std::to_string(std::stoi(qorv::MachineUtf8(count)) - 1)) +
            u"us";
        EXPECT_EQ(Stored(section, u"wdmWmCharName"), u"Draft") << script;
        EXPECT_EQ(Stored(section, u"wdmWmPosi"), c.place) << script;
        EXPECT_EQ(Stored(section, u"wdmWmFontStyle"), c.style) << script;
        EXPECT_EQ(Stored(section, u"wdmWmEffect"), c.frame) << script;
        EXPECT_EQ(Stored(section, u"wdmWmColor"), c.colour) << script;
        EXPECT_EQ(Stored(section, u"wdmWmColorR"), c.red) << script;
        EXPECT_EQ(Stored(section, u"wdmWmColorG"), c.green) << script;
        EXPECT_EQ(Stored(section, u"wdmWmColorB"), c.blue) << script;
    }
}

// The user quality set's colour adjustment: the whole page, or each kind of object, whose
// controls then set that kind's own settings and leave the page's alone.
TEST_F(SheetTest, TheColourAdjustmentRadiosChooseWhatTheControlsSet) {
    constexpr size_t kAdjustMode = 556, kAdjustObject = 557, kDither = 566; // device mode bytes
    const std::string open = "page 1006\ncheck 2133 on\nclick 2136\npage 1021\n";
    const struct {
        std::string steps;
        BYTE mode, object, dither;
    } cases[] = {
        {"select 2258 Photo\n", 0, 0, 1},
        {"click 2634\nclick 2636\nselect 2258 Photo\n", 1, 1, 0},
        {"click 2634\nclick 2637\nclick 2633\nselect 2258 Photo\n", 0, 2, 1},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        const std::string script = open + c.steps + "ok\nok\nok\n";
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << script;
        EXPECT_EQ(out[kAdjustMode], c.mode) << script;
        EXPECT_EQ(out[kAdjustObject], c.object) << script;
        EXPECT_EQ(out[kDither], c.dither) << script;
    }
}

// The address book of remote print, from the remote print dialog's button: the entry typed in it
// is kept by Close and shown when it opens again; the print type's own number is left alone.
TEST_F(SheetTest, TheAddressBookKeepsItsEntry) {
    RunCancelledDocumentSheet(
        "select 2032 Remote print\ntype 2486 555\nclick 2487\nassert 2494 \nassert 2491 Line 1\n"
        "type 2494 Head office\ntype 2489 0123456789\nselect 2491 Line 3\nclick 8\n"
        "assert 2486 555\nclick 2487\nassert 2494 Head office\nassert 2489 0123456789\n"
        "assert 2491 Line 3\nclick 8\ncancel\ncancel\n");
}

// The hidden-functions dialog lists its functions; each row switches its own, and the disk
// limit's row asks for the limit when the dialog is confirmed.
TEST_F(SheetTest, TheHiddenFunctionsRowsSwitchTheirFunctionsAndAskForTheDiskLimit) {
    const AsAdministrator administrator; // the functions are kept in printer data
    // The first sheet offers the favourites' refresh through the options dialog.
    std::string first = "expect box 7004 -> ok\nok\n";
    const std::string open = "click 3016\nrightdouble 3085 ctrl shift\n";
    const struct {
        std::string steps;
        const char16_t* data;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"key 2817 space\nok\n", u"RMFSave", {1, 0, 0, 0}},
        {"key 2817 down\nkey 2817 space\nok\n", u"RDFSave", {1, 0, 0, 0}},
        // The disk limit's dialog cancelled keeps the hidden-functions dialog open.
        {"key 2817 down\nkey 2817 down\nkey 2817 space\nok\ncancel\nassert 2817 visible\n"
         "cancel\n",
         u"DiskLimit",
         {}},
        {"key 2817 down\nkey 2817 down\nkey 2817 space\nok\ntype 3110 500\nok\n",
         u"DiskLimit",
         {0xF4, 0x01, 0, 0}},
    };
    for (const auto& c : cases) {
        userDefaults = true;
        std::vector<BYTE> out(1236);
        const std::string script = first + open + c.steps + "ok\nok\n";
        first.clear();
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()), nullptr), IDOK)
            << script;
        EXPECT_EQ(Data(c.data), c.bytes) << script;
    }
}

// The copy protection's font, as the device mode keeps it, goes through its dialog unchanged
// when the user leaves the font alone: an installed face shows as itself, a face the machine
// lacks shows as the nearest one installed and stays stored.
TEST_F(SheetTest, TheCopyProtectionKeepsItsFontThroughItsDialog) {
    constexpr size_t kFace = 975, kFaceBytes = 32;
    const struct {
        const char* stored;
        const char* shown;
        std::string steps;
    } cases[] = {
        {"Arial", "Liberation Sans", "ok\n"},
        {"Arial", "Liberation Sans", "cancel\n"},
        {"Arial", "Liberation Sans", "scroll 2934 right\nok\n"},
        {"Arial", "Liberation Sans", "ok\nclick 2929\nassert 2948 Liberation Sans\nok\n"},
        {"DejaVu Sans", "DejaVu Sans", "ok\n"},
        {"DejaVu Sans", "DejaVu Sans", "cancel\n"},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> in = Devmode();
        std::fill_n(in.begin() + kFace, kFaceBytes, BYTE{0});
        std::copy_n(c.stored, std::strlen(c.stored), in.begin() + kFace);
        std::vector<BYTE> out(1236);
        const std::string script = "page 1003\nclick 2929\nassert 2948 " + std::string(c.shown) +
                                   "\n" + c.steps + "ok\n";
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << script;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + kFace)), c.stored)
            << script;
    }
}

} // namespace
