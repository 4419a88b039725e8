// The stored image: exact bytes of the header and of one record of each kind, relocation,
// and refusal of damaged images.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/description/packed_field.h"
#include "tests/support/desc_fixture.h"

namespace {
using desctest::At;
using desctest::Compile;
using desctest::Compiled;

// Expected bytes, written field by field.
struct Bytes {
    std::vector<uint8_t> b;
    // A byte that a test leaves unset must be zero in the image too, so padding, null references
    // and text terminators get compared without being written out.
    explicit Bytes(size_t size) : b(size, 0) {}
    // The setters copy raw bytes in the host's byte order, and memcpy allows offsets that are not
    // aligned to the value. They check no range, so the size given to the constructor must cover
    // each field.
    void u16(size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
    void u32(size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
    void u64(size_t at, uint64_t v) { std::memcpy(&b[at], &v, 8); }
    // Copies the characters only; the terminating zero is already there from the fill.
    void text(size_t at, const char* t) { std::memcpy(&b[at], t, std::strlen(t)); }
    void wide(size_t at, const char16_t* t) {
        for (size_t i = 0; t[i]; ++i)
            u16(at + 2 * i, t[i]);
    }
    void cells(size_t at, std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) {
            u16(at, w);
            at += 2;
        }
    }
};

// T(15952) is 255233. Dividing by 16 drops the low tag and gives the offset back, which the damage
// test uses. Header entries and item references are plain offsets instead.
constexpr uint64_t T(uint64_t offset) {
    return offset * 16 + 1;
} // a tagged offset

void ExpectSameBytes(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    // On a size mismatch this returns from the helper, so the loop cannot index past the shorter
    // vector. It does not end the calling test, which is why the tests call the helper last.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            // The casts to int make the stream print numbers instead of raw characters.
            ADD_FAILURE() << "first difference at byte " << i << ": got " << int(got[i])
                          << ", want " << int(want[i]);
            // One wrong size shifts the records after it, so further differences would only repeat
            // the first.
            return;
        }
}

const char kItemsText[] = "*FileVersion: 1.00\n"
                          "*OpenUI *KMD_Paper: PickPage\n"
                          "*KMD_Paper A4: \"PA4\"\n"
                          "*DefaultKMD_Paper: A4\n"
                          "*PageMMValue A4: \"2100 2970\"\n"
                          "*PageValue A4: Res600 Portrait \"10 20 30 40\"\n"
                          "*OptionCommand: { \"S\" \"E\" }\n"
                          "*CloseUI\n";

// Judge 1 also carries the name IsDuplex, and rows may use either: Judge1 and IsDuplex both become
// a reference to the same code. KMD_Duplex needs no OpenUI block here to be given its key, 94.
const char kRulesText[] =
    "*Judge 1=IsDuplex: KMD_Duplex == DuplexOn\n"
    "*Item 1: { { A4 IsDuplex NULL NULL } }\n"
    "*Action 1: { { KMD_Duplex DuplexOff } }\n"
    "*Transact 1: { { IsDuplex Action1 } }\n"
    "*AlertAction 1: { { IDOKBUTTON Transact1 PageSetup IDC_Duplex } }\n"
    "*Alert 1: { { Judge1 KMD_DuplexMessage MB_ICONQUESTION MB_OKCANCEL AlertDialog "
    "AlertAction1 } }\n"
    "*Exclusive: { { KMD_Paper Judge1 NULL Item1 Alert1 Transact1 NULL NULL } }\n";

// Judge 2 compares with the number 71 where Judge 1 uses the name DuplexOn. Both compile to the
// same eight cells.
const char kTextsText[] = "*CommandString 1: \"ESC\"\n"
                          "*UIResDLLName: \"ui.dll\"\n"
                          "*Judge 2: KMD_Duplex == 71\n"
                          "*CommandGroup: JobStart {\n"
                          "  Type : StringType 1\n"
                          "  Type : GroupType KMD_Copies 2\n"
                          "  Command : Judge2 { Type : FontType }\n"
                          "}\n"
                          "*DeviceFonts: IDList { {\"Courier\" 5} }\n";

TEST(DescImage, EmptyDescriptionIsTheBareHeader) {
    Compiled c;
    Compile("*% nothing\n", &c);
    // The header takes 15952 bytes, so the first record of a description starts at that offset.
    // The total size is a 32-bit field at 32.
    Bytes want(15952);
    want.u32(32, 15952);
    ExpectSameBytes(c.bytes, want.b);
}

TEST(DescImage, ItemNodeOptionAreaPairAndHeaderBytes) {
    Compiled c;
    Compile(kItemsText, &c);
    // The sum is 15952 + 40 (area) + 8 (text) + 40 (option) + 16 (two texts) + 16 (pair) + 48
    // (item node) = 16120.
    Bytes want(16120);
    want.wide(0, u"1.00");
    want.u32(32, 16120);
    // The slot of key k lies at 40 + 8 * k, so key 8 is at 104. With one item, the list head and
    // the slot name the same node.
    want.u64(40, 16072);  // item list
    want.u64(104, 16072); // slot of key 8
    // PaperAreaEntry
    want.u16(15960, 600);
    want.u16(15962, 2026);
    want.u32(15968, 10);
    want.u32(15972, 20);
    want.u32(15976, 30);
    want.u32(15980, 40);
    want.text(15992, "PA4");
    // paper option node
    want.u64(16008, 41);
    want.u64(16016, 15992);
    want.u32(16024, 2100);
    want.u32(16028, 2970);
    // The option points back to the area at 15952. In this image what a record refers to is
    // written before it, so the item node comes last.
    want.u64(16032, 15952);
    // command pair and its texts (one character each: 8 bytes)
    want.text(16040, "S");
    want.text(16048, "E");
    want.u64(16056, 16040);
    want.u64(16064, 16048);
    // item node
    want.u64(16080, 16056);
    want.u64(16096, 16000);
    want.u16(16104, 100);
    want.u16(16108, 8);
    want.u16(16110, 0x101);
    ExpectSameBytes(c.bytes, want.b);
}

TEST(DescImage, ValueRecordBytesOfEachType) {
    Compiled c;
    Compile("*OpenUI *KMD_Tray: PickSlot\n*KMD_Tray Tray1: \"T\"\n"
            "*SlotPaper Tray1: { A4 Letter Letter }\n*CloseUI\n"
            "*OpenUI *KMD_Font: FontTbl\n*KMD_Font Font1: \"F\"\n"
            "*TTFS Font1: IDList { {\"Arial\" \"Helv\"} }\n*CloseUI\n"
            "*OpenUI *KMD_Flag: Boolean\n*KMD_Flag True: \"on\"\n*DefaultKMD_Flag: True\n"
            "*CloseUI\n"
            "*OpenUI *KMD_Num: Numeric\n*NumericValue: 7 \"1 50 10 99 5 6\"\n*CloseUI\n"
            "*OpenUI *KMD_Text: String\n*StringValue: 32 ASCII | Password\n*CloseUI\n"
            "*OpenUI *KMD_Duplex: PickOne\n*KMD_Duplex DuplexOn: \"D\"\n*CloseUI\n",
            &c);
    // This total is not a multiple of 8, because the three paper codes of KMD_Tray take 6 bytes
    // and the records after them are not moved up to an aligned offset.
    Bytes want(16478);
    want.u32(32, 16478);
    // Items are written from last to first, so the list head names KMD_Tray, the first in the
    // text, and each next link leads to a lower offset until KMD_Duplex ends the list with zero.
    want.u64(40, 16430);
    // KMD_Duplex, written first: option text, option node (24), item node
    want.text(15952, "D");
    want.u64(15968, 71);
    want.u64(15976, 15952);
    want.u64(16008, 15960);
    want.u16(16016, 102);
    want.u16(16020, 94);
    want.u16(16022, 1);
    // 40 + 8 * 94 = 792, the slot of KMD_Duplex.
    want.u64(792, 15984);
    // KMD_Text: StringItemValue (8)
    want.u16(16034, 32);
    want.u16(16036, 2);
    want.u16(16038, 0x100);
    want.u64(16040, 15984);
    want.u64(16064, 16032);
    want.u16(16072, 105);
    want.u16(16076, 40);
    want.u16(16078, 0x10);
    want.u64(360, 16040);
    // KMD_Num: NumericItemValue (24)
    want.u16(16088, 7);
    // The six quoted numbers are not stored in text order: 1, 5 and 6 follow the 7 as 16-bit
    // values, then 50, 10 and 99 as 32-bit values from +12. The four bytes at +8 stay zero.
    want.u16(16090, 1);
    want.u16(16092, 5);
    want.u16(16094, 6);
    want.u32(16100, 50);
    want.u32(16104, 10);
    want.u32(16108, 99);
    want.u64(16112, 16040);
    want.u64(16136, 16088);
    want.u16(16144, 106);
    want.u16(16148, 50);
    want.u16(16150, 8);
    want.u64(440, 16112);
    // KMD_Flag: text when true, BooleanItemValue (24)
    want.text(16160, "on");
    // The 1 comes from the default True. The text for true follows it, and the reference at 16184
    // stays zero because the description gives no text for False.
    want.u64(16168, 1);
    want.u64(16176, 16160);
    want.u64(16192, 16112);
    want.u64(16216, 16168);
    want.u16(16224, 104);
    want.u16(16228, 30);
    want.u16(16230, 4);
    want.u64(280, 16192);
    // KMD_Font: pair texts, the two offset arrays, option text, option node (48)
    want.text(16240, "Arial");
    want.text(16248, "Helv");
    // The first and second names of the pairs go into separate arrays, here with one entry each;
    // the option node holds the count and both array offsets.
    want.u64(16256, 16240);
    want.u64(16264, 16248);
    want.text(16272, "F");
    want.u64(16288, 90);
    want.u64(16296, 16272);
    want.u32(16304, 1);
    want.u64(16312, 16256);
    want.u64(16320, 16264);
    want.u64(16328, 16192);
    want.u64(16352, 16280);
    want.u16(16360, 107);
    want.u16(16364, 60);
    want.u16(16366, 0x401);
    want.u64(520, 16328);
    // KMD_Tray: paper codes (6 bytes, no padding), option text, option node (40)
    want.cells(16376, {41, 48, 48});
    want.text(16382, "T");
    want.u64(16398, 60);
    want.u64(16406, 16382);
    want.u32(16414, 3);
    want.u64(16422, 16376);
    want.u64(16430, 16328);
    want.u64(16454, 16390);
    want.u16(16462, 101);
    want.u16(16466, 13);
    want.u16(16468, 0x201);
    want.u64(144, 16430);
    ExpectSameBytes(c.bytes, want.b);
}

TEST(DescImage, RuleRecordBytes) {
    Compiled c;
    Compile(kRulesText, &c);
    Bytes want(16192);
    want.u32(32, 16192);
    // The header names the first constraint record by plain offset, while the references inside
    // the rule records carry the tag.
    want.u64(15936, 16120);
    // The code is a run of two-cell pairs: 94 is KMD_Duplex and 71 is DuplexOn, with both operands
    // before the comparison. It takes 16 bytes, so the next record starts at 15968.
    want.cells(15952, {1, 94, 2, 71, 3, 1, 3, 10}); // Judge 1
    // OptionConstraint
    want.u64(15976, T(15952));
    want.u16(16000, 41);
    // ActionEntry
    want.u16(16016, 94);
    want.u32(16024, 70);
    // TransactEntry
    want.u64(16040, T(15952));
    // Transact 1 names the Action row at 16008, which sets key 94 to 70, the number of DuplexOff.
    want.u64(16048, T(16008));
    // AlertActionEntry
    want.u16(16064, 200);
    want.u64(16072, T(16032));
    want.u16(16080, 101);
    want.u16(16082, 1201);
    // AlertEntry
    want.u64(16096, T(15952));
    want.u16(16104, 383);
    want.u16(16106, 0x20);
    want.u16(16108, 1);
    want.u16(16110, 3);
    want.u64(16112, T(16056));
    // ConstraintRecord
    want.u64(16128, T(15952));
    want.u64(16144, T(15968));
    want.u64(16152, T(16088));
    want.u64(16160, T(16032));
    want.u16(16184, 100);
    ExpectSameBytes(c.bytes, want.b);
}

TEST(DescImage, CommandAndFontRecordBytes) {
    Compiled c;
    Compile(kTextsText, &c);
    Bytes want(16168);
    want.u32(32, 16168);
    want.cells(15952, {1, 94, 2, 71, 3, 1, 3, 10}); // Judge 2
    want.text(15968, "ESC");
    want.wide(15976, u"ui.dll"); // 6 characters: 16 bytes
    want.u64(15864, 15976);
    // nested block: FontType item, then the block under Judge 2
    want.u64(16000, 4);
    want.u64(16008, T(15952));
    want.u64(16016, 15992);
    // conditional item
    want.u64(16040, 3);
    want.u64(16048, 16008);
    // GroupType item
    want.u64(16056, 16032);
    want.u64(16064, 1);
    want.u16(16072, 108);
    want.u16(16074, 2);
    // StringType item
    want.u64(16080, 16056);
    // The string's length is 4, one more than the three characters of ESC, and the reference after
    // it leads to the shared text at 15968.
    want.u64(16088, 2);
    want.u64(16096, 4);
    want.u64(16104, 15968);
    // JobStart block
    want.u64(16120, 16080);
    want.u64(15880, 16112);
    // DeviceFonts: name, entry, array
    want.text(16136, "Courier");
    want.u32(16144, 5);
    want.u64(16152, 16136);
    // The array holds offsets of entries, not the entries themselves. The header keeps the array's
    // offset and, separately, the count of 1.
    want.u64(16160, 16144);
    want.u64(15920, 16160);
    want.u32(15944, 1);
    ExpectSameBytes(c.bytes, want.b);
}

TEST(DescImage, TextPadding) {
    // A text of 7 characters takes 8 bytes, of 8 characters 16.
    Compiled seven, eight;
    // The terminator counts: 7 + 1 = 8 fits exactly, while 8 + 1 = 9 is rounded up to 16.
    Compile("*CommandString 1: \"1234567\"\n", &seven);
    Compile("*CommandString 1: \"12345678\"\n", &eight);
    EXPECT_EQ(seven.bytes.size(), 15952u + 8);
    EXPECT_EQ(eight.bytes.size(), 15952u + 16);
}

// A description that reaches every kind of record.
std::string Rich() {
    // KMD_Paper appears again as variant 2, KMD_Mirror takes over its value data, and the second
    // Exclusive row reuses Alert1. These give the tests several references to one record.
    return std::string(kItemsText) + kRulesText + kTextsText +
           "*OpenUI *KMD_Paper 2: PickPage\n*CloseUI\n"
           "*OpenUI *KMD_Tray: PickSlot\n*KMD_Tray Tray1: \"T\"\n*SlotPaper Tray1: { A4 A4 A4 }\n"
           "*CloseUI\n"
           "*OpenUI *KMD_Font: FontTbl\n*KMD_Font Font1: \"F\"\n"
           "*TTFS Font1: IDList { {\"Arial\" \"Helv\"} }\n*CloseUI\n"
           "*OpenUI *KMD_Flag: Boolean\n*KMD_Flag True: \"on\"\n*CloseUI\n"
           "*OpenUI *KMD_Far: Numeric\n*NumericValue: \"1 2 3 4 5 6\"\n*CloseUI\n"
           "*OpenUI *KMD_Mirror: Identity *KMD_Paper\n*CloseUI\n"
           "*Exclusive: { { KMD_Duplex NULL NULL NULL Alert1 NULL Transact1 NULL } }\n";
}

// Every reference of a relocated image, as text that does not depend on the address.
void Dump(const DescriptionImage* img, std::string* out) {
    auto* base = reinterpret_cast<const uint8_t*>(img);
    // Turns a pointer into its distance from the image start, so two images at different addresses
    // give the same text. A pointer left unrelocated falls outside the range and fails here.
    auto off = [&](const void* p) {
        if (!p)
            return std::string("-");
        auto* q = static_cast<const uint8_t*>(p);
        // EXPECT is needed, since ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(q >= base && q < base + img->totalSize);
        return std::to_string(q - base);
    };
    for (const DescItemNode* n = img->items; n; n = n->next) {
        *out += "node " + off(n) + " data " + off(n->valueData) + " pair " + off(n->commands) +
                " rules " + off(n->constraint) + "\n";
        if (n->commands)
            *out += " texts " + off(n->commands->first) + " " + off(n->commands->second) + "\n";
    }
    // The alert actions are read only when the record has alerts. The lines after this loop have
    // no such guard, so the description must have a JobStart block with two items and at least one
    // device font, as Rich() does.
    for (const ConstraintRecord* r = img->constraints; r; r = r->next)
        *out += "record " + off(r) + " " + off(r->exclude) + " " + off(r->items) + " " +
                off(r->alerts) + " " + off(r->alerts ? r->alerts->actions : nullptr) + " " +
                off(r->transacts2) + "\n";
    *out += "block " + off(img->jobStart) + " " + off(img->jobStart->items) + " " +
            off(img->jobStart->items->next) + "\n";
    *out += "fonts " + off(img->deviceFonts) + " " + off(img->deviceFonts[0].entry) + " " +
            off(img->deviceFonts[0].entry->name) + "\n";
}

TEST(DescImage, StoredImageReadBackAndRelocated) {
    Compiled c;
    Compile(Rich(), &c);
    ASSERT_TRUE(c.parsed);
    ASSERT_EQ(c.rejected, 0u);
    ASSERT_EQ(DescCheckImage(c.bytes.data(), c.bytes.size()), 1);

    // Written to a file and read back, the bytes relocate at another address the same way.
    std::string path = ::testing::TempDir() + "desc_image_test.bcs";
    {
        // The inner scope closes the stream, so the bytes are flushed before the file is opened
        // for reading.
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(c.bytes.data()),
                static_cast<std::streamsize>(c.bytes.size()));
    }
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<char> back((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    ASSERT_EQ(back.size(), c.bytes.size());
    // Relocation rewrites the image in place, so each way of loading gets its own block, released
    // with DescFree at the end.
    void* copy = DescAlloc(back.size());
    std::memcpy(copy, back.data(), back.size());
    ASSERT_EQ(DescCheckImage(copy, back.size()), 1);
    DescRelocateImage(copy);
    // Checked and relocated in one walk, as a load takes it, the same bytes relocate alike.
    void* loaded = DescAlloc(back.size());
    std::memcpy(loaded, back.data(), back.size());
    ASSERT_EQ(DescCheckRelocateImage(loaded, back.size()), 1);

    std::string first, second, third;
    Dump(c.Image(), &first);
    Dump(static_cast<const DescriptionImage*>(copy), &second);
    Dump(static_cast<const DescriptionImage*>(loaded), &third);
    DescFree(loaded);
    // Equal texts mean that each dumped reference lands at the same offset, whichever way the
    // image was relocated.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    EXPECT_NE(first.find("record"), std::string::npos);

    // Two records share the Alert rows; both see relocated rows.
    const DescriptionImage* img = static_cast<const DescriptionImage*>(copy);
    const ConstraintRecord* r2 = img->constraints->next;
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(Field(r2->alerts), img->constraints->alerts);
    // Follows four references in a row, from record to alert, alert action, transact and action;
    // one left tagged would break the chain. 70 is DuplexOff.
    EXPECT_EQ(Field(r2->alerts->actions->transacts->actions->value), 70);
    auto* slot = static_cast<const DescSlotOption*>(DescImageSlot(img, 13)->valueData);
    EXPECT_EQ(Field(slot->paperCount), 3);
    EXPECT_EQ(Field(slot->papers[2]), 41);
    // "Helv" is the second name of the font pair, so this reads the second of the two arrays.
    EXPECT_EQ(std::string(static_cast<const DescFontOption*>(DescImageSlot(img, 60)->valueData)
                              ->deviceNames[0]
                              .text),
              "Helv");
    // The Identity item shares the value data of KMD_Paper instead of holding a copy.
    EXPECT_EQ(Field(DescImageSlot(img, 61)->valueData), Field(DescImageSlot(img, 8)->valueData));
    EXPECT_EQ(DescImageSlot(img, 2000), nullptr); // outside the slot ranges
    DescFree(copy);
}

// Rows reached from many places are checked and relocated once: 2,000 constraint records
// share one Alert block of 100 rows, each naming one AlertAction block of 100 rows, each naming
// one Transact block of 100 rows. Walking every path would take 2 x 10^9 steps.
TEST(DescImage, SharedRowsAreWalkedOnce) {
    // Builds a block of n equal rows: rows("X", 2) gives "{ { X } { X } }".
    auto rows = [](const char* row, int n) {
        std::string text = "{ ";
        for (int i = 0; i < n; ++i)
            text += std::string("{ ") + row + " } ";
        return text + "}";
    };
    std::string text =
        "*Judge 1: KMD_Duplex == DuplexOn\n"
        "*Action 1: { { KMD_Duplex DuplexOff } }\n"
        "*Transact 1: " +
        rows("Judge1 Action1", 100) +
        "\n*AlertAction 1: " + rows("IDOKBUTTON Transact1 PageSetup IDC_Duplex", 100) +
        "\n*Alert 1: " +
        rows("Judge1 KMD_DuplexMessage MB_ICONSTOP MB_OK AlertAtOnce AlertAction1", 100) +
        "\n*Exclusive: " + rows("KMD_Paper NULL NULL NULL Alert1 NULL NULL NULL", 2000) + "\n";
    Compiled c;
    Compile(text, &c);
    ASSERT_TRUE(c.parsed);
    ASSERT_EQ(DescCheckImage(c.bytes.data(), c.bytes.size()), 1);
    const DescriptionImage* img = c.Image();
    // Indexing works because constraint records are stored one after another; the null next link
    // confirms that this is the last of the 2,000.
    const ConstraintRecord* last = img->constraints + 1999;
    EXPECT_EQ(Field(last->next), nullptr);
    ASSERT_EQ(Field(last->alerts), img->constraints->alerts);
    // Steps to the second row at each level, so the links between rows are checked as well as the
    // references to the first rows.
    const TransactEntry* t = last->alerts->next->actions->next->transacts->next;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Field(t->judge), last->alerts->judge);
    EXPECT_EQ(Field(t->actions->value), 70);
}

struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

uint64_t Get(const std::vector<uint8_t>& b, size_t at) {
    return At<uint64_t>(b, at);
}
void Set(std::vector<uint8_t>& b, size_t at, uint64_t v) {
    std::memcpy(&b[at], &v, 8);
}

TEST(DescImage, DamagedImagesAreRefused) {
    Compiled c;
    Compile(Rich(), &c);
    ASSERT_EQ(DescCheckImage(c.bytes.data(), c.bytes.size()), 1);
    // Each entry changes one thing in a fresh copy of a good image. Offsets are read from the
    // image itself where possible, so they follow the layout that Rich() produces.
    const Damage damages[] = {
        {"total size differs", [](auto& b) { Set(b, 32, Get(b, 32) + 8); }},
        {"truncated", [](auto& b) { b.resize(b.size() - 8); }},
        {"shorter than a header", [](auto& b) { b.resize(100); }},
        {"item list beyond the end", [](auto& b) { Set(b, 40, b.size()); }},
        {"item list inside the header", [](auto& b) { Set(b, 40, 100); }},
        {"item list loops", [](auto& b) { Set(b, Get(b, 40), Get(b, 40)); }},
        {"slot names no node", [](auto& b) { Set(b, 104, Get(b, Get(b, 104) + 24)); }},
        {"untagged rule reference", [](auto& b) { Set(b, Get(b, 15936) + 8, 15952 * 16); }},
        {"rule reference not on a record",
         [](auto& b) { Set(b, Get(b, 15936) + 8, 15954 * 16 + 1); }},
        {"Judge code without end",
         [](auto& b) {
             // Overwrites the four pairs of the code at 15952, including the closing one, so a
             // reader would run on past its end.
             for (size_t at = 15952; at < 15968; at += 4)
                 std::memcpy(&b[at], "\x02\x00\x01\x00", 4);
         }},
        {"records not consecutive", [](auto& b) { Set(b, Get(b, 15936), Get(b, 15936) + 8); }},
        {"negative font count", [](auto& b) { std::memcpy(&b[15944], "\xff\xff\xff\xff", 4); }},
        {"command string longer than the block",
         [](auto& b) {
             // 15880 is the header's JobStart reference. The block's first item is at +8, and that
             // item's length is at +16.
             size_t block = Get(b, 15880);
             size_t item = Get(b, block + 8); // the StringType item
             Set(b, item + 16, 1ull << 40);
         }},
        {"unknown command kind",
         [](auto& b) {
             size_t block = Get(b, 15880);
             Set(b, Get(b, block + 8) + 8, 9);
         }},
        // Records that share bytes: relocating one would change what the other reads.
        {"a Transact row read as its own Action row",
         [](auto& b) {
             // The reference at +40 of the first constraint record is Transact 1, tagged. Dividing
             // by 16 gives the row's offset, and its Action reference at +16 is then pointed at
             // the row itself. Both kinds of row take 24 bytes, so the size alone does not tell
             // them apart.
             uint64_t transact = Get(b, Get(b, 15936) + 40);
             Set(b, transact / 16 + 16, transact);
         }},
        {"a command pair over an option node",
         [](auto& b) {
             // The pair reference at +8 is moved to bytes 24 to 39 of the 40-byte option, which
             // hold the paper size and the area reference.
             size_t node = Get(b, 104); // key 8
             Set(b, node + 8, Get(b, node + 24) + 24);
         }},
        {"an option's text one byte on (records start at even offsets)",
         [](auto& b) {
             // The text "PA4" would still read as "A4" from one byte on, terminator included, so
             // only the odd offset gives it away.
             size_t node = Get(b, 104); // key 8
             size_t option = Get(b, node + 24);
             Set(b, option + 16, Get(b, option + 16) + 1);
         }},
        {"a variant with value data of another type",
         [](auto& b) {
             // Walks the item list by its next links to the node whose variant number at +34 is 2,
             // then changes its type at +38.
             for (size_t node = Get(b, 40); node; node = Get(b, node))
                 if (At<uint16_t>(b, node + 34) == 2)
                     std::memcpy(&b[node + 38], "\x04\x00", 2); // Boolean over PickPage options
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> bytes = c.bytes;
        d.apply(bytes);
        // Setting the size here would undo the one damage that consists of a wrong size.
        if (std::string(d.name) != "total size differs") {
            // Keep the header's size consistent, so only the damage itself can refuse.
            uint32_t size = static_cast<uint32_t>(bytes.size());
            std::memcpy(&bytes[32], &size, 4);
        }
        EXPECT_EQ(DescCheckImage(bytes.data(), bytes.size()), 0);
        // Nor does the walk that relocates as it checks take it.
        EXPECT_EQ(DescCheckRelocateImage(bytes.data(), bytes.size()), 0);
    }
}

} // namespace
