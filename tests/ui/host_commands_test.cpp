// The host's commands over the interface library: every capability answer through the
// spooler, and the three conversions written to files.
#include "tests/support/host_run.h"
#include "tests/ui/ui_world.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

class UiHostTest : public UiWorld {
  protected:
    int Host(const std::string& args, std::string* output) {
        return RunHost("--root '" + root + "' " + args, output);
    }
    std::string Printer() const { return "'" + qorv::MachineUtf8(printerName) + "'"; }
    // Plays the printer New's properties with the script in the file `steps`: they end with OK.
    void PlayPrinterProperties(const std::string& steps) {
        std::string out;
        ASSERT_EQ(Host("--admin properties New --device --script '" + steps + "'", &out), 0) << out;
        EXPECT_NE(out.find("sheet: OK\n"), std::string::npos) << out;
    }
    // What the printer New answers for the media its trays hold.
    std::string MediaReady() {
        std::string out;
        EXPECT_EQ(Host("caps New 29", &out), 0) << out;
        return out;
    }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(UiHostTest, CapsAllDecodesEveryIndex) {
    std::string out;
    ASSERT_EQ(Host("caps " + Printer() + " --all", &out), 0) << out;
    for (const char* line : {" 8 DC_SIZE                220\n", " 9 DC_EXTRA               1016\n",
                             "25 DC_PERSONALITY         1: QORV\n",
                             "33 DC_NUP                 5: 1 2 4 9 16 pages a sheet\n",
                             "23 DC_MANUFACTURER        not supported (-1)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    ASSERT_EQ(Host("caps " + Printer() + " 34", &out), 2);
    ASSERT_EQ(Host("caps " + Printer() + " --devmode /nonexistent", &out), 1);
}

// A printer just installed answers what its trays hold: the trays its installed options give
// it (trays 1 and 2 and the bypass tray, all with A4) count before its properties are confirmed.
TEST_F(UiHostTest, ANewPrinterAnswersTheMediaItsTraysHold) {
    std::string out;
    ASSERT_EQ(Host("--admin install QK7700 New", &out), 0) << out;
    out.clear();
    ASSERT_EQ(Host("caps New 29", &out), 0) << out;
    EXPECT_NE(out.find("29 DC_MEDIAREADY          1\n    A4\n"), std::string::npos) << out;
    // Tray 3 comes with the paper bank, which is not installed: its paper is not ready.
    out.clear();
    ASSERT_EQ(Host("--admin set New KMD_rdmTray2Paper=DMPAPER_A3 KMD_rdmTray3Paper=DMPAPER_B4 "
                   "KMD_rdmTray28PaperManual=DMPAPER_LETTER",
                   &out),
              0)
        << out;
    out.clear();
    ASSERT_EQ(Host("caps New 29", &out), 0) << out;
    EXPECT_NE(out.find("29 DC_MEDIAREADY          3\n    A4\n    A3\n    Letter\n"),
              std::string::npos)
        << out;
}

// An installed option changed by name takes its trays in or out at once, as the printer
// properties' OK does: the paper of a tray that came or went is ready or no longer.
TEST_F(UiHostTest, AnOptionSetByNameTakesItsTraysInAndOut) {
    std::string out;
    ASSERT_EQ(Host("--admin install QK7700 New", &out), 0) << out;
    ASSERT_EQ(Host("--admin set New KMD_rdmTray2Paper=DMPAPER_A3 KMD_rdmTray3Paper=DMPAPER_B4 "
                   "KMD_rdmTray28PaperManual=DMPAPER_LETTER",
                   &out),
              0)
        << out;
    const struct {
        const char* bank;
        const char* ready;
    } cases[] = {
        {"True", "29 DC_MEDIAREADY          4\n    A4\n    A3\n    B4 (JIS)\n    Letter\n"},
        {"False", "29 DC_MEDIAREADY          3\n    A4\n    A3\n    Letter\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bank);
        ASSERT_EQ(Host(std::string("--admin set New KMD_rdmSourceOptionTypeBank=") + c.bank, &out),
                  0)
            << out;
        out.clear();
        ASSERT_EQ(Host("caps New 29", &out), 0) << out;
        EXPECT_NE(out.find(c.ready), std::string::npos) << out;
    }
}

// Every command that changes the settings leaves the trays present as the installed options
// give them: a device that reports a paper bank (and its bypass tray) and no tray list brings
// the bank's tray in, as the printer properties' OK after their own acquisition does; a settings
// file, which keeps no installed option, leaves the trays as they were.
TEST_F(UiHostTest, TheTraysPresentFollowEachCommandThatChangesTheSettings) {
    const std::string device = root + "/bank.ini";
    std::ofstream(device) << "[Device]\r\nModel=ZOPRA QK7700\r\nOptions=1,102,16\r\n"
                             "Memory=2097152\r\n";
    const std::string threeTrays = "29 DC_MEDIAREADY          3\n    A4\n    A3\n    Letter\n";
    const std::string withBank =
        "29 DC_MEDIAREADY          4\n    A4\n    A3\n    B4 (JIS)\n    Letter\n";
    const struct {
        const char* name;
        std::string command; // run once the bank was exported installed, then taken out
        std::string ready;
    } cases[] = {
        {"acquire", "--admin acquire New '" + device + "'", withBank},
        {"import", "--admin import New 'C:\\exp\\settings.rst'", threeTrays},
        {"bundle import", "--admin bundle New import 'C:\\exp\\settings.rst'", threeTrays},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        ASSERT_EQ(Host("--admin install QK7700 New", &out), 0) << out;
        for (const std::string& step :
             {std::string("--admin set New KMD_rdmTray2Paper=DMPAPER_A3 "
                          "KMD_rdmTray3Paper=DMPAPER_B4 KMD_rdmTray28PaperManual=DMPAPER_LETTER "
                          "KMD_rdmSourceOptionTypeBank=True"),
              std::string("--admin bundle New export 'C:\\exp'"),
              std::string("--admin set New KMD_rdmSourceOptionTypeBank=False")})
            ASSERT_EQ(Host(step, &out), 0) << step << out;
        ASSERT_EQ(Host(c.command, &out), 0) << c.command << out;
        out.clear();
        ASSERT_EQ(Host("caps New 29", &out), 0) << out;
        EXPECT_NE(out.find(c.ready), std::string::npos) << out;
        ASSERT_EQ(Host("--admin remove New", &out), 0) << out;
    }
}

// A device with no bypass tray leaves the printer without one: the printer properties' OK keeps
// it out (the trays present follow the installed options, and the device reported no bypass
// tray); the bypass tray declared in the options list brings it and its paper back.
TEST_F(UiHostTest, ABypassTrayTheDeviceDoesNotHaveStaysOutAfterAnOk) {
    const struct {
        const char* model;
        const char* declareBypass; // the options list's last entry
    } cases[] = {
        {"QK7700", "key 2164 end\n"},
        {"QK7600", "key 2164 end\n"},
    };
    const std::string device = root + "/device.ini", steps = root + "/steps.txt";
    const std::string withBypass = "29 DC_MEDIAREADY          3\n    A4\n    A3\n    Letter\n";
    const std::string withoutBypass = "29 DC_MEDIAREADY          2\n    A4\n    A3\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        std::ofstream(device) << "[Device]\r\nModel=ZOPRA " << c.model
                              << "\r\nTrays=3,4\r\nTrayPapers=9,5\r\nTrayMedia=6,6\r\n"
                                 "TrayFlags=0,0\r\nOptions=1\r\nMemory=2097152\r\n";
        std::string out;
        ASSERT_EQ(Host(std::string("--admin install ") + c.model + " New", &out), 0) << out;
        ASSERT_EQ(Host("--admin set New KMD_rdmTray28PaperManual=DMPAPER_LETTER", &out), 0) << out;
        ASSERT_EQ(Host("--admin acquire New '" + device + "'", &out), 0) << out;
        EXPECT_NE(out.find("rdmTrayField27: 1 -> 0\n"), std::string::npos) << out;
        for (const char* confirm : {"ok\n", "ok\n", "key 2164 space\nok\n"}) {
            SCOPED_TRACE(confirm);
            std::ofstream(steps) << (confirm[0] == 'k' ? c.declareBypass : "") << confirm;
            PlayPrinterProperties(steps);
            EXPECT_EQ(MediaReady(), confirm[0] == 'k' ? withBypass : withoutBypass);
        }
        ASSERT_EQ(Host("--admin remove New", &out), 0) << out;
    }
}

// A device whose report says nothing usable about its trays (no tray flags, or no tray list)
// leaves the trays as they were: after the acquisition and after each OK on the printer
// properties, which ask the device again, every tray still holds its paper.
TEST_F(UiHostTest, ADeviceSilentAboutItsTraysLeavesThemAfterAnOk) {
    const struct {
        const char* name;
        const char* model;
        const char* trays; // the report's tray lines
    } cases[] = {
        {"QK7700, no tray flags", "QK7700", "Trays=3,4\r\nTrayPapers=9,9\r\nTrayMedia=6,6\r\n"},
        {"QK7700, no tray list", "QK7700", ""},
        {"QK7600, no tray flags", "QK7600", "Trays=3,4\r\nTrayPapers=9,9\r\nTrayMedia=6,6\r\n"},
        {"QK7600, no tray list", "QK7600", ""},
    };
    const std::string device = root + "/device.ini", steps = root + "/steps.txt";
    const std::string ready = "29 DC_MEDIAREADY          3\n    A4\n    A3\n    Letter\n";
    std::ofstream(steps) << "ok\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Options 1 and 16: the duplex unit and the bypass tray.
        std::ofstream(device) << "[Device]\r\nModel=ZOPRA " << c.model << "\r\n"
                              << c.trays << "Options=1,16\r\nMemory=2097152\r\n";
        std::string out;
        ASSERT_EQ(Host(std::string("--admin install ") + c.model + " New", &out), 0) << out;
        ASSERT_EQ(Host("--admin set New KMD_rdmTray2Paper=DMPAPER_A3 "
                       "KMD_rdmTray28PaperManual=DMPAPER_LETTER",
                       &out),
                  0)
            << out;
        out.clear();
        ASSERT_EQ(Host("--admin acquire New '" + device + "'", &out), 0) << out;
        EXPECT_EQ(out.find("rdmTrayField"), std::string::npos) << out;
        for (const char* step : {"acquire", "first OK", "second OK"}) {
            SCOPED_TRACE(step);
            if (step[0] != 'a')
                PlayPrinterProperties(steps);
            EXPECT_EQ(MediaReady(), ready);
        }
        ASSERT_EQ(Host("--admin remove New", &out), 0) << out;
    }
}

// The printer properties ask the device again when they open, which stores the trays it
// reports; their OK then marks present the trays the installed options give. The OK stores
// those trays even where they equal what the sheet opened with: a device reporting only tray 1
// leaves tray 2 and the bypass tray present, as after the acquisition.
TEST_F(UiHostTest, AnOkStoresTheTraysItMarksAfterTheSheetAskedTheDevice) {
    const std::string device = root + "/device.ini", steps = root + "/steps.txt";
    const std::string ready = "29 DC_MEDIAREADY          3\n    A4\n    A3\n    Letter\n";
    std::ofstream(steps) << "ok\n";
    for (const char* model : {"QK7700", "QK7600"}) {
        SCOPED_TRACE(model);
        std::ofstream(device) << "[Device]\r\nModel=ZOPRA " << model
                              << "\r\nTrays=3\r\nTrayPapers=9\r\nTrayMedia=6\r\nTrayFlags=0\r\n"
                                 "Options=1,16\r\nMemory=2097152\r\n";
        std::string out;
        ASSERT_EQ(Host(std::string("--admin install ") + model + " New", &out), 0) << out;
        ASSERT_EQ(Host("--admin set New KMD_rdmTray2Paper=DMPAPER_A3 "
                       "KMD_rdmTray28PaperManual=DMPAPER_LETTER",
                       &out),
                  0)
            << out;
        ASSERT_EQ(Host("--admin acquire New '" + device + "'", &out), 0) << out;
        EXPECT_EQ(MediaReady(), ready);
        PlayPrinterProperties(steps);
        EXPECT_EQ(MediaReady(), ready);
        ASSERT_EQ(Host("--admin remove New", &out), 0) << out;
    }
}

// The printer properties ask the device again when they open and show its answer; what the user
// then picks is stored even where it is what the printer held before the device was asked.
TEST_F(UiHostTest, AChoiceMadeAfterTheSheetAskedTheDeviceIsStored) {
    const std::string device = root + "/device.ini", steps = root + "/steps.txt";
    std::ofstream(steps) << "assert 2617 2 GB\nselect 2617 1 GB\nok\n";
    std::ofstream(device) << "[Device]\r\nModel=ZOPRA QK7700\r\nTrays=3\r\nTrayPapers=9\r\n"
                             "TrayMedia=6\r\nTrayFlags=0\r\nOptions=1,16\r\nMemory=2097152\r\n";
    std::string out;
    ASSERT_EQ(Host("--admin install QK7700 New", &out), 0) << out;
    ASSERT_EQ(Host("--admin acquire New '" + device + "'", &out), 0) << out;
    ASSERT_EQ(Host("--admin set New KMD_rdmPrinterMemory=RDMMEMORY_1024MB", &out), 0) << out;
    PlayPrinterProperties(steps);
    out.clear();
    ASSERT_EQ(Host("options New", &out), 0) << out;
    EXPECT_NE(out.find("RDMMEMORY_512MB *RDMMEMORY_1024MB RDMMEMORY_2048MB"), std::string::npos)
        << out;
}

// docevents sends each event under the code the print system gives it, and names it so.
TEST_F(UiHostTest, DocumentEventsGoUnderTheirOwnCodes) {
    std::string out;
    ASSERT_EQ(Host("docevents " + Printer(), &out), 0) << out;
    for (const char* line : {"CREATEDCPRE    1 -> success\n", "CREATEDCPOST   2 -> success\n",
                             "STARTDOC       5 -> success\n", "STARTDOCPOST  13 -> success\n",
                             "STARTPAGE      6 -> success\n", "ENDPAGE        7 -> unsupported\n",
                             "ENDDOC         8 -> unsupported\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

// Printing sends the interface library its document events, as the print system does: at the
// start of the document its readiness step runs (here it takes the sections a client-side
// rendering left out of the shared settings INI).
TEST_F(UiHostTest, PrintingRunsTheReadinessStepOfTheDocumentEvents) {
    std::string out;
    ASSERT_EQ(
        Host("--admin convert " + Printer() + " --mode default '" + root + "/default.dm'", &out), 0)
        << out;
    const std::u16string ini = u"C:\\_qorv\\qorvdrv.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"\\\\CSR|Left", u"Key", u"1", ini.c_str()));
    WritePrivateProfileStringW(u"COMMON", u"CSRIniCorrectDone", nullptr, ini.c_str());
    WCHAR section[64] = {};
    ASSERT_GT(GetPrivateProfileSectionW(u"\\\\CSR|Left", section, 64, ini.c_str()), 0u);
    ASSERT_EQ(Host("print " + Printer() + " --blank 1 -o '" + root + "/blank.prn'", &out), 0)
        << out;
    EXPECT_EQ(GetPrivateProfileSectionW(u"\\\\CSR|Left", section, 64, ini.c_str()), 0u);
}

TEST_F(UiHostTest, ConvertWritesEachLayout) {
    const std::string def = root + "/default.dm", old = root + "/old.dm", back = root + "/back.dm";
    std::string out;
    ASSERT_EQ(Host("--admin convert " + Printer() + " --mode default '" + def + "'", &out), 0)
        << out;
    ASSERT_EQ(Host("convert " + Printer() + " --mode 351 '" + def + "' '" + old + "'", &out), 0)
        << out;
    ASSERT_EQ(
        Host("--admin convert " + Printer() + " --mode convert '" + old + "' '" + back + "'", &out),
        0)
        << out;
    EXPECT_EQ(ReadFile(def).size(), 1236u);
    const std::string oldBytes = ReadFile(old);
    ASSERT_EQ(oldBytes.size(), 1204u);
    EXPECT_EQ(oldBytes.substr(64, 8), std::string("\x20\x03\x50\x03\xBC\x00\xF8\x03", 8));
    const std::string backBytes = ReadFile(back);
    ASSERT_EQ(backBytes.size(), 1236u);
    EXPECT_EQ(backBytes.substr(64, 8), std::string("\x01\x04\x00\x04\xDC\x00\xF8\x03", 8));
    EXPECT_EQ(backBytes.substr(220, 4), "QORV");
    EXPECT_EQ(Host("convert " + Printer() + " --mode 3 '" + def + "'", &out), 2);
}

TEST_F(UiHostTest, DocumentPropertiesAndTheCheck) {
    const std::string def = root + "/default.dm", out = root + "/out.dm";
    std::string text;
    ASSERT_EQ(Host("--admin convert " + Printer() + " --mode default '" + def + "'", &text), 0)
        << text;
    ASSERT_EQ(Host("docprops " + Printer() + " --in '" + def + "' --out '" + out + "'", &text), 0)
        << text;
    EXPECT_NE(text.find("1236 bytes: orientation 1 (portrait), paper 9"), std::string::npos)
        << text;
    EXPECT_EQ(ReadFile(out).substr(220, 4), "QORV");
    std::string checked;
    ASSERT_EQ(Host("check " + Printer() + " '" + out + "'", &checked), 0) << checked;
    EXPECT_EQ(checked, "the job may print\nform: A4 (paper 9, 210.0 x 297.0 mm)\n");
    // A form that no spooler form matches is not shown as resolved.
    std::string bytes = ReadFile(out);
    DEVMODEW dm;
    ASSERT_GE(bytes.size(), sizeof dm);
    std::memcpy(&dm, bytes.data(), sizeof dm);
    dm.dmFields = (dm.dmFields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_FORMNAME | DM_PAPERSIZE;
    dm.dmPaperSize = 0;
    std::fill(std::begin(dm.dmFormName), std::end(dm.dmFormName), u'\0');
    std::u16string(u"Nonexistent Form").copy(dm.dmFormName, 16);
    std::memcpy(bytes.data(), &dm, sizeof dm);
    const std::string odd = root + "/odd.dm";
    std::ofstream(odd, std::ios::binary) << bytes;
    checked.clear();
    ASSERT_EQ(Host("check " + Printer() + " '" + odd + "'", &checked), 0) << checked;
    EXPECT_EQ(checked, "the job may print\nform: none of the printer's forms matches the job's "
                       "paper (form 'Nonexistent Form', paper 0, 210.0 x 297.0 mm); the device "
                       "mode is as it came\n");
    EXPECT_EQ(Host("check " + Printer() + " /nonexistent", &text), 1);
    EXPECT_EQ(Host("docprops " + Printer() + " --in", &text), 2);
}

// A program's device mode of the old 188-byte layout without a private part, made by hand: its
// orientation, paper and copies are taken, and it comes back in the layout it was given (the
// program's public part, no private part), whole: 188 bytes.
TEST_F(UiHostTest, DocumentPropertiesGiveAnOldDeviceModeBackInItsLayout) {
    std::string old(188, '\0');
    old.replace(64, 12, std::string("\x20\x03\x50\x03\xBC\x00\x00\x00\x03\x01\x00\x00", 12));
    old.replace(76, 4, std::string("\x02\x00\x01\x00", 4)); // landscape, Letter
    old.replace(86, 2, std::string("\x03\x00", 2));         // three copies
    const std::string in = root + "/old.dm", out = root + "/out.dm";
    std::ofstream(in, std::ios::binary) << old;
    std::string text;
    ASSERT_EQ(Host("docprops " + Printer() + " --in '" + in + "' --out '" + out + "'", &text), 0)
        << text;
    EXPECT_NE(text.find("188 bytes: orientation 2 (landscape), paper 1"), std::string::npos)
        << text;
    EXPECT_NE(text.find(", copies 3, "), std::string::npos) << text;
    const std::string back = ReadFile(out);
    ASSERT_EQ(back.size(), 188u);
    EXPECT_EQ(back.substr(64, 8), std::string("\x20\x03\x50\x03\xBC\x00\x00\x00", 8));
}

} // namespace
