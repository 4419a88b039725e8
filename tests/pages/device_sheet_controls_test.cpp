// Every control of the printer properties that edits a setting, played by an administrator as a
// user plays it (select, check, type, a row of the tray list, a toggled installed option, the
// defaults button), and the printer data OK stores: one table of cases, each its own sheet.
#include "tests/pages/sheet_world.h"

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Case {
    const char* steps;    // played on the printer properties, then OK
    const char16_t* data; // the value of the driver's printer data OK stores
    std::vector<BYTE> bytes;
    Models models = kQk7700;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

const std::vector<BYTE> kOn = {1, 0, 0, 0}, kOff = {0, 0, 0, 0};
// A tray name as the printer data keeps it: 17 bytes, the rest zero.
std::vector<BYTE> Name17(const std::string& text) {
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.resize(17);
    return bytes;
}

// A font name as the printer data keeps it: 32 UTF-16 characters, the rest zero.
std::vector<BYTE> Utf16Name(const std::string& text) {
    std::vector<BYTE> bytes;
    for (char c : text) {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(0);
    }
    bytes.resize(64);
    return bytes;
}

// The QK7700's finisher declared on the options page (1011).
#define DECLARE_FINISHER "key 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 space\n"

const std::vector<Case> kCases = {
    // Options (1011): the memory, the installed options (the list holds the duplex unit, the
    // paper bank, the large-capacity tray, the finisher and the hard disk; the first is
    // selected), and each tray's paper, media, feed and lock.
    {"select 2617 2 GB", u"RAM", {0, 8, 0, 0}},
    {"select 2617 512 MB", u"RAM", {0, 2, 0, 0}},
    {"key 2164 space", u"Duplex", kOff, kBoth},
    {"key 2164 space\nkey 2164 space", u"Duplex", kOn, kBoth},
    {"key 2164 down\nkey 2164 space", u"BankTray", kOn, kBoth},
    {"key 2164 down\nkey 2164 down\nkey 2164 space", u"LCT1", kOn},
    // The large-capacity tray takes the paper bank's place.
    {"key 2164 down\nkey 2164 space\nkey 2164 down\nkey 2164 space", u"BankTray", kOff},
    {"key 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 space", u"Fin2000", kOn},
    {"key 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 space", u"HDD", kOff},
    {"select 2168 Letter", u"Tray1Paper", {1, 0}, kBoth},
    {"row 2166 1\nselect 2168 Letter", u"Tray2Paper", {1, 0}, kBoth},
    {"row 2166 1\nselect 2168 Letter", u"Tray1Paper", {9, 0}},
    // The arrow keys move along the tray list (they left the first tray selected).
    {"key 2166 down\nselect 2168 Letter", u"Tray2Paper", {1, 0}, kBoth},
    {"key 2166 end\nkey 2166 up\nselect 2170 Thin", u"Tray2Media", {3, 1}, kBoth},
    // The bypass tray follows the trays present; the large-capacity tray comes before it once
    // installed.
    {"row 2166 2\nselect 2168 Letter", u"ManualPaper", {1, 0}, kBoth},
    {"key 2164 down\nkey 2164 down\nkey 2164 space\nrow 2166 2\nselect 2168 Letter",
     u"LCT1Paper",
     {1, 0}},
    {"key 2164 down\nkey 2164 down\nkey 2164 space\nrow 2166 3\nselect 2170 Thin",
     u"ManualMedia",
     {3, 1}},
    {"select 2170 Recycled", u"Tray1Media", {2, 1}, kBoth},
    {"row 2166 1\nselect 2170 Thin", u"Tray2Media", {3, 1}, kBoth},
    {"click 2175", u"Tray1Orient", kOn, kBoth},
    {"click 2175\nclick 2173", u"Tray1Orient", kOff, kBoth},
    {"check 2551 on", u"Tray1Lock", kOn, kBoth},
    {"select 2617 2 GB\nclick 2176", u"RAM", {0, 4, 0, 0}},
    {"key 2164 down\nkey 2164 space\nclick 2176", u"BankTray", kOff},
    {"select 2168 Letter\nclick 2176", u"Tray1Paper", {9, 0}},
    {"check 2551 on\nclick 2176\nassert 2551 unchecked", u"Tray1Lock", kOff},
    // The extensions (3206) show what is installed with the printer; the sheet goes on.
    {"click 3206\nassert 3208 visible\nok\nselect 2617 2 GB", u"RAM", {0, 8, 0, 0}},
    // User code (1008): the code the printer's users take when the server provides it.
    {"page 1008\ncheck 2367 on", u"ServerUse", {1}, kBoth},
    {"page 1008\ncheck 2368 on", u"UserCodeUse", {1}, kBoth},
    {"page 1008\ncheck 2367 on\ntype 2370 1234",
     u"UserCode",
     {'1', '2', '3', '4', 0, 0, 0, 0, 0},
     kBoth},
    // The code takes digits only: a refused character leaves the caret where it was, so the
    // digits typed after it follow the ones before.
    {"page 1008\ncheck 2367 on\ntype 2370 12ab34",
     u"UserCode",
     {'1', '2', '3', '4', 0, 0, 0, 0, 0}},
    // Its Change button (2371) asks for the code and its confirmation (Yes 6, No 7).
    {"page 1008\nclick 2371\ntype 2375 5678\nok\nclick 6",
     u"UserCode",
     {'5', '6', '7', '8', 0, 0, 0, 0, 0}},
    {"page 1008\nclick 2371\ntype 2375 56x78\nok\nclick 6",
     u"UserCode",
     {'5', '6', '7', '8', 0, 0, 0, 0, 0}},
    {"page 1008\ntype 2370 1234\nclick 2371\ntype 2375 5678\nok\nclick 7\ncancel",
     u"UserCode",
     {'1', '2', '3', '4', 0, 0, 0, 0, 0}},
    // Tray names (1015), on their page and from the advanced page's button (2992).
    // The finisher's trays (2 and 3) and its booklet tray (4) are named once the finisher is
    // declared.
    {"page 1015\ntype 2193 Letterhead", u"Tray1", Name17("Letterhead"), kBoth},
    {DECLARE_FINISHER "page 1015\ntype 2195 Envelopes", u"Tray2", Name17("Envelopes")},
    {DECLARE_FINISHER "page 1015\ntype 2197 Heavy", u"Tray3", Name17("Heavy")},
    {DECLARE_FINISHER "page 1015\ntype 2199 Heavy", u"Tray4", Name17("Heavy")},
    {DECLARE_FINISHER "page 4019\nclick 2992\ntype 2195 Envelopes\nok", u"Tray2",
     Name17("Envelopes")},
    {DECLARE_FINISHER "page 1015\ntype 2197 Letterhead", u"Tray3", Name17("Letterhead")},
    {DECLARE_FINISHER "page 1015\ntype 2199 Letterhead", u"Tray4", Name17("Letterhead")},
    // The dialog opened after its page was shown in the sheet: its OK and Cancel, hidden on the
    // page, stayed greyed in the dialog, which could then not be closed.
    {DECLARE_FINISHER "page 1015\npage 4019\nclick 2992\ntype 2197 Envelopes\nok", u"Tray3",
     Name17("Envelopes")},
    // The page typed into after the dialog had closed: the page had lost its fields.
    {"page 1015\npage 4019\nclick 2992\nok\npage 1015\ntype 2193 Afterwards", u"Tray1",
     Name17("Afterwards")},
    {DECLARE_FINISHER
     "page 1015\ntype 2197 Letterhead\npage 4019\nclick 2992\ntype 2197 Envelopes\ncancel",
     u"Tray3", Name17("Letterhead")},
    // Advanced (4019).
    {"page 4019\ncheck 2985 on", u"AuthenticationMode", kOn, kBoth},
    {"page 4019\ncheck 2985 on\ncheck 2986 on", u"AuthenticationSecureMode", kOn, kBoth},
    {"page 4019\ncheck 3023 on", u"TakeOver", kOn, kBoth},
    // The limitation dialog of its Limitation setting button: each box locks its group (a bit
    // of the lock byte) once its confirmation is answered; a cancelled confirmation keeps the
    // dialog open, and its Cancel locks nothing.
    {"page 4019\nclick 3140\ncheck 3156 on\nok\nexpect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x01}},
    {"page 4019\nclick 3140\ncheck 3141 on\nok\nexpect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x02}},
    {"page 4019\nclick 3140\ncheck 3145 on\nok\nexpect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x04}},
    {"page 4019\nclick 3140\ncheck 3149 on\nok\nexpect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x08}},
    // Every pages-per-sheet choice widens the pages-per-sheet lock (the row stored it alone,
    // which locked nothing): greyed while that lock is off, and dropped when it is unticked.
    {"page 4019\nclick 3140\ncheck 3149 on\ncheck 3151 on\nok\nexpect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x18}},
    {"page 4019\nclick 3140\nassert 3151 disabled\ncheck 3149 on\ncheck 3151 on\ncheck 3149 off\n"
     "assert 3151 disabled\nassert 3151 unchecked\nok\nexpect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x00},
     kBoth},
    {"page 4019\nclick 3140\ncheck 3152 on\nok\nexpect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x20}},
    {"page 4019\nclick 3140\ncheck 3143 on\nok\nexpect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x40}},
    {"page 4019\nclick 3140\ncheck 3147 on\nok\nexpect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x80}},
    {"page 4019\nclick 3140\ncheck 3153 on\nok\nexpect box 12034 -> ok",
     u"rdmLock001InfoBit",
     {0x01}},
    // The locked resolution is the one chosen beside its box.
    {"page 4019\nclick 3140\ncheck 3147 on\nselect 3148 1200 dpi\nok\nexpect box 12034 -> ok",
     u"rdmLockDstResolutionBoth",
     {4, 0}},
    // The texts beside the boxes show the values locked (and take nothing typed: below).
    {"page 4019\nclick 3140\nassert 3142 Auto\ncheck 3141 on\nok\n"
     "expect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x02}},
    {"page 4019\nclick 3140\ncheck 3141 on\nok\nexpect box 12034 -> cancel\ncancel",
     u"rdmLock000InfoBit",
     {0x00}},
    // Its Restore Defaults unlocks every group, and its Status button shows the locks and goes
    // back to it (below).
    {"page 4019\nclick 3140\ncheck 3141 on\ncheck 3153 on\nclick 3158\nok\nexpect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x00}},
    {"page 4019\nclick 3140\ncheck 3141 on\ncheck 3153 on\nclick 3158\nok\nexpect box 12034 -> ok",
     u"rdmLock001InfoBit",
     {0x00}},
    // It also returns the locked resolution to 600 dpi (it kept the one chosen).
    {"page 4019\nclick 3140\ncheck 3147 on\nselect 3148 1200 dpi\nclick 3158\nok\n"
     "expect box 12034 -> ok",
     u"rdmLockDstResolutionBoth",
     {3, 0}},
    {"page 4019\nclick 3140\ncheck 3141 on\nclick 3157\nok\nok\nexpect box 12034 -> ok",
     u"rdmLock000InfoBit",
     {0x02}},
    // The font reduction box (3210), and the advanced page's Restore Defaults (2993), which
    // switches its boxes off.
    {"page 4019\ncheck 3210 on", u"ReduceFont", kOn, kBoth},
    {"page 4019\ncheck 3023 on\ncheck 3210 on\nclick 2993", u"TakeOver", kOff},
    {"page 4019\ncheck 3023 on\ncheck 3210 on\nclick 2993", u"ReduceFont", kOff},
    {"page 4019\ncheck 2985 on\nclick 2993", u"AuthenticationMode", kOff},
    // The tray names' Restore Defaults (2210) empties the names.
    {"page 1015\ntype 2193 Letterhead\nclick 2210", u"Tray1", Name17("")},
    {DECLARE_FINISHER "page 4019\nclick 2992\ntype 2195 Envelopes\nclick 2210\nok", u"Tray2",
     Name17("")},
    // The font substitution (2991): a printer font chosen for a TrueType font is the table's
    // pair; Cancel keeps the table the printer had.
    {"page 4019\nclick 2991\nkey 2385 down\nkey 2384 down\nok", u"DevFontTable1",
     Utf16Name("Courier Bold")},
    {"page 4019\nclick 2991\nkey 2385 down\nkey 2384 down\ncancel", u"DevFontTable1",
     Utf16Name("Sans")},
    {"page 4019\nclick 2991\nkey 2385 down\nkey 2384 down\nclick 2386\nok", u"DevFontTable1",
     Utf16Name("Sans")},
    // The About button (2706) shows the versions; the sheet goes on.
    {"click 2706\nassert 2360 visible\nok\nselect 2617 2 GB", u"RAM", {0, 8, 0, 0}},
    // Its fields show the versions and the user code (and take nothing typed: below): a code
    // typed there was the printer's.
    {"page 1008\ncheck 2367 on\ntype 2370 1234\npage 1011\nclick 2706\nassert 2553 1234\nok",
     u"UserCode",
     {'1', '2', '3', '4', 0, 0, 0, 0, 0}},
    // The network key (2988), confirmed in its own dialog; kept sealed (below).
    {"page 4019\ncheck 2985 on\ncheck 2986 on\ntype 2988 Key-1234\nok\ntype 2999 Key-1234",
     u"AuthenticationSecureMode", kOn, kBoth},
    // The QK7600's memory and installed options: the duplex unit, the paper bank, the hard disk,
    // the inner finisher, the folding unit and the bypass tray.
    {"select 2617 1 GB", u"RAM", {0, 4, 0, 0}, kQk7600},
    {"select 2617 256 MB", u"RAM", {0, 1, 0, 0}, kQk7600},
    {"key 2164 down\nkey 2164 down\nkey 2164 space", u"HDD", kOn, kQk7600},
    {"key 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 space", u"Fin1000", kOn, kQk7600},
    {"key 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 space", u"FoldingUnit",
     kOn, kQk7600},
    {"key 2164 end\nkey 2164 space", u"ManualTray", kOff, kQk7600},
};

using PrinterData = std::vector<std::pair<const char16_t*, std::vector<BYTE>>>;
const PrinterData kInstalled = {
    {u"RAM", {0, 4, 0, 0}},  {u"Duplex", kOn},        {u"BankTray", kOff},
    {u"LCT1", kOff},         {u"Fin2000", kOff},      {u"HDD", kOn},
    {u"Tray1Paper", {9, 0}}, {u"Tray2Paper", {9, 0}}, {u"Tray1Media", {1, 1}},
    {u"Tray2Media", {1, 1}}, {u"Tray1Orient", kOff},  {u"Tray1Lock", kOff},
    {u"TakeOver", kOff},     {u"ReduceFont", kOff},   {u"AuthenticationMode", kOff},
    {u"Tray1", Name17("")},  {u"Tray2", Name17("")},
};
// The QK7600 as installed.
const PrinterData kQk7600Installed = {
    {u"RAM", {0, 2, 0, 0}},    {u"Duplex", kOn},        {u"BankTray", kOff},
    {u"ManualTray", kOn},      {u"Fin1000", kOff},      {u"HDD", kOff},
    {u"FoldingUnit", kOff},    {u"Tray1Paper", {9, 0}}, {u"Tray2Paper", {9, 0}},
    {u"Tray1Media", {1, 1}},   {u"Tray2Media", {1, 1}}, {u"Tray1Orient", kOff},
    {u"Tray1Lock", kOff},      {u"TakeOver", kOff},     {u"ReduceFont", kOff},
    {u"AuthenticationMode", kOff}, {u"Tray1", Name17("")},
};

class DeviceSheetControlsTest : public SheetTest, public ::testing::WithParamInterface<Case> {
  protected:
    // Plays the case on the printer as `installed` holds it, then OK, and checks the printer
    // data the case names.
    void PlayCase(const PrinterData& installed) {
        const Case& c = GetParam();
        const AsAdministrator administrator; // who may change the printer
        // The printer as installed: its stored options and trays hold the description's
        // defaults, so a change undone before OK leaves them as they were.
        for (const auto& [name, bytes] : installed)
            SetData(name, REG_BINARY, bytes);
        // The first sheet of a printer says that it refreshed the favourites.
        const std::string script = "expect box 7004 -> ok\n" + std::string(c.steps) + "\nok\n";
        RunDeviceSheet(script);
        EXPECT_EQ(Data(c.data), c.bytes) << script;
    }
};

TEST_P(DeviceSheetControlsTest, StoresWhatTheUserChose) {
    PlayCase(kInstalled);
}

INSTANTIATE_TEST_SUITE_P(DeviceSheet, DeviceSheetControlsTest,
                         ::testing::ValuesIn(RowsFor(kCases, kQk7700)));

class Qk7600DeviceSheetTest : public DeviceSheetControlsTest {
  protected:
    void SetUp() override {
        DeviceSheetControlsTest::SetUp();
        UseQk7600();
    }
};

TEST_P(Qk7600DeviceSheetTest, StoresWhatTheUserChose) {
    PlayCase(kQk7600Installed);
}

INSTANTIATE_TEST_SUITE_P(DeviceSheet, Qk7600DeviceSheetTest,
                         ::testing::ValuesIn(RowsFor(kCases, kQk7600)));

// Every control a model's printer properties show on their pages that edits a setting is acted
// on from that page by a row of the table above: a control without a row is named.
TEST_F(SheetTest, EveryControlOfThePrinterPropertiesHasARow) {
    const AsAdministrator administrator;
    for (const auto& [name, model] : {std::pair{"QK7700", kQk7700}, std::pair{"QK7600", kQk7600}}) {
        if (model == kQk7600)
            UseQk7600();
        ActedControls acted;
        AddActedRows(RowsFor(kCases, model), 1011, &acted);
        RunDeviceSheet("expect box 7004 -> ok\ncancel\n"); // the first sheet's refresh
        for (int page : {1011, 1008, 1015, 4019})
            for (int control : BoundControls(page, true))
                EXPECT_EQ(acted.count({page, control}), 1u)
                    << name << ": control " << control << " of page " << page << " has no row";
    }
}

// The fields that show what the locks and the printer hold take nothing typed: a script that
// types there fails naming the field, as a person's keys there go nowhere.
TEST_F(SheetTest, FieldsShowingLocksAndVersionsAreReadOnly) {
    const AsAdministrator administrator;
    RunDeviceSheet("expect box 7004 -> ok\ncancel\n"); // the first sheet's refresh
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"page 4019\nclick 3140\ntype 3142 Tray 9\ncancel\ncancel\n",
         "line 3: \"type 3142 Tray 9\": control 3142 is read-only"},
        {"page 1011\nclick 2706\ntype 2553 9999\ncancel\ncancel\n",
         "line 3: \"type 2553 9999\": control 2553 is read-only"},
    };
    for (const auto& c : cases) {
        qorv::ui::ScriptUser scripted(c.script, [this](UINT id) { return String(id); });
        qorv::ui::SetUser(&scripted);
        HANDLE printer = OpenTestPrinter();
        PrinterProperties(nullptr, printer);
        ClosePrinter(printer);
        qorv::ui::SetUser(nullptr);
        EXPECT_EQ(scripted.error(), c.error) << c.script;
    }
}

// The About dialog of a printer that was not asked says so in the fields the printer fills,
// and that no user code was entered, rather than showing blank boxes.
TEST_F(SheetTest, TheVersionFieldsSayWhatIsNotKnown) {
    const AsAdministrator administrator;
    RunDeviceSheet("expect box 7004 -> ok\ncancel\n"); // the first sheet's refresh
    qorv::ui::ScriptUser scripted("page 1011\nclick 2706\n"
                                  "assert 2555 Not read from the printer\n"
                                  "assert 2557 Not read from the printer\n"
                                  "assert 2553 None\nassert 2815 9.00\nok\ncancel\n",
                                  [this](UINT id) { return String(id); });
    qorv::ui::SetUser(&scripted);
    HANDLE printer = OpenTestPrinter();
    PrinterProperties(nullptr, printer);
    ClosePrinter(printer);
    qorv::ui::SetUser(nullptr);
    EXPECT_EQ(scripted.error(), "");
}

// The installed options list names each option the printer can have.
TEST_F(SheetTest, TheInstalledOptionsListNamesTheOptions) {
    const AsAdministrator administrator;
    qorv::ui::ScriptUser scripted("expect box 7004 -> ok\ncancel\n",
                                  [this](UINT id) { return String(id); });
    qorv::ui::ClearPaintLog();
    qorv::ui::SetUser(&scripted);
    HANDLE printer = OpenTestPrinter();
    PrinterProperties(nullptr, printer);
    ClosePrinter(printer);
    qorv::ui::SetUser(nullptr);
    std::string texts;
    for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
        if (op.kind == qorv::ui::PaintOp::Text)
            texts += qorv::MachineUtf8(op.text) + "|";
    for (const char* name :
         {"|Duplex unit|", "|Paper bank|", "|Large-capacity tray|", "|Finisher|", "|Hard disk|"})
        EXPECT_NE(texts.find(name), std::string::npos) << name << " in " << texts;
}

// The tray names page names the output trays the printer has, each field with its label, and
// hides the others: the standard tray as installed; the finisher's two trays and its booklet
// tray once it is declared on the options page. The dialog of the advanced page's button shows
// the same fields. The QK7700 has no mailbox, whose bins the last names stand for.
TEST_F(SheetTest, TheTrayNamesPageNamesTheTraysThePrinterHas) {
    const AsAdministrator administrator;
    const auto names = [](int trays) {
        std::string steps;
        for (int tray = 1; tray <= 9; ++tray)
            for (int control : {2190 + 2 * tray, 2191 + 2 * tray}) // its label and its field
                steps += "assert " + std::to_string(control) +
                         (tray <= trays ? " visible\n" : " hidden\n");
        return steps;
    };
    RunDeviceSheet("expect box 7004 -> ok\npage 1015\n" + names(1) + "page 4019\nclick 2992\n" +
                   names(1) + "cancel\npage 1011\n" DECLARE_FINISHER "page 1015\n" + names(4) +
                   "page 4019\nclick 2992\n" + names(4) + "cancel\ncancel\n");
}

// No text of the tray list is cut by its column: every tray name (the large-capacity tray
// installed), and each paper and each media a tray can hold, drawn in turn for the first tray.
TEST_F(SheetTest, TheTrayListShowsEveryTextWhole) {
    const AsAdministrator administrator;
    std::string script = "expect box 7004 -> ok\nkey 2164 down\nkey 2164 down\nkey 2164 space\n";
    for (int i = 0; i < 12; ++i)
        script += "key 2168 down\n";
    for (int i = 0; i < 13; ++i)
        script += "key 2170 down\n";
    qorv::ui::ClearPaintLog();
    RunDeviceSheet(script + "cancel\n");
    std::set<std::string> whole, cut;
    for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog()) {
        const RECT& clip = op.rect;
        if (op.kind != qorv::ui::PaintOp::Text || clip.right <= clip.left ||
            op.extent.right <= op.extent.left)
            continue;
        const std::string text = qorv::MachineUtf8(op.text);
        (op.extent.right <= clip.right ? whole : cut).insert(text);
    }
    EXPECT_TRUE(cut.empty()) << "cut: " << ::testing::PrintToString(cut);
    for (const char* text : {"Large-capacity tray", "Bypass tray", "Executive", "Statement",
                             "Letterhead", "Preprinted", "Labels", "Special 1"})
        EXPECT_TRUE(whole.count(text)) << text << " was not drawn\n" << output;
}

// The network key is asked only while authentication and its encryption are both on: the
// encryption switch is greyed without authentication, the key without either.
TEST_F(SheetTest, TheNetworkKeyIsGreyedUnlessAuthenticationEncrypts) {
    const AsAdministrator administrator;
    struct Row {
        const char* steps;
        bool switchUsable, keyUsable;
    };
    const Row kRows[] = {
        {"", false, false},
        {"check 2985 on", true, false},
        {"check 2985 on\ncheck 2986 on", true, true},
        {"check 2985 on\ncheck 2986 on\ncheck 2985 off", false, false},
    };
    // Only the printer's first sheet says that it refreshed the favourites.
    std::string first = "expect box 7004 -> ok\n";
    for (const Row& r : kRows) {
        RunDeviceSheet(first + "page 4019\n" + r.steps + "\ndump\ncancel\n");
        first.clear();
        const auto usable = [&](const char* id) {
            const size_t at = output.find(std::string("[") + id + "] ");
            const size_t end = output.find('\n', at);
            return at != std::string::npos &&
                   output.substr(at, end - at).find(" disabled") == std::string::npos;
        };
        EXPECT_EQ(usable("2986"), r.switchUsable) << r.steps << "\n" << output;
        EXPECT_EQ(usable("2988"), r.keyUsable) << r.steps << "\n" << output;
    }
}

// A user who may not change the printer sees its settings, the printer fonts of its font
// substitution and the buttons that put them back greyed (OK could store none of them); the
// buttons that only show something stay usable.
TEST_F(SheetTest, APlainUserSeesThePrinterPropertiesGreyed) {
    RunDeviceSheet("page 4019\ndump\nclick 2991\ndump\ncancel\npage 1011\ndump\ncancel\n");
    for (const char* greyed : {"[2617] ComboBox: \"1 GB\" (3 entries) disabled",
                               "[2168] ComboBox: \"A4\" (12 entries) disabled",
                               "[2176] Button: \"Restore Defaults\" disabled",
                               "[2985] Button: \"Authenticate each job\" unchecked disabled",
                               "[2993] Button: \"Restore Defaults\" disabled",
                               "[2384] ListBox: \"Courier\" (11 entries) disabled"})
        EXPECT_NE(output.find(std::string(greyed) + "\n"), std::string::npos) << greyed << output;
    for (const char* usable : {"[2706] Button: \"About...\"", "[3140] Button: \"Limitations...\""})
        EXPECT_NE(output.find(std::string(usable) + "\n"), std::string::npos) << usable << output;
}

// A user who may not change the printer cannot toggle an installed option either, and OK tells
// that nothing was stored: the printer data keep what the printer was installed with.
TEST_F(SheetTest, APlainUsersOkStoresNothingAndSaysSo) {
    {
        const AsAdministrator administrator;
        for (const auto& [name, bytes] : kInstalled)
            SetData(name, REG_BINARY, bytes);
    }
    for (const char* steps : {"ok\n", "key 2164 space\nok\n"}) {
        SCOPED_TRACE(steps);
        RunDeviceSheet(std::string(steps) + "expect box 7005 -> ok\n");
        EXPECT_NE(output.find("Only an administrator can change the settings of this printer. "
                              "Nothing was stored."),
                  std::string::npos)
            << output;
        EXPECT_EQ(Data(u"Duplex"), kOn);
    }
}

// A user who may not change the printer leaves the greyed limitation dialog with OK or Cancel
// without being told that the settings are locked: he locked nothing. (Its OK said "The chosen
// settings are locked for every user of this printer.")
TEST_F(SheetTest, APlainUsersLimitationDialogSaysNothingIsLocked) {
    for (const char* leave : {"ok", "cancel"}) {
        SCOPED_TRACE(leave);
        RunDeviceSheet(std::string("page 4019\nclick 3140\nassert 3141 disabled\n") + leave +
                       "\nassert 3140 visible\ncancel\n");
        EXPECT_EQ(output.find("box: "), std::string::npos) << output;
        EXPECT_TRUE(Data(u"rdmLock000InfoBit").empty()) << "nothing stored";
    }
}

// A field whose room is limited says how much it takes beside it, and takes as much as it says
// (the network key shows as stars): the user code dialog and the network key showed no hint.
TEST_F(SheetTest, AFieldsHintSaysTheRoomItLeaves) {
    const AsAdministrator administrator;
    const struct {
        const char* open; // how the field is reached
        int hint;
        const char* said;
        const char* then; // pasted into the field, what it keeps, and the way out
    } cases[] = {
        {"page 1008\nclick 2371", 2376, "Up to 8 digits.",
         "paste 2375 1234567890\nassert 2375 12345678\ncancel\ncancel\n"},
        {"page 4019\ncheck 2985 on\ncheck 2986 on", 2989, "Up to 32 characters.", "cancel\n"},
    };
    bool first = true;
    for (const auto& c : cases) {
        // The first sheet of a printer says that it refreshed the favourites.
        const std::string script = std::string(first ? "expect box 7004 -> ok\n" : "") + c.open +
                                   "\nassert " + std::to_string(c.hint) + " " + c.said + "\n" +
                                   c.then;
        first = false;
        SCOPED_TRACE(script);
        RunDeviceSheet(script);
    }
}

// The limitation dialog's Status button shows, for each group, the value it is locked at or
// "Off", as the dialog's boxes stand.
TEST_F(SheetTest, TheLockStatusShowsWhatEachGroupIsLockedAt) {
    const AsAdministrator administrator;
    const struct {
        const char* boxes;
        std::vector<std::string> rows;
    } cases[] = {
        {"", {"Paper source lock: Off", "Colour lock: Off", "2-sided printing lock: Off"}},
        {"check 3141 on\n", {"Paper source lock: Auto", "Media type lock: Off"}},
        {"check 3153 on\ncheck 3152 on\n", {"Colour lock: Colour", "2-sided printing lock: On"}},
        {"check 3145 on\ncheck 3143 on\n",
         {"Media type lock: Plain", "Print type lock: Normal print"}},
    };
    bool first = true;
    for (const auto& c : cases) {
        // The first sheet of a printer says that it refreshed the favourites.
        const std::string script = std::string(first ? "expect box 7004 -> ok\n" : "") +
                                   "page 4019\nclick 3140\n" + c.boxes +
                                   "click 3157\ndump\nok\ncancel\ncancel\n";
        first = false;
        RunDeviceSheet(script);
        for (const std::string& row : c.rows)
            EXPECT_NE(output.find(row + "\r\n"), std::string::npos) << row << "\n" << output;
        EXPECT_EQ(output.find("string-ID"), std::string::npos) << output;
    }
}

// The resolution a lock may fix is one the printer can print with its memory: locked at 1200 dpi
// with too little memory, every job printed at 1200 dpi and the quality set showed no resolution.
TEST_F(SheetTest, TheLimitationDialogOffersTheResolutionsTheMemoryTakes) {
    const AsAdministrator administrator;
    const struct {
        const char* memory;
        const char* resolutions; // the combo as the dump shows it
    } cases[] = {
        {"512 MB", "[3148] ComboBox: \"600 dpi\" (1 entries)"},
        {"2 GB", "[3148] ComboBox: \"600 dpi\" (2 entries)"},
    };
    std::string first = "expect box 7004 -> ok\n"; // the first sheet refreshes the favourites
    for (const auto& c : cases) {
        RunDeviceSheet(first + "page 1011\nselect 2617 " + c.memory +
                       "\npage 4019\nclick 3140\ncheck 3147 on\ndump\ncancel\ncancel\n");
        first.clear();
        EXPECT_NE(output.find(c.resolutions), std::string::npos) << c.memory << "\n" << output;
    }
}

// A resolution lock made while the printer had the memory for 1200 dpi follows the memory reduced
// later, on the options page or by its Restore Defaults (the QK7600's holds 512 MB): it stayed
// at 1200 dpi, which every job then printed at while the rules excluded it.
TEST_F(SheetTest, AResolutionLockFollowsTheMemoryReducedLater) {
    const AsAdministrator administrator;
    const std::vector<BYTE> k600 = {3, 0}, k1200 = {4, 0};
    const struct {
        const char* memory; // the memory the lock is made with
        std::vector<std::pair<const char*, std::vector<BYTE>>> later; // steps, the lock after
    } models[] = {
        {"2 GB", {{"select 2617 1 GB", k1200}, {"select 2617 512 MB", k600}}},
        {"1 GB", {{"click 2176", k600}}},
    };
    for (const auto& m : models) {
        if (&m != &models[0])
            UseQk7600();
        RunDeviceSheet(std::string("expect box 7004 -> ok\nselect 2617 ") + m.memory +
                       "\npage 4019\nclick 3140\ncheck 3147 on\nselect 3148 1200 dpi\nok\n"
                       "expect box 12034 -> ok\nok\n");
        EXPECT_EQ(Data(u"rdmLockDstResolutionBoth"), k1200) << output;
        for (const auto& [steps, locked] : m.later) {
            RunDeviceSheet(std::string(steps) + "\nok\n");
            EXPECT_EQ(Data(u"rdmLockDstResolutionBoth"), locked) << steps << "\n" << output;
        }
        RunDeviceSheet("page 4019\nclick 3140\nclick 3157\ndump\nok\ncancel\ncancel\n");
        EXPECT_NE(output.find("Resolution lock: 600 dpi\r\n"), std::string::npos) << output;
    }
}

// Pointing at a list shows, a second later, the explanation of its entry beside it; the dump
// names it.
TEST_F(SheetTest, TheHoverPopupShowsBesideTheListUnderThePointer) {
    const AsAdministrator administrator;
    RunDeviceSheet("expect box 7004 -> ok\npoint 2617\nwait 1100\ndump\ncancel\n");
    EXPECT_NE(output.find("popup: \"1 GB\""), std::string::npos) << output;
    RunDeviceSheet("point 2617\nwait 500\ndump\ncancel\n");
    EXPECT_EQ(output.find("popup: "), std::string::npos) << "not before a second: " << output;
}

// The font table's selected row draws both its columns, the face and its printer font, in the
// highlight's colours: the printer font was drawn white on white.
TEST_F(SheetTest, TheFontTableShowsTheSelectedRowsPrinterFont) {
    qorv::ui::ClearPaintLog();
    RunDeviceSheet("page 4019\nclick 2991\nkey 2385 down\ncancel\ncancel\n");
    int selected = 0;
    for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
        if (op.kind == qorv::ui::PaintOp::Text && op.color == GetSysColor(COLOR_HIGHLIGHTTEXT)) {
            ++selected;
            EXPECT_EQ(op.background, GetSysColor(COLOR_HIGHLIGHT)) << qorv::MachineUtf8(op.text);
        }
    EXPECT_GE(selected, 2) << output;
}

// The network key reaches the job-control plug-in sealed, only once its confirmation matches and
// only while authentication asks for it, and is never written in the clear.
TEST_F(SheetTest, TheNetworkKeyIsKeptSealedAndNeverInTheClear) {
    const AsAdministrator administrator;
    const std::string on = "page 4019\ncheck 2985 on\ncheck 2986 on\ntype 2988 Key-1234\n";
    const struct {
        std::string script;
        std::u16string kept;
    } cases[] = {
        // The first sheet of a printer says that it refreshed the favourites. The dialog the
        // OK opens asks for the key again (it asked for "the network key of the printer", as
        // if none had been typed).
        {"expect box 7004 -> ok\n" + on +
             "ok\nassert 2997 Enter the network key again to confirm it.\n"
             "type 2999 Key-1234\nok\n",
         u"Key-1234"},
        {on + "ok\ntype 2999 Key-9999\nok\nexpect box 12014 -> ok\ncancel\n", u""},
        {on + "check 2985 off\nok\n", u""},
    };
    for (const auto& c : cases) {
        WritePrivateProfileStringW(printerName.c_str(), u"11", nullptr,
                                   u"C:\\QorvStandIn\\jobcontrol.ini");
        RunDeviceSheet(c.script);
        EXPECT_EQ(PluginSecret(printerName, u"11"), c.kept) << c.script;
        EXPECT_FALSE(RootHolds(root, "Key-1234")) << c.script;
        EXPECT_FALSE(RootHolds(root, "Key-9999")) << c.script;
    }
}

// The sign-in password of the setup page's authentication dialog reaches the job-control
// plug-in sealed once its confirmation matches; a different or cancelled confirmation says so
// and hands over nothing. Authentication is switched on in the printer properties.
TEST_F(SheetTest, TheSignInPasswordIsKeptOnlyOnceConfirmed) {
    {
        const AsAdministrator administrator;
        RunDeviceSheet("expect box 7004 -> ok\npage 4019\ncheck 2985 on\nok\n");
    }
    const std::string on = "page 1010\nclick 3009\nassert 3000 checked\ntype 3003 alice\n"
                           "type 3006 Sign-in-1\nok\n";
    const struct {
        std::string script;
        std::u16string kept;
    } cases[] = {
        {on + "type 2996 Sign-in-1\nok\nok\n", u"Sign-in-1"},
        {on + "type 2996 Sign-in-2\nok\nexpect box 12013 -> ok\ncancel\nok\n", u""},
        {on + "cancel\ncancel\nok\n", u""},
    };
    for (const auto& c : cases) {
        WritePrivateProfileStringW(printerName.c_str(), u"10", nullptr,
                                   u"C:\\QorvStandIn\\jobcontrol.ini");
        std::vector<BYTE> out(1236);
        RunDocumentSheet(c.script, reinterpret_cast<DEVMODEW*>(out.data()), nullptr);
        EXPECT_EQ(PluginSecret(printerName, u"10"), c.kept) << c.script;
        EXPECT_FALSE(RootHolds(root, "Sign-in-1")) << c.script;
        EXPECT_FALSE(RootHolds(root, "Sign-in-2")) << c.script;
    }
}

} // namespace
