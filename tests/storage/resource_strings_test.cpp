// Resource strings of a context: the region's resource library, live values, fixed-point
// numbers with the region's separator; and the texts that ItemSetValueOrText writes.
#include "tests/storage/settings_file_fixture.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/symbol_rows.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/resource_strings.h"
#include "common/storage/size_controls.h"
#include "tests/support/paths.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

class ResourceStringsTest : public SettingsFileTest {
  protected:
    // The test module stands in for the region's resource library ("Hello" is string 1,
    // "Second" string 2).
    void InstallResourceLibrary() {
        const std::u16string path = PathGetRegionResource(ctx_);
        ASSERT_FALSE(path.empty());
        const auto target = qorv::MachineHostPath(path);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        // The installed library is a link to the build's one: replaced, not written through.
        std::filesystem::remove(target);
        std::filesystem::copy_file(std::filesystem::path(TestBinDir()) / "testmod.so", target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::u16string Load(unsigned id, int live = 1) {
        WCHAR text[256] = {};
        ResLoadString(ctx_, id, text, 256, live);
        return text;
    }
};

TEST_F(ResourceStringsTest, TextItemsReceiveTheResourceTextAndAreMarkedChanged) {
    InstallResourceLibrary();
    ItemSetResourceStringLoader(ResLoadLiveString);
    SettingItem* item = ItemFind(ctx_, Key::rdmOwnerName); // an ANSI text item
    ASSERT_NE(item, nullptr);
    item->state &= ~ITEM_FLAG_CHANGED_MASK;
    ctx_->work->dirty = 0;
    EXPECT_EQ(ItemSetValueOrText(ctx_, Key::rdmOwnerName, 2), 1);
    EXPECT_EQ(Text(Key::rdmOwnerName), u"Second");
    EXPECT_NE(item->state & ITEM_FLAG_CHANGED_MASK, 0u);
    EXPECT_EQ(ctx_->work->dirty, 1);
    // A string the library lacks empties the text.
    EXPECT_EQ(ItemSetValueOrText(ctx_, Key::rdmOwnerName, 999), 1);
    EXPECT_EQ(Text(Key::rdmOwnerName), u"");
    // Non-text items take the value as their option.
    EXPECT_EQ(ItemSetValueOrText(ctx_, Key::dmCopies, 5), 1);
    EXPECT_EQ(Value(Key::dmCopies), 5u);
    ItemSetResourceStringLoader(nullptr);
}

TEST_F(ResourceStringsTest, LiveValuesFollowTheString) {
    InstallResourceLibrary();
    EXPECT_EQ(Load(1), u"Hello"); // no live values
    SetText(Key::wdmPrintPostTray1Name, u"Bypass");
    EXPECT_EQ(Load(29), u":Bypass");
    EXPECT_EQ(Load(29, 0), u"");
    // The custom paper's width and length in tenths of a millimetre after the loaded text (no
    // unit names in the test library).
    Set(Key::rdmDspUnit, 0);
    ItemSetOptionById(ctx_, Key::rdmPaperFreeSizeWidth, 9921);
    ItemSetOptionById(ctx_, Key::rdmPaperFreeSizeLength, 14031);
    EXPECT_EQ(Load(752), u"(210.0 x 297.0)");
    Set(Key::rdmDspUnit, 1);
    ItemSetOptionById(ctx_, Key::rdmPaperFreeSizeWidth, 10200);  // 8.50 in
    ItemSetOptionById(ctx_, Key::rdmPaperFreeSizeLength, 13200); // 11.00 in
    EXPECT_EQ(Load(752), u"(8.50 x 11.00)");
}

TEST_F(ResourceStringsTest, FixedPointAndDecimalComma) {
    struct Row {
        DWORD scale;
        LONG value;
        const char16_t* text;
    } rows[] = {{10000, 123456, u"12.3456"}, {1, 123456, u"123456"}, {100000, 123456, u"123456"},
                {10, 2970, u"297.0"},        {100, 850, u"8.50"},    {10, -15, u"-1.5"},
                {100, -5, u"-0.05"}};
    Set(Key::rdmLanguageID, 1); // us: a decimal point
    for (const Row& r : rows) {
        WCHAR text[32] = {};
        ResFormatFixedPoint(text, r.scale, r.value, ctx_);
        EXPECT_EQ(std::u16string(text), r.text) << r.scale;
    }
    WCHAR named[] = u"No.1 (210.0 x 297.0";
    ResUseDecimalComma(named);
    EXPECT_EQ(std::u16string(named), u"No.1 (210,0 x 297,0");
    WCHAR plain[] = u"1.5.2";
    ResUseDecimalComma(plain);
    EXPECT_EQ(std::u16string(plain), u"1,5,2");
}

// The installed region library of the model: English texts of the core's strings and of the
// papers, bins and media types (their option values are their string ids).
TEST_F(ResourceStringsTest, TheRegionLibraryOfTheModelHasEnglishTexts) {
    struct Case {
        unsigned id;
        const char16_t* text;
    };
    for (const Case& c :
         {Case{153, u"mm"}, Case{154, u"in"}, Case{41, u"A4"}, Case{44, u"Japanese Postcard"},
          Case{602, u"Tray 1"}, Case{9262, u"Thick 1"}, Case{109, u"Custom size 1"},
          Case{13708, u"Custom media 1"}, Case{262, u"Download as outlines"},
          Case{263, u"Download as bitmaps"}, Case{920, u"All files (*.*)"}})
        EXPECT_EQ(Load(c.id, 0), c.text) << c.id;
    EXPECT_EQ(Load(565, 0), u"Profile 1");
}

// Option names read as words: short everyday words are not kept in capitals as paper and
// standard names are, and the header and footer's places and forms have names, not numbers.
TEST_F(ResourceStringsTest, OptionNamesReadAsWords) {
    struct Case {
        unsigned id;
        const char16_t* text;
    };
    for (const Case& c :
         {Case{3030, u"Top right"}, Case{3047, u"Top left"}, Case{3065, u"Top right"},
          Case{3027, u"Off"}, Case{3057, u"Number only (1)"}, Case{3061, u"P. 1"},
          Case{3038, u"YYYY/MM/DD"}})
        EXPECT_EQ(Load(c.id, 0), c.text) << c.id;
    for (const ValueSymbol& v : qorv::catalogue::kOptionSymbols) {
        const std::u16string text = Load(v.value, 0);
        for (const char16_t* shouting : {u"TOP", u"TWO", u"TAB", u"ALL", u"ONE"})
            EXPECT_EQ(text.find(shouting), std::u16string::npos) << v.name;
    }
}

// The memory sizes of the options dialog read as a user writes them; the stored value stays in
// megabytes.
TEST_F(ResourceStringsTest, MemorySizesReadInMegabytesAndGigabytes) {
    struct Case {
        int64_t megabytes;
        const char16_t* text;
    };
    for (const Case& c : {Case{64, u"64 MB"}, Case{768, u"768 MB"}, Case{1024, u"1 GB"},
                          Case{1536, u"1.5 GB"}, Case{8192, u"8 GB"}}) {
        SCOPED_TRACE(c.megabytes);
        unsigned value = 0;
        for (const ValueSymbol& v : qorv::catalogue::kOptionSymbols)
            if (v.itemId == Key::rdmPrinterMemory && v.number == c.megabytes)
                value = v.value;
        ASSERT_NE(value, 0u);
        EXPECT_EQ(Load(value, 0), c.text);
    }
}

// A string id names one thing. An option's value is the id of its name, so two options that
// mean different choices must not share a value, nor may an option take an id the driver reads
// for a text of its own (the file dialogs' filters and titles, the custom sizes' names, the
// names the settings interface gives options): one of the two would show the other's text.
// Options kept as their numbers (the value is the number, with no value map) name no string,
// nor do bitmap ids.
TEST_F(ResourceStringsTest, NoStringIdNamesTwoThings) {
    std::map<unsigned, std::set<std::string>> meanings;
    auto claim = [&](const ValueSymbol& v) {
        const std::string name(v.name);
        if (name.rfind("IDB_", 0) == 0)
            return;
        const SettingItem* item = ItemFind(ctx_, v.itemId);
        if (static_cast<int64_t>(v.value) == v.number && item &&
            !(item->extra && item->extra->valueMap))
            return;
        // A tray's source name and its bin name mean the same tray.
        const std::string source = "IDS_SOURCE_";
        meanings[v.value].insert(name.rfind(source, 0) == 0 ? name.substr(source.size())
                                                              : name.substr(name.find('_') + 1));
    };
    for (const ValueSymbol& v : qorv::catalogue::kOptionSymbols)
        claim(v);
    for (const ValueSymbol& v : qorv::catalogue::kResourceSymbols)
        claim(v);
    for (const auto& [id, names] : meanings)
        EXPECT_EQ(names.size(), 1u) << "string " << id << " names " << *names.begin() << " and "
                                    << *names.rbegin();

    // The file dialogs' filters and titles, the custom paper and print sizes' names.
    std::set<unsigned> own = {376,  377,  433,  918,  920,  917, 5002,
                              5003, 5004, 5008, 5009, 5010, 752, 753};
    for (unsigned option = 1; option < 0x10000; ++option)
        if (const unsigned text = ResOptionTextId(option))
            own.insert(text);
    EXPECT_GT(own.size(), 50u);
    for (unsigned id : own)
        EXPECT_EQ(meanings.count(id), 0u)
            << "string " << id << " is the driver's own text and the name of "
            << *meanings[id].begin();
}

// A bitmap file is taken only with the 40-byte information header; the handle stays open.
TEST_F(ResourceStringsTest, BitmapFilesNeedTheInformationHeader) {
    struct Case {
        const char16_t* name;
        uint8_t headerSize; // 0: no file
        int taken;
    };
    for (const Case& c :
         {Case{u"info.bmp", 40, 1}, Case{u"core.bmp", 12, 0}, Case{u"missing.bmp", 0, 0}}) {
        const std::u16string path = DataFile(c.name);
        if (c.headerSize) {
            std::string bytes = "BM" + std::string(12, '\0');
            bytes += std::string{static_cast<char>(c.headerSize), 0, 0, 0};
            bytes += std::string(36, '\0');
            WriteFile(path, bytes);
        }
        HFILE file = 12345;
        EXPECT_EQ(ResOpenBitmapFile(path.c_str(), &file), c.taken) << qorv::MachineUtf8(c.name);
        if (c.taken) {
            BYTE next[2] = {};
            EXPECT_EQ(_lread(file, next, 2), 2u); // positioned after the size field
            EXPECT_EQ(_lclose(file), 0);
        } else {
            EXPECT_EQ(file, HFILE_ERROR);
        }
    }
}

TEST_F(ResourceStringsTest, CustomSizeLimitsPerTrayAndControl) {
    Set(Key::rdmDspUnit, 0);
    DWORD high = 0, low = 0;
    ASSERT_EQ(ExtGetFreeSizeLimits(ctx_, 4, 1, &high, &low, 1), 1);
    // Whole tenths of a millimetre inside 6,992-59,526 dots.
    EXPECT_LE(high, 59526u);
    EXPECT_GT(
        ItemDisplayUnitToDots(ctx_, 0, static_cast<LONG>(ItemDotsToDisplayUnit(ctx_, 0, high) + 1)),
        59526u);
    EXPECT_GE(low, 6992u);
    EXPECT_EQ(ExtGetFreeSizeLimits(ctx_, 5, 1, &high, &low, 1), 0); // no row for tray 5

    // Page 1041 with the input size: the custom paper's tray and orientation.
    ctx_->currentPage = 1041;
    Set(Key::wdmInputFreeSizeType, 1);
    Set(Key::rdmPaperFreeSizeTray, 4);
    Set(Key::rdmPaperFreeSizeOrient, 2);
    GroupMember length{};
    length.controlId = 2682;
    GroupMember width{};
    width.controlId = 2689;
    GroupMember other{};
    other.controlId = 2000;
    DWORD lo = 0, hi = 0;
    ASSERT_TRUE(ItemGetNodeRangeInDisplayUnit(ctx_, &length, &lo, &hi));
    EXPECT_EQ(lo, 1480u); // 6,992 dots are 147.97 mm: 148.0 is the first whole tenth inside
    EXPECT_LE(ItemDisplayUnitToDots(ctx_, 0, static_cast<LONG>(hi)), 14410u);
    ASSERT_TRUE(ItemGetNodeRangeInDisplayUnit(ctx_, &width, &lo, &hi));
    EXPECT_EQ(ExtGetFreeSizeControlLimits(ctx_, &other, &hi, &lo), 0);
    ctx_->currentPage = 1001;
    EXPECT_EQ(ExtGetFreeSizeControlLimits(ctx_, &length, &hi, &lo), 0);
    EXPECT_FALSE(ItemGetNodeRangeInDisplayUnit(ctx_, &other, &lo, &hi)); // no numeric item
}

// In hundredths of an inch on the input page, tray 4 fed turned (orientation 2): the controls
// take 583-1201 for both sides; the size items' own ranges are 6,992-56,693 dots (length) and
// 4,252-15,118 dots (width).
TEST_F(ResourceStringsTest, InchSizeClampedIntoTheSizeControls) {
    Set(Key::rdmDspUnit, 1);
    ctx_->currentPage = 1041;
    Set(Key::wdmInputFreeSizeType, 1);
    Set(Key::rdmPaperFreeSizeTray, 4);
    Set(Key::rdmPaperFreeSizeOrient, 2);
    struct Case {
        uint32_t lengthDots, widthDots;
        uint64_t length, width; // rdmPaperINCHLength and rdmPaperINCHWidth afterwards
    };
    const Case cases[] = {
        {20000, 5000, 1201, 583}, // 1,667 and 417 are moved to the controls' limits
        {10000, 3000, 834, 250},  // 3,000 dots lie below the width item's range: kept
        {7200, 14400, 600, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthDots);
        Set(Key::rdmPaperFreeSizeLength, c.lengthDots);
        Set(Key::rdmPaperFreeSizeWidth, c.widthDots);
        ExtClampInchPaperSize(ctx_);
        EXPECT_EQ(ItemGetValue(ctx_, Key::rdmPaperINCHLength, nullptr), c.length);
        EXPECT_EQ(ItemGetValue(ctx_, Key::rdmPaperINCHWidth, nullptr), c.width);
    }

    // A disabled first control gives way to the next; without any, nothing changes.
    OptionGroup* page = ItemFindGroup(ctx_, 1041);
    ASSERT_NE(page, nullptr);
    GroupMember* first = ItemFindMemberByControlId(ctx_, page, 2682);
    ASSERT_NE(first, nullptr);
    first->state = 1;
    ASSERT_NE(ExtFindSizeControl(ctx_, page, 1), nullptr);
    EXPECT_EQ(ExtFindSizeControl(ctx_, page, 1)->controlId, 2683);
    for (unsigned id : {2683u, 2684u})
        ItemFindMemberByControlId(ctx_, page, id)->state = 2;
    EXPECT_EQ(ExtFindSizeControl(ctx_, page, 1), nullptr);
    Set(Key::rdmPaperINCHLength, 7);
    ExtClampInchPaperSize(ctx_);
    EXPECT_EQ(ItemGetValue(ctx_, Key::rdmPaperINCHLength, nullptr), 7u);
    EXPECT_EQ(ExtFindModelSizeLimits(ctx_), nullptr); // the build has no model's own table
}

// A custom-size slot's string is the slot's name and its size within its tray's limits, with
// the region's decimal separator after the name.
TEST_F(ResourceStringsTest, ASlotStringNamesTheSlotAndItsSize) {
    Set(Key::rdmDspUnit, 0);
    FreeSizeRow& slot = ctx_->work->freeSizes[2];
    std::memcpy(slot.userName, "No.3", 5);
    slot.tray = 4;
    slot.orientation = 1;
    struct Case {
        uint64_t region;
        int32_t width, length; // dots
        const char16_t* text;
    };
    for (const Case& c : {Case{1, 9921, 14031, u"No.3(210.0 x 297.0mm)"},
                          Case{2, 9921, 14031, u"No.3(210,0 x 297,0mm)"},
                          Case{1, 20000, 14031, u"No.3(305.0 x 297.0mm)"}}) {
        Set(Key::rdmLanguageID, c.region);
        slot.width = c.width;
        slot.length = c.length;
        EXPECT_EQ(Load(111), c.text);
    }
    // A slot the user gave no name keeps the slot's own.
    slot.userName[0] = 0;
    slot.width = 9921;
    EXPECT_EQ(Load(111), u"Custom size 3(210.0 x 297.0mm)");
}

// The allowed range of the size being edited: the limits of the page's tray and feed in whole
// display units, metric ones without a trailing ".0"; on other pages zeros.
TEST_F(ResourceStringsTest, RangeStringsGiveTheEditedSizesLimits) {
    Set(Key::rdmLanguageID, 1);
    Set(Key::wdmFreeSizeTray, 4);
    Set(Key::wdmFreeSizeOrient, 1);
    struct Case {
        int16_t page;
        uint64_t unit;
        unsigned id;
        const char16_t* text;
    };
    for (const Case& c :
         {Case{1017, 0, 13275, u"Width 90 to 305"}, Case{1017, 1, 13275, u"Width 3.55 to 12.01"},
          Case{1017, 0, 13273, u"Length 148 to 1260"}, Case{1001, 0, 13275, u"Width 0 to 0"},
          Case{1001, 1, 13273, u"Length 0.00 to 0.00"}}) {
        ctx_->currentPage = c.page;
        Set(Key::rdmDspUnit, c.unit);
        EXPECT_EQ(Load(c.id), c.text) << c.page << " " << c.unit << " " << c.id;
    }
}

// A resource library that is not there yet is looked for again at the next string.
TEST_F(ResourceStringsTest, AMissingLibraryIsLookedForAgain) {
    const std::u16string path = PathGetRegionResource(ctx_);
    std::filesystem::remove(qorv::MachineHostPath(path));
    EXPECT_EQ(Load(1, 0), u"");
    EXPECT_EQ(ResLoadUiDll(ctx_), nullptr);
    InstallResourceLibrary();
    EXPECT_EQ(Load(1, 0), u"Hello");
}

} // namespace
