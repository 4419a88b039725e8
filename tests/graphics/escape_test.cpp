// DrvEscape on an enabled device: each escape's answers, buffers too small to read or write,
// and values handed over that reach the job header only as safe PJL values.
#include "tests/graphics/graphics_world.h"

#include "gr64/ddi.h"
#include "gr64/gr_pdev.h"
#include "gr64/header.h"
#include "qorv/machine.h"

#include <cstring>

namespace {

// Calls the driver's escape entry on an opened device and checks both the returned number and the
// effect on buffers, printer settings and the job header. Input size and pointer come before
// output size and pointer, and a size that does not fit must be refused before the buffer is
// touched. Most values handed over are seen only later, in the first block of a finished job, so
// those tests print and then search its text. Two tests work without the graphics world: the
// string table needs just a device record, and the PJL filter is called directly.
TEST_F(GraphicsWorld, QuerySupportAnswersPerEscape) {
    Open();
    struct Case {
        uint16_t asked;
        ULONG answer;
    } cases[] = {{17, 999}, {8, 1}, {19, 0}, {123, 1}, {141, 1}, {127, 0}, {3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Escape(8, 2, &c.asked, 0, nullptr), c.answer) << c.asked;
    uint8_t half = 17;
    EXPECT_EQ(Escape(8, 1, &half, 0, nullptr), 0u); // a one-byte input is not read
    EXPECT_EQ(Escape(127, 0, nullptr, 0, nullptr), 0u);
}

TEST_F(GraphicsWorld, SetCopyCountKeepsTheCountBetweenOneAnd999) {
    Open();
    struct Case {
        uint32_t asked;
        uint32_t set;
    } cases[] = {{0, 1}, {998, 998}, {999, 999}, {5000, 999}, {0xFFFFFFFF, 999}};
    for (const Case& c : cases) {
        uint32_t out = 0;
        // The output receives the count actually set, not the one asked for.
        EXPECT_EQ(Escape(17, 4, &c.asked, 4, &out), 1u);
        EXPECT_EQ(out, c.set) << c.asked;
    }
    // Failure is 0xFFFFFFFF for this escape, unlike the 0 of most others here. Missing input and
    // an input shorter than four bytes are both failures.
    EXPECT_EQ(Escape(17, 0, nullptr, 0, nullptr), 0xFFFFFFFFu);
    uint16_t tooShort = 5;
    EXPECT_EQ(Escape(17, 2, &tooShort, 0, nullptr), 0xFFFFFFFFu);
}

TEST_F(GraphicsWorld, CopiesSetAfterTheDocumentStartsReachTheJobHeader) {
    Open();
    uint32_t job = 0;
    std::string error;
    ASSERT_TRUE(qorv::EngineStartDoc(device, u"x", &job, &error)) << error;
    uint32_t copies = 5;
    // The call comes after the document start but before the first page. Finding the 5 in the
    // header shows that the count is read no earlier than this point.
    ASSERT_EQ(Escape(17, 4, &copies, 0, nullptr), 1u);
    ASSERT_TRUE(qorv::EngineStartPage(device, &error));
    ASSERT_TRUE(qorv::EngineSendPage(device, &error));
    ASSERT_TRUE(qorv::EngineEndDoc(device, false, &error));
    std::vector<JobBlock> blocks = SplitBlocks(qorv::EngineJobData(printerName, job));
    ASSERT_FALSE(blocks.empty());
    // The space before the line end is part of the expected text.
    EXPECT_NE(blocks[0].data.find("@PJL SET QTY = 5 \r\n"), std::string::npos);
}

TEST_F(GraphicsWorld, TextAnswersNeedRoomForTheirTerminatingZero) {
    Open();
    struct Case {
        ULONG escape;
        std::string text;
    } cases[] = {{20, "QORV"}, {140, "GRKERNEL.LIB MASTER 1.66.07"}, {141, "qorvout.dll"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escape);
        // The buffer is exactly as long as the text with its zero: "QORV" needs 5 bytes, so 4 must
        // fail and 5 succeed. The 'x' filling makes both a stray write and a missing zero visible.
        std::vector<char> out(c.text.size() + 1, 'x');
        EXPECT_EQ(Escape(c.escape, 0, nullptr, static_cast<ULONG>(out.size() - 1), out.data()), 0u);
        EXPECT_EQ(out[0], 'x'); // nothing written into a buffer one byte short
        EXPECT_EQ(Escape(c.escape, 0, nullptr, static_cast<ULONG>(out.size()), out.data()), 1u);
        EXPECT_EQ(std::string(out.data()), c.text);
        EXPECT_EQ(Escape(c.escape, 0, nullptr, 0, nullptr), 0u);
    }
}

TEST_F(GraphicsWorld, PageGeometryGivesOffsetsOnlyWhileAPageIsOpen) {
    Open();
    float values[4] = {-1, -1, -1, -1};
    // The answer is four floats, 16 bytes. With 15 the call fails as a whole instead of giving the
    // first three values.
    EXPECT_EQ(Escape(42, 0, nullptr, 15, values), 0u);
    EXPECT_EQ(values[0], -1.0f);
    ASSERT_EQ(Escape(42, 0, nullptr, 16, values), 1u);
    EXPECT_EQ(values[0], 4761.0f);
    EXPECT_EQ(values[1], 6816.0f);
    // The last two values are the offsets; they stay 0 until a page has been started.
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(values[3], 0.0f);
    uint32_t job = 0;
    std::string error;
    ASSERT_TRUE(qorv::EngineStartDoc(device, u"x", &job, &error));
    ASSERT_TRUE(qorv::EngineStartPage(device, &error));
    ASSERT_EQ(Escape(42, 0, nullptr, 16, values), 1u);
    EXPECT_GT(values[2], 0.0f);
    EXPECT_GT(values[3], 0.0f);
}

TEST(LocalizedStrings, TextsAreTakenByRowPositionFromWholeRowsOnly) {
    // A device record of this library's own copy: escape 122 needs nothing but the record.
    Pdev pdev{};
    // Both marks, at the head and the tail, identify the record as a device record before the
    // escape uses it.
    pdev.magicHead = pdev.magicTail = kPdevMagic;
    SURFOBJ surface{};
    surface.dhpdev = reinterpret_cast<DHPDEV>(&pdev);
    auto rowsOf = [](std::initializer_list<const char16_t*> texts) {
        // One row more than there are texts: it stays zeroed, and its id 0 ends the list.
        std::vector<LocalizedStringRow> rows(texts.size() + 1);
        uint16_t id = 900;
        size_t i = 0;
        for (const char16_t* t : texts) {
            rows[i].id = id--; // ids in another order: not read
            // The copied size includes the terminating zero, at two bytes a character.
            std::memcpy(rows[i++].text, t, (std::char_traits<char16_t>::length(t) + 1) * 2);
        }
        return rows;
    };
    auto texts = [] {
        std::vector<std::u16string> out;
        // The table is walked up to the row with id 0, so the escape must leave that end row in
        // place.
        for (LocalizedStringRow* r = GrLocalizedStrings(); r->id != 0; ++r)
            out.push_back(r->text);
        return out;
    };
    // Four texts for a table of three: "Extra" has no row to go to and is dropped.
    auto rows = rowsOf({u"Page", u"Seite", u"Folio", u"Extra"});
    ASSERT_EQ(DrvEscape(&surface, 122, static_cast<ULONG>(rows.size() * sizeof rows[0]),
                        rows.data(), 0, nullptr),
              1u);
    EXPECT_EQ(texts(), (std::vector<std::u16string>{u"Page", u"Seite", u"Folio"}));
    // The table keeps its own ids; the 900 handed over for the first row has not replaced 731.
    EXPECT_EQ(GrLocalizedStrings()[0].id, 731);
    auto more = rowsOf({u"Blatt", u"Hoja"});
    // The size covers one and a half rows. "Blatt" is whole and replaces the first text; "Hoja" is
    // cut, so the second row keeps "Seite" from the call before. The two calls therefore have to
    // run in this order.
    ASSERT_EQ(DrvEscape(&surface, 122, sizeof(LocalizedStringRow) * 3 / 2, more.data(), 0, nullptr),
              1u);
    EXPECT_EQ(texts(), (std::vector<std::u16string>{u"Blatt", u"Seite", u"Folio"}));
    // No input at all counts as success and changes nothing.
    EXPECT_EQ(DrvEscape(&surface, 122, 0, nullptr, 0, nullptr), 1u);
    EXPECT_EQ(texts()[0], u"Blatt");
}

TEST_F(GraphicsWorld, BlockEscapesRefuseShortInputAndEndTheirTextInside) {
    Open();
    const char shortCode[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
    EXPECT_EQ(Escape(111, sizeof shortCode, shortCode, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The last of the nine bytes gives way to the terminating zero, which drops the 'x'. The
    // filter then takes out the quote and the line end, and a@PJL remains as one quoted value.
    const char user[9] = {'a', '"', '\r', '\n', '@', 'P', 'J', 'L', 'x'}; // no terminating zero
    ASSERT_EQ(Escape(114, sizeof user, user, 0, nullptr), 1u);
    std::vector<JobBlock> blocks = SplitBlocks(PrintBlank(1));
    ASSERT_FALSE(blocks.empty());
    EXPECT_NE(blocks[0].data.find("@PJL SET USERNAME = \"a@PJL\" \r\n"), std::string::npos)
        << blocks[0].data;
}

TEST_F(GraphicsWorld, TheSettingsIniPathStaysInsideTheSettingsFolder) {
    Open();
    struct Case {
        std::u16string path;
        // A path is accepted when it lies in the settings folder. The second case starts with that
        // folder but climbs out of it with "..", so comparing the beginning alone would not be
        // enough.
        ULONG answer;
    } cases[] = {
        {u"C:\\Windows\\System32\\evil.ini", 0},
        {u"C:\\_qorv\\..\\Windows\\x.ini", 0},
        {u"relative.ini", 0},
        {u"C:\\_qorv\\other.ini", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qorv::MachineUtf8(c.path));
        // The zero is added to the string itself so that size() counts it; the escape takes its
        // input size in bytes, hence the factor 2.
        std::u16string text = c.path + u'\0';
        EXPECT_EQ(Escape(121, static_cast<ULONG>(text.size() * 2), text.data(), 0, nullptr),
                  c.answer);
    }
    // The folder is right here, and the refusal comes from the missing zero alone.
    std::u16string unterminated = u"C:\\_qorv\\x.ini";
    EXPECT_EQ(
        Escape(121, static_cast<ULONG>(unterminated.size() * 2), unterminated.data(), 0, nullptr),
        0u);
}

TEST(PjlFilter, HostileValuesLoseEveryByteThatCouldEndOrStartALine) {
    struct Case {
        const char* what;
        std::string value;
        // What a double quote in the value becomes; 0 removes it.
        char quote;
        std::string kept;
    } cases[] = {
        {"plain", "Office 3", 0, "Office 3"},
        {"quote", "a\"b", 0, "ab"},
        {"quote as apostrophe", "a\"b", '\'', "a'b"},
        {"line end", "x\r\n@PJL RESET", 0, "x@PJL RESET"},
        {"escape", "\x1b%-12345X", 0, "%-12345X"},
        {"delete and controls", "d\x7f\x01\t\x1f", 0, "d"},
        {"double-byte pair", "\x93\xfa\x96\x7b", 0, "\x93\xfa\x96\x7b"},
        {"lead byte at the end", "ab\x93", 0, "ab"},
        {"lead byte before a line end", "\x93\n!", 0, "!"},
    };
    qorv::env::Reset();
    // In code page 932 the byte 0x93 begins a two-byte character. Such a pair is kept whole, but a
    // lead byte without a valid second byte is dropped, since it could otherwise join with the
    // quote or line end written after the value.
    ASSERT_TRUE(qorv::env::SetCodePage(932));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An output as long as the input is enough, because the filter removes or replaces bytes
        // but never adds any. Its return value is the length kept.
        std::string out(c.value.size(), '\0');
        out.resize(GrPjlFilter(c.value.data(), c.value.size(), out.data(), c.quote));
        EXPECT_EQ(out, c.kept);
    }
    // The code page belongs to the whole process, so it is put back for the tests that follow.
    qorv::env::Reset();
}

} // namespace
