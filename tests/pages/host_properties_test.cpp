// qorvhost properties: a sheet opened through the spooler's entries and played by a script,
// what it shows, and the device mode an OK writes.
#include "tests/support/host_run.h"
#include "tests/support/paths.h"
#include "tests/support/standin_calls.h"
#include "tests/ui/ui_world.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The line of `text` that starts with `start` (a setting of `qorvhost options`, a field of
// `qorvhost devmode`), empty when there is none.
std::string LineOf(const std::string& text, const std::string& start) {
    const std::string lines = "\n" + text;
    const size_t at = lines.find("\n" + start);
    return at == std::string::npos ? std::string()
                                   : lines.substr(at + 1, lines.find('\n', at + 1) - at - 1);
}

class PropertiesHostTest : public UiWorld {
  protected:
    int Host(const std::string& script, const std::string& args, std::string* output,
             const std::string& as = "") {
        return PlayProperties(qorv::MachineUtf8(printerName), script, args, output, as);
    }
    // Plays `steps` on the printing preferences of `printer`, which close with OK, and answers
    // the PJL lines of a blank page then printed.
    std::string PlayThenPrint(const std::string& printer, const std::string& steps) {
        std::string out;
        EXPECT_EQ(PlayProperties(printer, steps, "--defaults", &out), 0) << steps << out;
        EXPECT_NE(out.find("sheet: OK\n"), std::string::npos) << steps << out;
        return PrintedHeader(printer);
    }
    // Installs a printer of `model` named `name`, plays `steps` on its printing preferences and
    // returns the device mode the sheet wrote.
    std::string PlayNewPrinter(const std::string& model, const std::string& name,
                               const std::string& steps) {
        EXPECT_TRUE(Install(model, name));
        return PlayDevmode(name, steps);
    }
    // Plays `steps` on the printing preferences of `name` and returns the device mode written.
    std::string PlayDevmode(const std::string& name, const std::string& steps) {
        std::string out;
        const std::string dm = root + "/" + name + ".dm";
        EXPECT_EQ(PlayProperties(name, steps, "--devmode-out '" + dm + "'", &out), 0) << out;
        return FileBytes(dm);
    }
    // Installs a printer of `model` named `name`, as an administrator does.
    bool Install(const std::string& model, const std::string& name) {
        std::string out;
        const int rc = RunHost("--root '" + root + "' --admin install " + model + " " + name, &out);
        EXPECT_EQ(rc, 0) << out;
        return rc == 0;
    }
    // Installs a printer as Install does, whose printer properties then declare the options
    // `picked` picks in the installed-options list.
    bool InstallDeclaring(const std::string& model, const std::string& name,
                          const std::string& picked) {
        if (!Install(model, name))
            return false;
        std::string out;
        const int rc = PlayProperties(name, "expect box 7004 -> ok\n" + picked + "ok\n", "--device",
                                      &out, "--admin ");
        EXPECT_EQ(rc, 0) << out;
        return rc == 0;
    }
    // Installs a printer as Install does, whose printer properties then declare the bypass tray
    // absent.
    bool InstallWithoutBypassTray(const std::string& model, const std::string& name) {
        if (!Install(model, name))
            return false;
        std::string out;
        const int rc =
            PlayProperties(name, "expect box 7004 -> ok\nkey 2164 end\nkey 2164 space\nok\n",
                           "--device", &out, "--admin ");
        EXPECT_EQ(rc, 0) << out;
        return rc == 0;
    }
    // The PJL lines of a blank page printed on `printer` (with the job's own `settings`), each
    // ended by CR LF.
    std::string PrintedHeader(const std::string& printer, const std::string& settings = "") {
        const std::string job = root + "/job.bin";
        std::string out;
        EXPECT_EQ(RunHost("--root '" + root + "' print " + printer + " --blank 1 -o '" + job + "'" +
                              settings,
                          &out),
                  0)
            << out;
        out.clear();
        EXPECT_EQ(RunHost("decode '" + job + "'", &out), 0) << out;
        std::string header;
        for (size_t at = out.find("@PJL"); at != std::string::npos; at = out.find("@PJL", at + 1))
            header += out.substr(at, out.find('\n', at) - at) + "\r\n";
        return header;
    }
    // A job's PJL lines less those naming the printer and the time of printing.
    static std::string Timeless(const std::string& header) {
        std::istringstream lines(header);
        std::string kept;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("@PJL SET PRINTERNAME", 0) != 0 && line.rfind("@PJL SET DATE", 0) != 0 &&
                line.rfind("@PJL SET TIME", 0) != 0)
                kept += line + "\n";
        return kept;
    }
};

TEST_F(PropertiesHostTest, OkWritesTheDeviceModeCancelWritesNothing) {
    const std::string dm = root + "/out.dm";
    std::string out;
    ASSERT_EQ(Host("select 2017 Letter\ncancel\n", "--devmode-out '" + dm + "'", &out), 0) << out;
    EXPECT_NE(out.find("sheet: Cancel\n"), std::string::npos) << out;
    EXPECT_FALSE(std::ifstream(dm).good());
    ASSERT_EQ(Host("select 2017 Letter\nok\n", "--dump --devmode-out '" + dm + "'", &out), 0)
        << out;
    EXPECT_NE(out.find("page 1001:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[2017] ComboBox: \"Letter\" (29 entries)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("sheet: OK\n"), std::string::npos) << out;
    const std::string bytes = FileBytes(dm);
    ASSERT_EQ(bytes.size(), 1236u);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(bytes.data())->dmPaperSize, DMPAPER_LETTER);

    // "--script -" reads the steps from the standard input, longer than one read of it.
    const std::string file = root + "/stdin.txt";
    std::ofstream(file) << std::string(5000, '\n') << "select 2017 A5\nok\n";
    ASSERT_EQ(RunHost("--root '" + root + "' properties '" + qorv::MachineUtf8(printerName) +
                          "' --script - --devmode-out '" + dm + "' < '" + file + "'",
                      &out),
              0)
        << out;
    const std::string read = FileBytes(dm);
    ASSERT_EQ(read.size(), 1236u);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(read.data())->dmPaperSize, DMPAPER_A5);
}

// Enter in a field of the sheet confirms the sheet as its OK does, the value typed included; Esc
// leaves it as Cancel does.
TEST_F(PropertiesHostTest, EnterInAFieldConfirmsTheSheetEscLeavesIt) {
    const std::string dm = root + "/keys.dm";
    std::string out;
    ASSERT_EQ(Host("type 2029 3\nkey 2029 escape\n", "--devmode-out '" + dm + "'", &out), 0) << out;
    EXPECT_NE(out.find("sheet: Cancel\n"), std::string::npos) << out;
    EXPECT_FALSE(std::ifstream(dm).good());
    ASSERT_EQ(Host("type 2029 3\nkey 2029 enter\n", "--devmode-out '" + dm + "'", &out), 0) << out;
    EXPECT_NE(out.find("sheet: OK\n"), std::string::npos) << out;
    const std::string bytes = FileBytes(dm);
    ASSERT_EQ(bytes.size(), 1236u);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(bytes.data())->dmCopies, 3);
}

// Every paper of the list, picked and confirmed, gives a device mode whose paper number, sides
// and form name all name that paper, the form name as the paper list names it: the form name
// stayed "A4" whatever was picked, and the custom size left as its dialog showed it had no sides.
// A4 is the paper the sheet opens with: nothing picked, its form name stays as it was, unmarked.
TEST_F(PropertiesHostTest, EveryPaperPickedWritesItsNumberSidesAndFormName) {
    struct Case {
        const char* steps;
        short paper;
        short width; // tenths of a millimetre
        short length;
        std::u16string form;
        bool marked; // DM_FORMNAME
    } const cases[] = {
        {"select 2017 A3\n", 8, 2970, 4200, u"A3", true},
        {"select 2017 A4\n", 9, 2100, 2970, u"A4", false},
        {"select 2017 A5\n", 11, 1480, 2100, u"A5", true},
        {"select 2017 A6\n", 70, 1050, 1480, u"A6", true},
        {"select 2017 B4 (JIS)\n", 12, 2570, 3640, u"B4 (JIS)", true},
        {"select 2017 B5 (JIS)\n", 13, 1820, 2570, u"B5 (JIS)", true},
        {"select 2017 Letter\n", 1, 2159, 2794, u"Letter", true},
        {"select 2017 Legal\n", 5, 2159, 3556, u"Legal", true},
        {"select 2017 Tabloid\n", 3, 2794, 4318, u"Tabloid", true},
        {"select 2017 Statement\n", 6, 1397, 2159, u"Statement", true},
        {"select 2017 Executive\n", 7, 1842, 2667, u"Executive", true},
        {"select 2017 Folio\n", 14, 2159, 3302, u"Folio", true},
        {"select 2017 16K\n", 93, 1460, 2150, u"16K", true},
        {"select 2017 Envelope DL\n", 27, 1100, 2200, u"Envelope DL", true},
        {"select 2017 Envelope C5\n", 28, 1620, 2290, u"Envelope C5", true},
        {"select 2017 Envelope #10\n", 20, 1048, 2413, u"Envelope #10", true},
        {"select 2017 Envelope Monarch\n", 37, 984, 1905, u"Envelope Monarch", true},
        {"select 2017 Japanese Postcard\n", 43, 1000, 1480, u"Japanese Postcard", true},
        // The custom size as its dialog opens (210 by 297 millimetres), and 178 by 254 typed.
        {"select 2017 Custom size\nok\n", 256, 2100, 2970, u"Custom size", true},
        {"select 2017 Custom size\ntype 2682 254\ntype 2689 178\nok\n", 256, 1780, 2540,
         u"Custom size", true},
        // The saved sizes by their rows' names.
        {"select 2017 Custom size 1(210.0 x 297.0mm)\n", 384, 2100, 2970, u"Custom size 1", true},
        {"key 2017 end\n", 393, 2100, 2970, u"Custom size 10", true},
    };
    const std::string dm = root + "/paper.dm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        std::remove(dm.c_str());
        std::string out;
        ASSERT_EQ(Host(std::string(c.steps) + "ok\n", "--devmode-out '" + dm + "'", &out), 0)
            << out;
        const std::string bytes = FileBytes(dm);
        ASSERT_EQ(bytes.size(), 1236u) << out;
        DEVMODEW d;
        std::memcpy(&d, bytes.data(), sizeof d);
        EXPECT_EQ(d.dmPaperSize, c.paper);
        EXPECT_EQ(d.dmPaperWidth, c.width);
        EXPECT_EQ(d.dmPaperLength, c.length);
        EXPECT_EQ(std::u16string(d.dmFormName), c.form);
        EXPECT_EQ((d.dmFields & DM_FORMNAME) != 0, c.marked);
    }
}

// A program's device mode naming a paper and a form comes back from an untouched sheet, and from
// DocumentProperties without a window, with the form name naming that paper: the program's name
// where it names it or names no paper of the list (a spooler form: "Office" came back as
// "Letter"), else the paper's own (the sheet gave Letter back beside the form name "A4").
TEST_F(PropertiesHostTest, AnUntouchedSheetNamesTheProgramsPaperAsItsForm) {
    const std::string program = root + "/program.dm", back = root + "/back.dm";
    auto read = [](const std::string& file) {
        std::string bytes = FileBytes(file);
        bytes.resize(1236);
        return bytes;
    };
    std::string out;
    ASSERT_EQ(Host("ok\n", "--devmode-out '" + program + "'", &out), 0) << out;
    const std::string base = read(program);
    const struct {
        std::u16string passed;
        std::u16string form;
    } cases[] = {{u"Letter", u"Letter"}, {u"Legal", u"Letter"}, {u"Office", u"Office"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(qorv::MachineUtf8(c.passed));
        std::string bytes = base;
        DEVMODEW d;
        std::memcpy(&d, bytes.data(), sizeof d);
        d.dmPaperSize = DMPAPER_LETTER;
        std::fill(std::begin(d.dmFormName), std::end(d.dmFormName), 0);
        c.passed.copy(d.dmFormName, CCHFORMNAME - 1);
        d.dmFields |= DM_PAPERSIZE | DM_FORMNAME;
        std::memcpy(bytes.data(), &d, sizeof d);
        std::ofstream(program, std::ios::binary) << bytes;
        std::remove(back.c_str());
        ASSERT_EQ(Host("ok\n", "--devmode-in '" + program + "' --devmode-out '" + back + "'", &out),
                  0)
            << out;
        for (const bool sheet : {true, false}) {
            SCOPED_TRACE(sheet ? "sheet" : "no window");
            if (!sheet) {
                std::remove(back.c_str());
                ASSERT_EQ(RunHost("--root '" + root + "' docprops '" +
                                      qorv::MachineUtf8(printerName) + "' --in '" + program +
                                      "' --out '" + back + "'",
                                  &out),
                          0)
                    << out;
            }
            std::memcpy(&d, read(back).data(), sizeof d);
            EXPECT_EQ(d.dmPaperSize, DMPAPER_LETTER);
            EXPECT_EQ(std::u16string(d.dmFormName), c.form);
            EXPECT_NE(d.dmFields & DM_FORMNAME, 0u);
        }
    }
}

// An untouched OK stores the settings as they were: the form name stored with the paper stayed
// only until the first OK of the printing preferences or the printer properties, which named the
// form after the paper ("Office" became "A4"). The preferences are opened twice: the second time
// they start from the user's defaults the first stored. A paper picked names the form; picked
// back, the stored name stands; a name of another paper gives way to the paper's own.
TEST_F(PropertiesHostTest, AnUntouchedOkKeepsTheStoredFormName) {
    const struct {
        bool device; // the printer properties, else the printing preferences
        const char* pairs;
        const char* steps;
        const char* form;
    } cases[] = {
        {false, "dmPaperSize=DMPAPER_A4 dmFormName=Office", "", "\"Office\""},
        {false, "dmPaperSize=DMPAPER_LETTER dmFormName=Office", "", "\"Office\""},
        {false, "dmPaperSize=DMPAPER_A4 dmFormName=Letter", "", "\"A4\""},
        {false, "dmPaperSize=DMPAPER_A4 dmFormName=Office", "select 2017 Letter\n", "\"Letter\""},
        {false, "dmPaperSize=DMPAPER_A4 dmFormName=Office", "select 2017 Letter\nselect 2017 A4\n",
         "\"Office\""},
        {true, "dmPaperSize=DMPAPER_A4 dmFormName=Office", "", "\"Office\""},
    };
    std::string error;
    ASSERT_TRUE(qorv::MachineAddForm(u"Office", 210000, 297000, &error)) << error;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pairs) + " " + c.steps + (c.device ? "(device)" : ""));
        const std::string name = "Stored" + std::to_string(++n);
        ASSERT_TRUE(Install("QK7700", name));
        std::string out;
        ASSERT_EQ(RunHost("--root '" + root + "' --admin set " + name + " " + c.pairs, &out), 0)
            << out;
        // The first opening shows the favourites' refresh, then the preferences' options dialog.
        const std::string first =
            c.device ? "expect box 7004 -> ok\n" : "expect box 7004 -> ok\nok\n";
        const std::string sheet = c.device ? "--device" : "--defaults";
        const std::string as = c.device ? "--admin " : "";
        for (const std::string& steps : {first + c.steps + "ok\n", std::string("ok\n")}) {
            ASSERT_EQ(PlayProperties(name, steps, sheet, &out, as), 0) << steps << out;
            ASSERT_NE(out.find("sheet: OK\n"), std::string::npos) << steps << out;
            out.clear();
            ASSERT_EQ(RunHost("--root '" + root + "' devmode " + name, &out), 0) << out;
            EXPECT_EQ(LineOf(out, "dmFormName"), std::string("dmFormName           ") + c.form)
                << steps;
        }
    }
}

// The options dialog that a printer's first printing preferences show keeps in the printer's data
// the finisher and the memory an administrator declares there, as the printer properties do (it
// stored nothing: the program's handle may not change the printer); for a user who may not
// change the printer it stores nothing, as Windows refuses him.
TEST_F(PropertiesHostTest, TheFirstPreferencesOptionsDialogKeepsWhatTheAdministratorDeclares) {
    const struct {
        const char* as;
        const char* finisher;
        const char* memory;
    } cases[] = {
        {"--admin ", "*True False", "RDMMEMORY_2048MB"},
        {"", "True *False", "RDMMEMORY_1024MB"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.as);
        const std::string name = "First" + std::to_string(++n);
        ASSERT_TRUE(Install("QK7700", name));
        std::string out;
        ASSERT_EQ(PlayProperties(name,
                                 "expect box 7004 -> ok\nkey 2164 down\nkey 2164 down\n"
                                 "key 2164 down\nkey 2164 space\nselect 2617 2 GB\nok\nok\n",
                                 "--defaults", &out, c.as),
                  0)
            << out;
        out.clear();
        ASSERT_EQ(RunHost("--root '" + root + "' options " + name, &out), 0) << out;
        EXPECT_EQ(LineOf(out, "KMD_rdmOutputOptionTypeFin2000/"),
                  std::string("KMD_rdmOutputOptionTypeFin2000/Boolean: ") + c.finisher)
            << out;
        EXPECT_NE(LineOf(out, "KMD_rdmPrinterMemory/").find(std::string("*") + c.memory),
                  std::string::npos)
            << out;
    }
}

// The setup page's rotation button opens the rotation dialog on both models: the turn of the
// printed pages is chosen there, and its box is offered only while the pages are turned as set.
TEST_F(PropertiesHostTest, BothModelsTurnThePrintedPagesAsTheRotationDialogSets) {
    struct Case {
        const char* model;
        const char* steps;
        int mode;    // the stored turn: 1 as the layout needs, 2 as set
        int rotated; // the box: bit 11 of the word at 592
    } const cases[] = {
        {"QK7700", "click 2153\nassert 3024 checked\nassert 3066 disabled\nok\n", 1, 0},
        {"QK7600", "click 2153\nassert 3024 checked\nassert 3066 disabled\nok\n", 1, 0},
        {"QK7700", "click 2153\nclick 3025\ncheck 3066 on\nok\n", 2, 1},
        {"QK7600", "click 2153\nclick 3025\ncheck 3066 on\nok\n", 2, 1},
        {"QK7600", "click 2153\nclick 3025\ncheck 3066 on\ncancel\n", 1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + ": " + c.steps);
        const std::string bytes = PlayNewPrinter(c.model, "Turn" + std::to_string(++n),
                                                 std::string("page 1010\n") + c.steps + "ok\n");
        ASSERT_EQ(bytes.size(), 1236u);
        EXPECT_EQ(static_cast<uint8_t>(bytes[1066]) | static_cast<uint8_t>(bytes[1067]) << 8,
                  c.mode);
        EXPECT_EQ(static_cast<uint8_t>(bytes[593]) >> 3 & 1, c.rotated);
    }
}

// The QK7600's user quality set opens from its button, and its brightness and contrast (all its
// balance page offers) step either side of 0, the middle of their sliders; its Restore Defaults
// puts both back to 0. The balance of red and blue, which it does not offer, stays 0.
TEST_F(PropertiesHostTest, TheMonochromeModelsQualitySetBalancesAroundZero) {
    const struct {
        const char* steps; // on the colour balance page
        int brightness, contrast;
    } cases[] = {
        {"scroll 2264 left\nscroll 2267 right\n", -1, 1},
        {"scroll 2264 right\nscroll 2267 left\n", 1, -1},
        {"scroll 2264 right\nscroll 2267 left\nclick 2644\nassert 2263 0\n", 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        const std::string bytes = PlayNewPrinter(
            "QK7600", "Mono" + std::to_string(++n),
            std::string("page 1006\ncheck 2133 on\nkey 2134 down\nclick 2136\npage 1038\n") +
                c.steps + "ok\nok\nok\n");
        ASSERT_EQ(bytes.size(), 1236u);
        EXPECT_EQ(static_cast<signed char>(bytes[568]), c.brightness);
        EXPECT_EQ(static_cast<signed char>(bytes[569]), c.contrast);
        EXPECT_EQ(bytes[571], 0);
        EXPECT_EQ(bytes[573], 0);
    }
}

// The colour balance of the QK7700's user quality set reaches the job: a shifted balance, slid
// or typed, is named in the job's header, red, green and blue; a balance left at 0 is not.
// Each case on a printer of its own.
TEST_F(PropertiesHostTest, TheColourBalanceChosenIsNamedInTheJob) {
    const struct {
        const char* printer;
        const char* steps; // on the balance page of the quality set's dialog
        std::vector<std::string> header;
    } cases[] = {
        {"Slid",
         "scroll 2273 left\nscroll 2277 right\nscroll 2277 right\n",
         {"@PJL SET REDBALANCE = -1 \r\n", "@PJL SET GREENBALANCE = 0 \r\n",
          "@PJL SET BLUEBALANCE = 2 \r\n"}},
        {"Typed",
         "type 2274 25\n",
         {"@PJL SET REDBALANCE = 0 \r\n", "@PJL SET GREENBALANCE = 25 \r\n",
          "@PJL SET BLUEBALANCE = 0 \r\n"}},
        {"Neutral", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(Install("QK7700", c.printer));
        // The first opening offers to set the favourites up for the printer.
        const std::string header =
            PlayThenPrint(c.printer, std::string("expect box 7004 -> ok\nok\npage 1006\n"
                                                 "check 2133 on\nkey 2134 down\nclick 2136\n"
                                                 "page 1038\n") +
                                         c.steps + "ok\nok\nok\n");
        for (const std::string& line : c.header)
            EXPECT_NE(header.find(line), std::string::npos) << line << header;
        if (c.header.empty()) {
            EXPECT_EQ(header.find("BALANCE"), std::string::npos) << header;
        }
    }
}

// What a user chooses on the pages reaches the printed job: the printer's stamp, the balance of
// quality and speed, brightness and saturation, a shift typed with no edge chosen, the job
// notices, which only a printer with the notices offers, and the printer language (the data
// still entered as QORV). Each case on a printer of its own.
TEST_F(PropertiesHostTest, ChoicesOfTheQualityLayoutFinishingOtherAndUtilityPagesReachTheJob) {
    const struct {
        const char* model;
        const char* printer;
        int notices; // what the printer's notification service offers
        const char* steps;
        std::vector<std::string> header;
    } cases[] = {
        {"QK7700", "Stamp", 0, "page 1004\ncheck 2880 on\n", {"@PJL SET PRINTERSTAMP = ON \r\n"}},
        {"QK7600",
         "Quality",
         0,
         "page 1006\nclick 3169\n",
         {"@PJL SET QUALITYSPEED = QUALITY \r\n"}},
        {"QK7700",
         "Adjusted",
         0,
         "page 1006\ncheck 2133 on\nclick 2136\npage 1038\ntype 2263 10\ntype 2269 -5\nok\nok\n",
         {"@PJL SET SATURATION = -5 \r\n", "@PJL SET BRIGHTNESS = 10 \r\n"}},
        {"QK7700",
         "Shifted",
         0,
         "page 1003\npaste 2470 0.50\npaste 2602 0.25\n",
         {"@PJL SET IMAGESHIFTX = 300 \r\n@PJL SET IMAGESHIFTY = 150 \r\n"}},
        {"QK7700",
         "Notices",
         1,
         "page 4023\nassert 3012 disabled\ncheck 3011 on\n",
         {"@PJL COMMENT NOTIFICATION = \"0x01\" \r\n"}},
        {"QK7600",
         "NoNotices",
         0,
         "page 4023\nassert 3011 disabled\nassert 3012 disabled\n",
         {"@PJL COMMENT NOTIFICATION = \"0x00\" \r\n"}},
        {"QK7700",
         "Language",
         0,
         "page 1005\nselect 2117 KXDL\n",
         {"@PJL SET EMULATION = KXDL \r\n", "@PJL ENTER LANGUAGE = QORV \r\n"}},
        {"QK7600",
         "LanguageQ",
         0,
         "page 1005\nselect 2117 QORV\n",
         {"@PJL SET EMULATION = QORV \r\n"}},
    };
    const std::string notify = HostPath(u"C:\\QorvStandIn\\notify.ini");
    std::filesystem::create_directories(HostPath(u"C:\\QorvStandIn"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        std::ofstream(notify, std::ios::binary) << "[Capabilities]\r\n"
                                                << c.printer << "=" << c.notices << "\r\n";
        ASSERT_TRUE(Install(c.model, c.printer));
        const std::string header =
            PlayThenPrint(c.printer, std::string("expect box 7004 -> ok\nok\n") + c.steps + "ok\n");
        for (const std::string& line : c.header)
            EXPECT_NE(header.find(line), std::string::npos) << line << header;
    }
    std::filesystem::remove(notify);
}

// The page order and printer boxes of the Other page and the finishing page's separator sheets,
// ticked as a user does, are named in the job a page then prints, on both models. The blank-page
// box says what it stands for.
TEST_F(PropertiesHostTest, TheOtherPagesBoxesAndTheSeparatorSheetsReachTheJob) {
    const std::vector<std::string> named = {
        "@PJL SET SEPARATORSHEET = ON \r\n@PJL SET SEPARATORCYCLE = 3 \r\n",
        "@PJL SET APPLICATIONCOLLATE = ON \r\n@PJL SET PAGEORDER = REVERSE \r\n"
        "@PJL SET ODDEVENPAGES = ON \r\n"};
    // Blank pages are printed or skipped, never both: one box a printer.
    const struct {
        const char* model;
        const char* printer;
        const char* steps;
        const char* blank;
    } cases[] = {
        {"QK7700", "Ticked",
         "type 2029 3\npage 1005\ncheck 2110 on\ncheck 2111 on\ncheck 2116 on\n"
         "assert 2479 Print blank pages\ncheck 2479 on\npage 1004\ncheck 2871 on\n"
         "type 2873 3\n",
         "@PJL SET PRINTBLANKPAGES = ON \r\n"},
        {"QK7600", "Ticked7600",
         "type 2029 3\npage 1004\ncheck 2871 on\ntype 2873 3\npage 1005\ncheck 2888 on\n"
         "check 2116 on\ncheck 2111 on\ncheck 2110 on\n",
         "@PJL SET SKIPBLANKPAGES = ON \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(Install(c.model, c.printer));
        const std::string header =
            PlayThenPrint(c.printer, std::string("expect box 7004 -> ok\nok\n") + c.steps + "ok\n");
        for (const std::string& lines : named)
            EXPECT_NE(header.find(lines), std::string::npos) << lines << header;
        EXPECT_NE(header.find(c.blank), std::string::npos) << header;
    }
}

// A Letter document on an A4 printer: with "Fit Letter to A4" ticked on the setup page it prints
// on A4, fitted to it; without, on Letter. Both models, each on a printer of its own.
TEST_F(PropertiesHostTest, FitLetterToA4TickedPrintsALetterDocumentOnA4) {
    const struct {
        const char* model;
        const char* printer;
        const char* fit;
        const char* lines;
    } cases[] = {
        {"QK7700", "Fitted", "on",
         "@PJL SET PAGESTART \r\n@PJL SET PAPER = A4 \r\n@PJL SET SCALETYPE = PAPERDEFSCALE \r\n"
         "@PJL SET MEDIASOURCE = AUTO \r\n"},
        {"QK7600", "Fitted7600", "on",
         "@PJL SET PAGESTART \r\n@PJL SET PAPER = A4 \r\n@PJL SET SCALETYPE = PAPERDEFSCALE \r\n"},
        {"QK7700", "AsIs", "off", "@PJL SET PAGESTART \r\n@PJL SET PAPER = LETTER \r\n@PJL SET "
                                  "MEDIASOURCE = AUTO \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(Install(c.model, c.printer));
        const std::string header = PlayThenPrint(
            c.printer, std::string("expect box 7004 -> ok\nok\nselect 2017 Letter\npage 1010\n"
                                   "assert 2877 Fit Letter to A4\ncheck 2877 ") +
                           c.fit + "\nok\n");
        EXPECT_NE(header.find(c.lines), std::string::npos) << header;
    }
}

// A layout picked in the N-up pictures is what the job prints: the pictures are offered once
// pages per sheet is on (greyed while it is off), a layout picked there sets its page count, the
// one-page picture switches pages per sheet off; a switch the user turned off stays off in the
// job. Both models, portrait and landscape.
TEST_F(PropertiesHostTest, ALayoutPickedInTheNupPicturesIsPrinted) {
    const struct {
        const char* model;
        const char* printer;
        const char* steps;
        const char* line;
    } cases[] = {
        {"QK7700", "Picked", "check 2082 on\nselect 2085 4 pages, down then across\n"
                             "assert 2083 4 pages\nassert 2522 4 pages, down then across\n",
         "@PJL SET NUP = 4DR \r\n"},
        {"QK7600", "Keyed", "check 2082 on\nkey 2085 down\nassert 2083 2 pages\n",
         "@PJL SET NUP = 2RL \r\n"},
        {"QK7700", "PickedLand", "page 1001\nclick 2027\npage 1003\nassert 2466 disabled\n"
                                 "check 2082 on\nselect 2466 2 pages, right to left\n",
         "@PJL SET NUP = 2RL \r\n"},
        {"QK7600", "OnePage", "check 2082 on\nselect 2085 1 page per sheet\n"
                              "assert 2082 unchecked\nassert 2083 1 page\n",
         "@PJL SET NUP = 1 \r\n"},
        {"QK7700", "SwitchedOff", "check 2082 on\nselect 2083 4 pages\ncheck 2082 off\n",
         "@PJL SET NUP = 1 \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(Install(c.model, c.printer));
        const std::string header = PlayThenPrint(
            c.printer, std::string("expect box 7004 -> ok\nok\npage 1003\n") + c.steps + "ok\n");
        EXPECT_NE(header.find(c.line), std::string::npos) << c.line << header;
    }
}

// Borders ticked round the pages of an N-up sheet are named in the job, and an N-up job without
// them says so; a job without N-up names no borders. Both models.
TEST_F(PropertiesHostTest, TheBordersOfAnNupSheetAreNamedInTheJob) {
    const struct {
        const char* model;
        const char* printer;
        const char* steps;
        const char* line; // nullptr: the job names no borders
    } cases[] = {
        {"QK7700", "Bordered", "check 2082 on\ncheck 2084 on\n",
         "@PJL SET NUP = 2LR \r\n@PJL SET NUPENCLOSURE = ON \r\n"},
        {"QK7600", "Bordered7600", "check 2082 on\ncheck 2084 on\nselect 2083 4 pages\n",
         "@PJL SET NUP = 4RD \r\n@PJL SET NUPENCLOSURE = ON \r\n"},
        {"QK7700", "Plain", "check 2082 on\n",
         "@PJL SET NUP = 2LR \r\n@PJL SET NUPENCLOSURE = OFF \r\n"},
        // Borders ticked, then pages per sheet turned off (the box is greyed while it is off).
        {"QK7600", "NoNup", "check 2082 on\ncheck 2084 on\ncheck 2082 off\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(Install(c.model, c.printer));
        const std::string header = PlayThenPrint(
            c.printer, std::string("expect box 7004 -> ok\nok\npage 1003\n") + c.steps + "ok\n");
        if (c.line)
            EXPECT_NE(header.find(c.line), std::string::npos) << header;
        else
            EXPECT_EQ(header.find("NUPENCLOSURE"), std::string::npos) << header;
    }
}

// The separator sheets' cycle never exceeds the copies: a cycle typed above them, or copies
// lowered below it, brings the cycle down to the copies; a cycle within them is kept.
TEST_F(PropertiesHostTest, TheSeparatorCycleFollowsTheCopiesIntoTheJob) {
    const struct {
        const char* model;
        const char* printer;
        const char* steps;
        const char* cycle;
    } cases[] = {
        {"QK7700", "CycleAbove", "type 2029 2\npage 1004\ncheck 2871 on\ntype 2873 3\n", "2"},
        {"QK7600", "CycleAbove7600", "type 2029 2\npage 1004\ncheck 2871 on\ntype 2873 3\n",
         "2"},
        {"QK7700", "CycleWithin", "type 2029 5\npage 1004\ncheck 2871 on\ntype 2873 3\n", "3"},
        {"QK7600", "CopiesLowered",
         "type 2029 5\npage 1004\ncheck 2871 on\ntype 2873 4\npage 1002\ntype 2059 2\n", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(Install(c.model, c.printer));
        const std::string header =
            PlayThenPrint(c.printer, std::string("expect box 7004 -> ok\nok\n") + c.steps + "ok\n");
        const std::string line = std::string("@PJL SET SEPARATORCYCLE = ") + c.cycle + " \r\n";
        EXPECT_NE(header.find(line), std::string::npos) << line << header;
    }
}

// The user code typed on the printer's user code page reaches its users' jobs while printing with
// it is on, and no job while it is off: a user printing with the printer's own settings (which
// carry the code) as one who stored settings of their own before (which keep no code; they take
// the printer's while the server provides it). A code the job was given is kept. Each case on a
// printer of its own.
TEST_F(PropertiesHostTest, ThePrintersUserCodeReachesItsUsersJobsWhilePrintingWithItIsOn) {
    const struct {
        const char* model;
        const char* printer;
        bool own;          // the user stored settings of their own first
        const char* boxes; // the page's boxes, after the code was typed
        const char* job;   // the job's own settings
        const char* line;  // the job's user code line, or null for none
    } cases[] = {
        {"QK7700", "CodeUsed", true, "", "", "@PJL SET USERCODE = 4321 \r\n"},
        {"QK7600", "CodeUsed6", true, "", "", "@PJL SET USERCODE = 4321 \r\n"},
        {"QK7700", "CodeNotUsed", true, "check 2368 off\n", "", nullptr},
        {"QK7700", "NotFromServer", true, "check 2367 off\n", "", nullptr},
        {"QK7700", "JobsOwn", true, "", " --set KMD_rdmUserCode=1111",
         "@PJL SET USERCODE = 1111 \r\n"},
        {"QK7700", "PrintersUsed", false, "", "", "@PJL SET USERCODE = 4321 \r\n"},
        {"QK7700", "PrintersNotUsed", false, "check 2368 off\n", "", nullptr},
        {"QK7600", "PrintersNotUsed6", false, "check 2368 off\n", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(Install(c.model, c.printer));
        std::string out;
        if (c.own) {
            ASSERT_EQ(PlayProperties(c.printer, "expect box 7004 -> ok\nok\npage 1002\nok\n",
                                     "--defaults", &out),
                      0)
                << out;
            ASSERT_NE(out.find("sheet: OK\n"), std::string::npos) << out;
        }
        ASSERT_EQ(PlayProperties(c.printer,
                                 std::string(c.own ? "" : "expect box 7004 -> ok\n") +
                                     "page 1008\ncheck 2367 on\ncheck 2368 on\n"
                                     "type 2370 4321\n" +
                                     c.boxes + "ok\n",
                                 "--device", &out, "--admin "),
                  0)
            << out;
        const std::string header = PrintedHeader(c.printer, c.job);
        if (c.line) {
            EXPECT_NE(header.find(c.line), std::string::npos) << header;
            EXPECT_EQ(header.find("USERCODE"), header.rfind("USERCODE")) << header;
        } else {
            EXPECT_EQ(header.find("USERCODE"), std::string::npos) << header;
        }
    }
}

// A batch installation's user code reaches the jobs through the job-control plug-in, which holds
// it for the printer; switching "Print with a user code" off on the printer's page takes it back,
// so no job prints it. An OK that leaves the box ticked keeps it. Each case on a printer of its
// own.
TEST_F(PropertiesHostTest, SwitchingTheUserCodeOffTakesTheBatchCodeBackFromThePlugin) {
    const struct {
        const char* model;
        const char* printer;
        const char* boxes; // the page's steps
        const char* line;  // the job's user code line, or null for none
    } cases[] = {
        {"QK7700", "BatchKept", "", "@PJL SET USERCODE = 1234 \r\n"},
        {"QK7700", "BatchOff", "check 2368 off\n", nullptr},
        {"QK7600", "BatchOff6", "check 2368 off\n", nullptr},
    };
    const std::string batch = HostPath(u"C:\\Windows\\System32\\QORV.ini");
    std::filesystem::create_directories(HostPath(u"C:\\Windows\\System32"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        std::ofstream(batch, std::ios::binary) << "[" << c.printer << "]\r\nSetUserCode=1234\r\n";
        ASSERT_TRUE(Install(c.model, c.printer));
        std::string out;
        ASSERT_EQ(
            PlayProperties(c.printer,
                           std::string("expect box 7004 -> ok\npage 1008\nassert 2368 checked\n") +
                               c.boxes + "ok\n",
                           "--device", &out, "--admin "),
            0)
            << out;
        ASSERT_NE(out.find("sheet: OK\n"), std::string::npos) << out;
        const std::string header = PrintedHeader(c.printer);
        if (c.line) {
            EXPECT_NE(header.find(c.line), std::string::npos) << header;
        } else {
            EXPECT_EQ(header.find("USERCODE"), std::string::npos) << header;
        }
    }
}

// A batch installation's user code is the printer's: `options` lists it, the printer's page shows
// it ticked when it opens, and an OK of the page as it stands keeps the jobs printing it; a code
// typed over it replaces it in the jobs. Each model on a printer of its own.
TEST_F(PropertiesHostTest, ThePrintersPageShowsTheBatchUserCode) {
    const std::string batch = HostPath(u"C:\\Windows\\System32\\QORV.ini");
    std::filesystem::create_directories(HostPath(u"C:\\Windows\\System32"));
    for (const char* model : {"QK7700", "QK7600"}) {
        const std::string printer = std::string("Batch") + model;
        SCOPED_TRACE(printer);
        std::ofstream(batch, std::ios::binary) << "[" << printer << "]\r\nSetUserCode=1234\r\n";
        ASSERT_TRUE(Install(model, printer));
        std::string out;
        ASSERT_EQ(RunHost("--root '" + root + "' options " + printer, &out), 0) << out;
        EXPECT_EQ(LineOf(out, "KMD_rdmUserCode/"), "KMD_rdmUserCode/String: \"1234\"");
        out.clear();
        ASSERT_EQ(PlayProperties(printer,
                                 "expect box 7004 -> ok\npage 1008\nassert 2368 checked\n"
                                 "assert 2370 1234\nok\n",
                                 "--device", &out, "--admin "),
                  0)
            << out;
        EXPECT_NE(PrintedHeader(printer).find("@PJL SET USERCODE = 1234 \r\n"), std::string::npos);
        ASSERT_EQ(PlayProperties(printer, "page 1008\ntype 2370 5678\nok\n", "--device", &out,
                                 "--admin "),
                  0)
            << out;
        const std::string header = PrintedHeader(printer);
        EXPECT_NE(header.find("@PJL SET USERCODE = 5678 \r\n"), std::string::npos) << header;
    }
}

// Printing with a user code switched off on the printer's page and on again prints the code the
// page shows, the one typed there as a batch installation's. Each case on a printer of its own.
TEST_F(PropertiesHostTest, TheUserCodeSwitchedOnAgainPrintsTheCodeThePageShows) {
    const struct {
        const char* model;
        const char* printer;
        const char* batch; // the batch installation's SetUserCode, or null
        const char* code;  // the code the page shows
    } cases[] = {
        {"QK7700", "AgainTyped", nullptr, "4321"},
        {"QK7600", "AgainBatch6", "1234", "1234"},
    };
    const std::string batch = HostPath(u"C:\\Windows\\System32\\QORV.ini");
    std::filesystem::create_directories(HostPath(u"C:\\Windows\\System32"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        std::ofstream(batch, std::ios::binary)
            << "[" << c.printer << "]\r\n"
            << (c.batch ? std::string("SetUserCode=") + c.batch + "\r\n" : "");
        ASSERT_TRUE(Install(c.model, c.printer));
        const std::string code = c.code;
        const std::string steps[] = {
            "expect box 7004 -> ok\npage 1008\ncheck 2368 on\ntype 2370 " + code + "\nok\n",
            "page 1008\ncheck 2368 off\nok\n",
            "page 1008\ncheck 2368 on\nassert 2370 " + code + "\nok\n",
        };
        for (const std::string& s : steps) {
            std::string out;
            ASSERT_EQ(PlayProperties(c.printer, s, "--device", &out, "--admin "), 0) << out;
        }
        const std::string header = PrintedHeader(c.printer);
        EXPECT_NE(header.find("@PJL SET USERCODE = " + code + " \r\n"), std::string::npos)
            << header;
    }
}

// The version text of a user's printing preferences shows the user code their jobs print: the
// printer's, which settings of their own take while the server provides it, and none while it
// does not. Each case on a printer of its own.
TEST_F(PropertiesHostTest, TheVersionTextShowsTheUserCodeTheJobsPrint) {
    const struct {
        const char* model;
        const char* printer;
        const char* boxes; // the printer page's boxes, after the code was typed
        bool printed;
    } cases[] = {
        {"QK7700", "VersionServed", "", true},
        {"QK7600", "VersionServed6", "", true},
        {"QK7700", "VersionNotServed", "check 2367 off\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(Install(c.model, c.printer));
        std::string out;
        ASSERT_EQ(PlayProperties(c.printer, "expect box 7004 -> ok\nok\npage 1002\nok\n",
                                 "--defaults", &out),
                  0)
            << out;
        ASSERT_EQ(PlayProperties(c.printer,
                                 std::string("page 1008\ncheck 2367 on\ncheck 2368 on\n"
                                             "type 2370 4321\n") +
                                     c.boxes + "ok\n",
                                 "--device", &out, "--admin "),
                  0)
            << out;
        out.clear();
        ASSERT_EQ(PlayProperties(c.printer, "click 3016\nassert 3086 visible\nok\ncancel\n",
                                 "--defaults", &out),
                  0)
            << out;
        const std::string header = PrintedHeader(c.printer);
        if (c.printed) {
            EXPECT_NE(out.find("User code: 4321\""), std::string::npos) << out;
            EXPECT_NE(header.find("@PJL SET USERCODE = 4321 \r\n"), std::string::npos) << header;
        } else {
            EXPECT_EQ(out.find("User code:"), std::string::npos) << out;
            EXPECT_EQ(header.find("USERCODE"), std::string::npos) << header;
        }
    }
}

// The level of the density dialog sets its three densities at once, over what was set by hand,
// and the job carries them. Each case on a printer of its own.
TEST_F(PropertiesHostTest, TheDensityLevelChosenSetsTheDensitiesTheJobCarries) {
    const struct {
        const char* model;
        const char* printer;
        const char* level;
        const char* densities; // text, lines, photos
    } cases[] = {
        {"QK7700", "Lighter", "Lighter", "1 0 0"},
        {"QK7700", "Lightest", "Lightest", "0 0 0"},
        {"QK7600", "Light", "Light", "1 1 0"},
        {"QK7600", "Standard", "Standard", "1 1 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(Install(c.model, c.printer));
        // A density typed by hand first, which the level then replaces.
        const std::string header =
            PlayThenPrint(c.printer, std::string("expect box 7004 -> ok\nok\npage 1006\n"
                                                 "check 2405 on\nselect 3027 Custom\n"
                                                 "type 3031 2\nselect 3029 ") +
                                         c.level + "\nok\nok\n");
        std::istringstream densities(c.densities);
        for (const char* object : {"TEXT", "LINE", "IMAGE"}) {
            std::string value;
            densities >> value;
            const std::string line = "@PJL SET TONERSAVE" + std::string(object) + " = " + value;
            EXPECT_NE(header.find(line + " \r\n"), std::string::npos) << line << header;
        }
    }
}

// The hidden functions and the disk limit are the printer's data, stored from the printing
// preferences the printers folder opens for use: an administrator's are stored, and a plain
// user is told that only an administrator can change them.
TEST_F(PropertiesHostTest, TheHiddenFunctionsAreStoredForTheAdministratorOnly) {
    const std::string open = "click 3016\nrightdouble 3085 ctrl shift\nkey 2817 space\nkey 2817 "
                             "down\nkey 2817 down\nkey 2817 space\nok\n";
    std::string out;
    ASSERT_EQ(Host("expect box 7004 -> ok\nok\n" + open + "type 3110 500\nok\nok\nok\n",
                   "--defaults", &out, "--admin "),
              0)
        << out;
    EXPECT_EQ(Data(u"RMFSave"), std::vector<BYTE>({1, 0, 0, 0})) << out;
    EXPECT_EQ(Data(u"DiskLimit"), std::vector<BYTE>({0xF4, 0x01, 0, 0})) << out;
    // The favourites' refresh the administrator's preferences made is not offered again.
    ASSERT_EQ(Host(open + "expect box 7005 -> ok\ncancel\nok\n" + "cancel\n", "--defaults", &out),
              0)
        << out;
    EXPECT_NE(out.find("Only an administrator can change"), std::string::npos) << out;
    EXPECT_EQ(Data(u"RMFSave"), std::vector<BYTE>({1, 0, 0, 0})) << out;
}

// A monochrome printer matches no colours: the QK7600's quality set has no colour matching page
// and hides the colour matching, its method and intent, and colour correction, whose lists were
// empty, with their labels; the QK7700's shows them.
TEST_F(PropertiesHostTest, TheMonochromeModelsQualitySetOffersNoColourMatching) {
    std::string out;
    ASSERT_TRUE(Install("QK7600", "Mono"));
    auto play = [&](const std::string& printer, const std::string& steps) {
        return PlayProperties(printer, "page 1006\ncheck 2133 on\nclick 2136\n" + steps, "", &out);
    };
    auto line = [&](const std::string& control) {
        const size_t at = out.find("[" + control + "] ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    const char* colour[] = {"2255", "2256", "2571", "2572", "2573", "2574", "2283", "2820"};
    ASSERT_EQ(play("Mono", "dump\ncancel\ncancel\n"), 0) << out;
    for (const char* control : colour)
        EXPECT_NE(line(control).find(" hidden"), std::string::npos) << control << "\n" << out;
    EXPECT_EQ(line("2260").find(" hidden"), std::string::npos) << out; // its grey mode stays
    EXPECT_NE(play("Mono", "page 4010\n"), 0);
    EXPECT_NE(out.find("no page 4010"), std::string::npos) << out;
    ASSERT_EQ(play(qorv::MachineUtf8(printerName), "dump\npage 4010\ncancel\ncancel\n"), 0) << out;
    for (const char* control : colour) {
        EXPECT_NE(line(control), "") << control << "\n" << out;
        EXPECT_EQ(line(control).find(" hidden"), std::string::npos) << control << "\n" << out;
    }
}

// A quality set saved from its dialog and picked later from the quality page's list is what the
// job prints with: the second set prints black text as colours, the others as the printer does.
TEST_F(PropertiesHostTest, AQualitySetPickedFromTheListIsWhatTheJobPrints) {
    // A printer an administrator installs: its lists are set up once, at its installation.
    std::string out;
    ASSERT_TRUE(Install("QK7700", "Sets"));
    const std::string job = root + "/job.bin";
    auto sheet = [&](const std::string& steps) {
        return PlayProperties("Sets", steps, "--defaults", &out);
    };
    auto blackText = [&] {
        out.clear();
        EXPECT_EQ(RunHost("--root '" + root + "' print Sets --blank 1 -o '" + job + "'", &out), 0)
            << out;
        out.clear();
        EXPECT_EQ(RunHost("decode '" + job + "'", &out), 0) << out;
        const size_t at = out.find("@PJL SET PUREBLACKTEXT = ");
        return at == std::string::npos ? out : out.substr(at + 25, 3);
    };
    // The list starts at the set the printer's settings choose: the arrow keys move from there.
    int chosen = 0;
    auto toSet = [&](int position) {
        std::string steps = "page 1006\ncheck 2133 on\n";
        for (int n = chosen; n != position; n += n < position ? 1 : -1)
            steps += n < position ? "key 2134 down\n" : "key 2134 up\n";
        return steps;
    };
    // The printing preferences first offer to bring the favourites up to date.
    ASSERT_EQ(sheet("expect box 7004 -> ok\nok\n" + toSet(1) +
                    "click 2136\ntype 2281 Drafts\ncheck 2282 off\nok\nok\ncancel\n"),
              0)
        << out;
    EXPECT_NE(out.find("sheet: Cancel\n"), std::string::npos) << out;
    EXPECT_EQ(blackText(), "ON ") << "the cancelled sheet keeps the printer's settings";
    const struct {
        int position;
        const char* listed;
        const char* black;
    } cases[] = {{1, "Drafts", "OFF"}, {2, "My settings 3", "ON "}, {1, "Drafts", "OFF"}};
    for (const auto& c : cases) {
        ASSERT_EQ(sheet(toSet(c.position) + "assert 2134 " + c.listed + "\nok\n"), 0) << out;
        chosen = c.position;
        EXPECT_EQ(blackText(), c.black) << c.listed;
    }
}

// A quality set chosen by name, for every job (`set`) or for one (`print --set`), prints at the
// resolution it was saved with, as when it is picked on the quality page; switched off by name,
// the print mode's resolution is back, as when its box is cleared there (the set's stayed).
TEST_F(PropertiesHostTest, AQualitySetChosenByNameIsWhatTheJobPrints) {
    std::string out;
    ASSERT_TRUE(Install("QK7700", "Fine"));
    // The second set is saved at 1200 dpi; the sheet itself is cancelled.
    ASSERT_EQ(PlayProperties("Fine",
                             "expect box 7004 -> ok\nok\npage 1006\ncheck 2133 on\nkey 2134 down\n"
                             "click 2136\nselect 2251 1200 dpi\nok\nok\ncancel\n",
                             "--defaults", &out),
              0)
        << out;
    const std::string chosen = "rdmUseUserMacro=True rdmUserPrintMacro=RDMUSERPRINTMACRO_2";
    const std::string job = root + "/job.bin";
    const struct {
        std::string set;   // stored for every job
        std::string print; // given to the job
        std::string dpi;   // printed
    } cases[] = {
        {chosen, "", "1200"},
        {"rdmUseUserMacro=False", "", "600"},
        {chosen, "", "1200"},
        {"rdmUseUserMacro=False",
         " --set rdmUseUserMacro=True --set rdmUserPrintMacro=RDMUSERPRINTMACRO_2", "1200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set + c.print);
        ASSERT_EQ(RunHost("--root '" + root + "' --admin set Fine " + c.set, &out), 0) << out;
        ASSERT_EQ(
            RunHost("--root '" + root + "' print Fine --blank 1 -o '" + job + "'" + c.print, &out),
            0)
            << out;
        ASSERT_EQ(RunHost("decode '" + job + "'", &out), 0) << out;
        EXPECT_NE(out.find("@PJL SET RESOLUTION = " + c.dpi + " "), std::string::npos) << out;
        EXPECT_NE(out.find(c.dpi + " x " + c.dpi + " dpi"), std::string::npos) << out;
    }
}

// `set` and `print --set` run the rules the sheet runs when the user picks the same value (a
// print mode brings its screen, smoothing and edges, a colour picked over the grey mode brings
// the colour mode back to Auto, a density level its densities): what they store and print is what
// the sheet's pick stores and prints.
TEST_F(PropertiesHostTest, SetAndPrintSetRunTheRulesOfTheSamePickOnTheSheet) {
    const struct {
        const char* model;
        const char* sheet; // the pick on the printing preferences
        const char* set;   // the same by name
        const char* keys;  // what its rules change
    } cases[] = {
        {"QK7700", "page 1006\nclick 2126\n", "rdmPrintMacro=RDMPRINTMACRO_PHOTO",
         "rdmDitherType rdmResBorder rdmSmoothing"},
        {"QK7700", "page 1006\nclick 2883\n", "rdmPrintMacro=RDMPRINTMACRO_TEXT",
         "rdmDitherType rdmResBorder rdmSmoothing"},
        {"QK7600", "page 1006\nclick 2126\n", "rdmPrintMacro=RDMPRINTMACRO_PHOTO",
         "rdmDitherType rdmResBorder rdmSmoothing"},
        {"QK7700", "select 2013 Greyscale\nselect 2013 Colour\n",
         "dmColor=DMCOLOR_MONOCHROME dmColor=DMCOLOR_COLOR", "dmColor rdmColorMode"},
        {"QK7700", "page 1006\ncheck 2405 on\nselect 3027 Custom\nselect 3029 Lighter\nok\n",
         "rdmFuncSelectTonerSave=True rdmTonerSaveDensityType=RDMTONERSAVEDENSITYTYPE_USER "
         "wdmTonerSaveDensityType=RDMTONERSAVEDENSITYTYPE_2",
         "rdmTonerSaveDensityText rdmTonerSaveDensityLine rdmTonerSaveDensityImage"},
    };
    // The stored values of `keys` as `options` lists them.
    auto stored = [&](const std::string& printer, const std::string& keys) {
        std::string out, lines;
        EXPECT_EQ(RunHost("--root '" + root + "' options " + printer, &out), 0) << out;
        std::istringstream names(keys);
        for (std::string key; names >> key;)
            lines += LineOf(out, "KMD_" + key + "/") + "\n";
        return lines;
    };
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        const std::string n = std::to_string(++count), picked = "Picked" + n, set = "Set" + n,
                          once = "Once" + n;
        ASSERT_TRUE(Install(c.model, picked) && Install(c.model, set) && Install(c.model, once));
        const std::string job = Timeless(
            PlayThenPrint(picked, "expect box 7004 -> ok\nok\n" + std::string(c.sheet) + "ok\n"));
        std::string out, perJob;
        ASSERT_EQ(RunHost("--root '" + root + "' --admin set " + set + " " + c.set, &out), 0)
            << out;
        EXPECT_EQ(stored(set, c.keys), stored(picked, c.keys));
        EXPECT_EQ(Timeless(PrintedHeader(set)), job);
        std::istringstream given(c.set);
        for (std::string setting; given >> setting;)
            perJob += " --set " + setting;
        EXPECT_EQ(Timeless(PrintedHeader(once, perJob)), job);
    }
}

// A quality set switched off by name gives back what only its dialogs show and the job reads, as
// clearing its box on the quality page does: its colour mode ("Color"), black text, colour
// adjustment and matching, brightness, contrast, saturation and balance, image printing, the
// program's colours, text as glyph bitmaps and its font mode all stayed in force, and the job
// printed them. Chosen again, the set brings them back.
TEST_F(PropertiesHostTest, AQualitySetSwitchedOffByNameTakesWhatOnlyItsDialogsShowAlong) {
    struct Setting {
        const char* key;
        const char* own;  // its value in the set, as options shows it (the chosen value marked)
        const char* back; // its value given back
    };
    const struct {
        const char* model;
        const char* steps; // the set's dialogs, opened from the quality page
        std::vector<Setting> settings;
    } cases[] = {
        {"QK7700",
         "page 1038\ntype 2263 2\ntype 2266 3\ntype 2269 4\ntype 2272 5\ntype 2274 6\n"
         "type 2276 7\npage 1021\nkey 2260 down\nselect 2256 Photo\nclick 2634\n"
         "check 2282 off\ncheck 2283 on\nkey 2572 down\n",
         {{"rdmColorMode", "*RDMCOLORMODE_COLOR ", "*RDMCOLORMODE_AUTO "},
          {"rdmCharBlack", "*False", "*True "},
          {"rdmAdjustMode", "*RDMADJUST_EACH", "*RDMADJUST_ALL "},
          {"rdmColorMatchingMode", "*RDMCOLORMATCHINGMODE_2 ", "*RDMCOLORMATCHINGMODE_1 "},
          {"rdmColorMatching", "*True ", "*False"},
          {"rdmICMType", "*RDMICM_DRIVER ", "*RDMICM_OFF "},
          {"rdmBrightness", ": 2", ": 0"},
          {"rdmContrast", ": 3", ": 0"},
          {"rdmSaturation", ": 4", ": 0"},
          {"rdmColorBalanceR", ": 5", ": 0"},
          {"rdmColorBalanceG", ": 6", ": 0"},
          {"rdmColorBalanceB", ": 7", ": 0"}}},
        {"QK7600",
         "page 1038\ntype 2263 2\ntype 2266 3\n",
         {{"rdmBrightness", ": 2", ": 0"}, {"rdmContrast", ": 3", ": 0"}}},
    };
    // The Other tab and its font dialog, on both models.
    const std::string other =
        "page 1029\ncheck 2293 on\ncheck 2294 on\ncheck 2889 off\nclick 2821\nclick 2285\nok\n";
    const Setting otherSettings[] = {
        {"rdmImagePrint", "*True ", "*False"},
        {"rdmColorProcess", "*True ", "*False"},
        {"rdmQualityFuncTextBitmap", "*False", "*True "},
        {"rdmTTFont", "*RDMTTFONT_DOWNLOAD_OUTLINE ", "*RDMTTFONT_SUBSTITUTE "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        std::string out;
        const std::string printer = std::string("Own") + c.model,
                          fresh = std::string("Fresh") + c.model;
        ASSERT_TRUE(Install(c.model, printer) && Install(c.model, fresh));
        ASSERT_EQ(
            PlayProperties(printer,
                           "expect box 7004 -> ok\nok\npage 1006\ncheck 2133 on\nclick 2136\n" +
                               std::string(c.steps) + other + "ok\nok\ncancel\n",
                           "--defaults", &out),
            0)
            << out;
        std::vector<Setting> settings = c.settings;
        settings.insert(settings.end(), std::begin(otherSettings), std::end(otherSettings));
        for (const bool on : {true, false, true}) {
            SCOPED_TRACE(on);
            out.clear();
            ASSERT_EQ(RunHost("--root '" + root + "' --admin set " + printer +
                                  (on ? " rdmUseUserMacro=True" : " rdmUseUserMacro=False"),
                              &out),
                      0)
                << out;
            out.clear();
            ASSERT_EQ(RunHost("--root '" + root + "' options " + printer, &out), 0) << out;
            for (const Setting& s : settings)
                EXPECT_NE(LineOf(out, "KMD_" + std::string(s.key) + "/").find(on ? s.own : s.back),
                          std::string::npos)
                    << s.key << "\n"
                    << out;
            // Switched off, the job prints what a printer whose set was never used prints.
            if (!on) {
                EXPECT_EQ(Timeless(PrintedHeader(printer)), Timeless(PrintedHeader(fresh)));
            }
        }
    }
}

// Printer properties opened by an administrator store what OK confirms: the next opening shows
// it; Cancel stores nothing.
TEST_F(PropertiesHostTest, TheDeviceSheetStoresWhatOkConfirms) {
    const struct {
        const char* change;
        const char* shown;
    } cases[] = {
        {"select 2617 2 GB\n", "assert 2617 2 GB\n"},
        {"select 2168 Letter\n", "assert 2168 Letter\n"},
    };
    const std::string admin = "--admin ";
    std::string first;
    // The first device sheet of a printer refreshes its favourites and says so.
    ASSERT_EQ(Host("expect box 7004 -> ok\ncancel\n", "--device", &first, admin), 0) << first;
    for (const auto& c : cases) {
        std::string out;
        ASSERT_EQ(Host(std::string(c.change) + "cancel\n", "--device", &out, admin), 0) << out;
        EXPECT_EQ(Host(std::string(c.shown) + "cancel\n", "--device", &out, admin), 1) << out;
        ASSERT_EQ(Host(std::string(c.change) + "ok\n", "--device", &out, admin), 0) << out;
        EXPECT_NE(out.find("sheet: OK\n"), std::string::npos) << out;
        EXPECT_EQ(Host(std::string(c.shown) + "cancel\n", "--device", &out, admin), 0) << out;
    }
}

// A plain user may look at the printer properties but not change them: OK is refused with a
// message that says nothing was stored, and the host answers so with a failure; Cancel is a
// Cancel. An administrator's OK is an OK.
TEST_F(PropertiesHostTest, APlainUsersOkOfThePrinterPropertiesIsRefused) {
    const struct {
        const char* as;
        const char* steps;
        int code;
        const char* answer;
        bool told; // the refusal shown in a message box and on the error output
    } cases[] = {
        {"", "ok\nexpect box 7005 -> ok\n", 1, "sheet: refused\n", true},
        {"", "cancel\n", 0, "sheet: Cancel\n", false},
        {"", "page 1011\nok\nexpect box 7005 -> ok\n", 1, "sheet: refused\n", true},
        {"--admin ", "expect box 7004 -> ok\nok\n", 0, "sheet: OK\n", false},
    };
    const std::vector<BYTE> before = StoredDevmode();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.as) + c.steps);
        std::string out;
        EXPECT_EQ(Host(c.steps, "--device", &out, c.as), c.code) << out;
        EXPECT_NE(out.find(c.answer), std::string::npos) << out;
        EXPECT_EQ(out.find("sheet: OK\n") != std::string::npos, c.code == 0 && c.as[0]) << out;
        EXPECT_EQ(out.find("box: Only an administrator can change the settings of this printer. "
                           "Nothing was stored.\n") != std::string::npos,
                  c.told)
            << out;
        EXPECT_EQ(out.find("only an administrator can change the settings of this printer (run "
                           "qorvhost --admin); nothing was stored\n") != std::string::npos,
                  c.told)
            << out;
        if (!c.as[0]) {
            EXPECT_EQ(StoredDevmode(), before);
        }
    }
}

// After the device's configuration was acquired, a user's document sheet (a handle that may not
// change printer data) answers Cancel when cancelled, every time; the settings stay as they were.
TEST_F(PropertiesHostTest, ACancelledSheetStaysCancelledAfterTheDeviceWasAsked) {
    const std::string device = TestSourceDir() + "/examples/qk7700-device.ini";
    std::string out;
    ASSERT_EQ(RunHost("--root '" + root + "' --admin acquire '" + qorv::MachineUtf8(printerName) +
                          "' '" + device + "'",
                      &out),
              0)
        << out;
    const std::vector<BYTE> before = StoredDevmode();
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_EQ(Host("select 2017 Letter\ncancel\n", "", &out), 0) << out;
        EXPECT_NE(out.find("sheet: Cancel\n"), std::string::npos) << opening << out;
        EXPECT_EQ(StoredDevmode(), before) << opening;
    }
}

// The tray lists of the chapters and special-page dialogs mark the trays the device reported
// as its default trays, in every sheet opened after the device was asked: the chapter and
// reversed cover default trays were kept by no store, so no list marked them, and the marks of
// the sheet and cover trays had no text.
TEST_F(PropertiesHostTest, TheTrayListsMarkTheDevicesDefaultTrays) {
    std::string device = FileBytes(TestSourceDir() + "/examples/qk7700-device.ini");
    // Tray 1 the cover tray; tray 2 the sheet tray and chapter tray 3; tray 3 chapter tray 1
    // and the reversed cover tray; tray 4 chapter tray 2.
    const size_t at = device.find("\nTrayFlags=") + 11;
    device.replace(at, device.find('\n', at) - at, "4,136,544,64,0");
    const std::string file = root + "/device.ini";
    std::ofstream(file) << device;
    std::string out;
    ASSERT_EQ(RunHost("--root '" + root + "' --admin acquire '" + qorv::MachineUtf8(printerName) +
                          "' '" + file + "'",
                      &out),
              0)
        << out;
    // Each dialog opened from the sheet, its list's entry selected by the text it shows.
    const std::string chapters = "page 1002\nclick 2072\nclick 2727\nselect 2771 ";
    const std::string cancel3 = "\ncancel\ncancel\ncancel\n";
    const std::string cases[] = {
        chapters + "Tray 3    (chapter tray 1)" + cancel3,
        chapters + "Tray 4    (chapter tray 2)" + cancel3,
        chapters + "Tray 2    (chapter tray 3)" + cancel3,
        "page 1002\nclick 2072\nclick 2814\nselect 2440 Tray 1    (cover tray)" + cancel3,
        "page 1002\nclick 2072\nclick 2725\nselect 2752 Tray 1    (cover tray)" + cancel3,
        "page 1002\nclick 2072\nclick 2869\nselect 2846 Tray 3    (reversed cover tray)" + cancel3,
        "page 1002\nclick 2074\nselect 2443 Tray 2    (sheet tray)\ncancel\ncancel\n",
    };
    for (const std::string& steps : cases)
        EXPECT_EQ(Host(steps, "", &out), 0) << steps << out;
}

TEST_F(PropertiesHostTest, ShotWritesAPictureOfTheSheetBeforeItCloses) {
    const std::string png = root + "/sheet.png";
    std::string out;
    ASSERT_EQ(Host("page 1002\ncancel\n", "--shot '" + png + "'", &out), 0) << out;
    const std::string bytes = FileBytes(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 16), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    // The sheet's size with its frame and caption bar, big-endian.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
               static_cast<uint8_t>(bytes[at + 3]);
    };
    EXPECT_EQ(u32(16), 486u);
    EXPECT_EQ(u32(20), 566u);
    EXPECT_EQ(Host("cancel\n", "--shot '" + root + "/no/such/folder/x.png'", &out), 1);
    EXPECT_NE(out.find("cannot write"), std::string::npos) << out;
}

TEST_F(PropertiesHostTest, AScriptThatDoesNotHoldFails) {
    struct Case {
        std::string script, args, error;
        int code;
    };
    const Case cases[] = {
        {"page 1003\ncheck 2086 on\npage 1001\nselect 2017 A6\nok\n", "",
         "script: line 4: \"select 2017 A6\": unexpected message box 10019", 1},
        {"page 1003\ncheck 2086 on\npage 1001\nselect 2017 A6\nexpect box 10019 -> yes\nok\n", "",
         "script: line 5: \"expect box 10019 -> yes\": the message box \"Two-sided printing "
         "cannot be used with this paper or media. Turn it off?\" has no Yes button; its "
         "buttons: OK, Cancel",
         1},
        {"assert 2017 Letter\nok\n", "",
         "script: line 1: \"assert 2017 Letter\": the control shows", 1},
        {"apply\n", "", "script: line 1: \"apply\": control 12321 is disabled", 1},
        // Steps no person could take: after the sheet closed, on a page not in front, an entry
        // the list does not have (named in UTF-8).
        {"cancel\n\nselect 2017 A4\n", "",
         "script: line 3: \"select 2017 A4\": could not run: the sheet had already closed", 1},
        {"page 1002\npage 1001\ncheck 2069 on\ncancel\n", "",
         "script: line 3: \"check 2069 on\": no control 2069 on the page in front (it is on "
         "page 1002)",
         1},
        {"# paper\nselect 2017 \u00c45\ncancel\n", "",
         "script: line 2: \"select 2017 \u00c45\": control 2017 offers no \"\u00c45\"", 1},
        // The standard favourite's own sheet offers no Overwrite: it was refused (10024), and
        // with another name typed it left the entry naming a file never written.
        {"click 2003\ntype 2389 Mine\nclick 22222\n", "",
         "script: line 3: \"click 22222\": no control 22222", 1},
        // A dialog the sheet opened is left waiting: the script stopped short of answering it.
        {"page 1003\nclick 2104\n", "",
         "script: ended with the dialog \"Margins and Marks\" still open: answer it", 1},
        // ... or one opened steps before.
        {"page 1003\nclick 2104\ndump\n", "",
         "script: ended with the dialog \"Margins and Marks\" still open: answer it", 1},
        {"ok\n", "--device --devmode-out x.dm", "usage:", 2},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Host(c.script, c.args, &out), c.code) << c.script << out;
        EXPECT_NE(out.find(c.error), std::string::npos) << c.script << out;
    }
}

// A sheet opens unchanged with or without favourites: filling the favourite's name field as the
// page comes up is no change of the user's, so Apply stays greyed until the user changes
// something.
TEST_F(PropertiesHostTest, ApplyStaysGreyedUntilTheUserChangesSomething) {
    for (const bool favourite : {false, true}) {
        std::string out;
        if (favourite) {
            ASSERT_EQ(RunHost("--root '" + root + "' presets '" + qorv::MachineUtf8(printerName) +
                                  "' save Draft",
                              &out),
                      0)
                << out;
        }
        EXPECT_EQ(Host("apply\n", "", &out), 1) << favourite << out;
        EXPECT_NE(out.find("\"apply\": control 12321 is disabled"), std::string::npos) << out;
        const std::string copies = favourite ? "5" : "3";
        EXPECT_EQ(Host("type 2029 " + copies + "\napply\nok\n", "", &out), 0) << favourite << out;
    }
}

// A character the user ID field refuses puts the setting's text back, once: putting it back
// changes the field again, which checked it again without end (the sheet overflowed its stack).
TEST_F(PropertiesHostTest, ARefusedCharacterOfTheUserIdPutsItsTextBackOnce) {
    std::string out;
    EXPECT_EQ(Host("page 1010\ntype 2241 a b\nassert 2241 b\ncancel\n", "", &out), 0) << out;
}

// A locked print's password shorter than four digits is refused at the print type dialog's
// OK, with the message saying why, and the dialog stays open with the password emptied; a
// password of four digits then confirmed is the locked print the job names. It was taken,
// confirmed, and the print type silently put back to a normal print. Both models (the QK7600
// with its hard disk declared).
TEST_F(PropertiesHostTest, AShortLockedPrintPasswordIsRefusedAtTheDialogsOk) {
    const struct {
        const char* model;
        const char* printer;
        const char* declared; // picked in the installed-options list
    } cases[] = {
        {"QK7700", "Locked", ""},
        {"QK7600", "Locked7600", "select 2164 Hard disk\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(InstallDeclaring(c.model, c.printer, c.declared));
        const std::string header = PlayThenPrint(
            c.printer, "select 2032 Locked print\nexpect box 10004 -> ok\ntype 2241 ann\n"
                       "type 2245 12\nok\nexpect box 10005 -> ok\nassert 2245 \n"
                       "type 2245 1234\nok\ntype 2527 1234\nok\nassert 2032 Locked print\nok\n");
        EXPECT_NE(header.find("@PJL SET JOBTYPE = LOCKED \r\n"), std::string::npos) << header;
    }
}

// A password confirmed once is not asked for again when the print type dialog is reopened and
// only another field is changed: the confirmation, cancelled, emptied the password.
TEST_F(PropertiesHostTest, APasswordLeftAloneIsNotConfirmedAgain) {
    const struct {
        const char* printer;
        const char* chosen; // the print type with its password, confirmed
        const char* line;   // the password's line in the job
    } cases[] = {
        {"Locked",
         "select 2032 Locked print\nexpect box 10004 -> ok\ntype 2241 ann\ntype 2245 1234\n",
         "@PJL SET JOBPASSWORD = ******** \r\n"},
        {"Stored",
         "select 2032 Stored print\nexpect box 10007 -> ok\ntype 2423 Ann\ntype 2533 1234\n",
         "@PJL SET STOREDJOBPASSWORD = ******** \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(Install("QK7700", c.printer));
        PlayThenPrint(c.printer, "expect box 7004 -> ok\nok\n" + std::string(c.chosen) +
                                     "ok\ntype 2527 1234\nok\nok\n");
        const std::string header =
            PlayThenPrint(c.printer, "click 2033\ntype 2241 bob\nok\nassert 2033 enabled\nok\n");
        EXPECT_NE(header.find(c.line), std::string::npos) << header;
    }
}

// The print type dialog's OK stays while the chosen print type lacks what it needs, with the
// message saying what, whether or not a password was typed: a stored print without its owner,
// a locked print without its user; so does the remote dialog's without the number. Once the field is filled the job is that print type. The
// dialog closed and the print type was silently put back to a normal print.
TEST_F(PropertiesHostTest, ThePrintTypeDialogsOkWaitsForTheFieldsThePrintTypeNeeds) {
    const struct {
        const char* model;
        const char* printer;
        const char* declared; // picked in the installed-options list
        const char* steps;
        const char* line; // of the job's header
    } cases[] = {
        {"QK7700", "Stored", "",
         "select 2032 Stored print\nexpect box 10007 -> ok\ntype 2532 Minutes\nok\n"
         "expect box 10007 -> ok\ntype 2423 ann\nok\nassert 2032 Stored print\nok\n",
         "@PJL SET JOBOWNER = \"ann\" \r\n"},
        {"QK7700", "LockedNoUser", "",
         "select 2032 Locked print\nexpect box 10004 -> ok\ntype 2245 1234\nok\n"
         "expect box 10004 -> ok\ntype 2241 ann\nok\ntype 2527 1234\nok\n"
         "assert 2032 Locked print\nok\n",
         "@PJL SET JOBTYPE = LOCKED \r\n"},
        {"QK7600", "Stored7600", "select 2164 Hard disk\n",
         "select 2032 Stored print\nexpect box 10007 -> ok\nok\nexpect box 10007 -> ok\n"
         "type 2423 ann\nok\nassert 2032 Stored print\nok\n",
         "@PJL SET JOBTYPE = STORED \r\n"},
        // A remote print without the number it is sent to (it was taken and printed).
        {"QK7700", "Remote", "",
         "select 2032 Remote print\nok\nexpect box 10006 -> ok\nassert 2486 focused\n"
         "type 2486 0123456\nok\nassert 2032 Remote print\nok\n",
         "@PJL SET JOBTYPE = REMOTE \r\n"},
        {"QK7600", "Remote7600", "select 2164 Hard disk\n",
         "select 2032 Remote print\nok\nexpect box 10006 -> ok\ntype 2486 0123456\nok\nok\n",
         "@PJL SET JOBTYPE = REMOTE \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(InstallDeclaring(c.model, c.printer, c.declared));
        const std::string header = PlayThenPrint(c.printer, c.steps);
        EXPECT_NE(header.find(c.line), std::string::npos) << header;
    }
}

// The texts of the print type dialog live in the job-control plug-in, not in the device mode:
// the printing preferences show them again when they reopen, an OK that changes nothing keeps
// them, and the job's header carries them. Each case on a printer of its own.
TEST_F(PropertiesHostTest, TheJobTextsOfThePrintTypeDialogStayAndReachTheJob) {
    const struct {
        const char* printer;
        const char* typed; // ends in the print type dialog, which the OK closes
        const char* shown; // asserted in the dialog reopened
        std::vector<std::string> header;
    } cases[] = {
        {"User",
         "click 2033\ntype 2241 ann\n",
         "assert 2241 ann\n",
         {"@PJL SET USERNAME = \"ann\" \r\n", "@PJL SET JOBTYPE = NORMAL \r\n"}},
        {"Initial",
         "click 2014\ntype 2409 cid\n",
         "assert 2241 cid\n",
         {"@PJL SET USERNAME = \"cid\" \r\n"}},
        {"Held",
         "select 2032 Hold print\nclick 2033\ntype 2423 Accounts\ntype 3058 Minutes\n",
         "assert 2423 Accounts\nassert 3058 Minutes\n",
         {"@PJL SET JOBTYPE = HOLD \r\n", "@PJL SET JOBOWNER = \"Accounts\" \r\n",
          "@PJL SET JOBFILENAME = \"Minutes\" \r\n"}},
        {"Stored",
         "select 2032 Stored print\nexpect box 10007 -> ok\ntype 2241 bob\ntype 2423 Ann\n"
         "type 2532 Plans\n",
         "assert 2241 bob\nassert 2423 Ann\nassert 2532 Plans\n",
         {"@PJL SET USERNAME = \"bob\" \r\n", "@PJL SET JOBTYPE = STORED \r\n",
          "@PJL SET JOBOWNER = \"Ann\" \r\n", "@PJL SET JOBFILENAME = \"Plans\" \r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        std::string out;
        ASSERT_TRUE(Install("QK7700", c.printer));
        auto sheet = [&](const std::string& steps) {
            EXPECT_EQ(PlayProperties(c.printer, steps, "--defaults", &out), 0) << steps << out;
        };
        // The first opening offers to set the favourites up for the printer.
        sheet("expect box 7004 -> ok\nok\n" + std::string(c.typed) + "ok\nok\n");
        sheet("ok\n");
        sheet(std::string("click 2033\n") + c.shown + "cancel\ncancel\n");
        const std::string header = PrintedHeader(c.printer);
        for (const std::string& line : c.header)
            EXPECT_NE(header.find(line), std::string::npos) << line << header;
    }
}

// The user name of the authentication with the printer, kept by the job-control plug-in, is
// shown again by the next sheets, and an OK that changes something else keeps it; the dialog's
// Restore Defaults empties it. The switch is the printer's, set in its properties: the printing
// preferences show it greyed, and their Restore Defaults leaves it alone.
TEST_F(PropertiesHostTest, TheAuthenticationUserNameStaysForTheNextSheets) {
    const std::string printer = "Signed";
    std::string out;
    ASSERT_TRUE(Install("QK7700", printer));
    ASSERT_EQ(RunHost("--root '" + root + "' --admin set " + printer +
                          " KMD_rdmPrnFuncAuthenticationMode=True",
                      &out),
              0)
        << out;
    for (const std::string steps :
         {"expect box 7004 -> ok\nok\npage 1010\nclick 3009\nassert 3000 checked\n"
          "type 3003 bob\ntype 3006 secret\nok\ntype 2996 secret\nok\nok\n",
          "page 1010\nclick 3009\nassert 3003 bob\ncancel\ncheck 3211 on\nok\n",
          "page 1010\nclick 3009\nassert 3003 bob\nassert 3000 disabled\nclick 3008\n"
          "assert 3000 checked\nassert 3003 \nok\nok\n",
          "page 1010\nclick 3009\nassert 3000 checked\nassert 3003 \ncancel\ncancel\n"}) {
        EXPECT_EQ(PlayProperties(printer, steps, "--defaults", &out), 0) << steps << out;
    }
}

// An applied document sheet hands the job values to the job-control plug-in as it commits: the
// credentials the user code's state lacks are dropped there (value 9 told, the password pushed
// empty); a cancelled sheet leaves the plug-in alone. OK reads the user code from the plug-in
// once, where the commit takes the job values back; the closing exchange reads it no more.
TEST_F(PropertiesHostTest, AnAppliedDocumentSheetExchangesTheJobValuesWithThePlugIn) {
    const std::vector<std::string> exchange = {
        "jc open " + qorv::MachineUtf8(printerName),
        "jc setValue 2 ",
        "jc setValue 3 (secret)",
        "jc setValue 4 ",
        "jc setValue 5 ",
        "jc setValue 8 (secret)",
        "jc notifyValue 9",
        "jc setValue 10 (secret)",
        "jc close",
    };
    for (const std::string step : {"ok", "cancel"}) {
        std::string out;
        TakeStandInCalls();
        ASSERT_EQ(Host(step + "\n", "", &out), 0) << out;
        const std::vector<std::string> calls = TakeStandInCalls();
        // The last session with the plug-in that hands it values.
        const auto handed = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) {
            return c.rfind("jc setValue ", 0) == 0;
        });
        const auto open = std::find_if(handed, calls.rend(), [](const std::string& c) {
                              return c.rfind("jc open ", 0) == 0;
                          }).base();
        const auto closed = std::find(handed.base(), calls.end(), "jc close");
        std::vector<std::string> last;
        if (handed != calls.rend() && open != calls.begin())
            last.assign(open - 1, closed == calls.end() ? closed : closed + 1);
        const auto userCodeReads = std::count(calls.begin(), calls.end(), "jc getValue 1 size");
        if (step == "ok") {
            EXPECT_EQ(last, exchange);
            EXPECT_EQ(userCodeReads, 1);
        } else {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "jc notifyValue 9"), 0);
            EXPECT_EQ(userCodeReads, 0);
        }
    }
}

// An OK hands each job value to the job-control plug-in once, where the first page commits the
// sheet: the sheet's closing hands over nothing again.
TEST_F(PropertiesHostTest, AnOkHandsEachJobValueToThePlugInOnce) {
    for (const char* steps : {"ok\n", "type 2029 3\nok\n", "page 1002\nok\n"}) {
        SCOPED_TRACE(steps);
        std::string out;
        TakeStandInCalls();
        ASSERT_EQ(Host(steps, "", &out), 0) << out;
        ASSERT_NE(out.find("sheet: OK\n"), std::string::npos) << out;
        const std::vector<std::string> calls = TakeStandInCalls();
        for (const char* handed : {"jc setValue 2 ", "jc setValue 3 (secret)", "jc setValue 4 ",
                                   "jc setValue 5 ", "jc setValue 8 (secret)", "jc notifyValue 9",
                                   "jc setValue 10 (secret)"})
            EXPECT_EQ(std::count(calls.begin(), calls.end(), handed), 1) << handed;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "jc setValue 9 "), 0);
    }
}

// The printer properties of each model played through the host as a person would, page by page
// and through the dialogs their buttons open: what an administrator's OK stores is what the
// printer's settings then read; a plain user sees the controls greyed, and an OK tells that
// nothing was stored and changes nothing.
TEST_F(PropertiesHostTest, ThePrinterPropertiesStoreWhatAnAdministratorChose) {
    const struct {
        const char* model;
        const char* memory; // an amount other than the model's own
        const char* memoryValue;
    } cases[] = {{"QK7700", "512 MB", "*RDMMEMORY_512MB"}, {"QK7600", "1 GB", "*RDMMEMORY_1024MB"}};
    // The line of a setting in the listing of `qorvhost options`.
    const auto line = [](const std::string& options, const std::string& key) {
        return LineOf(options, "KMD_" + key + "/");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string name = std::string("Device") + c.model;
        ASSERT_TRUE(Install(c.model, name));
        const std::string steps = std::string("select 2617 ") + c.memory +
                                  "\nkey 2164 down\nkey 2164 space\nrow 2166 1\n"
                                  "select 2168 Letter\nclick 3206\nok\nclick 2706\nok\n"
                                  "page 1008\nclick 2371\ntype 2375 2468\nok\nclick 6\n"
                                  "page 1015\npage 4019\nclick 2992\ntype 2193 Manual\nok\n"
                                  "click 2991\nkey 2385 down\nkey 2384 down\nok\nok\n";
        const std::pair<const char*, const char*> stored[] = {
            {"rdmPrinterMemory", c.memoryValue},
            {"rdmSourceOptionTypeBank", "*True"},
            {"rdmTray2Paper", "*DMPAPER_LETTER"},
            {"rdmUserCode", "\"2468\""}};
        std::string out, options;
        // A plain user: the memory is greyed, and OK is refused and stores nothing.
        ASSERT_EQ(PlayProperties(name, "assert 2617 disabled\nok\nexpect box 7005 -> ok\n",
                                 "--device", &out),
                  1)
            << out;
        EXPECT_NE(out.find("Nothing was stored."), std::string::npos) << out;
        EXPECT_NE(out.find("sheet: refused\n"), std::string::npos) << out;
        ASSERT_EQ(PlayProperties(name, steps, "--device", &out), 1)
            << "a plain user changes nothing: " << out;
        ASSERT_EQ(RunHost("--root '" + root + "' options " + name, &options), 0) << options;
        for (const auto& [key, value] : stored)
            EXPECT_EQ(line(options, key).find(value), std::string::npos) << line(options, key);
        // The administrator: his first sheet sets the favourites up, which the plain user's
        // refused OK did not.
        ASSERT_EQ(
            PlayProperties(name, "expect box 7004 -> ok\n" + steps, "--device", &out, "--admin "),
            0)
            << out;
        EXPECT_NE(out.find("sheet: OK"), std::string::npos) << out;
        options.clear();
        ASSERT_EQ(RunHost("--root '" + root + "' options " + name, &options), 0) << options;
        for (const auto& [key, value] : stored)
            EXPECT_NE(line(options, key).find(value), std::string::npos) << line(options, key);
    }
}

// An option taken out takes its choices out of the stored settings: the paper bank's tray and
// the finisher's staple stayed stored (and shown by `options` and `devmode`) until the next
// printing preferences' OK, after the printer properties' OK and after a device asked by
// `acquire` no longer reported them; a cancelled sheet keeps them.
TEST_F(PropertiesHostTest, AnOptionTakenOutTakesItsChoicesOutOfTheStoredSettings) {
    const struct {
        const char* model;
        const char* finisher; // its name in the installed-options list
    } models[] = {{"QK7700", "Finisher"}, {"QK7600", "Inner finisher"}};
    const struct {
        const char* how;
        const char* end; // of the printer properties that take the options out; none: acquire
        bool kept;
    } takeouts[] = {
        {"cancelled", "cancel\n", true}, {"OK", "ok\n", false}, {"acquire", nullptr, false}};
    for (const auto& m : models) {
        for (const auto& t : takeouts) {
            SCOPED_TRACE(std::string(m.model) + " " + t.how);
            const std::string name = std::string("TakenOut") + m.model + t.how;
            const std::string options =
                std::string("select 2164 Paper bank\nselect 2164 ") + m.finisher + "\n";
            ASSERT_TRUE(InstallDeclaring(m.model, name, options));
            std::string out;
            ASSERT_EQ(RunHost("--root '" + root + "' --admin set " + name +
                                  " rdmFuncSelectStaple=True dmDefaultSource=DMBIN_TRAY3",
                              &out),
                      0)
                << out;
            if (t.end) {
                ASSERT_EQ(PlayProperties(name, options + t.end, "--device", &out, "--admin "), 0)
                    << out;
            } else {
                // The device has its duplex unit only.
                const std::string device = root + "/device.ini";
                std::ofstream(device) << "[Device]\nModel=ZOPRA " << m.model << "\nOptions=1\n";
                ASSERT_EQ(
                    RunHost("--root '" + root + "' --admin acquire " + name + " '" + device + "'",
                            &out),
                    0)
                    << out;
            }
            std::string stored, devmode;
            ASSERT_EQ(RunHost("--root '" + root + "' options " + name, &stored), 0) << stored;
            EXPECT_NE(LineOf(stored, "KMD_dmDefaultSource/")
                          .find(t.kept ? "*DMBIN_TRAY3" : "*DMBIN_AUTO"),
                      std::string::npos)
                << LineOf(stored, "KMD_dmDefaultSource/");
            EXPECT_NE(LineOf(stored, "KMD_rdmFuncSelectStaple/")
                          .find(t.kept ? "*True False" : "True *False"),
                      std::string::npos)
                << LineOf(stored, "KMD_rdmFuncSelectStaple/");
            ASSERT_EQ(RunHost("--root '" + root + "' devmode " + name, &devmode), 0) << devmode;
            EXPECT_EQ(LineOf(devmode, "dmDefaultSource"),
                      t.kept ? "dmDefaultSource      2" : "dmDefaultSource      7");
        }
    }
}

// An OK of the printer properties that changed no printer setting leaves the stored document
// settings as they were: a tray name's text was compared by its address, so every OK rewrote
// them as if an option had changed. The disk limit not entered (-1) stays so when an option does
// change: the stored device mode had it zeroed with the passwords, 0 being outside its range.
TEST_F(PropertiesHostTest, AnUntouchedDeviceOkStoresNoDocumentSetting) {
    const struct {
        const char* model;
        const char* steps; // played on the printer properties, then OK
        bool kept;         // the stored document settings kept byte for byte
    } cases[] = {
        {"QK7700", "", true},
        {"QK7600", "", true},
        {"QK7700", "key 2164 space\n", false},
        {"QK7600", "key 2164 down\nkey 2164 down\nkey 2164 space\n", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + ": " + c.steps);
        const std::string name = "Untouched" + std::to_string(++n);
        ASSERT_TRUE(Install(c.model, name));
        std::string out;
        // The first opening shows the favourites' refresh.
        ASSERT_EQ(
            PlayProperties(name, "expect box 7004 -> ok\ncancel\n", "--device", &out, "--admin "),
            0)
            << out;
        const std::string printerIni = root + "/state/spooler/printers/" + name + ".ini";
        const std::string settingsIni = root + "/c/_qorv/qorvdrv.ini";
        const std::string devmodeBefore = LineOf(FileBytes(printerIni), "Data=");
        const std::string settingsBefore = FileBytes(settingsIni);
        ASSERT_EQ(PlayProperties(name, std::string(c.steps) + "ok\n", "--device", &out, "--admin "),
                  0)
            << out;
        ASSERT_NE(out.find("sheet: OK\n"), std::string::npos) << out;
        if (c.kept) {
            EXPECT_EQ(LineOf(FileBytes(printerIni), "Data="), devmodeBefore);
            EXPECT_TRUE(FileBytes(settingsIni) == settingsBefore)
                << "the settings INI was rewritten";
        }
        ASSERT_EQ(RunHost("--root '" + root + "' options " + name, &out), 0) << out;
        EXPECT_EQ(LineOf(out, "KMD_rdmDiskSpace/"), "KMD_rdmDiskSpace/Numeric: -1");
    }
}

// The correction after an option is taken out keeps a form name given with the paper that names
// no other paper of the list (a spooler form): `acquire` stored "A4" in place of "Office". One
// naming another paper gives way to the paper's own name.
TEST_F(PropertiesHostTest, TheCorrectionKeepsAFormNameGivenWithThePaper) {
    const struct {
        const char* pairs;
        const char* form;
    } cases[] = {
        {"dmPaperSize=DMPAPER_A4 dmFormName=Office", "dmFormName           \"Office\""},
        {"dmPaperSize=DMPAPER_A4 dmFormName=Letter", "dmFormName           \"A4\""},
    };
    const std::string device = root + "/device.ini";
    std::ofstream(device) << "[Device]\nModel=ZOPRA QK7700\nOptions=1\n";
    std::string error;
    ASSERT_TRUE(qorv::MachineAddForm(u"Office", 210000, 297000, &error)) << error;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pairs);
        const std::string name = "Forms" + std::to_string(++n);
        ASSERT_TRUE(InstallDeclaring("QK7700", name, "select 2164 Paper bank\n"));
        std::string out;
        ASSERT_EQ(RunHost("--root '" + root + "' --admin set " + name + " " + c.pairs +
                              " dmDefaultSource=DMBIN_TRAY3",
                          &out),
                  0)
            << out;
        ASSERT_EQ(
            RunHost("--root '" + root + "' --admin acquire " + name + " '" + device + "'", &out),
            0)
            << out;
        out.clear();
        ASSERT_EQ(RunHost("--root '" + root + "' devmode " + name, &out), 0) << out;
        EXPECT_EQ(LineOf(out, "dmDefaultSource"), "dmDefaultSource      7") << out;
        EXPECT_EQ(LineOf(out, "dmFormName"), c.form) << out;
    }
}

// Once an option is taken out, the readers of a user's own defaults (kept apart from the
// printer's) correct the choices it took with it: `options`, `devmode` and `export` showed Tray 3
// and staple on, where the sheet and the job had corrected them.
TEST_F(PropertiesHostTest, EveryReaderCorrectsAUsersDefaultsAfterAnOptionIsTakenOut) {
    const std::string options = "select 2164 Paper bank\nselect 2164 Finisher\n";
    ASSERT_TRUE(InstallDeclaring("QK7700", "OwnDefaults", options));
    std::string out;
    ASSERT_EQ(PlayProperties("OwnDefaults",
                             "page 1002\nselect 2007 Tray 3\npage 1004\ncheck 2099 on\nok\n",
                             "--defaults", &out),
              0)
        << out;
    ASSERT_EQ(PlayProperties("OwnDefaults", options + "ok\n", "--device", &out, "--admin "), 0)
        << out;
    const std::string exported = root + "/own.rst";
    const struct {
        std::string command;
        std::string file; // what it wrote, read in place of its output
        const char* line; // the start of the line read
        const char* shown;
    } readers[] = {
        {"options OwnDefaults", "", "KMD_dmDefaultSource/",
         "KMD_dmDefaultSource/PickSlot: *DMBIN_AUTO "},
        {"options OwnDefaults", "", "KMD_rdmFuncSelectStaple/", "True *False"},
        {"devmode OwnDefaults", "", "dmDefaultSource", "dmDefaultSource      7"},
        {"export OwnDefaults '" + exported + "'", exported, "dmDefaultSource=",
         "dmDefaultSource=7"},
        {"export OwnDefaults '" + exported + "'", exported, "rdmFuncSelectStaple=",
         "rdmFuncSelectStaple=0"},
    };
    // The readers correct what they read and store none of it: not in the settings INIs, the
    // printer's state or the registry.
    auto stored = [&] {
        return FileBytes(HostPath(u"C:\\_qorv\\qorvdrv.ini")) +
               FileBytes(HostPath(u"C:\\_qorv\\qorvuser.ini")) +
               TreeSnapshot(root + "/state/spooler/printers") +
               TreeSnapshot(root + "/state/registry");
    };
    const std::string before = stored();
    for (const auto& r : readers) {
        SCOPED_TRACE(r.command + " " + r.line);
        std::string read;
        ASSERT_EQ(RunHost("--root '" + root + "' " + r.command, &read), 0) << read;
        if (!r.file.empty())
            read = FileBytes(r.file);
        EXPECT_NE(LineOf(read, r.line).find(r.shown), std::string::npos) << read;
    }
    EXPECT_TRUE(stored() == before) << "a reader stored what it read";
    const std::string header = PrintedHeader("OwnDefaults");
    EXPECT_NE(header.find("@PJL SET MEDIASOURCE = AUTO \r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("@PJL SET STAPLE = OFF \r\n"), std::string::npos) << header;
}

// After the device was asked, each tray's media combo shows what the device reported for it
// (it went on showing the previous tray's type); a type it does not offer shows as none.
TEST_F(PropertiesHostTest, TheTrayMediaComboShowsWhatTheDeviceReported) {
    const std::string device = FileBytes(TestSourceDir() + "/examples/qk7700-device.ini");
    const struct {
        const char* media; // the device's media codes of trays 1-4 and the large-capacity tray
        const char* steps; // played on the options page, then dumped
        const char* shown;
    } cases[] = {
        {"6,6,13,5,6", "row 2166 2", "[2170] ComboBox: \"Thick 1\" (13 entries)"},
        {"6,6,13,5,6", "row 2166 2\nrow 2166 3", "[2170] ComboBox: \"Recycled\" (13 entries)"},
        {"6,6,13,5,6", "row 2166 3\nrow 2166 0", "[2170] ComboBox: \"Plain\" (13 entries)"},
        // Thick 3, which no tray of the model offers.
        {"6,6,39,5,6", "row 2166 2", "[2170] ComboBox: \"\" (13 entries)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " " + c.steps);
        std::string reported = device;
        const size_t at = reported.find("\nTrayMedia=") + 11;
        reported.replace(at, reported.find('\n', at) - at, c.media);
        const std::string file = root + "/device.ini";
        std::ofstream(file) << reported;
        std::string out;
        ASSERT_EQ(RunHost("--root '" + root + "' --admin acquire '" +
                              qorv::MachineUtf8(printerName) + "' '" + file + "'",
                          &out),
                  0)
            << out;
        ASSERT_EQ(Host(std::string("page 1011\n") + c.steps + "\ndump\ncancel\n", "--device", &out,
                       "--admin "),
                  0)
            << out;
        EXPECT_NE(out.find(std::string(c.shown) + "\n"), std::string::npos) << out;
    }
}


// What the printer properties declare installed is what the next printing preferences offer:
// a tray taken out leaves the paper source list, one put in joins it, a finisher brings the
// staples and a hard disk the print types that keep the job. The bypass tray declared absent
// stayed in the paper source list and in the covers' and inserted sheets' tray lists.
TEST_F(PropertiesHostTest, TheInstalledOptionsDecideWhatThePrintingPreferencesOffer) {
    const char* const kNoBypass = "key 2164 end\nkey 2164 space\n";
    const struct {
        const char* model;
        const char* declare; // played on the options page of a new printer, then OK
        const char* page;    // the page of the printing preferences, and the dialog, that shows it
        const char* shown;   // the control's line in that page's dump
    } cases[] = {
        {"QK7700", "", "1002", "[2007] ComboBox: \"Auto\" (4 entries)"},
        {"QK7700", "key 2164 end\nkey 2164 space\n", "1002",
         "[2007] ComboBox: \"Auto\" (3 entries)"},
        {"QK7600", "key 2164 end\nkey 2164 space\n", "1002",
         "[2007] ComboBox: \"Auto\" (3 entries)"},
        {"QK7700", "key 2164 down\nkey 2164 space\n", "1002",
         "[2007] ComboBox: \"Auto\" (6 entries)"},
        {"QK7600", "key 2164 down\nkey 2164 space\n", "1002",
         "[2007] ComboBox: \"Auto\" (6 entries)"},
        {"QK7700", "", "1004", "[2099] Button: \"Staple\" unchecked hidden"},
        {"QK7700", "key 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 space\n", "1004",
         "[2099] Button: \"Staple\" unchecked"},
        {"QK7600", "", "1001", "[2032] ComboBox: \"Normal print\" (1 entries)"},
        {"QK7600", "key 2164 down\nkey 2164 down\nkey 2164 space\n", "1001",
         "[2032] ComboBox: \"Normal print\" (6 entries)"},
        // The print types that keep the job in the printer are not offered to the user without
        // the hard disk, in the print types dialog either (it offered hold, save and stored print).
        {"QK7600", "", "1001\nclick 2014\nclick 2157",
         "[3042] Button: \"Hold print\" unchecked hidden"},
        {"QK7600", "", "1001\nclick 2014\nclick 2157", "[3043] Button: \"Save\" unchecked hidden"},
        {"QK7600", "", "1001\nclick 2014\nclick 2157",
         "[2213] Button: \"Stored print\" unchecked hidden"},
        {"QK7600", "key 2164 down\nkey 2164 down\nkey 2164 space\n", "1001\nclick 2014\nclick 2157",
         "[3042] Button: \"Hold print\" unchecked"},
        {"QK7700", "key 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 space\n",
         "1001\nclick 2014\nclick 2157", "[2213] Button: \"Stored print\" unchecked hidden"},
        // The QK7600's inner finisher, the QK7700's punch unit (on its booklet finisher) and the
        // folding unit are declared in the list; folding is greyed without its unit.
        {"QK7600", "", "1004", "[2099] Button: \"Staple\" unchecked hidden"},
        {"QK7600", "select 2164 Inner finisher\n", "1004", "[2099] Button: \"Staple\" unchecked"},
        {"QK7700", "key 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 space\n", "1004",
         "[2101] Button: \"Punch holes\" unchecked hidden"},
        {"QK7700",
         "key 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 space\nselect 2164 Punch unit\n",
         "1004", "[2101] Button: \"Punch holes\" unchecked"},
        {"QK7700", "select 2164 Punch unit\n", "1004",
         "[2101] Button: \"Punch holes\" unchecked hidden"},
        {"QK7600", "", "1004", "[3212] Button: \"Fold\" unchecked disabled"},
        {"QK7600", "select 2164 Folding unit\n", "1004", "[3212] Button: \"Fold\" unchecked"},
        {"QK7700", "select 2164 Folding unit\n", "1004", "[3212] Button: \"Fold\" unchecked"},
        // The bypass tray declared absent leaves the tray lists of the covers, the inserted
        // sheets and the reversed back cover too.
        {"QK7700", "", "1002\nclick 2072\nclick 2814\nselect 2440 Tray 2",
         "[2440] ComboBox: \"Tray 2\" (3 entries)"},
        {"QK7700", kNoBypass, "1002\nclick 2072\nclick 2814\nselect 2440 Tray 2",
         "[2440] ComboBox: \"Tray 2\" (2 entries)"},
        {"QK7600", kNoBypass, "1002\nclick 2072\nclick 2814\nselect 2440 Tray 2",
         "[2440] ComboBox: \"Tray 2\" (2 entries)"},
        {"QK7700", kNoBypass, "1002\nclick 2072\nclick 2725\nselect 2752 Tray 2",
         "[2752] ComboBox: \"Tray 2\" (2 entries)"},
        {"QK7700", kNoBypass, "1002\nclick 2074\nselect 2443 Tray 2",
         "[2443] ComboBox: \"Tray 2\" (2 entries)"},
        {"QK7600", kNoBypass, "1002\nclick 2072\nclick 2869\nselect 2846 Tray 2",
         "[2846] ComboBox: \"Tray 2\" (2 entries)"},
        // Without the bypass tray the media only it feeds (transparencies, labels, envelopes,
        // postcards) leave the media list: choosing one set the source to the absent tray.
        {"QK7700", "", "1002", "[2064] ComboBox: \"Plain\" (13 entries)"},
        {"QK7700", kNoBypass, "1002", "[2064] ComboBox: \"Plain\" (9 entries)"},
        {"QK7600", kNoBypass, "1002", "[2064] ComboBox: \"Plain\" (7 entries)"},
        // Nor do the custom size's and the saved sizes' tray lists offer it without the tray.
        {"QK7700", "", "1001\nselect 2017 Custom size",
         "[2697] ComboBox: \"Bypass tray\" (3 entries)"},
        {"QK7700", kNoBypass, "1001\nselect 2017 Custom size",
         "[2697] ComboBox: \"Tray 1\" (2 entries)"},
        {"QK7600", kNoBypass, "1001\nselect 2017 Custom size\nclick 2703",
         "[2217] ComboBox: \"Tray 1\" (2 entries)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.declare);
        const std::string name = "Declared" + std::to_string(++n);
        ASSERT_TRUE(Install(c.model, name));
        std::string out;
        ASSERT_EQ(PlayProperties(name, std::string("expect box 7004 -> ok\n") + c.declare + "ok\n",
                                 "--device", &out, "--admin "),
                  0)
            << out;
        // The dialogs the steps opened (each click here opens one, as a custom size does) are
        // cancelled after the dump, and then the sheet.
        std::string cancels = "cancel\n";
        for (const char* opens : {"click ", "Custom size"})
            for (size_t at = std::string(c.page).find(opens); at != std::string::npos;
                 at = std::string(c.page).find(opens, at + 1))
                cancels += "cancel\n";
        ASSERT_EQ(PlayProperties(name, std::string("page ") + c.page + "\ndump\n" + cancels, "",
                                 &out),
                  0)
            << out;
        EXPECT_NE(out.find(std::string(c.shown) + "\n"), std::string::npos) << out;
    }
}

// A saved size is fed from its own tray, which defaults to the bypass tray. Declared absent, the
// bypass tray was still taken as the source when a saved size was picked (the source list showed
// nothing and OK stored the absent tray), and the saved sizes were kept with it: a saved size now
// takes the first tray its list offers, and the printer's rules settle the source from there.
TEST_F(PropertiesHostTest, ASavedSizeIsNotFedFromAnAbsentBypassTray) {
    for (const char* model : {"QK7700", "QK7600"}) {
        SCOPED_TRACE(model);
        const std::string name = std::string("NoBypassSizes") + model;
        ASSERT_TRUE(InstallWithoutBypassTray(model, name));
        std::string out;
        // The last saved size, left with its default tray.
        const std::string file = root + "/" + name + ".dm";
        ASSERT_EQ(PlayProperties(name, "key 2017 end\nassert 2007 Auto\nok\n",
                                 "--devmode-out '" + file + "'", &out),
                  0)
            << out;
        const std::string bytes = FileBytes(file);
        ASSERT_EQ(bytes.size(), 1236u);
        const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
        EXPECT_EQ(dm->dmPaperSize, 393);
        EXPECT_EQ(dm->dmDefaultSource, DMBIN_AUTO);
        // The saved sizes kept show and keep the first tray offered.
        EXPECT_EQ(PlayProperties(name,
                                 "select 2017 Custom size\nclick 2703\nassert 2217 Tray 1\nok\nok\n"
                                 "ok\n",
                                 "", &out),
                  0)
            << out;
        WCHAR tray[8] = {};
        GetPrivateProfileStringW(u"FreeSize0us", u"wdmFreeSizeTray", u"", tray, 8,
                                 u"C:\\_qorv\\qorvdrv.ini");
        EXPECT_EQ(std::u16string(tray), u"1");
    }
}

// The covers' and inserted sheets' trays default to the bypass tray. With the bypass tray
// declared absent, their untouched lists showed no tray and OK stored the bypass tray still: each
// list now shows the first tray it offers, and OK stores that tray.
TEST_F(PropertiesHostTest, TheTrayListsOfTheCoversFallBackToAnInstalledTray) {
    const std::string steps =
        "page 1002\nclick 2072\nclick 2814\nassert 2440 Tray 1\nok\n"
        "click 2725\nassert 2752 Tray 1\nok\nclick 2869\n"
        "assert 2846 Tray 1\nok\nok\nclick 2074\nassert 2443 Tray 1\nok\nok\n";
    // The trays' places in the device mode: inserted sheets, front, back and reversed cover.
    const size_t trays[] = {546, 550, 554, 878};
    for (const char* model : {"QK7700", "QK7600"}) {
        SCOPED_TRACE(model);
        const std::string name = std::string("NoBypass") + model;
        ASSERT_TRUE(InstallWithoutBypassTray(model, name));
        std::string out;
        const std::string dm = root + "/" + name + ".dm";
        EXPECT_EQ(PlayProperties(name, steps, "--devmode-out '" + dm + "'", &out), 0) << out;
        const std::string bytes = FileBytes(dm);
        ASSERT_EQ(bytes.size(), 1236u);
        for (size_t at : trays)
            EXPECT_EQ(static_cast<BYTE>(bytes[at]) | static_cast<BYTE>(bytes[at + 1]) << 8,
                      DMBIN_UPPER)
                << "at " << at;
    }
}

// A stapled job leaves by the finisher's shift tray, where the inner finisher staples; it was
// named for the standard tray, which has no stapler.
TEST_F(PropertiesHostTest, AStapledJobLeavesByTheFinishersTray) {
    ASSERT_TRUE(Install("QK7600", "Inner"));
    std::string out;
    ASSERT_EQ(PlayProperties("Inner", "expect box 7004 -> ok\nselect 2164 Inner finisher\nok\n",
                             "--device", &out, "--admin "),
              0)
        << out;
    const std::string header = PlayThenPrint("Inner", "page 1004\ncheck 2099 on\nok\n");
    EXPECT_NE(
        header.find("@PJL SET OUTBIN = FINISHERSHIFT \r\n@PJL SET STAPLE = RIGHTTOPSLANT \r\n"),
        std::string::npos)
        << header;
}

// On the QK7700 with its finisher declared, stapling moves the job from the standard tray, which
// has no stapler, to the finisher's shift tray. A saddle-stitched set is folded and leaves by the
// booklet tray, whichever tray was chosen (it went to the shift tray); the booklet tray takes no
// other set: a corner staple chosen after the saddle stitch goes back to the shift tray, stapling
// turned off (or the page's Restore Defaults) to the standard tray (all kept the booklet tray),
// and a booklet tray chosen by hand before a corner staple gives way to the shift tray (it was
// kept).
TEST_F(PropertiesHostTest, AStapledJobOnTheQK7700LeavesByTheFinishersTray) {
    const struct {
        const char* tray;   // chosen on the paper page before stapling, or none
        const char* staple; // steps after stapling is on, or none
        const char* header;
    } cases[] = {
        {nullptr, nullptr,
         "@PJL SET OUTBIN = FINISHERSHIFT \r\n@PJL SET STAPLE = RIGHTTOPSLANT \r\n"},
        {"Finisher Upper", nullptr,
         "@PJL SET OUTBIN = FINISHERSHIFT \r\n@PJL SET STAPLE = RIGHTTOPSLANT \r\n"},
        {"Booklet", nullptr,
         "@PJL SET OUTBIN = FINISHERSHIFT \r\n@PJL SET STAPLE = RIGHTTOPSLANT \r\n"},
        {nullptr, "select 2100 Two staples at the top\n",
         "@PJL SET OUTBIN = FINISHERSHIFT \r\n@PJL SET STAPLE = TOP2 \r\n"},
        {nullptr, "select 2100 Saddle stitch\n",
         "@PJL SET OUTBIN = FINISHERBOOKLET \r\n@PJL SET STAPLE = SADDLE \r\n"},
        {"Finisher Upper", "select 2100 Saddle stitch\n",
         "@PJL SET OUTBIN = FINISHERBOOKLET \r\n@PJL SET STAPLE = SADDLE \r\n"},
        {nullptr, "select 2100 Saddle stitch\nselect 2100 Staple top right, slanted\n",
         "@PJL SET OUTBIN = FINISHERSHIFT \r\n@PJL SET STAPLE = RIGHTTOPSLANT \r\n"},
        {nullptr, "select 2100 Saddle stitch\ncheck 2099 off\n",
         "@PJL SET OUTBIN = UPPER \r\n@PJL SET STAPLE = OFF \r\n"},
        {nullptr, "select 2100 Saddle stitch\nclick 2107\n",
         "@PJL SET OUTBIN = UPPER \r\n@PJL SET STAPLE = OFF \r\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + (c.staple ? c.staple : ""));
        const std::string name = "Stapled" + std::to_string(++n);
        ASSERT_TRUE(InstallDeclaring("QK7700", name, "select 2164 Finisher\n"));
        const std::string chosen =
            c.tray ? std::string("page 1002\nselect 2066 ") + c.tray + "\n" : std::string();
        const std::string staple = c.staple ? c.staple : "";
        const std::string header =
            PlayThenPrint(name, chosen + "page 1004\ncheck 2099 on\n" + staple + "ok\n");
        EXPECT_NE(header.find(c.header), std::string::npos) << header;
    }
}

// The booklet tray picked by hand while stapling is on: a corner-stapled set cannot leave by it
// and goes to the finisher's shift tray (the device mode the sheet wrote kept the booklet tray);
// a saddle-stitched one keeps it.
TEST_F(PropertiesHostTest, ABookletTrayPickedWithACornerStapleGivesWayToTheShiftTray) {
    const struct {
        const char* staple; // steps after stapling is on
        uint16_t tray;      // rdmOutputTrayID written
    } cases[] = {
        {"", 32},
        {"select 2100 Two staples at the top\n", 32},
        {"select 2100 Saddle stitch\n", 10},
    };
    ASSERT_TRUE(InstallDeclaring("QK7700", "PickedBooklet", "select 2164 Finisher\n"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.staple);
        const std::string bytes =
            PlayDevmode("PickedBooklet", std::string("page 1004\ncheck 2099 on\n") + c.staple +
                                             "page 1002\nselect 2066 Booklet\nok\n");
        ASSERT_EQ(bytes.size(), 1236u);
        EXPECT_EQ(static_cast<uint8_t>(bytes[428]) | static_cast<uint8_t>(bytes[429]) << 8, c.tray);
    }
}

// A program's device mode that asks for a Z-fold and a fold on a printer without the folding
// unit: the sheet shows both off and greyed, and its OK writes them off (both stayed on).
TEST_F(PropertiesHostTest, AFoldAskedWithoutTheFoldingUnitIsTurnedOff) {
    for (const std::string model : {"QK7700", "QK7600"}) {
        SCOPED_TRACE(model);
        ASSERT_TRUE(InstallDeclaring(model, model + "Folder", "select 2164 Folding unit\n"));
        const std::string folded = root + "/" + model + "-folded.dm";
        std::string out;
        ASSERT_EQ(PlayProperties(model + "Folder", "page 1004\ncheck 2894 on\ncheck 3212 on\nok\n",
                                 "--devmode-out '" + folded + "'", &out),
                  0)
            << out;
        ASSERT_TRUE(Install(model, model + "Plain"));
        const std::string written = root + "/" + model + "-plain.dm";
        ASSERT_EQ(PlayProperties(model + "Plain",
                                 "page 1004\nassert 2894 unchecked\nassert 2894 disabled\n"
                                 "assert 3212 unchecked\nassert 3212 disabled\nok\n",
                                 "--devmode-in '" + folded + "' --devmode-out '" + written + "'",
                                 &out),
                  0)
            << out;
        const std::string bytes = FileBytes(written);
        ASSERT_EQ(bytes.size(), 1236u);
        EXPECT_EQ(bytes[438] & 0x80, 0);  // rdmFuncSelectFold
        EXPECT_EQ(bytes[1017] & 0x20, 0); // rdmFunc2SelectFolding
    }
}

// On the QK7700 with its finisher and punch unit declared, punching moves the job from the
// standard tray to the finisher's shift tray, as the punch unit is the finisher's; a finisher
// tray chosen before is kept.
TEST_F(PropertiesHostTest, APunchedJobOnTheQK7700LeavesByTheFinisher) {
    const struct {
        const char* tray; // chosen on the paper page before punching, or none
        const char* header;
    } cases[] = {
        {nullptr, "@PJL SET OUTBIN = FINISHERSHIFT \r\n@PJL SET STAPLE = OFF \r\n"
                  "@PJL SET PUNCH = LEFT3 \r\n"},
        {"Finisher Upper", "@PJL SET OUTBIN = FINISHERPROOF \r\n@PJL SET STAPLE = OFF \r\n"
                           "@PJL SET PUNCH = LEFT3 \r\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string name = "Punched" + std::to_string(++n);
        ASSERT_TRUE(
            InstallDeclaring("QK7700", name, "select 2164 Finisher\nselect 2164 Punch unit\n"));
        const std::string chosen =
            c.tray ? std::string("page 1002\nselect 2066 ") + c.tray + "\n" : std::string();
        const std::string header = PlayThenPrint(
            name, chosen + "page 1004\ncheck 2101 on\nselect 2102 3 holes on the left\nok\n");
        EXPECT_NE(header.find(c.header), std::string::npos) << header;
    }
}

// The tray names dialog lists the output trays the printer has: on the QK7600 the standard tray,
// and the finisher's trays once it is declared. It listed nine.
TEST_F(PropertiesHostTest, TheTrayNamesAreThoseOfThePrintersOutputTrays) {
    const struct {
        const char* declare;
        std::vector<std::string> shown, hidden; // the name fields
        const char* typed;
    } cases[] = {
        {"",
         {"[2193] Edit: "},
         {"[2194] Static: ", "[2195] Edit: ", "[2197] Edit: ", "[2209] Edit: "},
         ""},
        {"select 2164 Inner finisher\n",
         {"[2193] Edit: ", "[2195] Edit: ", "[2197] Edit: "},
         {"[2199] Edit: ", "[2208] Static: ", "[2209] Edit: "},
         "type 2197 Stapled\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declare);
        const std::string name = "Names" + std::to_string(++n);
        ASSERT_TRUE(Install("QK7600", name));
        std::string out;
        ASSERT_EQ(PlayProperties(name,
                                 std::string("expect box 7004 -> ok\n") + c.declare +
                                     "page 4019\nclick 2992\ndump\n" + c.typed + "ok\nok\n",
                                 "--device", &out, "--admin "),
                  0)
            << out;
        auto line = [&out](const std::string& start) {
            const size_t at = out.find(start);
            return at == std::string::npos ? std::string()
                                           : out.substr(at, out.find('\n', at) - at);
        };
        for (const std::string& field : c.shown) {
            EXPECT_NE(line(field), "") << field << out;
            EXPECT_EQ(line(field).find(" hidden"), std::string::npos) << line(field);
        }
        for (const std::string& field : c.hidden)
            EXPECT_NE(line(field).find(" hidden"), std::string::npos) << field << out;
    }
    // The finisher's tray keeps the name typed for it.
    std::string out;
    ASSERT_EQ(PlayProperties("Names2", "page 4019\nclick 2992\ndump\ncancel\ncancel\n", "--device",
                             &out, "--admin "),
              0)
        << out;
    EXPECT_NE(out.find("[2197] Edit: \"Stapled\"\n"), std::string::npos) << out;
}

} // namespace
