// Replies parsed into the printer-information record: PJL INFO and INQUIRE answers, the
// emulation answer and the device-ID string, and the checks that come before parsing.
#include "tests/status/status_library.h"

namespace status_test {
namespace {

const std::string kOpen = "\x1b%-12345X@PJL\r\n";
const std::string kClose = "\x1b%-12345X";
// Goes into the bundle beside the reply, so that the reply can be checked against what was asked.
const std::string kAskConfig = kOpen + "@PJL INFO CONFIG\r\n" + kClose;

class ReplyTest : public StatusTest {
  protected:
    // Parses the answers into record; returns the result and keeps the last error.
    BOOL parse(PrnInfoEx* record, const std::string& query, bool askedDeviceId,
               const std::string& reply, const std::string& deviceId, DWORD rootTag = 2) {
        Bundle bundle{ReplyBundle(query, askedDeviceId, reply, deviceId, rootTag)};
        // A value that no test expects, so that both an error cleared by success and one set by
        // failure can be told from an untouched one.
        SetLastError(12345);
        BOOL ok = lib().PatSetCentroDataTo(bundle.root, 0, record, 2);
        // Read straight after the call, before anything else can change the thread's last error.
        // Tests that go through parse look at this field instead of calling GetLastError.
        error = GetLastError();
        return ok;
    }
    DWORD error = 0;
};

TEST_F(ReplyTest, ConfigReplyFillsTraysOptionsAndMemory) {
    OwnedRecord record;
    // This reply has the escape sequence before @PJL, while others below start at @PJL itself;
    // both are read. MEMORY counts bytes, and 134217728 / 1024 gives the 131072 KB expected. The
    // tray ids 3 and 1 follow the order of the lines.
    const std::string reply = "\x1b%-12345X@PJL INFO CONFIG\r\n"
                              "IN TRAYS [2 ENUMERATED]\r\n"
                              "\tINTRAY1\r\n"
                              "\tINTRAYMANUAL\r\n"
                              "MEMORY=134217728\r\n"
                              "DUPLEX\r\n"
                              "\f";
    ASSERT_TRUE(parse(record.get(), kAskConfig, false, reply, ""));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(Keys(record->pTrayInfo), (std::vector<WORD>{3, 1}));
    EXPECT_EQ(record->cTrayInfo, 2u);
    EXPECT_EQ(Keys(record->pDeviceInfo), (std::vector<WORD>{16, 1}));
    EXPECT_EQ(record->cDeviceInfo, 2u);
    EXPECT_EQ(record->memoryKB, 131072);
}

TEST_F(ReplyTest, InquiryRepliesFillTheTrayFieldByField) {
    OwnedRecord record;
    const std::string query = kOpen +
                              "@PJL INQUIRE INTRAY1SIZE\r\n@PJL INQUIRE INTRAY1QUANT\r\n"
                              "@PJL INQUIRE INTRAY1MEDIA\r\n@PJL INQUIRE INTRAY1\r\n" +
                              kClose;
    // Four answers, each closed by its own form feed, end up in one list item for tray id 3. The
    // quantity 3/5 is stored as a percentage, 60; the size, media and state words become codes.
    const std::string reply = "@PJL INQUIRE INTRAY1SIZE\r\nA4LONG\r\n\f"
                              "@PJL INQUIRE INTRAY1QUANT\r\n3/5\r\n\f"
                              "@PJL INQUIRE INTRAY1MEDIA\r\nRECYCLED\r\n\f"
                              "@PJL INQUIRE INTRAY1\r\nLOCKED\r\n\f";
    ASSERT_TRUE(parse(record.get(), query, false, reply, ""));
    ASSERT_EQ(Keys(record->pTrayInfo), (std::vector<WORD>{3}));
    const StatListItem* tray = record->pTrayInfo;
    EXPECT_EQ(tray->size, 24u);
    EXPECT_EQ(I16(tray, 14), 8);  // A4 long edge first
    EXPECT_EQ(I16(tray, 16), 60); // three fifths
    EXPECT_EQ(I16(tray, 18), 2);  // recycled
    EXPECT_EQ(U32(tray, 20), 1u); // locked
}

TEST_F(ReplyTest, AnAnswerWithoutItsFormFeedIsIncompleteAndChangesNothing) {
    OwnedRecord record;
    // Set beforehand to show that the record is left alone. The reply has a readable MEMORY line
    // ahead of the missing form feed, so completeness must be settled before any value is stored.
    record->memoryKB = 7;
    const std::string reply = "@PJL INFO CONFIG\r\nMEMORY=134217728\r\nDUPLEX\r\n";
    EXPECT_FALSE(parse(record.get(), kAskConfig, false, reply, ""));
    EXPECT_EQ(error, kStatErrIncomplete);
    EXPECT_EQ(record->memoryKB, 7);
    EXPECT_EQ(record->pDeviceInfo, nullptr);

    EXPECT_FALSE(parse(record.get(), kAskConfig, false, "", "")); // no reply at all
    EXPECT_EQ(error, kStatErrIncomplete);
    // The same error covers a device ID that was asked for and not delivered.
    EXPECT_FALSE(parse(record.get(), "", true, "", "")); // device ID asked, none given
    EXPECT_EQ(error, kStatErrIncomplete);
}

struct PunchCase {
    const char* name;
    std::vector<std::string> units;
    std::vector<WORD> options;
};

class PunchTest : public ReplyTest, public ::testing::WithParamInterface<PunchCase> {};

TEST_P(PunchTest, PunchUnitNamesGiveOneOptionForTheExactSet) {
    // The names count as a set. EU4 with JP2 gives 133 alone, not the 142 and 12 that each gives
    // by itself, and US2 alone gives nothing. US3 listed before US2 still gives 132, so the order
    // of the lines does not matter.
    const PunchCase& c = GetParam();
    std::string reply =
        "@PJL INFO CONFIG\r\nPUNCH [" + std::to_string(c.units.size()) + " ENUMERATED]\r\n";
    for (const std::string& unit : c.units)
        reply += "\t" + unit + "\r\n";
    reply += "\f";
    OwnedRecord record;
    ASSERT_TRUE(parse(record.get(), kAskConfig, false, reply, ""));
    EXPECT_EQ(Keys(record->pDeviceInfo), c.options);
}

INSTANTIATE_TEST_SUITE_P(Units, PunchTest,
                         ::testing::Values(PunchCase{"EU4AndJP2", {"EU4", "JP2"}, {133}},
                                           PunchCase{"US2Alone", {"US2"}, {}},
                                           PunchCase{"US2AndUS3", {"US3", "US2"}, {132}},
                                           PunchCase{"JP2", {"JP2"}, {12}},
                                           PunchCase{"EU4", {"EU4"}, {142}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyTest, VersionsSetFirmwareAndEmulations) {
    OwnedRecord record;
    // FIRMWARE fills the system version and makes no emulation item. KXDL and POSTSCRIPT each fill
    // a string of the record and add an item, with ids 1 and 2. The strings keep the full text;
    // the item's text field stops at 15 of the 18 characters.
    const std::string reply = "@PJL INFO CONFIG\r\n"
                              "VERSION [3 ENUMERATED]\r\n"
                              "\tFIRMWARE = V1.10\r\n"
                              "\tKXDL = 2.00\r\n"
                              "\tPOSTSCRIPT = 3.0123456789ABCDEF\r\n"
                              "\f";
    ASSERT_TRUE(parse(record.get(), kAskConfig, false, reply, ""));
    ASSERT_NE(record->pSYSVersion, nullptr);
    EXPECT_STREQ(record->pSYSVersion, "V1.10");
    EXPECT_STREQ(record->pMainProgVersion, "2.00");
    EXPECT_STREQ(record->pQPSVersion, "3.0123456789ABCDEF");
    ASSERT_EQ(Keys(record->pLoadedEmul), (std::vector<WORD>{1, 2}));
    EXPECT_EQ(Text(record->pLoadedEmul, 14), "2.00");
    EXPECT_EQ(Text(record->pLoadedEmul->next, 14), "3.0123456789ABC"); // 15 characters
}

TEST_F(ReplyTest, TrayCountThatDiffersEmptiesTheTrayListFirst) {
    // The record starts with two trays and the reply names one. A count of 2 matches the list,
    // which stays, and INTRAY1 does not add a second item 3. A count of 3 differs, so the list is
    // emptied and then holds just INTRAY1. The number in brackets decides, not the number of names
    // that follow.
    for (int count : {2, 3}) {
        OwnedRecord record;
        record.append(&record->pTrayInfo, &record->cTrayInfo, 3, 24);
        record.append(&record->pTrayInfo, &record->cTrayInfo, 4, 24);
        const std::string reply = "@PJL INFO CONFIG\r\nIN TRAYS [" + std::to_string(count) +
                                  " ENUMERATED]\r\n\tINTRAY1\r\n\f";
        ASSERT_TRUE(parse(record.get(), kAskConfig, false, reply, ""));
        EXPECT_EQ(Keys(record->pTrayInfo),
                  count == 2 ? (std::vector<WORD>{3, 4}) : (std::vector<WORD>{3}));
    }
}

TEST_F(ReplyTest, TraysThreeAndFourReplaceTrayThree) {
    OwnedRecord record;
    const std::string reply =
        "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY3\r\n\tINTRAY4\r\n\f";
    ASSERT_TRUE(parse(record.get(), kAskConfig, false, reply, ""));
    // INTRAY3 and INTRAY4 give ids 5 and 6. Together they also yield option 102, although the
    // reply has no option line.
    EXPECT_EQ(Keys(record->pTrayInfo), (std::vector<WORD>{5, 6}));
    EXPECT_EQ(Keys(record->pDeviceInfo), (std::vector<WORD>{102}));
}

TEST_F(ReplyTest, OutputBinStatesReplaceTheBinList) {
    OwnedRecord record;
    // A bin from an earlier answer, which must be gone afterwards. The new bins keep the order of
    // the reply, with READY stored as 0, PAPEREXIST as 1 and FULL as 2.
    record.append(&record->pOutBinInfo, &record->cOutBinInfo, 9, 16);
    const std::string query = kOpen + "@PJL INFO OUTBINSTATUS\r\n" + kClose;
    const std::string reply =
        "@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\nFINISHERSHIFT=FULL\r\nLOWER=PAPEREXIST\r\n\f";
    ASSERT_TRUE(parse(record.get(), query, false, reply, ""));
    ASSERT_EQ(Keys(record->pOutBinInfo), (std::vector<WORD>{1, 4, 34}));
    EXPECT_EQ(I16(record->pOutBinInfo, 14), 0);
    EXPECT_EQ(I16(record->pOutBinInfo->next, 14), 2);
    EXPECT_EQ(I16(record->pOutBinInfo->next->next, 14), 1);
    EXPECT_EQ(record->binWord, 255u);
}

TEST_F(ReplyTest, EmulationReplyFillsTheQorvInformation) {
    OwnedRecord record;
    const std::string query = kOpen + "@PJL INFO QORV\r\n" + kClose;
    const std::string reply =
        "@PJL INFO QORV\r\nMEMORYUSAGE=USER\r\nOTHER=ABC\r\nIMAGEROTATION=IMPOSSIBLE\r\n\f";
    // Root tag 3 marks the emulation answer, and the result is one item of 64 bytes under key 15.
    // USER is stored as 2 at offset 16 and IMPOSSIBLE as 2 at offset 56, with the OTHER text from
    // offset 20.
    ASSERT_TRUE(parse(record.get(), query, false, reply, "", 3));
    ASSERT_EQ(Keys(record->pEmulUniqInfo), (std::vector<WORD>{15}));
    const StatListItem* info = record->pEmulUniqInfo;
    EXPECT_EQ(info->size, 64u);
    EXPECT_EQ(U32(info, 16), 2u);
    EXPECT_EQ(Text(info, 20), "ABC");
    EXPECT_EQ(U32(info, 56), 2u);

    // A tag-3 root must carry the emulation 15.
    Bundle wrong{NewItem(3, "\x0e\0\0\0", 4)};
    // The root's four data bytes are the little-endian number 14. The reply text is the one that
    // was read above, yet the call fails with 87 instead of reporting an incomplete answer.
    AddChild(wrong.root, NewText(1000, reply));
    EXPECT_FALSE(lib().PatSetCentroDataTo(wrong.root, 0, record.get(), 2));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(ReplyTest, DeviceIdFillsMakerModelStatusAndCounter) {
    OwnedRecord record;
    // STS holds codes separated by slashes, then the status number, then a text that both codes
    // receive. Code 40200 sets the error flag, and status 1 goes with a not-ready flag of 0. The
    // first number of TZK becomes the counter.
    const std::string id =
        "MFG:X;MDL:QK7700;CMD:PJL,QORV;STS:40200/10001,1,word;TZK:123456/7/8;CLS:PRINTER;";
    ASSERT_TRUE(parse(record.get(), "", true, "", id));
    EXPECT_STREQ(record->pMakerName, "X");
    EXPECT_STREQ(record->pModelName, "QK7700");
    EXPECT_EQ(record->modelIndex, 255);
    ASSERT_EQ(Keys(record->pEngineStatus), (std::vector<WORD>{40200, 10001}));
    EXPECT_EQ(U32(record->pEngineStatus, 16), 40200u);
    EXPECT_EQ(U32(record->pEngineStatus->next, 16), 10001u);
    EXPECT_EQ(Text(record->pEngineStatus, 20), "word");
    EXPECT_EQ(Text(record->pEngineStatus->next, 20), "word");
    EXPECT_EQ(record->status, 1);
    EXPECT_EQ(record->notReady, 0);
    EXPECT_EQ(record->error, 1);
    ASSERT_EQ(Keys(record->pCounterInfo), (std::vector<WORD>{1}));
    EXPECT_EQ(static_cast<LONG>(U32(record->pCounterInfo, 16)), 123456);
    EXPECT_EQ(record->pSupplyInfo, nullptr);
}

TEST_F(ReplyTest, DeviceIdWarningCodesAndLongFields) {
    // The last two rows check that cutting a long field does not lose the parser's place. A maker
    // of 2,000 characters is cut to 1,023 and the STS behind it is still read; a status text of
    // 400 characters is cut below 260 and the MFG behind it is still read.
    struct Case {
        std::string id;
        BYTE error;
        BYTE notReady;
        std::string maker;
    } cases[] = {
        {"STS:40440/40342,3;", 0, 1, ""}, // the two codes that are no error
        {"STS:40999,1;", 1, 0, ""},       //
        {"MFG:" + std::string(2000, 'A') + ";STS:10001,1;", 0, 0, std::string(1023, 'A')},
        {"STS:10001,1," + std::string(400, 'T') + ";MFG:Y;", 0, 0, "Y"},
    };
    for (const Case& c : cases) {
        OwnedRecord record;
        ASSERT_TRUE(parse(record.get(), "", true, "", c.id)) << c.id.substr(0, 40);
        EXPECT_EQ(record->error, c.error) << c.id.substr(0, 40);
        EXPECT_EQ(record->notReady, c.notReady) << c.id.substr(0, 40);
        // A device ID without MFG leaves the maker pointer null, which the table writes as an
        // empty text.
        EXPECT_EQ(record->pMakerName ? record->pMakerName : "", c.maker);
        for (const StatListItem* e = record->pEngineStatus; e; e = e->next)
            EXPECT_LT(Text(e, 20).size(), 260u);
    }
}

// Numbers of the device ID beyond 32 bits are read as a 32-bit long of Windows reads them: they
// stay at its largest or smallest value, and the status byte is that value's low byte.
TEST_F(ReplyTest, DeviceIdNumbersBeyond32BitsStopAtTheLongsRange) {
    // 4294967297 is 2 to the power 32 plus 1 and would wrap to 1; instead it stops at 0x7FFFFFFF,
    // whose low byte gives status 255. Status 257 gives the byte 1 and still counts as not ready,
    // so readiness is judged on the whole number and not on the stored byte.
    struct Case {
        std::string id;
        DWORD code; // the first engine status
        BYTE status, notReady;
        LONG counter;
    } const cases[] = {
        {"STS:40200,4294967297;TZK:7/0;", 40200, 255, 1, 7},
        {"STS:4294967297/10001,1;TZK:4294967297/0;", 0x7FFFFFFF, 1, 0, 0x7FFFFFFF},
        {"STS:-4294967297,-1;TZK:-4294967297/0;", 0x80000000, 255, 1, -0x7FFFFFFF - 1},
        {"STS:2147483648,257;TZK:2147483648/0;", 0x7FFFFFFF, 1, 1, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        OwnedRecord record;
        ASSERT_TRUE(parse(record.get(), "", true, "", c.id));
        ASSERT_NE(record->pEngineStatus, nullptr);
        EXPECT_EQ(U32(record->pEngineStatus, 16), c.code);
        // The list key holds the low 16 bits of the code: 0x7FFFFFFF gives 0xFFFF and 0x80000000
        // gives 0. The full code is kept at offset 16.
        EXPECT_EQ(Keys(record->pEngineStatus).front(), static_cast<WORD>(c.code));
        EXPECT_EQ(record->status, c.status);
        EXPECT_EQ(record->notReady, c.notReady);
        ASSERT_NE(record->pCounterInfo, nullptr);
        EXPECT_EQ(static_cast<LONG>(U32(record->pCounterInfo, 16)), c.counter);
    }
}

// Texts cut to a fixed field keep the double-byte characters of the chosen language whole:
// an emulation version (15 bytes), a device-ID field (1,023 bytes) and the flat record's maker
// (15 bytes). The same bytes in a single-byte language are cut at the byte.
TEST_F(ReplyTest, CutFieldsKeepDoubleByteCharactersWhole) {
    // Each character is two bytes, 0x83 and the letter g. The hexadecimal escape stops before g,
    // which is not a hex digit.
    auto sjis = [](size_t characters) {
        std::string s;
        for (size_t i = 0; i < characters; ++i)
            s += "\x83g";
        return s;
    };
    const std::string reply =
        "@PJL INFO CONFIG\r\nVERSION [1 ENUMERATED]\r\n\tKXDL = " + sjis(8) + "\r\n\f";
    // Eight characters are 16 bytes, one more than the version field takes, so JP drops the split
    // character and keeps 14 bytes while EN keeps 15. The description has 1,200 bytes and is cut
    // at 1,022 or 1,023. The maker is 8 letters and 8 bytes of double-byte text, so a cut at 15
    // would split its last character too.
    const struct {
        const char* locale;
        size_t version, description, maker;
    } cases[] = {{"JP", 14, 1022, 14}, {"EN", 15, 1023, 15}};
    for (const auto& c : cases) {
        // Must come before the parse, which already cuts the version and the description by the
        // chosen language. The flat record made further down cuts the maker by it as well.
        ASSERT_TRUE(lib().PatSetLocale(c.locale));
        OwnedRecord record;
        const std::string id = "MFG:AAAAAAAA" + sjis(4) + ";DES:" + sjis(600) + ";";
        ASSERT_TRUE(parse(record.get(), kAskConfig, true, reply, id)) << c.locale;
        ASSERT_NE(record->pLoadedEmul, nullptr);
        EXPECT_EQ(Text(record->pLoadedEmul, 14), sjis(8).substr(0, c.version)) << c.locale;
        EXPECT_STREQ(record->pMainProgVersion, sjis(8).c_str());
        EXPECT_EQ(std::strlen(record->pDescription), c.description) << c.locale;
        std::vector<BYTE> flat(2400);
        ASSERT_TRUE(lib().PatPrnInfoExToPrnInfo(record.get(), flat.data(), 0x400));
        EXPECT_EQ(Text(flat.data(), 1108), ("AAAAAAAA" + sjis(4)).substr(0, c.maker)) << c.locale;
    }
}

// Replies as printers send them that break the reply grammar somewhere: the parse of the
// reply ends at the break without an error, and what was read before it stays. A break inside a
// line's items ends only that line's reading; the parse goes on at the next answer.
struct BrokenReplyCase {
    const char* name;
    std::string query; // the PJL text sent; empty: the bundle carries no query
    std::string reply;
    LONG memoryKB;
    std::vector<WORD> trays, options, bins;
    // GoogleTest uses this to print the parameter, so a failure shows the case name instead of a
    // dump of the struct's bytes.
    friend void PrintTo(const BrokenReplyCase& c, std::ostream* os) { *os << c.name; }
};

class BrokenReplyTest : public ReplyTest, public ::testing::WithParamInterface<BrokenReplyCase> {};

TEST_P(BrokenReplyTest, ParseEndsAtTheBreakKeepingWhatWasRead) {
    const BrokenReplyCase& c = GetParam();
    OwnedRecord record;
    record.append(&record->pOutBinInfo, &record->cOutBinInfo, 9, 16); // a bin of an earlier reply
    // A broken reply still counts as success with error 0. That differs from a reply that was
    // asked for and lacks its form feed, which is refused as incomplete before anything is read.
    ASSERT_TRUE(parse(record.get(), c.query, false, c.reply, "")) << std::hex << error;
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(record->memoryKB, c.memoryKB);
    EXPECT_EQ(Keys(record->pTrayInfo), c.trays);
    EXPECT_EQ(record->cTrayInfo, c.trays.size());
    EXPECT_EQ(Keys(record->pDeviceInfo), c.options);
    // Bin 9 goes when the reply answers OUTBINSTATUS, so {9} in a row means that the bin list was
    // not touched.
    EXPECT_EQ(Keys(record->pOutBinInfo), c.bins);
    EXPECT_EQ(record->cOutBinInfo, c.bins.size());
}

const std::string kAskBins = kOpen + "@PJL INFO OUTBINSTATUS\r\n" + kClose;

// Lines behind the break show where reading stopped: DUPLEX in the attribute and colon rows must
// give no option, whereas DISK in the answer after the version items gives option 3. Memory is
// expected in KB, so 2097152 becomes 2048; rows with 0 have no MEMORY line.
INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenReplyTest,
    ::testing::Values(
        // An item with an attribute: the tray is read, the parse ends at "PAPER=".
        BrokenReplyCase{"ItemWithAnAttribute",
                        kAskConfig,
                        "@PJL INFO CONFIG\r\nMEMORY=2097152\r\nIN TRAYS [2 ENUMERATED]\r\n"
                        "\tINTRAY1 PAPER=A4\r\n\tINTRAYMANUAL\r\nDUPLEX\r\n\f",
                        2048,
                        {3},
                        {},
                        {9}},
        // No bin in the answer: the bin list is emptied, nothing else follows.
        BrokenReplyCase{
            "EmptyOutputBinAnswer", kAskBins, "@PJL INFO OUTBINSTATUS\r\n\f", 0, {}, {}, {}},
        // The reply ends inside an item name (no query: nothing to check it against).
        BrokenReplyCase{"CutInAnItemName",
                        "",
                        "@PJL INFO CONFIG\r\nMEMORY=1048576\r\nIN TRAYS [2 ENUMERATED]\r\n"
                        "\tINTRAY1\r\n\tINTRAYMAN",
                        1024,
                        {3},
                        {},
                        {9}},
        // The form feed comes where an item's line end is due: it joins the item's word.
        BrokenReplyCase{"FormFeedInAnItem",
                        kAskConfig,
                        "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY1\r\n"
                        "\tINTRAYMANUAL\f",
                        0,
                        {3},
                        {},
                        {9}},
        // A line no line name takes: the answers after it are not read.
        BrokenReplyCase{"LineWithAColon",
                        kAskConfig,
                        "@PJL INFO CONFIG\r\nMEMORY=1048576\r\n\f"
                        "@PJL INFO CONFIG\r\nBROKEN:LINE\r\nDUPLEX\r\n\f",
                        1024,
                        {},
                        {},
                        {9}},
        // A break inside the version items ends the items; the next answer is read.
        BrokenReplyCase{"BreakInsideTheVersionItems",
                        kAskConfig,
                        "@PJL INFO CONFIG\r\nVERSION [2 ENUMERATED]\r\n\tFIRMWARE = V1\r\n"
                        "\tKXDL = 1.0 junk\r\n\f@PJL INFO CONFIG\r\nMEMORY=2097152\r\nDISK\r\n\f",
                        2048,
                        {},
                        {3},
                        {9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyTest, ABreakInsideTheVersionItemsKeepsTheFirmware) {
    OwnedRecord record;
    // FIRMWARE comes before the break and is kept. The KXDL line breaks at the extra word, and
    // then not even its readable 1.0 is stored, so no emulation item is made.
    const std::string reply = "@PJL INFO CONFIG\r\nVERSION [2 ENUMERATED]\r\n"
                              "\tFIRMWARE = V1\r\n"
                              "\tKXDL = 1.0 junk\r\n\f";
    ASSERT_TRUE(parse(record.get(), kAskConfig, false, reply, ""));
    EXPECT_STREQ(record->pSYSVersion, "V1");
    EXPECT_EQ(record->pLoadedEmul, nullptr);
}

// Under the Japanese language a Shift-JIS value whose trail bytes are "[" and "]" is read whole
// and the answer goes on; a single-byte language reads a bracket there and the answer breaks.
TEST_F(ReplyTest, ShiftJisValuesAreReadWholeUnderTheJapaneseLanguage) {
    const std::string value = "\x83\x5B\x83\x5D\x83\x5B"; // three katakana
    const std::string query = kOpen + "@PJL INFO QORV\r\n" + kClose;
    const std::string reply =
        "@PJL INFO QORV\r\nOTHER=" + value + "\r\nMEMORYUSAGE=USER\r\nIMAGEROTATION=POSSIBLE\r\n\f";
    // Under EN the value ends after its first byte, 0x83, because 0x5B is taken as a bracket, and
    // the two lines after it are lost, which leaves 0 in their fields. The item with key 15 is
    // made all the same. Under JP, USER gives 2 and POSSIBLE gives 1.
    const struct {
        const char* locale;
        std::string other;
        DWORD memoryUsage, rotation;
    } cases[] = {{"JP", value, 2, 1}, {"EN", "\x83", 0, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(lib().PatSetLocale(c.locale));
        OwnedRecord record;
        ASSERT_TRUE(parse(record.get(), query, false, reply, "", 3)) << c.locale;
        ASSERT_EQ(Keys(record->pEmulUniqInfo), (std::vector<WORD>{15})) << c.locale;
        EXPECT_EQ(Text(record->pEmulUniqInfo, 20), c.other) << c.locale;
        EXPECT_EQ(U32(record->pEmulUniqInfo, 16), c.memoryUsage) << c.locale;
        EXPECT_EQ(U32(record->pEmulUniqInfo, 56), c.rotation) << c.locale;
    }
}

TEST_F(ReplyTest, RefusesBadBundlesWith87) {
    OwnedRecord record;
    // One bundle serves the refusals caused by an argument or by the record's version; the later
    // ones change the bundle itself.
    Bundle good{ReplyBundle(kAskConfig, false, "@PJL INFO CONFIG\r\n\f", "")};
    EXPECT_FALSE(lib().PatSetCentroDataTo(nullptr, 0, record.get(), 2));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(lib().PatSetCentroDataTo(good.root, 0, nullptr, 2));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(lib().PatSetCentroDataTo(good.root, 0, record.get(), 3));
    EXPECT_EQ(GetLastError(), 87u);
    record->dwVersion = 403;
    EXPECT_FALSE(lib().PatSetCentroDataTo(good.root, 0, record.get(), 2));
    EXPECT_EQ(GetLastError(), 87u);
    // Back to the accepted version, so that the two refusals below come from the bundle.
    record->dwVersion = 404;
    Bundle wrongRoot{ReplyBundle("", false, "", "", 5)};
    EXPECT_FALSE(lib().PatSetCentroDataTo(wrongRoot.root, 0, record.get(), 2));
    EXPECT_EQ(GetLastError(), 87u);
    Bundle emptyAnswer{NewItem(2)};
    // A device-ID answer that is present but empty is a bad argument, whereas one that was asked
    // for and is missing is reported as incomplete.
    AddChild(emptyAnswer.root, NewItem(1002));
    EXPECT_FALSE(lib().PatSetCentroDataTo(emptyAnswer.root, 0, record.get(), 2));
    EXPECT_EQ(GetLastError(), 87u);
}

} // namespace
} // namespace status_test
