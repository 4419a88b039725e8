/*
 * Ties what the item functions return to the raw bytes behind them, for numbers, single bits,
 * pointers and text. Most tests write through a key, then look both at the value read back and at
 * the buffer through a byte pointer, so a wrong offset shows even when write and read agree with
 * each other. Writes also leave traces in the context, a dirty mark and a change word, and several
 * tests check these beside the value. Later tests cover values that depend on other settings: the
 * two scale percentages, and the option maps that switch with orientation, N-up and binding.
 */
#include "tests/support/context_fixture.h"

#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/catalogue/key_ids.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A level-4 context given a settings buffer laid out as the driver lays it out.
class ItemValuesTest : public ContextTest {
  protected:
    // The base fixture goes first, then the context, then its buffer. A fatal failure here makes
    // gtest skip the test body, so the tests use ctx without checking it again.
    void SetUp() override {
        ContextTest::SetUp();
        ctx = Create(4, kClientUi);
        ASSERT_NE(ctx, nullptr);
        buffer = AttachBuffer(ctx);
        bytes = reinterpret_cast<BYTE*>(buffer);
    }
    // Undoes SetUp in reverse: the context goes before the base fixture is torn down. Contexts
    // that a test creates itself are not covered and must be released there.
    void TearDown() override {
        CtxRelease(ctx, kReleaseFree);
        ContextTest::TearDown();
    }
    // Copies the whole buffer, so comparing two copies catches a stray write at any offset, not
    // just at the key under test.
    std::vector<BYTE> Bytes() const {
        return std::vector<BYTE>(bytes, bytes + sizeof(SettingsBuffer));
    }

    SettingsContext* ctx = nullptr;
    SettingsBuffer* buffer = nullptr;
    // Same memory as buffer, seen as bytes; a write through either one is visible to the other and
    // to the item functions.
    BYTE* bytes = nullptr;
};

// Offsets in the table below are the area's start plus the place inside it: key 916 sits at 6500 +
// 60 = 6560. Area 1 values are given straight from the start of the buffer.
constexpr size_t kArea2 = 1236; // buffer offsets of storage areas 2 and 3
constexpr size_t kArea3 = 6500;

// A write lands in the key's bytes, little-endian and cut to its width; the read gives the
// typed value back (signed widths as the 32-bit pattern of their sign extension).
TEST_F(ItemValuesTest, ReadsAndWritesByTypeCodeAndArea) {
    // The written values are mostly too wide on purpose. Key 37 gets 0x1FF, keeps the byte 0xFF,
    // and reads as -1 widened to 32 bits, 0xFFFFFFFF, with the upper half of the 64-bit result
    // zero. Key 35 keeps 0xAC, whose top bit is also set, but is unsigned and so reads as 0xAC.
    struct Case {
        unsigned key;
        uint64_t written;
        uint64_t read;
        size_t at; // buffer offset of the value
        std::vector<BYTE> stored;
    } cases[] = {
        {7, 0xFFFF, 0xFFFFFFFFu, 76, {0xFF, 0xFF}},                             // s16, area 1
        {7, 2, 2, 76, {0x02, 0x00}},                                            //
        {37, 0x1FF, 0xFFFFFFFFu, 370, {0xFF}},                                  // s8
        {37, 0x7F, 0x7F, 370, {0x7F}},                                          //
        {35, 0x1AC, 0xAC, 368, {0xAC}},                                         // u8
        {89, 0x12345, 0x2345, 442, {0x45, 0x23}},                               // u16
        {6, 0x123456789ull, 0x23456789, 72, {0x89, 0x67, 0x45, 0x23}},          // u32
        {10001, 0x1FE, 0xFE, kArea2 + 0, {0xFE}},                               // u8, area 2
        {10004, 0xFFFE, 0xFFFFFFFEu, kArea2 + 12, {0xFE, 0xFF}},                // s16, area 2
        {916, 0xCAFEF00Du, 0xCAFEF00Du, kArea3 + 60, {0x0D, 0xF0, 0xFE, 0xCA}}, // u32, area 3
        {918, 0x10003, 3, kArea3 + 68, {0x03, 0x00}},                           // u16, area 3
    };
    // The rows share one buffer, and keys 7 and 37 occur twice: the 2 written to key 7 must also
    // replace the high 0xFF left by the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(ItemSetValue(ctx, c.key, c.written), 1);
        EXPECT_EQ(ItemGetValue(ctx, c.key, nullptr), c.read);
        EXPECT_EQ(std::vector<BYTE>(bytes + c.at, bytes + c.at + c.stored.size()), c.stored);
    }
}

// Starts with class 4 already raised. The item's 0x1000008 masked with 0x11F0000 leaves 0x1000000,
// which joins the 4 to give 0x1000004; the item's 8 is dropped and does not displace the 4.
TEST_F(ItemValuesTest, AWriteMarksTheItemAndTheContextAndRaisesItsChangeClasses) {
    SettingItem* item = nullptr;
    // Called for its third argument, which hands back the item found for the key; the value itself
    // is ignored.
    ItemGetValue(ctx, Key::dmCopies, &item);
    ASSERT_NE(item, nullptr);
    item->changeClasses = 0x1000008; // only the bits of mask 0x11F0000 count
    ItemRaiseChangeFlags(ctx, 0x4);
    ASSERT_EQ(ItemSetValue(ctx, Key::dmCopies, 3), 1);
    EXPECT_EQ(item->state & ITEM_FLAG_CHANGED_MASK, 1u);
    EXPECT_EQ(ctx->work->dirty, 1);
    EXPECT_EQ(ItemGetChangeFlags(ctx), 0x1000004u);
}

TEST_F(ItemValuesTest, SnapshotWritesTouchOnlyTheSnapshot) {
    std::vector<BYTE> before = Bytes();
    ASSERT_EQ(ItemSetSnapshotValue(ctx, Key::dmCopies, 7), 1);
    EXPECT_EQ(ItemGetSnapshotValue(ctx, Key::dmCopies, nullptr), 7u);
    // The buffer still reads 0 while the snapshot reads 7, so the two reads cannot be sharing
    // storage.
    EXPECT_EQ(ItemGetValue(ctx, Key::dmCopies, nullptr), 0u);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(ctx->work->dirty, 0);
    EXPECT_EQ(ItemFind(ctx, Key::dmCopies)->state & ITEM_FLAG_CHANGED_MASK, 0u);

    DmFixPrivateSizes(ctx->work->lockCopy);
    // Putting the snapshot back to 0 leaves the lock copy as the one place that can yield the 5
    // expected below.
    ItemWriteSnapshot(ctx, ItemFind(ctx, Key::dmCopies), 0); // the lock copy is read only here
    // Stores 5 little-endian straight at dmCopies' offset, 86, bypassing the item functions.
    std::memcpy(reinterpret_cast<BYTE*>(ctx->work->lockCopy) + 86, "\x05\x00", 2);
    EXPECT_EQ(ItemGetLockValue(ctx, Key::dmCopies, nullptr), 5u);
}

// Every bit key of the catalogue changes only its own bit of its word, in every byte of it.
TEST_F(ItemValuesTest, BitKeysChangeOnlyTheirOwnBit) {
    int checked = 0;
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        SettingItem& item = ctx->itemTable->items[i];
        uint32_t code = ItemTypeCode(item.typeWord);
        if (!ItemTypeIsBit(code)) {
            continue;
        }
        SCOPED_TRACE(item.id);
        BYTE* word = ItemCurrentAddress(ctx, &item);
        ASSERT_NE(word, nullptr);
        // Bit type codes are consecutive, so the distance from the first one is the bit's number
        // in its 32-bit word.
        const uint32_t bit = 1u << (code - ITEM_TYPE_BIT_FIRST);
        // Each byte of the pattern has four set and four clear bits, so a store that clobbers a
        // neighbouring byte shows. Where the item's own bit is already set, the first write must
        // leave the word as it is and the second must clear it.
        const uint32_t pattern = 0xA55A3CC3u;
        StoreLe32(word, pattern);
        // Not 1 on purpose: a bit item holds only on or off, so 5 has to come back as 1.
        ItemWrite(ctx, &item, 5);
        EXPECT_EQ(ItemReadCurrent(ctx, &item), 1u);
        EXPECT_EQ(LoadLe32(word), pattern | bit);
        ItemWrite(ctx, &item, 0);
        EXPECT_EQ(ItemReadCurrent(ctx, &item), 0u);
        EXPECT_EQ(LoadLe32(word), pattern & ~bit);
        // Clears the pattern so that it does not stay in the buffer for the items that follow.
        StoreLe32(word, 0);
        ++checked;
    }
    // Without this the test would pass even if the loop skipped all items.
    EXPECT_GT(checked, 500);
}

// The value written is nonzero, so a store for an unknown id would show up when the buffer is
// compared. The write by option has to refuse these ids as well.
TEST_F(ItemValuesTest, UnknownKeysReadZeroAndWriteNothing) {
    std::vector<BYTE> before = Bytes();
    for (unsigned id : {0u, 1561u, 1994u, 1995u, 9999u, 10000u, 10435u, 65535u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ItemGetValue(ctx, id, nullptr), 0u);
        EXPECT_EQ(ItemSetValue(ctx, id, 0x12345678), 0);
        EXPECT_EQ(ItemSetOptionById(ctx, id, 41), 0);
    }
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(ctx->work->dirty, 0);
}

// The context gets no AttachBuffer call. A refused write returns 0 and must not set the dirty
// mark, since nothing was changed.
TEST_F(ItemValuesTest, AContextWithoutSettingsBufferReadsZeroAndWritesNothing) {
    SettingsContext* bare = Create(4, kClientUi, 0, Printer(), u"Bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(ItemSetValue(bare, Key::dmCopies, 3), 0);
    EXPECT_EQ(ItemGetValue(bare, Key::dmCopies, nullptr), 0u);
    EXPECT_EQ(bare->work->dirty, 0);
    // TearDown releases only ctx, so this second context has to be released here.
    CtxRelease(bare, kReleaseFree);
}

TEST_F(ItemValuesTest, PointerKeysLiveInTheirSlotsAndMarkNothing) {
    // Only the address is used, as a pointer value to store; the contents are never read.
    int block = 0;
    for (unsigned key :
         {Key::rdmFontTable, Key::rdmDeviceFont, Key::rdmOptionFont, Key::rdmInstOptionFont}) {
        SCOPED_TRACE(key);
        SettingItem* item = ItemFind(ctx, key);
        // A class inside the mask 0x11F0000, which a write to a number such as dmCopies would
        // raise. The change word staying 0 below therefore shows that pointer writes skip the
        // marking.
        item->changeClasses = 0x10000;
        std::vector<BYTE> before = Bytes();
        ASSERT_EQ(ItemSetValue(ctx, key, reinterpret_cast<uint64_t>(&block)), 1);
        EXPECT_EQ(ItemGetValue(ctx, key, nullptr), reinterpret_cast<uint64_t>(&block));
        EXPECT_EQ(ctx->work->dirty, 0);
        EXPECT_EQ(ItemGetChangeFlags(ctx), 0u);
        EXPECT_EQ(item->state & ITEM_FLAG_CHANGED_MASK, 0u);
        // Only the eight bytes of the key's slot changed (slots at 1584, 1592, 1600, 1608).
        size_t slot = 1584 + 8 * static_cast<size_t>(key == Key::rdmDeviceFont       ? 1
                                                     : key == Key::rdmOptionFont     ? 2
                                                     : key == Key::rdmInstOptionFont ? 3
                                                                                     : 0);
        // Compared byte by byte, leaving out the slot itself, so that a failure names the offset
        // that was touched.
        std::vector<BYTE> after = Bytes();
        for (size_t i = 0; i < after.size(); ++i) {
            if (i < slot || i >= slot + 8) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
            }
        }
        // Takes the address of the local out of the slot before the next key and before the
        // context is released.
        ItemSetValue(ctx, key, 0);
    }
}

// The horizontal write comes last because it is the one that may carry the other: under type 1 the
// vertical value goes from 100 to 150, under types 2 and 0 it stays at 100.
TEST_F(ItemValuesTest, HorizontalScaleCarriesTheVerticalOneOnlyForScaleType1) {
    struct Case {
        uint64_t scaleType;
        uint64_t vertical;
    } cases[] = {{1, 150}, {2, 100}, {0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleType);
        ItemSetValue(ctx, Key::rdmScaleV, 100);
        ItemSetValue(ctx, Key::rdmScaleType, c.scaleType);
        ItemSetValue(ctx, Key::rdmScaleH, 150);
        EXPECT_EQ(ItemGetValue(ctx, Key::rdmScaleH, nullptr), 150u);
        EXPECT_EQ(ItemGetValue(ctx, Key::rdmScaleV, nullptr), c.vertical);
    }
}

// Going back from scaling apart to one percentage brings the length percentage to the width
// one: it stayed at what was typed apart, and the job scaled the length by it under a zoom.
TEST_F(ItemValuesTest, ScalingByPercentBringsTheLengthToTheWidth) {
    const struct {
        uint64_t scaleType;
        uint64_t vertical;
    } cases[] = {{1, 80}, {2, 150}, {3, 150}, {0, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaleType);
        // Type 3 has to be set before the percentages. The first row leaves type 1 behind, under
        // which writing 80 to the width would carry the length along and spoil the 150 set just
        // before.
        ItemSetValue(ctx, Key::rdmScaleType, 3);
        ItemSetValue(ctx, Key::rdmScaleV, 150);
        ItemSetValue(ctx, Key::rdmScaleH, 80);
        // The step under test: only the switch to type 1 turns the length from 150 into the
        // width's 80.
        ItemSetValue(ctx, Key::rdmScaleType, c.scaleType);
        EXPECT_EQ(ItemGetValue(ctx, Key::rdmScaleH, nullptr), 80u);
        EXPECT_EQ(ItemGetValue(ctx, Key::rdmScaleV, nullptr), c.vertical);
    }
}

// The low half is replaced and the high half is ORed: 0x20002 then 0x10001 gives 0x30001. Raising
// 0x40000, whose low half is zero, keeps the low 1 and gives 0x70001; clearing 0x20000 leaves
// 0x50001.
TEST_F(ItemValuesTest, ChangeWordKeepsTheLatestLowClassAndAccumulatesHighBits) {
    EXPECT_EQ(ItemRaiseChangeFlags(ctx, 0x20002), 0x20002u);
    EXPECT_EQ(ItemRaiseChangeFlags(ctx, 0x10001), 0x30001u);
    EXPECT_EQ(ItemRaiseChangeFlags(ctx, 0x40000), 0x70001u);
    ItemClearChangeFlags(ctx, 0x20000);
    EXPECT_EQ(ItemGetChangeFlags(ctx), 0x50001u);
    // Raising nothing returns 0, not the 0x50001 read just before.
    EXPECT_EQ(ItemRaiseChangeFlags(ctx, 0), 0u);
    ItemSetLoadResult(ctx, 3);
    EXPECT_EQ(ItemGetLoadResult(ctx), 3);
}

TEST_F(ItemValuesTest, ValueMapsTranslateBetweenStoredAndOptionValues) {
    // An unmapped value passes through unchanged, so the result alone does not tell whether a map
    // applied; that is what mapped, checked through ItemIsStoredValueMapped, is for.
    struct Case {
        const char* what;
        unsigned key;
        unsigned orientation; // dmOrientation
        uint64_t stored;
        uint64_t option;
        int mapped;
    } cases[] = {
        {"A4", Key::dmPaperSize, 1, 9, 41, 1},
        {"letter", Key::dmPaperSize, 1, 1, 48, 1},
        {"not offered passes unchanged", Key::dmPaperSize, 1, 2, 2, 0},
        {"unknown passes unchanged", Key::dmPaperSize, 1, 9999, 9999, 0},
        {"colour", Key::dmColor, 1, 2, 38, 1},
        {"no map", Key::dmCopies, 1, 77, 77, 0},
        // The option dialog's paper and media combos read through tray 1's maps.
        {"paper combo", Key::IDC_OPTION_CHOICE_PAPERSIZE, 1, 9, 41, 1},
        {"media combo", Key::IDC_OPTION_CHOICE_PAPERMEDIA, 1, 2, 251, 1},
        {"media combo, custom media", Key::IDC_OPTION_CHOICE_PAPERMEDIA, 1, 1025, 13708, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemSetValue(ctx, Key::dmOrientation, c.orientation);
        SettingItem* item = ItemFind(ctx, c.key);
        EXPECT_EQ(ItemMapToOption(ctx, item, c.stored), c.option);
        EXPECT_EQ(ItemIsStoredValueMapped(ctx, item, c.stored), c.mapped);
        // The way back is checked only for mapped rows: for A4, writing option 41 must store 9,
        // and reading by option must give 41 again.
        if (c.mapped) {
            EXPECT_EQ(ItemMapFromOption(ctx, item, c.option), c.stored);
            ASSERT_EQ(ItemSetOptionById(ctx, c.key, c.option), 1);
            EXPECT_EQ(ItemGetValue(ctx, c.key, nullptr), c.stored);
            EXPECT_EQ(ItemGetOptionById(ctx, c.key, nullptr), c.option);
        }
    }
    // Without an item there is no map to consult, and the value passes through.
    EXPECT_EQ(ItemMapToOption(ctx, nullptr, 5), 5u);
}

// N-up and duplex follow dmOrientation, punch and staple the effective landscape flag (the
// sheet's direction through the finisher: the page's orientation, turned by 2-up N-up or by a
// binding that turns the sheet): the second sub-list gives other options for the same stored
// value, and maps them back.
TEST_F(ItemValuesTest, SecondSubListServesTheOtherOrientation) {
    struct Setting {
        unsigned key;
        uint64_t value;
    };
    // Each row's settings are applied on top of portrait, and second says whether they lead to the
    // other sub-list. Two turns cancel out: 2-up on landscape pages brings punch back to the first
    // list, while 2-up on portrait pages moves it to the second.
    struct Case {
        const char* what;
        unsigned key;
        std::vector<Setting> settings;
        bool second;
    } cases[] = {
        {"N-up in portrait", Key::rdmNUPType, {}, false},
        {"N-up in landscape", Key::rdmNUPType, {{Key::dmOrientation, 2}}, true},
        {"N-up ignores a turned sheet",
         Key::rdmNUPType,
         {{Key::rdmFuncSelectDuplex, 1}, {Key::rdmDuplexType, 17}},
         false},
        {"punch in portrait", Key::rdmPunchType, {}, false},
        {"punch in landscape", Key::rdmPunchType, {{Key::dmOrientation, 2}}, true},
        {"punch of 2-up portrait pages",
         Key::rdmPunchType,
         {{Key::rdmFuncSelectNup, 1}, {Key::rdmNUPType, 1}},
         true},
        {"punch of 2-up landscape pages",
         Key::rdmPunchType,
         {{Key::dmOrientation, 2}, {Key::rdmFuncSelectNup, 1}, {Key::rdmNUPType, 1}},
         false},
        {"punch with N-up type 0 (off)",
         Key::rdmPunchType,
         {{Key::rdmFuncSelectNup, 1}, {Key::rdmNUPType, 0}},
         false},
        {"staple with a binding that turns the sheet",
         Key::rdmStapleType,
         {{Key::rdmFuncSelectDuplex, 1}, {Key::rdmDuplexType, 17}},
         true},
        {"staple with a plain binding",
         Key::rdmStapleType,
         {{Key::rdmFuncSelectDuplex, 1}, {Key::rdmDuplexType, 16}},
         false},
        {"staple with the turning binding but duplex off",
         Key::rdmStapleType,
         {{Key::rdmFuncSelectDuplex, 0}, {Key::rdmDuplexType, 17}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the row before set, such as duplex or N-up, which would otherwise still turn
        // the sheet. The memset wipes the size fields too, hence the call right after it.
        std::memset(buffer, 0, sizeof(SettingsBuffer));
        DmFixPrivateSizes(buffer);
        ItemSetValue(ctx, Key::dmOrientation, 1);
        SettingItem* item = ItemFind(ctx, c.key);
        const uint64_t stored = 1;
        // Taken in plain portrait, before the row's settings, as the first sub-list's option to
        // compare with.
        const uint64_t first = ItemMapToOption(ctx, item, stored);
        for (const Setting& s : c.settings)
            ItemSetValue(ctx, s.key, s.value);
        const uint64_t now = ItemMapToOption(ctx, item, stored);
        EXPECT_EQ(now != first, c.second);
        // Rules out a pass-through: an unmapped value would come back as the stored 1 itself.
        EXPECT_NE(now, stored);
        EXPECT_EQ(ItemMapFromOption(ctx, item, now), stored);
        if (c.second) {
            // The other list's option (a rule's default) is its stored value, never stored as
            // a number of its own.
            EXPECT_EQ(ItemMapFromOption(ctx, item, first), stored);
        }
    }
}

TEST_F(ItemValuesTest, TextItemsStoreWithinTheirSizeAndReadBackAsUtf16) {
    WCHAR text[kTextBufferChars];

    SettingItem* ansi = ItemFind(ctx, Key::rdmHFString); // 33 bytes at 469
    ASSERT_NE(ItemSetString(ctx, ansi, u"Hello World"), nullptr);
    ASSERT_NE(ItemSetString(ctx, ansi, u"Hi"), nullptr); // zero-filled before storing
    // Ten zeros after "Hi" cover the rest of the longer "Hello World" stored before it.
    EXPECT_EQ(0, std::memcmp(bytes + 469, "Hi\0\0\0\0\0\0\0\0\0\0", 12));
    // Returns the address of the stored bytes in the buffer, while the converted text goes to the
    // caller's array.
    EXPECT_EQ(ItemGetString(ctx, ansi, text), bytes + 469);
    EXPECT_EQ(std::u16string(text), u"Hi");
    EXPECT_EQ(ctx->work->dirty, 1);

    // 40 characters into 33 bytes: 32 are kept, the last at index 31, and index 32 holds the
    // terminator.
    std::u16string longText(40, u'x');
    ItemSetString(ctx, ansi, longText.c_str());
    EXPECT_EQ(bytes[469 + 31], 'x');
    EXPECT_EQ(bytes[469 + 32], 0);
    std::memset(bytes + 469, 'y', 33); // a field filled to its end has no terminator
    // The read has to stop at the field's size, giving 33 characters, and not run on into the
    // bytes behind it.
    ItemGetString(ctx, ansi, text);
    EXPECT_EQ(std::u16string(text), std::u16string(33, u'y'));

    SettingItem* wide = ItemFind(ctx, Key::dmDeviceName); // 64 bytes at 0
    // 64 bytes hold 32 UTF-16 units, so 31 characters remain and the terminator lies at byte 62.
    ItemSetString(ctx, wide, std::u16string(40, u'\u00e9').c_str());
    ItemGetString(ctx, wide, text);
    EXPECT_EQ(std::u16string(text), std::u16string(31, u'\u00e9'));
    EXPECT_EQ(LoadLe16(bytes + 62), 0);

    // dmFields is a number, not text; the reader then fills in the literal word "wrong" instead of
    // leaving the earlier text in place.
    ItemGetString(ctx, ItemFind(ctx, Key::dmFields), text);
    EXPECT_EQ(std::u16string(text), u"wrong");
    EXPECT_EQ(ItemGetString(ctx, nullptr, text), nullptr);
    EXPECT_EQ(ItemSetString(ctx, ansi, nullptr), nullptr);
}

// Needs no fixture, since the check takes nothing but the key id.
TEST(ItemTrayKeys, TheInputTrayKeys) {
    for (unsigned id : {Key::dmDefaultSource, Key::rdmMPInputTray, Key::rdmPaperFreeSizeTray,
                        Key::wdmFreeSizeTray, Key::wdmChapterUseTray4, Key::wdmChapterUseTray8,
                        Key::wdmFreeSize10Tray, Key::rdmCoverDefTray, Key::rdmChapterDefTray3,
                        Key::rdmReverseCoverDefTray}) {
        EXPECT_EQ(ItemIsTrayKey(id), 1) << id;
    }
    // Includes near misses: wdmFreeSize10Orient beside the accepted wdmFreeSize10Tray, and
    // rdmTrayChapterSep3, which has Tray in its name but does not count as a tray key.
    for (unsigned id : {0u, Key::dmCopies, Key::wdmChapterPrint, Key::wdmFreeSize10Orient,
                        Key::rdmPrnGammaC, Key::rdmTrayChapterSep3}) {
        EXPECT_EQ(ItemIsTrayKey(id), 0) << id;
    }
}

} // namespace
