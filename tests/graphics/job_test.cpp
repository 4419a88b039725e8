// A print job end to end: the driver of the installed printer, driven as the print system
// drives it, writes its job stream through the output library into the spooler's job.
#include "tests/graphics/graphics_world.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/settings/item_values.h"
#include "common/settings/devmode.h"
#include "common/storage/devmode_public.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "gr64/enable.h"
#include "interfaces/job_control.h"
#include "gr64/gr_pdev.h"
#include "qorv/machine.h"
#include "win/icm.h"
#include "win/winmod.h"

#include <cstring>
#include <string>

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
                              "@PJL SET QUALITYSPEED = SPEED \r\n"
                              "@PJL SET ECONOMODE = OFF \r\n"
                              "@PJL SET OUTBIN = UPPER \r\n"
                              "@PJL SET STAPLE = OFF \r\n"
                              "@PJL SET PUNCH = OFF \r\n"
                              "@PJL SET PRINTERSTAMP = OFF \r\n"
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

// The notification line of a job whose printer sends no notices (or whose user asked for none):
// 37 bytes, the value between the quotes.
const std::string kNoNotices = "@PJL COMMENT NOTIFICATION = \"0x00\" \r\n";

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
        {243, kJobStart},
        {243, "@PJL SET JOBNAME = \"Blank pages\"\r\n"},
        {243, kNoNotices},
        {244, kPageStart},
        {240, ""},
        {245, kPageRecords},
        {241, "@PJL SET PAGEEND \r\n"},
    };
    EXPECT_EQ(SplitBlocks(job), expected);
}

// The device context loads the printer's interface library, as the print system does to send
// it the document events, and frees it with the context.
TEST_F(GraphicsWorld, TheDeviceContextHoldsThePrintersInterfaceLibrary) {
    const std::u16string ui = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qorvui.dll";
    EXPECT_EQ(GetModuleHandleW(ui.c_str()), nullptr);
    Open();
    EXPECT_NE(GetModuleHandleW(ui.c_str()), nullptr);
    EXPECT_FALSE(PrintBlank(1).empty());
    qorv::EngineClose(device);
    device = nullptr;
    EXPECT_EQ(GetModuleHandleW(ui.c_str()), nullptr);
}

TEST_F(GraphicsWorld, LaterPagesRepeatOnlyThePageFrame) {
    Open();
    std::vector<uint8_t> job = PrintBlank(3);
    std::vector<JobBlock> blocks = SplitBlocks(job);
    ASSERT_EQ(blocks.size(), 3u + 3u * 4u);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(blocks[3 + 4 * page], (JobBlock{244, kPageStart}));
        EXPECT_EQ(blocks[6 + 4 * page].type, 241);
    }
}

// The notification line asks for the notices the user chose that the printer can send: bit 0
// the job's end, bit 1 its errors.
TEST_F(GraphicsWorld, TheNotificationLineCarriesTheChosenNoticesThePrinterSends) {
    struct Case {
        uint64_t canEnd, canErr, wantEnd, wantErr;
        const char* value;
    } const cases[] = {
        {1, 1, 1, 0, "0x01"}, {1, 1, 1, 1, "0x03"}, {0, 1, 1, 1, "0x02"},
        {1, 1, 0, 0, "0x00"}, {0, 0, 1, 1, "0x00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Open(DevmodeWithSettings({{Key::rdmSupportFunc2SelectJobComplete, c.canEnd},
                                  {Key::rdmSupportFunc2SelectJobErr, c.canErr},
                                  {Key::rdmFunc2SelectJobComplete, c.wantEnd},
                                  {Key::rdmFunc2SelectJobErr, c.wantErr}}));
        std::vector<JobBlock> blocks = SplitBlocks(PrintBlank(2));
        ASSERT_EQ(blocks.size(), 3u + 2u * 4u);
        EXPECT_EQ(blocks[2], (JobBlock{243, std::string("@PJL COMMENT NOTIFICATION = \"") +
                                                c.value + "\" \r\n"}));
        qorv::EngineClose(device);
        device = nullptr;
    }
}

// A booklet chosen for the job reaches its header (the job's settings check wrote it off).
TEST_F(GraphicsWorld, ABookletChosenForTheJobIsInItsHeader) {
    for (const uint64_t booklet : {0, 1}) {
        SCOPED_TRACE(booklet);
        Open(DevmodeWithSettings({{Key::rdmFuncSelectBooklet, booklet}}));
        std::vector<JobBlock> blocks = SplitBlocks(PrintBlank(1));
        ASSERT_FALSE(blocks.empty());
        const std::string line =
            booklet ? "@PJL SET BOOKLET = ON \r\n" : "@PJL SET BOOKLET = OFF \r\n";
        EXPECT_NE(blocks[0].data.find(line), std::string::npos) << blocks[0].data;
        qorv::EngineClose(device);
        device = nullptr;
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

// A block record as the channel receives it.
std::string Block(int type, const std::string& data) {
    std::string b(8, '\0');
    b[0] = static_cast<char>(type);
    for (int i = 0; i < 4; ++i)
        b[4 + i] = static_cast<char>((data.size() >> (8 * i)) & 0xFF);
    return b + data;
}

std::string Bytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// The printer's device mode with one setting changed, as an application's copy of it.
std::vector<uint8_t> DevmodeWith(const std::u16string& printer, unsigned key, uint64_t value) {
    return PrinterDevmodeWith(printer, {{key, value}});
}

TEST_F(GraphicsWorld, InRawModeTheFirstPageIsWhatTheApplicationPassesThrough) {
    Open(DevmodeWith(printerName, Key::rdmKolator, 1));
    ASSERT_EQ(reinterpret_cast<Pdev*>(qorv::EnginePdev(device))->rawMode, 1);
    const uint16_t passThrough = 19;
    EXPECT_EQ(Escape(8, 2, &passThrough, 0, nullptr), 1u);

    uint32_t job = 0;
    std::string error;
    ASSERT_TRUE(qorv::EngineStartDoc(device, u"Raw", &job, &error)) << error;
    ASSERT_TRUE(qorv::EngineStartPage(device, &error)) << error;
    const uint8_t hello[] = {5, 0, 'H', 'E', 'L', 'L', 'O'};
    EXPECT_EQ(Escape(19, sizeof hello, hello, 0, nullptr), 5u);
    ASSERT_TRUE(qorv::EngineSendPage(device, &error)) << error;
    // The second page is framed; a pass-through of nothing sends the records before it.
    ASSERT_TRUE(qorv::EngineStartPage(device, &error)) << error;
    const uint8_t nothing[] = {0, 0};
    EXPECT_EQ(Escape(19, sizeof nothing, nothing, 0, nullptr), 0u);
    ASSERT_TRUE(qorv::EngineSendPage(device, &error)) << error;
    ASSERT_TRUE(qorv::EngineEndDoc(device, false, &error)) << error;

    const std::string expected =
        Block(243, kJobStart) + Block(243, "@PJL SET JOBNAME = \"Raw\"\r\n") +
        Block(243, kNoNotices) + "HELLO" + Block(244, kPageStart) + Block(240, "") +
        Block(245, kPageRecords.substr(0, 16)) + Block(245, kPageRecords.substr(16)) +
        Block(241, "@PJL SET PAGEEND \r\n");
    EXPECT_EQ(Bytes(qorv::EngineJobData(printerName, job)), expected);
}

class ResetWorld : public GraphicsWorld {
  protected:
    void TearDown() override {
        if (second)
            qorv::EngineClose(second);
        GraphicsWorld::TearDown();
    }
    // The record the engine makes from the application's new device mode.
    void OpenSecond() {
        std::string error;
        second = qorv::EngineOpen(printerName, {}, &error);
        ASSERT_NE(second, nullptr) << error;
    }
    BOOL Reset(DHPDEV from, DHPDEV to) {
        return Entry<BOOL (*)(DHPDEV, DHPDEV)>(INDEX_DrvResetPDEV)(from, to);
    }
    Pdev* Record(qorv::EngineDevice* d) { return reinterpret_cast<Pdev*>(qorv::EnginePdev(d)); }

    qorv::EngineDevice* second = nullptr;
};

TEST_F(ResetWorld, BeforeADocumentNothingIsCarriedAndABadRecordIsRefused) {
    Open();
    OpenSecond();
    Pdev* old = Record(device);
    Pdev* now = Record(second);
    EXPECT_TRUE(Reset(qorv::EnginePdev(device), qorv::EnginePdev(second)));
    EXPECT_EQ(old->state, 0u);
    EXPECT_EQ(now->state, 0u);
    EXPECT_EQ(now->stream.outputModule, nullptr);

    now->magicHead = 0;
    SetLastError(0);
    EXPECT_FALSE(Reset(qorv::EnginePdev(device), qorv::EnginePdev(second)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    now->magicHead = kPdevMagic;
}

TEST_F(ResetWorld, AJobCarriedOverGoesOnOnTheNewRecordThroughTheSameChannel) {
    Open();
    OpenSecond();
    uint32_t job = 0;
    std::string error;
    ASSERT_TRUE(qorv::EngineStartDoc(device, u"Blank pages", &job, &error)) << error;
    ASSERT_TRUE(qorv::EngineStartPage(device, &error)) << error;
    ASSERT_TRUE(qorv::EngineSendPage(device, &error)) << error;

    Pdev* old = Record(device);
    Pdev* now = Record(second);
    HMODULE output = old->stream.outputModule;
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(Reset(qorv::EnginePdev(device), qorv::EnginePdev(second)));
    EXPECT_EQ(now->pageNumber, 1);
    EXPECT_EQ(now->jobId, job);
    EXPECT_EQ(now->state & (kPdevDocStarted | kPdevCarriedOver),
              kPdevDocStarted | kPdevCarriedOver);
    EXPECT_NE(old->state & kPdevCarriedOver, 0u);
    EXPECT_EQ(now->stream.outputModule, output);
    EXPECT_EQ(old->stream.outputModule, nullptr); // the old record can no longer end it

    // The next page on the new record opens with the job-start group again, without the job
    // name (it is not the first page); the document ends there.
    ASSERT_TRUE(qorv::EngineStartPage(second, &error)) << error;
    ASSERT_TRUE(qorv::EngineSendPage(second, &error)) << error;
    ASSERT_TRUE(Entry<BOOL (*)(SURFOBJ*, FLONG)>(INDEX_DrvEndDoc)(qorv::EngineSurface(second), 0));
    ASSERT_TRUE(qorv::EngineEndDoc(device, false, &error)) << error;

    const std::string page = Block(244, kPageStart) + Block(240, "") + Block(245, kPageRecords) +
                             Block(241, "@PJL SET PAGEEND \r\n");
    const std::string expected = Block(243, kJobStart) +
                                 Block(243, "@PJL SET JOBNAME = \"Blank pages\"\r\n") +
                                 Block(243, kNoNotices) + page + Block(243, kJobStart) + page;
    EXPECT_EQ(Bytes(qorv::EngineJobData(printerName, job)), expected);
    EXPECT_EQ(OutputCalls(), (std::vector<std::string>{"StartDocEx 1", "StartPage", "EndPage",
                                                       "StartPage", "EndPage", "EndDoc", "Close"}));
}

// Device modes of the printer differing in public fields.
struct TwoDevmodes {
    std::vector<uint8_t> old, now;
    DEVMODEW& Old() { return *reinterpret_cast<DEVMODEW*>(old.data()); }
    DEVMODEW& Now() { return *reinterpret_cast<DEVMODEW*>(now.data()); }
};

TEST_F(GraphicsWorld, ATakeOverKeepsTheOldJobWithTheNewJobFieldsOnlyForTheSameColour) {
    TwoDevmodes d{DevmodeWith(printerName, Key::dmCopies, 1),
                  DevmodeWith(printerName, Key::dmCopies, 7)};
    ASSERT_FALSE(d.old.empty());
    d.Old().dmScale = 100;
    d.Now().dmScale = 50;
    d.Now().dmOrientation = 2;
    // Another colour: nothing is taken over.
    d.Now().dmColor = d.Old().dmColor == 1 ? 2 : 1;
    const std::vector<uint8_t> before = d.now;
    EXPECT_EQ(GrSameColorQualityDuplex(d.old.data(), d.now.data()), 0);
    EXPECT_EQ(GrTakeOverDevmode(d.old.data(), d.now.data()), 0);
    EXPECT_EQ(d.now, before);

    d.Now().dmColor = d.Old().dmColor;
    EXPECT_EQ(GrSameColorQualityDuplex(d.old.data(), d.now.data()), 1);
    EXPECT_EQ(GrTakeOverDevmode(d.old.data(), d.now.data()), 1);
    EXPECT_EQ(d.Now().dmScale, 100); // the old job's
    EXPECT_EQ(d.Now().dmCopies, 7);  // the new job's fields
    EXPECT_EQ(d.Now().dmOrientation, 2);
    EXPECT_EQ(GrTakeOverDevmode(nullptr, d.now.data()), 0);
}

} // namespace

namespace {

// Colour transforms made on the old record are the new record's after a reset: each can be
// deleted there with its own profile, and a record disabled with transforms left releases
// them.
TEST_F(GraphicsWorld, ColourTransformsGoOverWithTheJobAndEndWithTheRecord) {
    Open();
    std::vector<uint8_t> profile(128, 0);
    std::memcpy(profile.data() + 36, "acsp", 4);
    auto create = [&] {
        using Fn =
            HANDLE (*)(DHPDEV, LOGCOLORSPACEW*, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD);
        return Entry<Fn>(INDEX_DrvIcmCreateColorTransform)(
            qorv::EnginePdev(device), nullptr, nullptr, 0, profile.data(), 128, nullptr, 0, 0);
    };
    auto record = [&] { return reinterpret_cast<Pdev*>(qorv::EnginePdev(device)); };
    HANDLE first = create();
    HANDLE firstProfile = record()->colorProfile;
    HANDLE second = create();
    HANDLE secondProfile = record()->colorProfile;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    uint32_t job = 0;
    std::string error;
    ASSERT_TRUE(qorv::EngineStartDoc(device, u"Colour", &job, &error)) << error;
    ASSERT_TRUE(qorv::EngineReset(device, {}, &error)) << error;
    EXPECT_EQ(record()->colorTransform, second);
    EXPECT_EQ(record()->colorProfile, secondProfile);
    using Delete = BOOL (*)(DHPDEV, HANDLE);
    EXPECT_TRUE(Entry<Delete>(INDEX_DrvIcmDeleteColorTransform)(qorv::EnginePdev(device), first));
    EXPECT_FALSE(CloseColorProfile(firstProfile)); // closed with its transform
    ASSERT_TRUE(qorv::EngineEndDoc(device, false, &error)) << error;
    qorv::EngineClose(device);
    device = nullptr;
    EXPECT_FALSE(DeleteColorTransform(second)); // released with the record
    EXPECT_FALSE(CloseColorProfile(secondProfile));
}

} // namespace

// The printer's device mode with settings changed by name: an option's name, a text after
// "text:", else a number.
std::vector<uint8_t> DevmodeNamed(const std::u16string& printer,
                                  const std::vector<std::pair<unsigned, std::string>>& set) {
    return PrinterDevmodeChanged(printer, [&](SettingsContext* c) {
        for (const auto& [key, value] : set) {
            SettingItem* item = ItemFind(c, key);
            EXPECT_NE(item, nullptr) << key;
            if (!item)
                continue;
            const ValueSymbol* option = ItemFindValueDescByName(value.c_str());
            if (option)
                EXPECT_NE(ItemSetOption(c, item, option->value), 0) << value;
            else if (value.rfind("text:", 0) == 0)
                EXPECT_TRUE(ItemSetString(c, item, qorv::MachineUtf16(value.substr(5)).c_str()))
                    << value;
            else
                EXPECT_EQ(ItemSetValue(c, key, std::stoull(value)), 1) << key;
        }
        // As the sheet's OK leaves it: the public fields follow the settings.
        DmStoreToPublicFields(c->devmode, c, 2);
    });
}

// Every setting of the document sheet that the printer must know reaches the job's header: a
// changed value gives lines the header of the printer's own settings does not have.
TEST_F(GraphicsWorld, EverySettingThePrinterNeedsChangesTheJobHeader) {
    // The printer has a duplex unit and a booklet finisher with its punch unit.
    {
        HANDLE h = OpenPrinterAsAdministrator(printerName);
        SettingsContext* c = CtxCreateEx(h, h, nullptr, 0, kClientUi, 0, nullptr);
        ASSERT_NE(c, nullptr);
        for (unsigned key : {Key::rdmSourceOptionTypeDuplex, Key::rdmOutputOptionTypeFin2000,
                             Key::rdmOutputOptionTypePunch}) {
            ItemSetValue(c, key, 1);
            EXPECT_EQ(StoreSaveItem(h, c, ItemFind(c, key), nullptr), 1) << key;
        }
        CtxRelease(c, kReleaseFree);
        ClosePrinter(h);
    }
    struct Case {
        const char* what;
        std::vector<std::pair<unsigned, std::string>> set;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"locked print",
         {{Key::rdmPrnMethod, "IDS_PRINTTYPE_SECURITY"},
          {Key::rdmUserID, "text:bob"},
          {Key::rdmJOBPassword, "text:1234"}},
         {"@PJL SET USERNAME = \"bob\" \r\n", "@PJL SET JOBTYPE = LOCKED \r\n",
          "@PJL SET JOBPASSWORD = 1234 \r\n"}},
        {"hold print",
         {{Key::rdmPrnMethod, "IDS_PRINTTYPE_HOLD"},
          {Key::rdmOwnerName, "text:Accounts"},
          {Key::rdmDocumentName, "text:Report"}},
         {"@PJL SET JOBTYPE = HOLD \r\n", "@PJL SET JOBOWNER = \"Accounts\" \r\n",
          "@PJL SET JOBFILENAME = \"Report\" \r\n"}},
        {"stored print",
         {{Key::rdmPrnMethod, "IDS_PRINTTYPE_STORED"}, {Key::rdmOwnerName, "text:Accounts"}},
         {"@PJL SET JOBTYPE = STORED \r\n", "@PJL SET JOBOWNER = \"Accounts\" \r\n"}},
        // The printer keeps a stored job under its password.
        {"stored print with its password",
         {{Key::rdmPrnMethod, "IDS_PRINTTYPE_STORED"},
          {Key::rdmOwnerName, "text:Accounts"},
          {Key::rdmStoredPassword, "text:5678"}},
         {"@PJL SET JOBOWNER = \"Accounts\" \r\n", "@PJL SET STOREDJOBPASSWORD = 5678 \r\n"}},
        {"proof print",
         {{Key::rdmPrnMethod, "IDS_PRINTTYPE_PROOF"}},
         {"@PJL SET JOBTYPE = SAMPLE \r\n"}},
        {"copies", {{Key::dmCopies, "3"}}, {"@PJL SET QTY = 3 \r\n"}},
        {"collate", {{Key::rdmFuncSelectSort, "1"}}, {"@PJL SET COLLATE = ON \r\n"}},
        // A separator sheet after every so many copies, which the printer feeds.
        {"separator sheets",
         {{Key::rdmExtOutput2SeparationSheet, "1"}, {Key::rdmSeparationSheetCycle, "3"}},
         {"@PJL SET SEPARATORSHEET = ON \r\n@PJL SET SEPARATORCYCLE = 3 \r\n"}},
        // The page order and the printer's handling of the pages, named while they are on.
        {"application collates",
         {{Key::rdmExtOutputAplSort, "1"}},
         {"@PJL SET APPLICATIONCOLLATE = ON \r\n"}},
        {"reverse order",
         {{Key::rdmExtOutputDirection, "1"}},
         {"@PJL SET PAGEORDER = REVERSE \r\n"}},
        {"odd and even pages",
         {{Key::rdmExtOutputOrderly, "1"}},
         {"@PJL SET ODDEVENPAGES = ON \r\n"}},
        {"blank pages printed",
         {{Key::rdmExtOutputWhitePaper, "1"}},
         {"@PJL SET PRINTBLANKPAGES = ON \r\n"}},
        {"blank pages skipped",
         {{Key::rdmExtOutput2WhitePaperSuppress, "1"}},
         {"@PJL SET SKIPBLANKPAGES = ON \r\n"}},
        {"duplex",
         {{Key::rdmFuncSelectDuplex, "1"}},
         {"@PJL SET DUPLEX = ON \r\n", "@PJL SET BINDING = LEFT \r\n"}},
        {"staple",
         {{Key::rdmFuncSelectSort, "1"}, {Key::rdmFuncSelectStaple, "1"}},
         {"@PJL SET STAPLE = RIGHTTOPSLANT \r\n"}},
        {"punch", {{Key::rdmFuncSelectPunch, "1"}}, {"@PJL SET PUNCH = LEFT2 \r\n"}},
        {"output tray",
         {{Key::rdmOutputTrayID, "RDMOUTTRAY_FINISHER_UPPER"}},
         {"@PJL SET OUTBIN = FINISHERPROOF \r\n"}},
        {"resolution",
         {{Key::rdmDstResolutionBoth, "RDMRES_1200"},
          {Key::rdmDstResolutionW, "1200"},
          {Key::rdmDstResolutionH, "1200"}},
         {"@PJL SET RESOLUTION = 1200 \r\n"}},
        {"media type",
         {{Key::rdmMediaType, "DMMEDIA_THICK1"}},
         {"@PJL SET MEDIATYPE = THICK1 \r\n"}},
        {"source", {{Key::dmDefaultSource, "DMBIN_TRAY1"}}, {"@PJL SET MEDIASOURCE = TRAY1 \r\n"}},
        {"orientation",
         {{Key::dmOrientation, "DMORIENT_LANDSCAPE"}},
         {"@PJL SET ORIENTATION = LANDSCAPE \r\n"}},
        {"grey",
         {{Key::rdmColorMode, "RDMCOLORMODE_MONO"}},
         {"@PJL SET RENDERMODE = GRAYSCALE \r\n"}},
        {"black text", {{Key::rdmCharBlack, "0"}}, {"@PJL SET PUREBLACKTEXT = OFF \r\n"}},
        {"photo screen",
         {{Key::rdmDitherType, "RDMDITHER_PHOTO"}},
         {"@PJL SET SCREEN = PHOTO \r\n"}},
        {"text screen", {{Key::rdmDitherType, "RDMDITHER_TEXT"}}, {"@PJL SET SCREEN = TEXT \r\n"}},
        // Toner saving on says how much toner it saves.
        {"toner save",
         {{Key::rdmFuncSelectTonerSave, "1"}},
         {"@PJL SET ECONOMODE = ON \r\n", "@PJL SET TONERSAVELEVEL = NORMAL \r\n"}},
        {"toner save economy",
         {{Key::rdmFuncSelectTonerSave, "1"}, {Key::rdmTonerSave, "RDMTONERSAVE_ECONOMY"}},
         {"@PJL SET ECONOMODE = ON \r\n", "@PJL SET TONERSAVELEVEL = ECONOMY \r\n"}},
        // The density chosen for the saving: a step, or its own for text, lines and photos.
        {"toner save density",
         {{Key::rdmFuncSelectTonerSave, "1"},
          {Key::rdmTonerSaveDensityType, "RDMTONERSAVEDENSITYTYPE_2"}},
         {"@PJL SET TONERSAVELEVEL = NORMAL \r\n@PJL SET TONERSAVEDENSITY = LIGHTER \r\n"}},
        {"toner save custom density",
         {{Key::rdmFuncSelectTonerSave, "1"},
          {Key::rdmTonerSaveDensityType, "RDMTONERSAVEDENSITYTYPE_USER"},
          {Key::rdmTonerSaveDensityText, "0"},
          {Key::rdmTonerSaveDensityLine, "2"}},
         {"@PJL SET TONERSAVEDENSITY = CUSTOM \r\n@PJL SET TONERSAVETEXT = 0 \r\n"
          "@PJL SET TONERSAVELINE = 2 \r\n@PJL SET TONERSAVEIMAGE = 1 \r\n"}},
        {"N-up",
         {{Key::rdmFuncSelectNup, "1"}, {Key::rdmNUPType, "RDMNUP_2UP_LR"}},
         {"@PJL SET NUP = 2LR \r\n"}},
        // Scaling: the percentages for width and length, the same one by percent.
        {"scaled by percent",
         {{Key::rdmFuncSelectScale, "1"},
          {Key::rdmScaleType, "RDMSCALE_PERCENT"},
          {Key::rdmScaleH, "50"},
          {Key::rdmScaleV, "50"}},
         {"@PJL SET PAPER = A4 \r\n@PJL SET SCALETYPE = PAPERSCALE \r\n"
          "@PJL SET PAPERSCALEW = 50 \r\n@PJL SET PAPERSCALEH = 50 \r\n"
          "@PJL SET MEDIASOURCE = AUTO \r\n"}},
        {"scaled apart",
         {{Key::rdmFuncSelectScale, "1"},
          {Key::rdmScaleType, "RDMSCALE_FREE"},
          {Key::rdmScaleH, "80"},
          {Key::rdmScaleV, "120"}},
         {"@PJL SET SCALETYPE = PAPERSCALE \r\n@PJL SET PAPERSCALEW = 80 \r\n"
          "@PJL SET PAPERSCALEH = 120 \r\n"}},
        // Fitted to another paper: the job prints on that paper, and names no percentages.
        {"fitted to A5",
         {{Key::rdmFuncSelectScale, "1"},
          {Key::rdmScaleType, "RDMSCALE_FIT_PAPER"},
          {Key::rdmOutPaperSize, "DMPAPER_A5"}},
         {"@PJL SET PAGESTART \r\n@PJL SET PAPER = A5 \r\n"
          "@PJL SET SCALETYPE = PAPERDEFSCALE \r\n@PJL SET MEDIASOURCE = AUTO \r\n"}},
        // A Letter document with "Fit Letter to A4" on prints on A4, fitted to it.
        {"Letter fitted to A4",
         {{Key::dmPaperSize, "DMPAPER_LETTER"}, {Key::rdmExtOutput2A4Fit, "1"}},
         {"@PJL SET PAGESTART \r\n@PJL SET PAPER = A4 \r\n"
          "@PJL SET SCALETYPE = PAPERDEFSCALE \r\n@PJL SET MEDIASOURCE = AUTO \r\n"}},
        {"printer's stamp",
         {{Key::rdmFuncSelectPrinterStamp, "1"}},
         {"@PJL SET PRINTERSTAMP = ON \r\n"}},
        {"quality first",
         {{Key::rdmPrintSpeed, "RDMPRINTSPEED_1"}},
         {"@PJL SET QUALITYSPEED = QUALITY \r\n"}},
        {"balanced",
         {{Key::rdmPrintSpeed, "RDMPRINTSPEED_2"}},
         {"@PJL SET QUALITYSPEED = BALANCED \r\n"}},
        // Brightness, contrast and saturation other than 0 are named, each on its own.
        {"brightness", {{Key::rdmBrightness, "-10"}}, {"@PJL SET BRIGHTNESS = -10 \r\n"}},
        {"contrast and saturation",
         {{Key::rdmContrast, "5"}, {Key::rdmSaturation, "20"}},
         {"@PJL SET SATURATION = 20 \r\n", "@PJL SET CONTRAST = 5 \r\n"}},
        // A shift with no edge chosen moves the image across and down (1200-dpi dots stored,
        // 600-dpi dots sent); an edge gives the directions.
        {"image shift",
         {{Key::rdmShiftMarginX, "600"}, {Key::rdmShiftMarginY, "300"}},
         {"@PJL SET IMAGESHIFTX = 300 \r\n@PJL SET IMAGESHIFTY = 150 \r\n"}},
        {"image shift from an edge",
         {{Key::rdmShiftDir, "RDMSHIFT_BOTTOM"}, {Key::rdmShiftMarginX, "600"}},
         {"@PJL SET IMAGESHIFTX = -300 \r\n@PJL SET IMAGESHIFTY = 0 \r\n"}},
        // A printer language chosen is named among the job's settings.
        {"printer language",
         {{Key::rdmEmulation, "RDMEMULATION_1"}},
         {"@PJL SET COLLATE = OFF \r\n@PJL SET EMULATION = KXDL \r\n@PJL SET RESOLUTION = 600"}},
        {"QORV chosen as the printer language",
         {{Key::rdmEmulation, "RDMEMULATION_0"}},
         {"@PJL SET EMULATION = QORV \r\n"}},
    };
    Open();
    const std::vector<JobBlock> plain = SplitBlocks(PrintBlank(1));
    ASSERT_GE(plain.size(), 4u);
    const std::string plainHeader = plain[0].data + plain[3].data;
    qorv::EngineClose(device);
    device = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(DevmodeNamed(printerName, c.set));
        const std::vector<JobBlock> blocks = SplitBlocks(PrintBlank(1));
        ASSERT_GE(blocks.size(), 4u);
        const std::string header = blocks[0].data + blocks[3].data;
        for (const std::string& line : c.lines) {
            EXPECT_EQ(plainHeader.find(line), std::string::npos) << line;
            EXPECT_NE(header.find(line), std::string::npos) << line << header;
        }
        qorv::EngineClose(device);
        device = nullptr;
    }
}

// The user code reaches the job only while the printer prints with a user code: the code its
// device mode carries (as the printer's own does after its user code page) is dropped when
// printing with it is off; a code an application's escape or the job-control plug-in hands the
// job is printed all the same.
TEST_F(GraphicsWorld, TheUserCodeReachesTheJobOnlyWhilePrintingWithItIsOn) {
    const struct {
        const char* what;
        int use;                // the printer's "Print with a user code"
        const char* escape;     // the code escape 111 hands the job, or null
        const char16_t* plugin; // the code the job-control plug-in holds, or null
        const char* line;       // the job's user code line, or null for none
    } cases[] = {
        {"printing with the code", 1, nullptr, nullptr, "@PJL SET USERCODE = 4711 \r\n"},
        {"printing without it", 0, nullptr, nullptr, nullptr},
        {"an application's code", 0, "5555", nullptr, "@PJL SET USERCODE = 5555 \r\n"},
        // The application asked for the very code the settings keep: it is printed all the same.
        {"an application's code equal to the settings'", 0, "4711", nullptr,
         "@PJL SET USERCODE = 4711 \r\n"},
        {"the plug-in's code", 0, nullptr, u"1234", "@PJL SET USERCODE = 1234 \r\n"},
        // A code taken back from the plug-in (an empty one) leaves the settings' code.
        {"the plug-in's empty code", 1, nullptr, u"", "@PJL SET USERCODE = 4711 \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE h = OpenPrinterAsAdministrator(printerName);
        SettingsContext* ctx = CtxCreateEx(h, h, nullptr, 0, kClientUi, 0, nullptr);
        ASSERT_NE(ctx, nullptr);
        ItemSetValue(ctx, Key::rdmLogCodeUse, static_cast<uint64_t>(c.use));
        EXPECT_EQ(StoreSaveItem(h, ctx, ItemFind(ctx, Key::rdmLogCodeUse), nullptr), 1);
        CtxRelease(ctx, kReleaseFree);
        ClosePrinter(h);
        if (c.plugin) {
            WCHAR dir[MAX_PATH] = {};
            HANDLE p = OpenTestPrinter();
            PathGetDriverDirForPrinter(p, dir);
            ClosePrinter(p);
            HMODULE plugin = LoadLibraryW((std::u16string(dir) + u"tolvajc64.dll").c_str());
            ASSERT_NE(plugin, nullptr);
            auto get = reinterpret_cast<JcGetInterfaceFn>(
                reinterpret_cast<void*>(GetProcAddress(plugin, "JCGetInterface")));
            JobControlInterface* jc = nullptr;
            ASSERT_EQ(get(kJcVersion, &jc), 0u);
            uint64_t handle = 0;
            ASSERT_EQ(jc->open(printerName.c_str(), &handle), 0u);
            const auto bytes =
                static_cast<uint32_t>((std::char_traits<char16_t>::length(c.plugin) + 1) * 2);
            EXPECT_EQ(jc->setValue(handle, 1, kJcKindText, c.plugin, bytes), 0u);
            jc->close(handle);
            FreeLibrary(plugin);
        }
        Open(DevmodeNamed(printerName, {{Key::rdmUserCode, "text:4711"}}));
        if (c.escape) {
            char code[9] = {};
            std::strcpy(code, c.escape);
            EXPECT_EQ(Escape(111, 9, code, 0, nullptr), 1u);
        }
        const std::vector<JobBlock> blocks = SplitBlocks(PrintBlank(1));
        ASSERT_GE(blocks.size(), 1u);
        const std::string header = blocks[0].data;
        if (c.line) {
            EXPECT_NE(header.find(c.line), std::string::npos) << header;
            EXPECT_EQ(header.find("USERCODE"), header.rfind("USERCODE")) << header;
        } else {
            EXPECT_EQ(header.find("USERCODE"), std::string::npos) << header;
        }
        qorv::EngineClose(device);
        device = nullptr;
    }
}
