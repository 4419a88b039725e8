// qorvhost export and import: a printer's settings written to a settings file and loaded back,
// and the errors of both commands.
#include "tests/support/host_fixture.h"
#include "qorv/machine.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the host program's export and import commands on real files and judges them by exit code,
// printed text and the bytes a later export writes. A test usually exports the printer first,
// edits or cuts that text in memory, writes it back, imports it with --admin, and then exports
// again or compares the stored files to learn what was kept. Because the starting text is a fresh
// export, a refusal can be traced to the test's own edit.
class SettingsFileCommand : public HostWorld {
  protected:
    std::string Printer() { return "'" + qorv::MachineUtf8(printerName) + "'"; }
    std::string File(const std::string& name) { return root + "/" + name; }
    // Binary mode keeps the \r\n line ends that the tests compare byte for byte. A file that
    // cannot be opened gives an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The stream is a temporary, so it is flushed and closed when the statement ends and the next
    // Host run sees the whole file.
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Replaces the value of a key line.
    static void SetKey(std::string* text, const std::string& key, const std::string& value) {
        // The line end before the key is part of the search, so the name matches at the start of a
        // line and not inside another key; the very first line can therefore not be changed. For
        // dmCopies the value starts 3 + 8 = 11 characters on, past \r\n, the name and the equals
        // sign, and runs to the next \r\n. A missing key leaves the text as it was.
        const size_t at = text->find("\r\n" + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        const size_t start = at + 3 + key.size();
        text->replace(start, text->find("\r\n", start) - start, value);
    }
};

// Exit code 2 goes with a wrong number of arguments, and code 1 with a well-formed command that
// names a printer or file that does not exist. any.rst is really written, so importing it for
// Nobody does not fail for want of the file.
TEST_F(SettingsFileCommand, ClearErrors) {
    Write(File("any.rst"), "[x]\r\n");
    struct Case {
        std::string args;
        int code;
        std::string message;
    } cases[] = {
        {"export " + Printer(), 2, "usage: qorvhost export PRINTER FILE"},
        {"import " + Printer() + " a b", 2, "usage: qorvhost import PRINTER FILE"},
        {"export Nobody " + File("out.rst"), 1, "qorvhost export: no printer Nobody"},
        {"import Nobody " + File("any.rst"), 1, "qorvhost import: no printer Nobody"},
        {"--admin import " + Printer() + " " + File("absent.rst"), 1,
         "qorvhost import: " + File("absent.rst") + " not found"},
        {"--admin import " + Printer() + " 'C:\\absent.rst'", 1,
         "qorvhost import: C:\\absent.rst not found"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Host(c.args, &out), c.code) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
    }
    EXPECT_FALSE(std::ifstream(File("out.rst")).good());
}

TEST_F(SettingsFileCommand, ExportImportRoundTripAndRefusedFiles) {
    std::filesystem::create_directories(HostPath(u"C:\\_qorv")); // the printer's data folder
    const std::string file = File("office.rst");
    std::string out;
    ASSERT_EQ(Host("export " + Printer() + " " + file, &out), 0) << out;
    std::string bytes = Read(file);
    EXPECT_EQ(bytes.rfind("[ZOPRA QK7700 QORV]\r\nRstVersion=322\r\nRstMachine=172\r\n", 0), 0u)
        << bytes;

    // Another model's file is refused and changes nothing (checked by the export at the end).
    std::string other = bytes;
    // The machine number alone brings the refusal: changed.rst below carries the same rdmFrontFunc
    // value under RstMachine=172 and loads.
    SetKey(&other, "RstMachine", "171");
    SetKey(&other, "rdmFrontFunc", "77");
    Write(File("other.rst"), other);
    out.clear();
    EXPECT_EQ(Host("--admin import " + Printer() + " " + File("other.rst"), &out), 1);
    EXPECT_NE(out.find("is not a settings file of this model"), std::string::npos) << out;

    // The same model's file is loaded and stored.
    std::string changed = bytes;
    SetKey(&changed, "rdmFrontFunc", "77");
    Write(File("changed.rst"), changed);
    out.clear();
    ASSERT_EQ(Host("--admin import " + Printer() + " " + File("changed.rst"), &out), 0) << out;
    out.clear();
    ASSERT_EQ(Host("export " + Printer() + " " + File("again.rst"), &out), 0) << out;
    const std::string again = Read(File("again.rst"));
    EXPECT_NE(again.find("\r\nrdmFrontFunc=77\r\n"), std::string::npos) << again;
}

TEST_F(SettingsFileCommand, AFileCutBeforeItsFirstSettingIsRefusedAndNothingStored) {
    std::filesystem::create_directories(HostPath(u"C:\\_qorv"));
    std::string out;
    ASSERT_EQ(Host("export " + Printer() + " " + File("whole.rst"), &out), 0) << out;
    std::string whole = Read(File("whole.rst"));
    // Importing a file with 5 copies first gives the printer a stored state that the refused cuts
    // can be compared with.
    SetKey(&whole, "dmCopies", "5");
    Write(File("whole.rst"), whole);
    ASSERT_EQ(Host("--admin import " + Printer() + " " + File("whole.rst"), &out), 0) << out;
    const std::string header = "[ZOPRA QK7700 QORV]\r\nRstVersion=322\r\nRstMachine=172\r\n"
                               "RstLanguage=1\r\nRstOSKind=2\r\n";
    ASSERT_EQ(whole.rfind(header, 0), 0u) << whole;
    // The printer's stored settings and the shared settings folder.
    auto Settings = [this] {
        // An entry is dropped when its path lies in neither folder, so cut.rst, which the loop
        // writes straight under C:\, does not disturb the comparison.
        auto files = Stored();
        std::erase_if(files, [](const auto& file) {
            return file.first.find("/spooler/printers/") == std::string::npos &&
                   file.first.find("/_qorv/") == std::string::npos;
        });
        return files;
    };
    const auto stored = Settings();
    // Cut after its header, and within the header's last line; after the device mode's own
    // fields, which no load takes, and within the first setting a load takes.
    const std::string fields = whole.substr(0, whole.find("\r\ndmFields=") + 2);
    ASSERT_EQ(fields.substr(header.size()), "dmDeviceName=\r\ndmSpecVersion=1025\r\n"
                                            "dmDriverVersion=1024\r\ndmSize=220\r\n"
                                            "dmDriverExtra=1016\r\n");
    // Taking 4 characters off the header removes =2\r\n and leaves the bare key RstOSKind without
    // an equals sign. The last cut likewise ends in dmFie, a key with no value, so none of the
    // four texts holds a setting that a load would store.
    const std::string cuts[] = {header, header.substr(0, header.size() - 4), fields,
                                fields + "dmFie"};
    for (const std::string& cut : cuts) {
        Write(HostPath(u"C:\\cut.rst"), cut);
        for (const std::string& args : {"--admin import " + Printer() + " 'C:\\cut.rst'",
                                        "--admin bundle " + Printer() + " import 'C:\\cut.rst'"}) {
            out.clear();
            EXPECT_EQ(Host(args, &out), 1) << args << " " << cut.size() << "\n" << out;
            EXPECT_NE(out.find("C:\\cut.rst cannot be read or is damaged; nothing changed"),
                      std::string::npos)
                << out;
            EXPECT_EQ(Settings(), stored) << args << " " << cut.size();
        }
    }
}

// A file says neither how long it is nor how many settings it holds: one cut among its settings
// loads those it holds whole, and the settings it lacks keep their values.
TEST_F(SettingsFileCommand, AFileCutAmongItsSettingsLoadsWhatItHolds) {
    std::filesystem::create_directories(HostPath(u"C:\\_qorv"));
    std::string out;
    ASSERT_EQ(Host("export " + Printer() + " " + File("whole.rst"), &out), 0) << out;
    std::string whole = Read(File("whole.rst"));
    const std::string kept = Line(whole, "dmPrintQuality=");
    SetKey(&whole, "dmCopies", "3");
    SetKey(&whole, "dmPrintQuality", "1200");
    // The text \r\ndmCopies=3\r\n is 14 characters long, so held ends just after that line's own
    // line end. dmPrintQuality comes later in the file, and its 1200 is cut away with the rest.
    const std::string held = whole.substr(0, whole.find("\r\ndmCopies=3\r\n") + 14);
    // Cut between two settings, and within the next one's key.
    for (const std::string& cut : {held, held + "dmDefaultSo"}) {
        Write(File("cut.rst"), cut);
        out.clear();
        EXPECT_EQ(Host("--admin import " + Printer() + " " + File("cut.rst"), &out), 0) << out;
        ASSERT_EQ(Host("export " + Printer() + " " + File("again.rst"), &out), 0) << out;
        const std::string again = Read(File("again.rst"));
        EXPECT_EQ(Line(again, "dmCopies="), "dmCopies=3\r") << cut.size();
        EXPECT_EQ(Line(again, "dmPrintQuality="), kept) << cut.size();
    }
}

TEST_F(SettingsFileCommand, RunsAtTheSameTimeKeepToTheirOwnFiles) {
    std::filesystem::create_directories(HostPath(u"C:\\_qorv"));
    std::string out;
    ASSERT_EQ(Host("export " + Printer() + " " + File("good.rst"), &out), 0) << out;
    Write(File("junk.rst"), "[junk]\r\nRstVersion=1\r\n");
    for (int round = 0; round < 2; ++round) {
        // code starts at -1, which matches neither expected value, so a run that never stored its
        // result fails.
        struct Run {
            std::string args;
            int expected;
            std::string out = {};
            int code = -1;
        } runs[] = {{"--admin import " + Printer() + " " + File("junk.rst"), 1},
                    {"--admin import " + Printer() + " " + File("good.rst"), 0},
                    {"--admin import " + Printer() + " " + File("junk.rst"), 1},
                    {"export " + Printer() + " " + File("out1.rst"), 0},
                    {"--admin import " + Printer() + " " + File("good.rst"), 0},
                    {"export " + Printer() + " " + File("out2.rst"), 0}};
        std::vector<std::thread> threads;
        // Each thread puts its result into its own Run, so the results need no lock. The joins
        // below must come before runs is read or goes out of scope.
        for (Run& r : runs)
            threads.emplace_back([&r, this] { r.code = Host(r.args, &r.out); });
        for (std::thread& t : threads)
            t.join();
        for (const Run& r : runs)
            EXPECT_EQ(r.code, r.expected) << r.args << "\n" << r.out;
        // An export may fall before, between or after the imports, so the fixed start of the file
        // is compared and not its settings.
        for (const char* name : {"out1.rst", "out2.rst"})
            EXPECT_EQ(Read(File(name)).rfind("[ZOPRA QK7700 QORV]\r\nRstVersion=322\r\n", 0), 0u);
    }
    // Every run removed its scratch file.
    for (const auto& entry :
         std::filesystem::directory_iterator(HostPath(u"C:\\Users\\User\\AppData\\Local\\Temp")))
        ADD_FAILURE() << "left behind: " << entry.path();
}

} // namespace
