// Device acquisition against simulated devices: what the answers become in the settings, the
// calls into the bidi manager, refused and silent devices, damaged answers, and the record
// that later contexts reuse.
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/device/bidi_query.h"
#include "common/device/bidi_state.h"
#include "common/rules/api_services.h"
#include "common/settings/status_block.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "tests/device/device_fixture.h"

#include <cstring>

namespace {

using Lines = std::vector<std::string>;

constexpr char kFullDevice[] = "[Device]\r\n"
                               "Model=ZOPRA QK7700\r\n"
                               "Trays=3,4,5,6\r\n"
                               "TrayPapers=9,22,58,1\r\n"
                               "TrayMedia=1,3,999,0\r\n"
                               "TrayFlags=1,8,4,512\r\n"
                               "Options=1,102,15,999\r\n"
                               "Memory=2097152\r\n"
                               "SystemVersion=V2.10\r\n"
                               "MemoryType=2\r\n"
                               "EmulationVersion=KXDL 1.2\r\n"
                               "Other=Rev B\r\n";

std::string Text(SettingsContext* c, unsigned key) {
    return reinterpret_cast<const char*>(ItemGetValue(c, key, nullptr));
}

class AcquisitionTest : public DeviceTest {};

TEST_F(AcquisitionTest, FullConfigurationBecomesTheSettingsAndTheRecord) {
    Device(kFullDevice);
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    ItemSetValue(c, Key::rdmSourceOptionTypeLCT1, 1); // not reported: cleared
    Calls();
    ASSERT_EQ(BidiAcquireSettings(c), 1);

    EXPECT_EQ(Calls(), (Lines{"bidi open Office",      "bidi close",
                              "bidi open Office",      "bidi getModelName",
                              "bidi openQuery 131356", "bidi getValue 1 size",
                              "bidi getValue 1",       "bidi getValue 20 size",
                              "bidi getValue 20",      "bidi getValue 21 size",
                              "bidi getValue 21",      "bidi getValue 23 size",
                              "bidi getValue 23",      "bidi getValue 2 size",
                              "bidi getValue 2",       "bidi getValue 11 size",
                              "bidi getValue 11",      "bidi getValue 8 size",
                              "bidi getValue 8",       "bidi openQueryEx 15",
                              "bidi getValueEx 258",   "bidi getValueEx 2 size",
                              "bidi getValueEx 2",     "bidi getValueEx 259 size",
                              "bidi getValueEx 259",   "bidi close"}));
    struct Expect {
        unsigned key;
        uint64_t value;
    };
    const Expect expected[] = {
        // Trays 3, 4, 5, 6 are trays 0-3; the others are not installed.
        {Key::rdmTrayField0, 1},
        {Key::rdmTrayField1, 1},
        {Key::rdmTrayField2, 1},
        {Key::rdmTrayField3, 1},
        {Key::rdmTrayField4, 0},
        {Key::rdmTrayField25, 0},
        // A4; Letter from the second table, so landscape; Tabloid; code 1 is no paper.
        {Key::rdmTray1Paper, 9},
        {Key::rdmTrayOrient0, 0},
        {Key::rdmTray2Paper, 1},
        {Key::rdmTrayOrient1, 1},
        {Key::rdmTray3Paper, 3},
        {Key::rdmTray4Paper, 0},
        // Media codes 1 and 3 are media values 1 (DMMEDIA_STANDARD) and 2
        // (DMMEDIA_TRANSPARENCY); an unknown code and "none" become DMMEDIA_STANDARD.
        {Key::rdmTray1Media, 1},
        {Key::rdmTray2Media, 2},
        {Key::rdmTray3Media, 1},
        {Key::rdmTray4Media, 1},
        {Key::rdmTrayLock0, 1},
        {Key::rdmTrayLock1, 0},
        // Default trays: the tray value of the flagged tray, of tray code 3 when none is.
        {Key::rdmMPDefTray, 3},
        {Key::rdmCoverDefTray, 2},
        {Key::rdmReverseCoverDefTray, 256},
        // Options 1, 102 and 15; 999 has no key; LCT1 was cleared.
        {Key::rdmSourceOptionTypeDuplex, 1},
        {Key::rdmSourceOptionTypeBank, 1},
        {Key::rdmOutputOptionTypeMailbox2, 1},
        {Key::rdmSourceOptionTypeLCT1, 0},
        {Key::rdmPrinterMemory, 2048},
        {Key::rdmMemoryType, 0},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(Value(c, e.key), e.value) << "key " << e.key;
    EXPECT_EQ(Text(c, Key::rdmSystemVersion), "V2.10");
    EXPECT_EQ(Text(c, Key::rdmEmulationVersion), "KXDL 1.2");
    EXPECT_EQ(Text(c, Key::rdmOther), "Rev B");
    EXPECT_EQ(StateGetBidiFunc(c), 0x43);
    EXPECT_EQ(Value(c, Key::rdmBiDirect), 1u);
    EXPECT_EQ(Data(u"BidiFlag"), (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(Data(u"BidiFunc"), (std::vector<BYTE>{0x43}));
    EXPECT_FALSE(BidiHasIniSection(c));
    // The device's default trays become the user's.
    BidiCopyDefaultTrays(c);
    EXPECT_EQ(Value(c, Key::rdmCoverInputTray), 2u);
    EXPECT_EQ(Value(c, Key::rdmBackCoverInputTray), 2u);
    EXPECT_EQ(Value(c, Key::rdmMPInputTray), 3u);

    // A second context takes the acquired settings from the printer's data and uses them
    // without asking the device again.
    SettingsContext* second = Context();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Value(second, Key::rdmTrayField3), 1u);
    EXPECT_EQ(Value(second, Key::rdmTray2Paper), 1u);
    EXPECT_EQ(Value(second, Key::rdmSourceOptionTypeBank), 1u);
    EXPECT_EQ(Value(second, Key::rdmPrinterMemory), 2048u);
    EXPECT_EQ(BidiEnsureAcquired(second, 1), 1);
    EXPECT_EQ(Value(second, Key::rdmBiDirect), 1u);
    EXPECT_TRUE(Calls().empty());
}

} // namespace

namespace {

// Acquisitions that fail: the result is 0, the device data are out of force, both version
// texts are emptied and the other settings keep their values.
TEST_F(AcquisitionTest, RefusedSilentAndFailingDevicesChangeNothingElse) {
    struct Case {
        const char* name;
        std::string profile; // empty: no device on the port
        bool bidiPort;
        int32_t apiError; // what an external-interface context records; -1 nothing
        Lines calls;      // into the bidi manager (the probe's open and close first)
    };
    const std::string model = "[Device]\r\nModel=ZOPRA QK7700\r\nTrays=3,4\r\n";
    const std::string probe[] = {"bidi open Office", "bidi close", "bidi open Office",
                                 "bidi getModelName"};
    const Case cases[] = {
        {"model the driver refuses",
         "[Device]\r\nModel=ZOPRA QK9999\r\nTrays=3,4\r\n",
         true,
         -1,
         {probe[0], probe[1], probe[2], probe[3], "bidi close"}},
        {"model in other case",
         "[Device]\r\nModel=zopra qk7700\r\nTrays=3,4\r\n",
         true,
         -1,
         {probe[0], probe[1], probe[2], probe[3], "bidi close"}},
        {"no device answers", "", true, -1, {"bidi open Office"}},
        {"damaged profile",
         "[Device]\r\nModel=ZOPRA QK7700\r\nTrays=3,x\r\n",
         true,
         -1,
         {"bidi open Office"}},
        {"port without bidirectional support", model, false, -1, {}},
        {"model name fails",
         model + "[Fail]\r\ngetModelName=14\r\n",
         true,
         201,
         {probe[0], probe[1], probe[2], probe[3], "bidi close"}},
        {"query fails",
         model + "[Fail]\r\nopenQuery=10\r\n",
         true,
         202,
         {probe[0], probe[1], probe[2], probe[3], "bidi openQuery 131356", "bidi close"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.profile.empty())
            std::filesystem::remove(Host(u"C:\\QorvStandIn\\devices.ini"));
        else
            Device(k.profile);
        SetBidiAttribute(k.bidiPort);
        SettingsContext* c = Context();
        ASSERT_NE(c, nullptr);
        ApiBlock api{-1};
        c->work->api = &api;
        ItemSetString(c, ItemFind(c, Key::rdmSystemVersion), u"OLD");
        ItemSetString(c, ItemFind(c, Key::rdmEmulationVersion), u"OLD");
        ItemSetValue(c, Key::rdmSourceOptionTypeBank, 1);
        ItemSetValue(c, Key::rdmTrayField3, 1);
        StateStoreBiDirect(c, 1);
        Calls();

        EXPECT_EQ(BidiAcquireSettings(c), 0);
        EXPECT_EQ(Value(c, Key::rdmBiDirect), 0u);
        EXPECT_EQ(Text(c, Key::rdmSystemVersion), "");
        EXPECT_EQ(Text(c, Key::rdmEmulationVersion), "");
        EXPECT_EQ(Value(c, Key::rdmSourceOptionTypeBank), 1u);
        EXPECT_EQ(Value(c, Key::rdmTrayField3), 1u);
        EXPECT_EQ(api.lastError, k.apiError);
        EXPECT_EQ(Calls(), k.calls);
        EXPECT_TRUE(Data(u"BidiFlag").empty());
        c->work->api = nullptr;
    }
}

// A device whose report says nothing usable about its trays (no tray list, or a tray list
// without the papers, media or flags that go with it) leaves every tray installed or not, and
// its orientation, as it was; a complete report is taken whole.
TEST_F(AcquisitionTest, AReportWithoutUsableTraysChangesNoTray) {
    const std::string head = "[Device]\r\nModel=ZOPRA QK7700\r\nOptions=1\r\n";
    const struct {
        const char* name;
        std::string trays;
        uint64_t field0, field1, field2, field4, orient1;
    } cases[] = {
        {"no tray list", "", 1, 1, 0, 1, 1},
        {"no flags", "Trays=3\r\nTrayPapers=9\r\nTrayMedia=1\r\n", 1, 1, 0, 1, 1},
        {"no papers", "Trays=3\r\nTrayMedia=1\r\nTrayFlags=0\r\n", 1, 1, 0, 1, 1},
        {"no media", "Trays=3\r\nTrayPapers=9\r\nTrayFlags=0\r\n", 1, 1, 0, 1, 1},
        {"complete: only tray 0 and tray 2",
         "Trays=3,5\r\nTrayPapers=9,9\r\nTrayMedia=1,1\r\nTrayFlags=0,0\r\n", 1, 0, 1, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Device(head + k.trays);
        SettingsContext* c = Context();
        ASSERT_NE(c, nullptr);
        for (unsigned key :
             {Key::rdmTrayField0, Key::rdmTrayField1, Key::rdmTrayField4, Key::rdmTrayOrient1})
            ItemSetValue(c, key, 1);
        ItemSetValue(c, Key::rdmTrayField2, 0);
        ASSERT_EQ(BidiAcquireSettings(c), 1);
        EXPECT_EQ(Value(c, Key::rdmTrayField0), k.field0);
        EXPECT_EQ(Value(c, Key::rdmTrayField1), k.field1);
        EXPECT_EQ(Value(c, Key::rdmTrayField2), k.field2);
        EXPECT_EQ(Value(c, Key::rdmTrayField4), k.field4);
        EXPECT_EQ(Value(c, Key::rdmTrayOrient1), k.orient1);
        // The report's options are taken all the same.
        EXPECT_EQ(Value(c, Key::rdmSourceOptionTypeDuplex), 1u);
    }
}

TEST_F(AcquisitionTest, SwitchedOffOrPendingQueriesStillSucceed) {
    Device("[Device]\r\nModel=ZOPRA QK7700\r\nTrays=3\r\nOptions=102\r\n"
           "[Fail]\r\nopenQuery=102\r\n");
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    // A query that reports error 102 has started all the same.
    EXPECT_EQ(BidiAcquireSettings(c), 1);
    EXPECT_EQ(Value(c, Key::rdmSourceOptionTypeBank), 1u);

    // Switched off in the settings INI: nothing is asked and the result is 1.
    const std::u16string ini = PathGetSettingsIni(c);
    ASSERT_TRUE(WritePrivateProfileStringW(EnvCopyRegionCode(c), u"bIsBIDISupportForQORV", u"0",
                                           ini.c_str()));
    Calls();
    ItemSetString(c, ItemFind(c, Key::rdmSystemVersion), u"KEPT");
    EXPECT_EQ(BidiAcquireSettings(c), 1);
    EXPECT_EQ(Value(c, Key::rdmBiDirect), 0u);
    EXPECT_EQ(Text(c, Key::rdmSystemVersion), "KEPT");
    EXPECT_TRUE(Calls().empty());
}

// The job module answers a device query of the interface library (event 17) with an
// acquisition for the device-mode state it carries; a device that does not answer gives 0.
TEST_F(AcquisitionTest, AQueryEventRunsAnAcquisitionForItsState) {
    Device("[Device]\r\nModel=ZOPRA QK7700\r\nTrays=3,4\r\nTrayPapers=9,9\r\n"
           "TrayMedia=1,1\r\nTrayFlags=32,0\r\nOptions=102\r\n");
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    ItemSetValue(c, Key::rdmChapterDefTray2, 9);
    int state = 0;
    ModQueryEvent query{&state, 7};
    query.answer = 0;
    EXPECT_EQ(CtxNotifyModules(c, kModEventQueryDevice, &query), 1);
    EXPECT_EQ(query.answer, 1u);
    EXPECT_EQ(Value(c, Key::rdmSourceOptionTypeBank), 1u);
    EXPECT_EQ(Value(c, Key::rdmBiDirect), 1u);
    // The trays came in detail: the chapter defaults went back to the first tray before the
    // device's own chapter tray was taken.
    EXPECT_EQ(Value(c, Key::rdmChapterDefTray1), 1u);
    EXPECT_EQ(Value(c, Key::rdmChapterDefTray2), 1u);

    Device("[Device]\r\nModel=ANOTHER\r\n");
    ModQueryEvent refused{&state, 0};
    EXPECT_EQ(CtxNotifyModules(c, kModEventQueryDevice, &refused), 1);
    EXPECT_EQ(refused.answer, 0u);
    EXPECT_EQ(Value(c, Key::rdmBiDirect), 0u);
}

// A 1200 dpi resolution lock made with 2 GB follows the memory the device reports at once: with
// too little for 1200 dpi the printer's lock data say 600 dpi and the context prints at it (the
// lock data kept 1200 dpi until the printer sheet's next OK, while every context applied 600).
TEST_F(AcquisitionTest, TheResolutionLockFollowsTheMemoryTheDeviceReports) {
    const struct {
        const char* kilobytes;
        uint64_t locked; // RDMRES_600 3, RDMRES_1200 4
    } cases[] = {{"524288", 3}, {"1048576", 4}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kilobytes);
        SettingsContext* c = Context();
        ASSERT_NE(c, nullptr);
        ItemSetValue(c, Key::rdmPrinterMemory, 2048);
        ItemSetValue(c, Key::rdmLock000InfoBitResolution, 1);
        ItemSetValue(c, Key::rdmLockDstResolutionBoth, 4);
        ItemSetValue(c, Key::rdmDstResolutionBoth, 4);
        ASSERT_EQ(StoreSaveArea(printer_, c, AREA_EXTENDED, kStoreModeForce), 1);
        ASSERT_EQ(Data(u"rdmLockDstResolutionBoth"), (std::vector<BYTE>{4, 0}));
        Device(std::string("[Device]\r\nModel=ZOPRA QK7700\r\nOptions=1\r\nMemory=") + k.kilobytes +
               "\r\n");
        ASSERT_EQ(BidiAcquireSettings(c), 1);
        EXPECT_EQ(Data(u"rdmLockDstResolutionBoth"),
                  (std::vector<BYTE>{static_cast<BYTE>(k.locked), 0}));
        EXPECT_EQ(Value(c, Key::rdmDstResolutionBoth), k.locked);
        EXPECT_EQ(Value(Context(), Key::rdmLockDstResolutionBoth), k.locked);
    }
}

// The option name of a key's stored value; the number itself when no option has it.
std::string OptionName(unsigned key, uint64_t number) {
    const SymbolTable* table = ItemValueSymbolTable();
    const auto* rows = static_cast<const ValueSymbol*>(table->rows);
    for (int i = 0; i < table->count; ++i)
        if (rows[i].itemId == key && rows[i].kind != VALUE_SYMBOL_FREE &&
            static_cast<uint64_t>(rows[i].number) == number)
            return static_cast<const char*>(rows[i].name);
    return std::to_string(number);
}

// Each media code a tray reports is stored as the media value the code table gives it, which is
// the media keys' own value (6 plain paper, 13 thick 1); a value the settings do not offer, and
// "none", become the standard type.
TEST_F(AcquisitionTest, ATrayKeepsTheMediaTypeTheDeviceReports) {
    const struct {
        DWORD code;
        const char* stored;
    } cases[] = {
        {1, "DMMEDIA_STANDARD"},    {3, "DMMEDIA_TRANSPARENCY"}, {6, "DMMEDIA_PLAIN"},
        {5, "DMMEDIA_RECYCLED"},    {2, "DMMEDIA_MIDDLETHICK"},  {13, "DMMEDIA_THICK1"},
        {4, "DMMEDIA_THICK2"},      {9, "DMMEDIA_THICK3"},       {10, "DMMEDIA_THICK4"},
        {11, "DMMEDIA_COLORED"},    {12, "DMMEDIA_LETTERHEAD"},  {14, "DMMEDIA_PREPRINTED"},
        {15, "DMMEDIA_PREPUNCHED"}, {16, "DMMEDIA_BOND"},        {20, "DMMEDIA_CARDSTOCK"},
        {8, "DMMEDIA_LABELS"},      {21, "DMMEDIA_GLOSSY"},      {24, "DMMEDIA_POSTCARD"},
        {37, "DMMEDIA_ENVELOPE"},   {36, "DMMEDIA_COATED"},      {38, "DMMEDIA_THIN"},
        {100, "DMMEDIA_CUSTOM1"},   {115, "DMMEDIA_CUSTOM16"},   {0, "DMMEDIA_STANDARD"},
        {999, "DMMEDIA_STANDARD"},
    };
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        Device("[Device]\r\nModel=ZOPRA QK7700\r\nTrays=3\r\nTrayPapers=9\r\nTrayMedia=" +
               std::to_string(k.code) + "\r\nTrayFlags=0\r\n");
        ItemSetValue(c, Key::rdmTray1Media, 2048);
        ASSERT_EQ(BidiAcquireSettings(c), 1);
        EXPECT_EQ(OptionName(Key::rdmTray1Media, Value(c, Key::rdmTray1Media)), k.stored);
    }
}

// Answers that are short, unknown, too long or cut inside a double-byte character never
// become settings beyond what they hold.
TEST_F(AcquisitionTest, DamagedAnswersAreBoundedAndValidated) {
    ASSERT_TRUE(qorv::env::SetCodePage(932));
    // Item 8: 14 ASCII bytes, then a Shift-JIS character whose lead byte would be byte 15 of
    // the 16-byte field: cut before it. Item 11: 3 bytes, no memory size. Trays: code 99 has
    // no tray; the detail replies hold fewer entries than the trays.
    Device("[Device]\r\nModel=ZOPRA QK7700\r\nTrays=3,99,4,5\r\nTrayPapers=9,9\r\n"
           "TrayMedia=3\r\nTrayFlags=1,1,1\r\nOptions=7777,1\r\nMemoryType=1\r\n"
           "[Replies]\r\n8=56 31 2E 30 30 2D 41 42 43 44 45 46 47 48 83 41 00\r\n"
           "11=00 00 04\r\n15.2=" +
           std::string("4B 58 44 4C 2D 56 45 52 53 49 4F 4E 2D 4C 4F 4E 47 00") + "\r\n");
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    const uint64_t memory = Value(c, Key::rdmPrinterMemory);
    ItemSetValue(c, Key::rdmTray2Paper, 8);
    ItemSetValue(c, Key::rdmTray3Paper, 8);
    ItemSetValue(c, Key::rdmTray3Media, 2);
    ASSERT_EQ(BidiAcquireSettings(c), 1);
    EXPECT_EQ(Text(c, Key::rdmSystemVersion), "V1.00-ABCDEFGH");
    EXPECT_EQ(Text(c, Key::rdmEmulationVersion), "KXDL-VERSION-LO");
    EXPECT_EQ(Value(c, Key::rdmPrinterMemory), memory);
    EXPECT_EQ(Value(c, Key::rdmTrayField0), 1u);
    EXPECT_EQ(Value(c, Key::rdmTrayField1), 1u);
    EXPECT_EQ(Value(c, Key::rdmTrayField2), 1u);
    EXPECT_EQ(Value(c, Key::rdmTray1Paper), 9u);
    EXPECT_EQ(Value(c, Key::rdmTray1Media), 2u);
    // The papers' second entry belongs to code 99, which has no tray; codes 4 and 5 lie
    // beyond the reply and keep their papers.
    EXPECT_EQ(Value(c, Key::rdmTray2Paper), 8u);
    EXPECT_EQ(Value(c, Key::rdmTray3Paper), 8u);
    EXPECT_EQ(Value(c, Key::rdmTray3Media), 2u);
    EXPECT_EQ(Value(c, Key::rdmTrayLock1), 1u);
    EXPECT_EQ(Value(c, Key::rdmSourceOptionTypeDuplex), 1u);

    // A memory size the setting does not offer leaves it as it was; one it offers is taken.
    Device("[Device]\r\nModel=ZOPRA QK7700\r\nMemory=5000000\r\n");
    ASSERT_EQ(BidiAcquireSettings(c), 1);
    EXPECT_EQ(Value(c, Key::rdmPrinterMemory), memory);
    Device("[Device]\r\nModel=ZOPRA QK7700\r\nMemory=262144\r\n");
    ASSERT_EQ(BidiAcquireSettings(c), 1);
    EXPECT_EQ(Value(c, Key::rdmPrinterMemory), 256u);
}

} // namespace

namespace {

TEST_F(AcquisitionTest, ModelListAndModelCheck) {
    Device("[Device]\r\nModel=ZOPRA QK7700 S\r\nOptions=102\r\n");
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(BidiAcquireSettings(c), 0);
    // The model INI lists the names a device of this driver may report.
    const std::u16string models = PathGetModelIni(c);
    {
        const AsAdministrator administrator; // the driver folder is the administrators'
        ASSERT_TRUE(WritePrivateProfileStringW(u"Models1", u"ZOPRA QK7700 QORV", u"ZOPRA QK7700",
                                               models.c_str()));
        ASSERT_TRUE(WritePrivateProfileStringW(u"Models2", u"ZOPRA QK7700 QORV", u"ZOPRA QK7700 S",
                                               models.c_str()));
    }
    EXPECT_EQ(BidiAcquireSettings(c), 1);
    // Without the model check any name is taken.
    Device("[Device]\r\nModel=SOMETHING ELSE\r\nOptions=102\r\n");
    EXPECT_EQ(BidiAcquireSettings(c), 0);
    ASSERT_TRUE(WritePrivateProfileStringW(EnvCopyRegionCode(c), u"bIsBIDISupportForQORVModel",
                                           u"0", PathGetSettingsIni(c)));
    EXPECT_EQ(BidiAcquireSettings(c), 1);
}

TEST_F(AcquisitionTest, VersionOnlyAcquisitionAsksForTheVersions) {
    Device(kFullDevice);
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    Calls();
    ASSERT_EQ(BidiRunAcquisition(c, nullptr, kBidiVersionOnly), 1);
    EXPECT_EQ(Calls(), (Lines{"bidi open Office", "bidi close", "bidi open Office",
                              "bidi getModelName", "bidi openQuery 260", "bidi getValue 8 size",
                              "bidi getValue 8", "bidi openQueryEx 15", "bidi getValueEx 2 size",
                              "bidi getValueEx 2", "bidi close"}));
    EXPECT_EQ(Text(c, Key::rdmSystemVersion), "V2.10");
    EXPECT_EQ(Text(c, Key::rdmEmulationVersion), "KXDL 1.2");
    EXPECT_EQ(Value(c, Key::rdmTrayField3), 0u);
}

} // namespace
