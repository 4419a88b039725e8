// What the host says after the system decided otherwise than asked: a connection that keeps its
// driver, a favourite loaded in place of another, a settings file refused with the reason, a
// device that did not answer leaving the port as it was.
#include "common/base/printer_data.h"
#include "tests/support/host_fixture.h"

#include "qorv/machine.h"
#include "win/windows.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

class HostMessages : public HostWorld {
  protected:
    std::string Printer() const { return "'" + qorv::MachineUtf8(printerName) + "'"; }
};

TEST_F(HostMessages, AConnectionKeepsTheDriverItWasMadeWith) {
    std::string out;
    ASSERT_EQ(Host("connect '\\\\srv\\p'", &out), 0) << out;
    out.clear();
    EXPECT_EQ(Host("connect '\\\\srv\\p' QK7600", &out), 1) << out;
    EXPECT_NE(out.find("\\\\srv\\p is connected already, served by driver 'ZOPRA QK7700"),
              std::string::npos)
        << out;
    out.clear();
    EXPECT_EQ(Host("connect '\\\\srv\\p' QK7700", &out), 0) << out;
    EXPECT_NE(out.find("connected to \\\\srv\\p (driver 'ZOPRA QK7700"), std::string::npos) << out;
}

// A connection under a name the spooler refuses is refused before anything is made: the server's
// printer was shared under it (and kept), and the connection then failed with a bare error number.
TEST_F(HostMessages, AConnectionUnderANameTheSpoolerRefusesChangesNothing) {
    const struct {
        const char* name;
        std::string said;
    } cases[] = {
        {"\\\\srv\\a,b",
         "qorvhost: '\\\\srv\\a,b' is not a valid printer name: a printer name cannot hold "
         "'\\', ',' or '!'\n"},
        {"\\\\srv\\", "qorvhost: a connection is named \\\\server\\printer\n"},
    };
    const auto before = Stored();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(Host(std::string("connect '") + c.name + "'", &out), 1);
        EXPECT_EQ(out, c.said);
        EXPECT_TRUE(Stored() == before) << "a refused connection changed the stored state";
    }
}

// The settings interface takes printer names in the ANSI code page: for a printer whose name it
// cannot hold, exc and api say so. They said there was no handle or session for the printer.
TEST_F(HostMessages, TheSettingsInterfaceCannotBeGivenANameOutsideTheCodePage) {
    const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC";
    std::string out;
    ASSERT_EQ(Host("--admin install QK7700 '" + name + "'", &out), 0) << out;
    for (const auto& [command, step] : {std::pair("exc", "watermarks"), std::pair("api", "caps")}) {
        out.clear();
        EXPECT_EQ(Host(std::string(command) + " '" + name + "' " + step, &out), 1) << out;
        EXPECT_EQ(out, std::string("qorvhost ") + command +
                           ": the settings interface takes printer names in code page 1252, "
                           "which cannot hold " +
                           name + "\n");
    }
}

TEST_F(HostMessages, AFavouriteThatCannotBeLoadedIsNotSaidLoaded) {
    std::string out;
    ASSERT_EQ(Host("presets " + Printer() + " save Alpha", &out), 0) << out;
    out.clear();
    ASSERT_EQ(Host("presets " + Printer() + " save Beta", &out), 0) << out;
    const std::string saved = Line(out, "");
    const int n = std::stoi(saved);
    out.clear();
    ASSERT_EQ(Host("presets " + Printer() + " list", &out), 0) << out;
    const std::string line = Line(out, std::to_string(n) + " Beta (");
    ASSERT_NE(line, "(none)") << out;
    const std::string file = line.substr(line.find('(') + 1, line.size() - line.find('(') - 2);
    const std::string first = Line(out, "0 ");
    const std::string firstName = first.substr(2, first.find(" (") - 2);
    std::ofstream(HostPath(qorv::MachineUtf16(file)), std::ios::binary) << "not settings\n";
    out.clear();
    EXPECT_EQ(Host("--admin presets " + Printer() + " load " + std::to_string(n), &out), 0) << out;
    EXPECT_EQ(Line(out, std::to_string(n) + " Beta"),
              std::to_string(n) +
                  " Beta could not be loaded: its settings file is missing or not one of this "
                  "printer; 0 " +
                  firstName + " loaded in its place")
        << out;
}

TEST_F(HostMessages, ABundleImportOfAnotherModelSaysWhy) {
    std::string out;
    ASSERT_EQ(Host("--admin install QK7600 Second", &out), 0) << out;
    ASSERT_EQ(Host("export Second 'C:\\Users\\User\\other.rst'", &out), 0) << out;
    out.clear();
    EXPECT_EQ(Host("--admin bundle " + Printer() + " import 'C:\\Users\\User\\other.rst'", &out), 1)
        << out;
    EXPECT_NE(
        out.find("C:\\Users\\User\\other.rst is not a settings file of this model, language and "
                 "version; nothing changed"),
        std::string::npos)
        << out;
}

TEST_F(HostMessages, ADeviceThatDoesNotAnswerLeavesThePortAsItWas) {
    const std::string other = root + "/other.ini";
    std::ofstream(other) << "[Device]\nModel=ZOPRA QK7600\nOptions=1\nMemory=524288\n";
    std::string out;
    EXPECT_EQ(Host("--admin acquire " + Printer() + " '" + other + "'", &out), 1) << out;
    EXPECT_FALSE(
        std::filesystem::exists(HostPath(u"C:\\QorvStandIn\\device-ZOPRA_QK7700_QORV.ini")));
    WCHAR entry[MAX_PATH] = {};
    GetPrivateProfileStringW(u"Devices", printerName.c_str(), u"", entry, MAX_PATH,
                             u"C:\\QorvStandIn\\devices.ini");
    EXPECT_EQ(std::u16string(entry), u"");
    HANDLE printer = nullptr;
    ASSERT_TRUE(PrinterOpen(printerName.c_str(), &printer, nullptr));
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, block.data(), needed, &needed));
    ClosePrinter(printer);
    EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->Attributes &
                  PRINTER_ATTRIBUTE_ENABLE_BIDI,
              0u);
}

TEST_F(HostMessages, CommandsNameAPrinterThatIsNotThere) {
    // Each command with what it says: not a library that would not load.
    const std::pair<const char*, std::string> cases[] = {
        {"api 'No Such' caps", "qorvhost api: no printer No Such\n"},
        {"exc 'No Such' watermarks", "qorvhost exc: no printer No Such\n"},
        {"--admin convert 'No Such' --mode default out.bin",
         "qorvhost: no printer 'No Such' in " + root + "\n"},
    };
    for (const auto& [command, said] : cases) {
        std::string out;
        EXPECT_EQ(Host(command, &out), 1) << command << ": " << out;
        EXPECT_EQ(out, said) << command;
    }
}

// A user code set while "Print with a user code" is off is kept, as the printer properties keep
// one typed then for a later tick, and `set` says that no job prints it and how to turn printing
// on; an empty code, or one set with printing on, is shown as any setting. `set` stored the code
// without a word, and no job printed it.
TEST_F(HostMessages, AUserCodeNoJobPrintsIsSaidSo) {
    const struct {
        const char* settings;
        std::string shown;
    } cases[] = {
        {"rdmUserCode=1234", "rdmUserCode = \"1234\" (kept, but no job prints it while \"Print "
                             "with a user code\" is off: rdmLogCodeUse=1 turns it on)"},
        {"rdmUserCode=", "rdmUserCode = \"\""},
        {"rdmUserCode=5678 rdmLogCodeUse=1", "rdmUserCode = \"5678\""},
        {"rdmUserCode=4321", "rdmUserCode = \"4321\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        std::string out;
        EXPECT_EQ(Host("--admin set " + Printer() + " " + c.settings, &out), 0) << out;
        EXPECT_EQ(Line(out, "rdmUserCode = "), c.shown) << out;
    }
}

} // namespace
