// A print job end to end: the driver of the installed printer, driven as the print system
// drives it, writes its job stream through the output library into the spooler's job.
#include "tests/graphics/graphics_world.h"

#include "gr64/gr_pdev.h"
#include "qorv/machine.h"

namespace {

const std::string kDriverDir = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// The JobStart group of the QK7700 description with the printer's default settings, its
// font substitution table and its device fonts.
const std::string kJobStart = "\x1b%-12345X@PJL \r\n"
                              "@PJL JOB \r\n"
                              "@PJL SET QORVDRIVERNAME = \"ZOPRA QK7700 QORV\" \r\n"
                              "@PJL SET PRINTERNAME = \"ZOPRA QK7700 QORV\" \r\n"
                              "@PJL SET DATE = \"2026/12/11\" \r\n"
                              "@PJL SET TIME = \"09:05:03\" \r\n"
                              "@PJL SET JOBTYPE = NORMAL \r\n"
                              "@PJL SET QTY = 1 \r\n"
                              "@PJL SET COLLATE = OFF \r\n"
                              "@PJL SET RESOLUTION = 600 \r\n"
                              "@PJL SET RENDERMODE = AUTO \r\n"
                              "@PJL SET PUREBLACKTEXT = ON \r\n"
                              "@PJL SET CRDTEXT = \"" +
                              kDriverDir +
                              "crd901.qcm\" \r\n"
                              "@PJL SET CRDGRAPHICS = \"" +
                              kDriverDir +
                              "crd901.qcm\" \r\n"
                              "@PJL SET CRDIMAGE = \"" +
                              kDriverDir +
                              "crd901.qcm\" \r\n"
                              "@PJL SET SCREEN = AUTO \r\n"
                              "@PJL SET ECONOMODE = OFF \r\n"
                              "@PJL SET OUTBIN = STANDARD \r\n"
                              "@PJL SET STAPLE = OFF \r\n"
                              "@PJL SET PUNCH = OFF \r\n"
                              "@PJL SET BOOKLET = OFF \r\n"
                              "@PJL SET NUP = 1 \r\n"
                              "@PJL SET TRUETYPE = SUBSTITUTE \r\n"
                              "@PJL SET SUBFONTTABLE = \"Arial+Sans/Arial Bold+Sans Bold/"
                              "Times New Roman+Serif Roman/Times New Roman Bold+Serif Bold/"
                              "Courier New+Courier/Symbol+Symbol\" \r\n"
                              "@PJL SET DEVFONTID = \"1+Courier/2+Courier Bold/3+Serif Roman/"
                              "4+Serif Bold/5+Sans/6+Sans Bold/7+Letter Gothic/8+Symbol\" \r\n"
                              "@PJL ENTER LANGUAGE = QORV \r\n";

const std::string kPageStart = "@PJL SET PAGESTART \r\n"
                               "@PJL SET PAPER = A4 \r\n"
                               "@PJL SET MEDIASOURCE = AUTO \r\n"
                               "@PJL SET MEDIATYPE = PLAIN \r\n"
                               "@PJL SET ORIENTATION = PORTRAIT \r\n"
                               "@PJL SET DUPLEX = OFF \r\n"
                               "@PJL SET BINDINGMARGIN = OFF \r\n";

// Page begin (A4's printable area at 600 dpi: 4761 x 6816 dots) and page end.
const std::string kPageRecords = std::string("\x60\0\0\0\x99\x12\0\0\xA0\x1A\0\0\x58\x02\x58\x02"
                                             "\x61\0\0\0",
                                             20);

TEST_F(GraphicsWorld, AOnePageJobIsTheHeaderThePageFrameAndItsRecords) {
    Open();
    std::string error;
    std::vector<uint8_t> job = PrintBlank(1, u"Blank pages", &error);
    ASSERT_FALSE(job.empty()) << error;
    const std::vector<JobBlock> expected = {
        {243, kJobStart},    {243, "@PJL SET JOBNAME = \"Blank pages\"\r\n"},
        {244, kPageStart},   {240, ""},
        {245, kPageRecords}, {241, "@PJL SET PAGEEND \r\n"},
    };
    EXPECT_EQ(SplitBlocks(job), expected);
}

TEST_F(GraphicsWorld, LaterPagesRepeatOnlyThePageFrame) {
    Open();
    std::vector<uint8_t> job = PrintBlank(3);
    std::vector<JobBlock> blocks = SplitBlocks(job);
    ASSERT_EQ(blocks.size(), 2u + 3u * 4u);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(blocks[2 + 4 * page], (JobBlock{244, kPageStart}));
        EXPECT_EQ(blocks[5 + 4 * page].type, 241);
    }
}

TEST_F(GraphicsWorld, JobNamesAreCutQuotedSafelyAndKeepDoubleByteCharactersWhole) {
    struct Case {
        const char* what;
        std::u16string document;
        std::string line;
    } cases[] = {
        {"300 characters", std::u16string(300, u'n'), std::string(232, 'n')},
        {"quotes and line ends", u"a\"b\r\n@PJL ENTER LANGUAGE = X\x7f",
         "a'b@PJL ENTER LANGUAGE = X"},
        {"control bytes", u"\x01tab\tname\x1b", "tabname"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        std::vector<JobBlock> blocks = SplitBlocks(PrintBlank(1, c.document));
        ASSERT_GE(blocks.size(), 2u);
        EXPECT_EQ(blocks[1], (JobBlock{243, "@PJL SET JOBNAME = \"" + c.line + "\"\r\n"}));
        qorv::EngineClose(device);
        device = nullptr;
    }
}

TEST_F(GraphicsWorld, ADoubleByteLeadByteAtTheCutIsDropped) {
    ASSERT_TRUE(qorv::env::SetCodePage(932));
    Open();
    // 231 single bytes, then a character of two bytes that would end at byte 233.
    std::u16string name = std::u16string(231, u'a') + u"\u65e5x";
    std::vector<JobBlock> blocks = SplitBlocks(PrintBlank(1, name));
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].data, "@PJL SET JOBNAME = \"" + std::string(231, 'a') + "\"\r\n");
}

TEST_F(GraphicsWorld, AFailedOrShortWriteAbandonsTheJob) {
    struct Case {
        const char16_t* key;
        const char16_t* at;
    } cases[] = {{u"ShortAt", u"900"}, {u"FailAt", u"10"}, {u"FailAt", u"1060"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qorv::MachineUtf8(std::u16string(c.key) + u"=" + c.at));
        ScriptOutput(c.key, c.at);
        Open();
        std::string error;
        EXPECT_TRUE(PrintBlank(2, u"Blank pages", &error).empty());
        EXPECT_FALSE(error.empty());
        qorv::EngineClose(device);
        device = nullptr;
        ScriptOutput(c.key, nullptr);
    }
}

TEST_F(GraphicsWorld, AfterAnAbortedWriteNoPageStartsAgain) {
    Open();
    SURFOBJ* surface = qorv::EngineSurface(device);
    uint32_t job = 0;
    std::string error;
    ScriptOutput(u"ShortAt", u"100");
    ASSERT_TRUE(qorv::EngineStartDoc(device, u"x", &job, &error)) << error;
    auto startPage = Entry<BOOL (*)(SURFOBJ*)>(INDEX_DrvStartPage);
    auto sendPage = Entry<BOOL (*)(SURFOBJ*)>(INDEX_DrvSendPage);
    EXPECT_FALSE(startPage(surface)); // the job-start group is cut short
    EXPECT_FALSE(sendPage(surface));
    ScriptOutput(u"ShortAt", nullptr);
    EXPECT_FALSE(startPage(surface)); // the abort stays
    EXPECT_FALSE(qorv::EngineEndDoc(device, false, &error));
}

TEST_F(GraphicsWorld, TheOutputLibrarySeesDocumentAndPagesInOrder) {
    Open();
    ASSERT_FALSE(PrintBlank(1).empty());
    EXPECT_EQ(OutputCalls(), (std::vector<std::string>{"StartDocEx 1", "StartPage", "EndPage",
                                                       "EndDoc", "Close"}));
}

TEST_F(GraphicsWorld, ARecordWithABrokenClosingWordIsRefused) {
    Open();
    auto* pdev = reinterpret_cast<Pdev*>(qorv::EnginePdev(device));
    auto startPage = Entry<BOOL (*)(SURFOBJ*)>(INDEX_DrvStartPage);
    pdev->magicTail = 0; // the opening word is intact
    SetLastError(0);
    EXPECT_FALSE(startPage(qorv::EngineSurface(device)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    pdev->magicTail = kPdevMagic;
}

} // namespace
