// The PJL queries a monitor sends: exact bytes, the items of the query tree, argument errors.
#include "tests/status/status_library.h"

namespace status_test {
namespace {

// A query text is this opening, the command lines and kClose, which repeats the escape sequence
// without the @PJL line. The comparison is byte for byte, so each CR LF and the order of the lines
// count.
const std::string kOpen = "\x1b%-12345X@PJL\r\n";
const std::string kClose = "\x1b%-12345X";
const std::string kConfig = "@PJL INFO CONFIG\r\n";
const std::string kBins = "@PJL INFO OUTBINSTATUS\r\n";
const std::string kTray1 = "@PJL INQUIRE INTRAY1SIZE\r\n@PJL INQUIRE INTRAY1QUANT\r\n"
                           "@PJL INQUIRE INTRAY1MEDIA\r\n@PJL INQUIRE INTRAY1\r\n";
const std::string kTray2 = "@PJL INQUIRE INTRAY2SIZE\r\n@PJL INQUIRE INTRAY2QUANT\r\n"
                           "@PJL INQUIRE INTRAY2MEDIA\r\n@PJL INQUIRE INTRAY2\r\n";
const std::string kTray3 = "@PJL INQUIRE INTRAY3SIZE\r\n@PJL INQUIRE INTRAY3QUANT\r\n"
                           "@PJL INQUIRE INTRAY3MEDIA\r\n@PJL INQUIRE INTRAY3\r\n";
// The bypass tray gets no QUANT question, and its last line asks INTRAYMULTI where the numbered
// trays ask for the bare tray name.
const std::string kBypass =
    "@PJL INQUIRE INTRAYMSIZE\r\n@PJL INQUIRE INTRAYMMEDIA\r\n@PJL INQUIRE INTRAYMULTI\r\n";

struct QueryCase {
    const char* name;
    DWORD flags;
    std::vector<WORD> trays; // the record's tray list
    bool deviceId;           // item 1002 expected
    std::string text;        // item 1000 expected (empty: no item 1000); without its NUL
};

class QueryTest : public StatusTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryTest, BuildsTheQueryTree) {
    const QueryCase& c = GetParam();
    OwnedRecord record;
    // The ids select the blocks above: 3 asks for INTRAY1, 5 for INTRAY3 and 1 for the bypass
    // tray, while 9 matches none.
    for (WORD tray : c.trays)
        record.append(&record->pTrayInfo, &record->cTrayInfo, tray, 24);
    // A stale error value, so the zero checked after the call proves that success clears the last
    // error.
    SetLastError(12345);
    StatItem* root = lib().PatCreateQueryInfo(record.get(), 2, c.flags);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(root->tag, 1u);
    EXPECT_EQ(root->parent, nullptr);
    std::vector<DWORD> tags;
    std::string text;
    for (StatItem* child = root->firstChild; child; child = child->nextSibling) {
        tags.push_back(child->tag);
        EXPECT_EQ(child->parent, root);
        if (child->tag == 1000)
            text = ItemText(child);
        if (child->tag == 1002) {
            EXPECT_EQ(child->length, 0u);
        }
    }
    // When both are asked for, the device-ID item comes before the PJL text; tags holds the
    // children in sibling order.
    std::vector<DWORD> expectTags;
    if (c.deviceId)
        expectTags.push_back(1002);
    if (!c.text.empty())
        expectTags.push_back(1000);
    EXPECT_EQ(tags, expectTags);
    if (!c.text.empty()) {
        EXPECT_EQ(text, c.text + std::string(1, '\0'));
    }
    FreeTree(root);
}

// Flag 0x2 asks for the device ID, 0x4 for the configuration, 0x8 for the trays and 0x10 for the
// bins, so 0x1C gives three kinds of block in that order. An unknown tray leaves no commands, and
// then item 1000 is dropped altogether instead of holding a bare opening and closing.
INSTANTIATE_TEST_SUITE_P(
    Queries, QueryTest,
    ::testing::Values(
        QueryCase{"ConfigTraysAndBins",
                  0x1C,
                  {3, 5},
                  false,
                  kOpen + kConfig + kTray1 + kTray3 + kBins + kClose},
        QueryCase{"BinsAlone", 0x10, {}, false, kOpen + kBins + kClose},
        QueryCase{"DeviceIdAlone", 0x2, {}, true, ""},
        QueryCase{
            "TraysWithoutListAskTrays1And2", 0x8, {}, false, kOpen + kTray1 + kTray2 + kClose},
        QueryCase{"BypassTrayInListOrder", 0x8, {1, 3}, false, kOpen + kBypass + kTray1 + kClose},
        QueryCase{"ConfigByAnyOfItsBitsWithDeviceId",
                  0x80000 | 0x20000,
                  {},
                  true,
                  kOpen + kConfig + kClose},
        QueryCase{"UnknownTrayAsksNothing", 0x8, {9}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryTest, RefusesBadArgumentsWith87) {
    OwnedRecord record;
    SetLastError(0);
    EXPECT_EQ(lib().PatCreateQueryInfo(nullptr, 2, 0x4), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    SetLastError(0);
    EXPECT_EQ(lib().PatCreateQueryInfo(record.get(), 3, 0x4), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    // The version argument and the record's own version are checked separately: this call passes 2
    // again and is refused for the record alone.
    record->dwVersion = 403;
    SetLastError(0);
    EXPECT_EQ(lib().PatCreateQueryInfo(record.get(), 2, 0x4), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(QueryTest, ATrayListTooLongForTheQueryIsRefusedWhole) {
    OwnedRecord record;
    for (int i = 0; i < 12; ++i) // 12 x 104 bytes cannot fit in the 1,024-byte query
        record.append(&record->pTrayInfo, &record->cTrayInfo, 3, 24);
    SetLastError(0);
    EXPECT_EQ(lib().PatCreateQueryInfo(record.get(), 2, 0x1C), nullptr);
    // 122 is ERROR_INSUFFICIENT_BUFFER. No tree comes back, not even one with the configuration
    // block, which would have fitted.
    EXPECT_EQ(GetLastError(), 122u);
}

TEST_F(QueryTest, EmulationQueryAsksForQorvInformation) {
    int anything = 0;
    StatItem* root = lib().PatCreateEmulUniqQueryInfo(&anything, 2, 15, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    ASSERT_NE(root->firstChild, nullptr);
    EXPECT_EQ(root->firstChild->tag, 1000u);
    EXPECT_EQ(ItemText(root->firstChild),
              std::string("\x1b%-12345X@PJL\r\n@PJL INFO QORV\r\n\x1b%-12345X") + '\0');
    FreeTree(root);

    // Each row spoils one argument of the accepted call above: the pointer, the version 2 or the
    // emulation 15.
    struct Bad {
        const void* anything;
        BYTE version;
        WORD emulation;
    } bad[] = {{nullptr, 2, 15}, {&anything, 1, 15}, {&anything, 2, 14}};
    for (const Bad& b : bad) {
        SetLastError(0);
        EXPECT_EQ(lib().PatCreateEmulUniqQueryInfo(b.anything, b.version, b.emulation, 0), nullptr);
        EXPECT_EQ(GetLastError(), 87u);
    }
}

} // namespace
} // namespace status_test
