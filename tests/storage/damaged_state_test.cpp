// A printer whose stored device mode is damaged (shorter than its own sizes say): every host
// command that reads it says so and works on the driver's default, never reading past the
// stored bytes; set and import remove the damaged block and store a whole one.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"
#include "win/windows.h"

#include "common/settings/devmode.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Damages a printer by editing its state file on disk, then runs host commands on it. Store and
// StoredSize work on the file's text directly, so what they write and see does not depend on the
// code under test.
class DamagedState : public HostWorld {
  protected:
    std::string Printer() { return "'" + qorv::MachineUtf8(printerName) + "'"; }
    std::string StateFile() {
        // Takes the first entry it meets, so the folder must hold the state file of one printer
        // and nothing else.
        for (const auto& e : std::filesystem::directory_iterator(root + "/state/spooler/printers"))
            return e.path().string();
        return "";
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The printer's whole default device mode, as the driver builds it.
    std::vector<BYTE> DefaultDevmode() {
        // Call this before any damage is stored: afterwards the command reports the damage in its
        // output. A failed command is only noted here, so callers that rely on the bytes check
        // their size.
        std::string out;
        EXPECT_EQ(Host("devmode " + Printer() + " -o '" + root + "/default.dm'", &out), 0) << out;
        const std::string bytes = Read(root + "/default.dm");
        return {bytes.begin(), bytes.end()};
    }
    // Puts `bytes` as the stored block of a device-mode section of the printer's state file.
    void Store(const std::string& section, const std::vector<BYTE>& bytes) {
        // Two upper-case hex digits per byte, so {1, 2, 3, 4} becomes 01020304.
        std::string hex;
        for (BYTE b : bytes) {
            char two[3];
            std::snprintf(two, sizeof two, "%02X", b);
            hex += two;
        }
        std::istringstream in(Read(StateFile()));
        std::string text, line;
        // Leaves out the old section, from its header up to the next line that starts with a
        // bracket. The new one is added at the end, so the section stands in the file once.
        bool skip = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[')
                skip = line == "[" + section + "]";
            if (!skip)
                text += line + "\n";
        }
        text += "[" + section + "]\nData=" + hex + "\n";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the rename puts it in place of the old one.
        std::ofstream(StateFile() + ".new", std::ios::binary) << text;
        std::filesystem::rename(StateFile() + ".new", StateFile());
    }
    // The stored block of a section, empty when there is none.
    size_t StoredSize(const std::string& section) {
        // Counts two hex digits per byte after the 5 characters of "Data=": a line of 13
        // characters gives 4 bytes.
        std::istringstream in(Read(StateFile()));
        bool inside = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] == '[')
                inside = line == "[" + section + "]";
            else if (inside && line.rfind("Data=", 0) == 0)
                return (line.size() - 5) / 2;
        }
        return 0;
    }
};

// The blocks are cut at different depths. Four bytes end before the size fields, so the report
// names no wanted size; 72 zero bytes just cover them, and they ask for 0; the 200 and 1230 byte
// blocks keep true sizes that ask for 1236.
TEST_F(DamagedState, AShortStoredDeviceModeIsReportedAndNeverReadPast) {
    const std::vector<BYTE> whole = DefaultDevmode();
    ASSERT_EQ(whole.size(), 1236u);
    std::vector<BYTE> nearlyWhole(whole.begin(), whole.end() - 6);
    StoreLe16(nearlyWhole.data() + 86, 7); // dmCopies: taken only if the block were read
    const struct {
        const char* name;
        std::vector<BYTE> block;
        const char* report;
    } blocks[] = {
        {"four bytes", {1, 2, 3, 4}, "is damaged (4 bytes)"},
        {"no sizes", std::vector<BYTE>(72, 0), "is damaged (72 bytes, where its sizes ask for 0)"},
        {"cut public part", std::vector<BYTE>(whole.begin(), whole.begin() + 200),
         "is damaged (200 bytes, where its sizes ask for 1236)"},
        {"six bytes short", nearlyWhole, "is damaged (1230 bytes, where its sizes ask for 1236)"},
    };
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.name);
        // Replaces whatever the round before left, which is the whole block stored by its set
        // command.
        Store("devmode", b.block);
        std::string out;
        EXPECT_EQ(Host("options " + Printer(), &out), 0) << out;
        EXPECT_NE(out.find(b.report), std::string::npos) << out;
        out.clear();
        EXPECT_EQ(Host("devmode " + Printer() + " -o '" + root + "/now.dm'", &out), 0) << out;
        EXPECT_NE(out.find("the driver's default is used in its place"), std::string::npos) << out;
        // Compares every byte, so a single field taken from the damaged block, such as the 7
        // copies, would show.
        EXPECT_TRUE(Read(root + "/now.dm") == std::string(whole.begin(), whole.end()))
            << "the device mode is not the driver's default";
        EXPECT_EQ(StoredSize("devmode"), b.block.size()); // reading changes nothing
        out.clear();
        // Runs last in the round because it changes the state: the damaged block goes and a whole
        // one of 1236 bytes takes its place.
        EXPECT_EQ(Host("--admin set " + Printer() + " dmCopies=3", &out), 0) << out;
        EXPECT_NE(out.find("and it is removed"), std::string::npos) << out;
        EXPECT_EQ(StoredSize("devmode"), 1236u);
    }
}

TEST_F(DamagedState, ADamagedPerUserDeviceModeIsRemovedByImport) {
    const std::vector<BYTE> whole = DefaultDevmode();
    HANDLE printer = OpenTestPrinter();
    // Level 9 sets the device mode of the current user, which is kept in a section apart from the
    // printer's own.
    PRINTER_INFO_9W mine{reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(whole.data()))};
    ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&mine), 0));
    ClosePrinter(printer);
    // The header goes on after "devmode user " with a part the test does not know, so the name is
    // searched for and its two brackets are cut off.
    std::string section;
    {
        std::istringstream in(Read(StateFile()));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("[devmode user ", 0) == 0)
                section = line.substr(1, line.size() - 2);
    }
    ASSERT_FALSE(section.empty());
    std::string out;
    std::filesystem::create_directories(HostPath(u"C:\\_qorv"));
    // Exported while the stored state is still whole, so the damage can only come from the Store
    // call below.
    ASSERT_EQ(Host("export " + Printer() + " '" + root + "/mine.rst'", &out), 0) << out;
    Store(section, {1, 2, 3, 4});
    out.clear();
    EXPECT_EQ(Host("--admin import " + Printer() + " '" + root + "/mine.rst'", &out), 0) << out;
    EXPECT_NE(out.find("the stored per-user device mode"), std::string::npos) << out;
    // Zero means that no block is left: import removed the damaged one and put no other in its
    // place.
    EXPECT_EQ(StoredSize(section), 0u);
}

} // namespace
