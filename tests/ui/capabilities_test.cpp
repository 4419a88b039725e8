// Device capabilities as an application asks them: through the spooler's DeviceCapabilitiesW,
// which loads the printer's interface library and calls its DrvDeviceCapabilities.
#include "tests/ui/ui_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Asks the installed driver for its capabilities through the spooler and compares the answers with
// fixed numbers, with each other, or with state the test has just stored. Apart from the
// unknown-printer check, the questions go through Ask, which names the fixture's printer and by
// default passes no devmode, so the driver answers from what is stored for the printer. Tests that
// depend on state therefore write first, a devmode through StoreDevmode, printer data through
// SetData or sizes in the ini, and ask afterwards. The value -1 means failure and is kept apart
// from 0, which is an ordinary answer such as "no colour" or "no stapling".
constexpr int kError = -1;

class CapabilitiesTest : public UiWorld {
  protected:
    // The cast to LPWSTR only satisfies the signature: depending on the index the driver fills
    // WORDs, POINTs, LONGs, DWORDs or characters. No buffer size is passed, so the caller must
    // have sized the output from an earlier call without one, which returns the count alone.
    int Ask(WORD index, void* output = nullptr, const DEVMODEW* devmode = nullptr) {
        return DeviceCapabilitiesW(printerName.c_str(), nullptr, index, static_cast<LPWSTR>(output),
                                   devmode);
    }
};

TEST_F(CapabilitiesTest, ConstantsAndUnsupportedIndices) {
    struct Case {
        WORD index;
        int expected;
    };
    // DC_SIZE is the public part of the devmode and DC_EXTRA the private part behind it, 220 +
    // 1016 = 1236 bytes in all. The byte offsets in the tests below count from the start of the
    // whole record, so byte 446 is byte 226 of the private part.
    const Case cases[] = {
        {DC_SIZE, 220},
        {DC_EXTRA, 1016},
        {DC_VERSION, 0x401},
        {DC_DRIVER, 0x400},
        {DC_COPIES, 999},
        {DC_ORIENTATION, 90},
        {DC_FILEDEPENDENCIES, 0},
        {DC_PRINTRATEUNIT, PRINTRATEUNIT_PPM},
        {0, kError},
        {34, kError},
        {DC_MANUFACTURER, kError},
        {DC_MODEL, kError},
        {DC_PRINTERMEM, kError},
        {DC_BINADJUST, kError},
        {DC_EMF_COMPLIANT, kError},
        {DC_DATATYPE_PRODUCED, kError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(c.index), c.expected) << "index " << c.index;
}

TEST_F(CapabilitiesTest, UnknownPrinterFailsAtTheSpooler) {
    // Called directly because Ask always names the fixture's own printer.
    EXPECT_EQ(DeviceCapabilitiesW(u"No Such Printer", nullptr, DC_SIZE, nullptr, nullptr), -1);
}

// Each call loads the interface library and frees it again, unless a hold keeps it loaded:
// then it stays the same module, attached once, for every call.
TEST_F(CapabilitiesTest, AHoldKeepsTheLibraryLoadedBetweenCalls) {
    const std::u16string config = ConfigFile();
    EXPECT_EQ(Ask(DC_SIZE), 220);
    // GetModuleHandleW takes no reference, so looking does not itself keep the library loaded;
    // null shows that the call before has freed it.
    EXPECT_EQ(GetModuleHandleW(config.c_str()), nullptr);
    {
        // The inner block limits the hold's life: its destructor must have run before the check
        // after the block can find the library gone.
        const qorv::MachineDriverHold hold(printerName);
        ASSERT_TRUE(hold.held());
        const HMODULE loaded = GetModuleHandleW(config.c_str());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(Ask(DC_SIZE), 220);
        EXPECT_EQ(Ask(DC_COPIES), 999);
        EXPECT_EQ(GetModuleHandleW(config.c_str()), loaded);
    }
    EXPECT_EQ(GetModuleHandleW(config.c_str()), nullptr);
    // A hold on an unknown printer can still be constructed; held() is what tells that it keeps
    // nothing.
    EXPECT_FALSE(qorv::MachineDriverHold(u"No Such Printer").held());
}

TEST_F(CapabilitiesTest, PersonalityWritesTheProductWordOnlyWhenAsked) {
    EXPECT_EQ(Ask(DC_PERSONALITY), 1);
    // One character more than the 32 of the field, filled with 'x', so that both the zero padding
    // up to index 31 and a write past the end would show.
    WCHAR text[33];
    std::fill(std::begin(text), std::end(text), u'x');
    EXPECT_EQ(Ask(DC_PERSONALITY, text), 1);
    EXPECT_EQ(std::u16string(text), u"QORV");
    EXPECT_EQ(text[31], 0);
    EXPECT_EQ(text[32], u'x'); // nothing past the 32 characters
}

TEST_F(CapabilitiesTest, ContextListsAgreeWithEachOther) {
    const int papers = Ask(DC_PAPERS);
    ASSERT_GT(papers, 0);
    // The paper lists are parallel: entry i of the numbers, names and sizes describes the same
    // paper, so their counts must be equal before one index may be used across them.
    EXPECT_EQ(Ask(DC_PAPERNAMES), papers);
    EXPECT_EQ(Ask(DC_PAPERSIZE), papers);
    std::vector<WORD> numbers(static_cast<size_t>(papers));
    std::vector<POINT> sizes(static_cast<size_t>(papers));
    ASSERT_EQ(Ask(DC_PAPERS, numbers.data()), papers);
    ASSERT_EQ(Ask(DC_PAPERSIZE, sizes.data()), papers);
    // A4 is offered, at 210 x 297 mm in tenths of a millimetre.
    bool a4 = false;
    for (int i = 0; i < papers; ++i)
        if (numbers[static_cast<size_t>(i)] == DMPAPER_A4) {
            a4 = true;
            EXPECT_EQ(sizes[static_cast<size_t>(i)].x, 2100);
            EXPECT_EQ(sizes[static_cast<size_t>(i)].y, 2970);
        }
    EXPECT_TRUE(a4);

    const int bins = Ask(DC_BINS);
    ASSERT_GT(bins, 0);
    EXPECT_EQ(Ask(DC_BINNAMES), bins);
    // Each bin name takes a fixed 24 characters, and one guard character follows the last. With 3
    // bins the buffer has 73, and index 72 must still be 'x' after the call.
    std::vector<WCHAR> names(static_cast<size_t>(bins) * 24 + 1, u'x');
    ASSERT_EQ(Ask(DC_BINNAMES, names.data()), bins);
    EXPECT_EQ(names.back(), u'x');

    const int resolutions = Ask(DC_ENUMRESOLUTIONS);
    ASSERT_GT(resolutions, 0);
    // Each resolution is two LONGs, horizontal then vertical, so the buffer needs twice the count.
    std::vector<LONG> pairs(static_cast<size_t>(resolutions) * 2);
    ASSERT_EQ(Ask(DC_ENUMRESOLUTIONS, pairs.data()), resolutions);
    for (LONG dpi : pairs)
        EXPECT_GE(dpi, 150);
}

// The sizes saved in the custom-size slots are listed by the names the user gave them, with
// their own sizes; a slot the user named nothing keeps its own name. The slots' own names were
// listed whatever the user had typed.
TEST_F(CapabilitiesTest, SavedSizesGoByTheNamesTheUserGave) {
    const char16_t* ini = u"C:\\_qorv\\qorvdrv.ini";
    const struct {
        const char16_t* section;
        const char16_t* name;
    } saved[] = {
        {u"FreeSize0us", u"Zero"}, {u"FreeSize1us", nullptr}, {u"FreeSize2us", u"Caf\u00E9 menu"}};
    for (const auto& n : saved) {
        // Without a name the key is not written at all, which leaves slot 1 to fall back on its
        // own name.
        if (n.name) {
            ASSERT_TRUE(WritePrivateProfileStringW(n.section, u"wdmFreeSizeName", n.name, ini));
        }
        // 4724 and 7086 are expected back as 1000 and 1500 tenths of a millimetre, which fits
        // units of 1/1200 inch: 4724 / 1200 * 254 = 999.9. The result has to be rounded, as
        // cutting it off would give 999.
        ASSERT_TRUE(WritePrivateProfileStringW(n.section, u"wdmFreeSizeWidth", u"4724", ini));
        ASSERT_TRUE(WritePrivateProfileStringW(n.section, u"wdmFreeSizeLength", u"7086", ini));
    }
    const int papers = Ask(DC_PAPERS);
    ASSERT_GT(papers, 0);
    std::vector<WORD> numbers(static_cast<size_t>(papers));
    std::vector<POINT> sizes(static_cast<size_t>(papers));
    std::vector<WCHAR> names(static_cast<size_t>(papers) * 64);
    ASSERT_EQ(Ask(DC_PAPERS, numbers.data()), papers);
    ASSERT_EQ(Ask(DC_PAPERSIZE, sizes.data()), papers);
    ASSERT_EQ(Ask(DC_PAPERNAMES, names.data()), papers);
    // Papers 384 to 386 are the slots FreeSize0us to FreeSize2us. Sections count from 0 but the
    // built-in names from 1, so the unnamed slot 1 appears as "Custom size 2".
    const struct {
        WORD paper;
        std::u16string name;
        LONG width, length; // tenths of a millimetre
    } cases[] = {
        {384, u"Zero", 1000, 1500},
        {385, u"Custom size 2", 1000, 1500},
        {386, u"Caf\u00E9 menu", 1000, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        const auto at = static_cast<size_t>(std::find(numbers.begin(), numbers.end(), c.paper) -
                                            numbers.begin());
        // An absent paper gives the index numbers.size(), and going on would read past the end of
        // names and sizes.
        ASSERT_LT(at, numbers.size());
        // Names lie 64 characters apart whatever their length, so the name of entry 2 starts at
        // character 128.
        EXPECT_EQ(std::u16string(&names[at * 64]), c.name);
        EXPECT_EQ(sizes[at].x, c.width);
        EXPECT_EQ(sizes[at].y, c.length);
    }
}

TEST_F(CapabilitiesTest, FieldsComeFromTheMergedDevmode) {
    const int fields = Ask(DC_FIELDS);
    // Must be checked as well as the bits: -1 has every bit set, so a failed call would pass both
    // of the tests that follow.
    EXPECT_NE(fields, kError);
    EXPECT_NE(fields & DM_PAPERSIZE, 0);
    EXPECT_NE(fields & DM_ORIENTATION, 0);
}

TEST_F(CapabilitiesTest, ExtentsAreWidthAndLengthInTenthsOfAMillimetre) {
    // Both extents come packed in one value, width in the low word and length in the high word.
    // The cast to DWORD makes the shift unsigned and lets -1 compare equal to GDI_ERROR.
    const auto minimum = static_cast<DWORD>(Ask(DC_MINEXTENT));
    const auto maximum = static_cast<DWORD>(Ask(DC_MAXEXTENT));
    ASSERT_NE(minimum, GDI_ERROR);
    EXPECT_LT(minimum & 0xFFFF, maximum & 0xFFFF);
    EXPECT_LT(minimum >> 16, maximum >> 16);
}

TEST_F(CapabilitiesTest, NupWithoutLocksOffersEveryLayout) {
    DWORD pages[8] = {};
    EXPECT_EQ(Ask(DC_NUP), 5);
    ASSERT_EQ(Ask(DC_NUP, pages), 5);
    const DWORD expected[] = {1, 2, 4, 9, 16};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pages[i], expected[i]);
    // Five values were announced, so the sixth place must keep the zero it started with.
    EXPECT_EQ(pages[5], 0u);
}

TEST_F(CapabilitiesTest, NupLockedToTheStoredLayout) {
    std::vector<BYTE> devmode = InstallDriverDefault();
    struct Case {
        BYTE locks; // rdmLock000InfoBit: bit 3 N-up kind, bit 4 every kind
        BYTE layout;
        std::vector<DWORD> expected;
    };
    // The stored layout is an index into 1, 2, 4, 9, 16. Locked by bit 3, index 2 leaves one page
    // or four, and index 0 gives 1 once, not twice. With bit 4 set the list stays whole, even when
    // bit 3 is set too.
    const Case cases[] = {
        {0x08, 2, {1, 4}},
        {0x08, 0, {1}},
        {0x08, 7, {1}}, // a layout outside the table: only one page a sheet, counted as written
        {0x18, 2, {1, 2, 4, 9, 16}},
        {0x10, 2, {1, 2, 4, 9, 16}},
    };
    for (const Case& c : cases) {
        devmode[446] = c.layout;
        StoreDevmode(devmode);
        SetData(u"rdmLock000InfoBit", REG_BINARY, {c.locks});
        DWORD pages[8] = {};
        const int n = Ask(DC_NUP, pages);
        // The count asked for without a buffer must match the one returned while writing, since
        // callers size their buffer by it.
        EXPECT_EQ(Ask(DC_NUP), n) << int(c.locks) << "/" << int(c.layout);
        ASSERT_EQ(n, static_cast<int>(c.expected.size())) << int(c.locks) << "/" << int(c.layout);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(pages[i], c.expected[i]);
    }
}

TEST_F(CapabilitiesTest, ColorDeviceFollowsTheMachineTypeAndTheColourLock) {
    std::vector<BYTE> devmode = InstallDriverDefault();
    struct Case {
        BYTE machineType; // byte 810, bit 0 colour machine
        SHORT dmColor;
        BYTE lock; // rdmLock001InfoBit, bit 0 colour locked
        int expected;
    };
    // A machine without colour answers 0 whatever is stored. On a colour machine the stored
    // monochrome counts only while colour is locked; unlocked, the user can still switch, so the
    // answer stays 1.
    const Case cases[] = {
        {0x01, DMCOLOR_COLOR, 0, 1},      {0x00, DMCOLOR_COLOR, 0, 0},
        {0x01, DMCOLOR_COLOR, 1, 1},      {0x01, DMCOLOR_MONOCHROME, 1, 0},
        {0x01, DMCOLOR_MONOCHROME, 0, 1},
    };
    for (const Case& c : cases) {
        devmode[810] = c.machineType;
        std::memcpy(&devmode[offsetof(DEVMODEW, dmColor)], &c.dmColor, sizeof(SHORT));
        StoreDevmode(devmode);
        SetData(u"rdmLock001InfoBit", REG_BINARY, {c.lock});
        EXPECT_EQ(Ask(DC_COLORDEVICE), c.expected)
            << int(c.machineType) << "/" << c.dmColor << "/" << int(c.lock);
    }
}

TEST_F(CapabilitiesTest, ColorDeviceOfAForeignStoredDevmodeIsAnError) {
    std::vector<BYTE> devmode = InstallDriverDefault();
    devmode[220] = 'X'; // no longer this driver's private part
    // Flipping every bit changes the byte whatever value the driver's default has there.
    devmode[349] ^= 0xFF;
    StoreDevmode(devmode);
    // A stored devmode the driver does not recognise gives an error, not 0, which would read as a
    // monochrome device.
    EXPECT_EQ(Ask(DC_COLORDEVICE), kError);
}

// Stapling needs the finisher: without it only the "off" row of the staple command is left,
// which is no way of stapling.
TEST_F(CapabilitiesTest, StapleOnlyWithTheFinisher) {
    SetUpPrinterData();
    SetData(u"Fin2000", REG_BINARY, {0, 0, 0, 0});
    EXPECT_EQ(Ask(DC_STAPLE), 0);
    SetData(u"Fin2000", REG_BINARY, {1, 0, 0, 0});
    EXPECT_EQ(Ask(DC_STAPLE), 1);
}

TEST_F(CapabilitiesTest, DuplexFromPrinterData) {
    EXPECT_EQ(Ask(DC_DUPLEX), kError); // never written
    SetData(u"Duplex", REG_BINARY, {1, 0, 0, 0});
    EXPECT_EQ(Ask(DC_DUPLEX), 1);
    SetData(u"Duplex", REG_BINARY, {0, 0, 0, 0});
    EXPECT_EQ(Ask(DC_DUPLEX), 0);
    // Duplex still holds 0 from the step before, so the answer 1 here comes from the lock bit
    // alone.
    SetData(u"rdmLock000InfoBit", REG_BINARY, {0x20}); // duplex locked
    EXPECT_EQ(Ask(DC_DUPLEX), 1);
}

} // namespace
