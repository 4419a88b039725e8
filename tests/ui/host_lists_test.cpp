// The host's favourite-settings and bundle commands, as a user of the driver meets them.
#include "tests/support/host_run.h"
#include "tests/ui/ui_world.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class HostListsTest : public UiWorld {
  protected:
    int Host(const std::string& args, std::string* output) {
        output->clear();
        return RunHost("--root '" + root + "' " + args, output);
    }
    std::string Printer() const { return "'" + qorv::MachineUtf8(printerName) + "'"; }
    // What a new printer lists: its built-in favourites.
    static constexpr const char* kBuiltIn = "0 Standard (C:\\_qorv\\QK77FAV1.rsr)\n"
                                            "1 2-sided (C:\\_qorv\\QK77FAV2.rsr)\n"
                                            "2 Save paper (C:\\_qorv\\QK77FAV3.rsr)\n"
                                            "3 Greyscale (C:\\_qorv\\QK77FAV4.rsr)\n"
                                            "4 Toner save (C:\\_qorv\\QK77FAV5.rsr)\n";
};

TEST_F(HostListsTest, PresetsSaveListLoadDelete) {
    // A new printer lists its built-in favourites; the user's follow them.
    const std::string builtIn = kBuiltIn;
    InstallDriverDefault(); // the printer set up as the spooler adds it
    std::string out;
    ASSERT_EQ(Host("presets " + Printer(), &out), 0) << out;
    EXPECT_EQ(out, builtIn);
    ASSERT_EQ(Host("presets " + Printer() + " save Office", &out), 0) << out;
    ASSERT_EQ(Host("--admin set " + Printer() + " dmCopies=3", &out), 0) << out;
    ASSERT_EQ(Host("presets " + Printer() + " save Three", &out), 0) << out;
    ASSERT_EQ(Host("presets " + Printer() + " list", &out), 0) << out;
    EXPECT_EQ(out, builtIn + "5 Office (C:\\_qorv\\user0000.rst)\n"
                             "6 Three (C:\\_qorv\\user0001.rst)\n");
    ASSERT_EQ(Host("--admin presets " + Printer() + " load 5", &out), 0) << out;
    ASSERT_EQ(Host("devmode " + Printer(), &out), 0) << out;
    EXPECT_NE(out.find("dmCopies             1\n"), std::string::npos) << out;
    ASSERT_EQ(Host("presets " + Printer() + " delete 5", &out), 0) << out;
    ASSERT_EQ(Host("presets " + Printer(), &out), 0) << out;
    EXPECT_EQ(out, builtIn + "5 Three (C:\\_qorv\\user0001.rst)\n");
    EXPECT_EQ(Host("--admin presets " + Printer() + " load 6", &out), 1);
    EXPECT_EQ(Host("--admin presets " + Printer() + " load x", &out), 1);
    EXPECT_EQ(Host("presets " + Printer() + " rename 0", &out), 2);
    // The deleted entry's file went with it: its name serves the next entry.
    EXPECT_FALSE(std::filesystem::exists(root + "/c/_qorv/user0000.rst"));
    ASSERT_EQ(Host("presets " + Printer() + " save Again", &out), 0) << out;
    ASSERT_EQ(Host("presets " + Printer(), &out), 0) << out;
    EXPECT_EQ(out, builtIn + "5 Three (C:\\_qorv\\user0001.rst)\n"
                             "6 Again (C:\\_qorv\\user0000.rst)\n");
}

// Printers named in scripts that the ANSI code page (1252) cannot hold, two of them alike to
// it, keep their favourites and the settings their INI keeps, each its own, and the INIs hold one
// section of each name. Each printer's first favourite goes into the first user file, under the
// printer's section.
TEST_F(HostListsTest, PrintersNamedInAnyScriptKeepTheirOwnSettings) {
    const std::string names[] = {"Drukarka Łódź", "東京プリンタ", "大阪プリンタ"};
    const std::string methods[] = {"IDS_PRINTTYPE_PROOF", "IDS_PRINTTYPE_HOLD",
                                   "IDS_PRINTTYPE_NORMAL"};
    std::string out;
    for (const std::string& name : names)
        ASSERT_EQ(Host("--admin install QK7700 '" + name + "'", &out), 0) << out;
    for (int i = 0; i < 3; ++i) {
        const std::string printer = "'" + names[i] + "' ";
        ASSERT_EQ(Host("presets " + printer, &out), 0) << out;
        EXPECT_EQ(out, kBuiltIn) << names[i];
        for (const std::string& value :
             {"dmCopies=" + std::to_string(i + 2), "KMD_rdmPrnMethod=" + methods[i],
              "KMD_rdmPrnMethod=" + methods[i]})
            ASSERT_EQ(Host("--admin set " + printer + value, &out), 0) << out;
        ASSERT_EQ(Host("presets " + printer + "save Mine" + std::to_string(i), &out), 0) << out;
        ASSERT_EQ(Host("--admin set " + printer + "dmCopies=1", &out), 0) << out;
    }
    for (int i = 0; i < 3; ++i) {
        const std::string printer = "'" + names[i] + "' ";
        ASSERT_EQ(Host("presets " + printer, &out), 0) << out;
        EXPECT_EQ(out, std::string(kBuiltIn) + "5 Mine" + std::to_string(i) +
                           " (C:\\_qorv\\user0000.rst)\n");
        ASSERT_EQ(Host("--admin presets " + printer + "load 5", &out), 0) << out;
        ASSERT_EQ(Host("devmode " + printer, &out), 0) << out;
        EXPECT_NE(out.find("dmCopies             " + std::to_string(i + 2) + "\n"),
                  std::string::npos)
            << names[i] << out;
        ASSERT_EQ(Host("options " + printer, &out), 0) << out;
        EXPECT_NE(out.find("*" + methods[i]), std::string::npos) << names[i];
    }
    for (const char16_t* ini : {u"C:\\_qorv\\qorvdrv.ini", u"C:\\_qorv\\qorvuser.ini"}) {
        std::vector<WCHAR> list(1 << 16);
        const DWORD n =
            GetPrivateProfileSectionNamesW(list.data(), static_cast<DWORD>(list.size()), ini);
        std::vector<std::u16string> sections;
        for (const WCHAR* p = list.data(); p < list.data() + n; p += sections.back().size() + 1)
            sections.emplace_back(p);
        for (const std::string& name : names)
            EXPECT_EQ(std::count(sections.begin(), sections.end(), qorv::MachineUtf16(name)), 1)
                << name;
    }
}

// An export into a folder that holds an earlier one replaces that one's bundle once the new one
// is written: one bundle folder stays, the new one.
TEST_F(HostListsTest, BundleExportAgainReplacesTheEarlierBundle) {
    std::string out;
    const std::string bundleRoot = root + "/c/_qorv/qorv";
    auto bundles = [&] {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(bundleRoot))
            if (e.is_directory())
                found.push_back(e.path().filename().string());
        return found;
    };
    auto readList = [&] {
        std::ifstream in(root + "/c/exp/settings.lst", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    ASSERT_EQ(Host("bundle " + Printer() + " export 'C:\\exp'", &out), 0) << out;
    const std::vector<std::string> made = bundles();
    ASSERT_EQ(made.size(), 1u);
    // The export is made one of an earlier time: its folder and the list that names it.
    const std::string earlier = "20200101000000settings";
    std::filesystem::rename(bundleRoot + "/" + made[0], bundleRoot + "/" + earlier);
    std::string list = readList();
    for (size_t at; (at = list.find(made[0])) != std::string::npos;)
        list.replace(at, made[0].size(), earlier);
    std::ofstream(root + "/c/exp/settings.lst", std::ios::binary) << list;

    ASSERT_EQ(Host("bundle " + Printer() + " export 'C:\\exp'", &out), 0) << out;
    const std::vector<std::string> now = bundles();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], earlier);
    EXPECT_NE(readList().find(now[0]), std::string::npos) << readList();
}

// An export into a machine folder replaces the earlier pair only once the new one is written
// whole. A read-only file of the pair is found before either is replaced (the settings file had
// been replaced before its list was refused); a temporary file left by an export that stopped
// short is not written into (its keys had stayed in the new list).
TEST_F(HostListsTest, BundleExportReplacesTheEarlierPairWhole) {
    const std::string exp = root + "/c/exp";
    const std::string bundleRoot = root + "/c/_qorv/qorv";
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    auto names = [](const std::string& dir) {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    std::string out;
    ASSERT_EQ(Host("presets " + Printer() + " save Office", &out), 0) << out;
    for (const char* file : {"settings.rst", "settings.lst"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(Host("--admin set " + Printer() + " dmCopies=55", &out), 0) << out;
        ASSERT_EQ(Host("bundle " + Printer() + " export 'C:\\exp'", &out), 0) << out;
        const std::string settings = read(exp + "/settings.rst"),
                          list = read(exp + "/settings.lst");
        const std::vector<std::string> bundles = names(bundleRoot);
        ASSERT_EQ(bundles.size(), 1u);
        std::filesystem::permissions(exp + "/" + file,
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        ASSERT_EQ(Host("--admin set " + Printer() + " dmCopies=7", &out), 0) << out;
        EXPECT_EQ(Host("bundle " + Printer() + " export 'C:\\exp'", &out), 1);
        EXPECT_EQ(out, "qorvhost bundle: C:\\exp\\" + std::string(file) +
                           " cannot be replaced: Access is denied (error 5); nothing changed\n");
        EXPECT_TRUE(read(exp + "/settings.rst") == settings);
        EXPECT_TRUE(read(exp + "/settings.lst") == list);
        EXPECT_EQ(names(exp), (std::vector<std::string>{"settings.lst", "settings.rst"}));
        EXPECT_EQ(names(bundleRoot), bundles);
        ASSERT_EQ(Host("--admin bundle " + Printer() + " import 'C:\\exp\\settings.rst'", &out), 0)
            << out;
        ASSERT_EQ(Host("devmode " + Printer(), &out), 0) << out;
        EXPECT_NE(out.find("dmCopies             55\n"), std::string::npos) << out;
        std::filesystem::permissions(exp + "/" + file, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
    std::ofstream(exp + "/~settings.lst", std::ios::binary)
        << "[ScenarioInstallData]\r\nOtherFiles99=C:\\gone.rsd\r\n";
    ASSERT_EQ(Host("bundle " + Printer() + " export 'C:\\exp'", &out), 0) << out;
    EXPECT_EQ(read(exp + "/settings.lst").find("OtherFiles99"), std::string::npos);
    EXPECT_EQ(names(exp), (std::vector<std::string>{"settings.lst", "settings.rst"}));
}

// The lists tell favourites apart by their names alone: a save under no name, under a name the
// list holds already (the standard favourite's included) or under one longer than the list
// keeps is refused and leaves the list as it was. Each was added as another entry, and a list
// holding one name twice kept its maintenance dialog from closing.
TEST_F(HostListsTest, PresetsSaveRefusesANameTheListCannotTellApart) {
    InstallDriverDefault();
    std::string out;
    ASSERT_EQ(Host("presets " + Printer() + " save Office", &out), 0) << out;
    std::string before;
    ASSERT_EQ(Host("presets " + Printer(), &before), 0) << before;
    const struct {
        std::string name;
        const char* said;
    } cases[] = {
        {"", "a favourite needs a name"},
        {"Standard", "entry 0 is named Standard already"},
        {"2-sided", "entry 1 is named 2-sided already"},
        {"Office", "entry 5 is named Office already"},
        {std::string(37, 'x'), "a favourite's name takes at most 36 characters"},
        // The list keeps names in the code page: one it cannot hold was saved as "???".
        {"\xE6\x97\xA5\xE6\x9C\xAC", "a favourite's name has characters that code page 1252 "
                                     "cannot hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Host("presets " + Printer() + " save '" + c.name + "'", &out), 1) << out;
        EXPECT_NE(out.find(std::string(c.said) + "; nothing saved"), std::string::npos) << out;
        ASSERT_EQ(Host("presets " + Printer(), &out), 0) << out;
        EXPECT_EQ(out, before);
    }
    ASSERT_EQ(Host("presets " + Printer() + " save '" + std::string(36, 'x') + "'", &out), 0)
        << out;
    ASSERT_EQ(Host("presets " + Printer(), &out), 0) << out;
    EXPECT_EQ(out, before + "6 " + std::string(36, 'x') + " (C:\\_qorv\\user0001.rst)\n");
}

// The first entry holds the standard settings, which the sheet's maintenance dialog never
// deletes: deleted, the next favourite took its place as the standard one.
TEST_F(HostListsTest, PresetsDeleteKeepsTheStandardFavourite) {
    InstallDriverDefault();
    std::string before, out;
    ASSERT_EQ(Host("presets " + Printer(), &before), 0) << before;
    EXPECT_EQ(Host("presets " + Printer() + " delete 0", &out), 1) << out;
    EXPECT_NE(out.find("entry 0 holds the standard settings and stays"), std::string::npos) << out;
    ASSERT_EQ(Host("presets " + Printer(), &out), 0) << out;
    EXPECT_EQ(out, before);
}

TEST_F(HostListsTest, BundleExportAndImport) {
    std::string out;
    ASSERT_EQ(Host("presets " + Printer() + " save Office", &out), 0) << out;
    ASSERT_EQ(Host("--admin set " + Printer() + " dmCopies=4", &out), 0) << out;
    ASSERT_EQ(Host("bundle " + Printer() + " export 'C:\\exp'", &out), 0) << out;
    EXPECT_NE(out.find("list: C:\\exp\\settings.lst\n"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(root + "/c/exp/settings.rst"));
    std::ifstream list(root + "/c/exp/settings.lst");
    const std::string text((std::istreambuf_iterator<char>(list)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("OtherFiles1=C:\\_qorv\\qorv\\"), std::string::npos) << text;
    ASSERT_EQ(Host("--admin set " + Printer() + " dmCopies=2", &out), 0) << out;
    // ".." at the drive's root stays there, as on Windows.
    ASSERT_EQ(Host("--admin bundle " + Printer() + " import 'C:\\..\\exp\\settings.rst'", &out), 0)
        << out;
    ASSERT_EQ(Host("devmode " + Printer(), &out), 0) << out;
    EXPECT_NE(out.find("dmCopies             4\n"), std::string::npos) << out;
    // A failure names the path as given: the import named the file by its place on the host, the
    // export said only that the bundle could not be written.
    const struct {
        std::string args, said;
    } failures[] = {
        {"--admin bundle " + Printer() + " import 'C:\\exp\\none.rst'",
         "qorvhost bundle: cannot read settings file 'C:\\exp\\none.rst': The system cannot find "
         "the file specified (error 2); nothing changed\n"},
        // A name the machine cannot hold names no file.
        {"--admin bundle " + Printer() + " import 'C:\\...\\x.rst'",
         "qorvhost bundle: cannot read settings file 'C:\\...\\x.rst': The system cannot find "
         "the path specified (error 3); nothing changed\n"},
        {"--admin bundle " + Printer() + " import 'C:\\..\\x.rst'",
         "qorvhost bundle: cannot read settings file 'C:\\..\\x.rst': The system cannot find "
         "the file specified (error 2); nothing changed\n"},
        {"bundle " + Printer() + " export 'C:\\none\\exp'",
         "qorvhost bundle: the settings and their bundle cannot be written into C:\\none\\exp: "
         "The system cannot find the path specified (error 3); nothing changed\n"},
    };
    for (const auto& f : failures) {
        std::string said;
        EXPECT_EQ(Host(f.args, &said), 1);
        EXPECT_EQ(said, f.said);
    }
    // A path of this computer is taken as export and import take it: the settings file and its
    // list go there, and load from there.
    out.clear();
    ASSERT_EQ(Host("bundle " + Printer() + " export '" + root + "/host-exp'", &out), 0) << out;
    EXPECT_NE(out.find("settings: " + root + "/host-exp/settings.rst\n"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/host-exp/settings.lst"));
    ASSERT_EQ(
        Host("--admin bundle " + Printer() + " import '" + root + "/host-exp/settings.rst'", &out),
        0)
        << out;
    // Only a full drive path names a folder or file of the machine root; another Windows form is
    // no path of this computer either.
    for (const char* path : {"1:\\exp", "C:exp", "C:", ":\\exp", "\\\\srv\\exp"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Host("bundle " + Printer() + " export '" + path + "'", &out), 2) << out;
        EXPECT_EQ(Host("bundle " + Printer() + " import '" + path + "'", &out), 2) << out;
    }
}

// A favourite loaded by the presets command is the one the document sheet then shows chosen, as
// when the user picks it there; an entry whose file is gone loads the first one, which is then
// the chosen one. The loaded settings had been stored under the favourite chosen before, which
// the sheet named.
TEST_F(HostListsTest, TheLoadedFavouriteIsTheOneTheSheetShows) {
    InstallDriverDefault();
    std::string out;
    ASSERT_EQ(Host("--admin set " + Printer() + " dmCopies=3", &out), 0) << out;
    ASSERT_EQ(Host("presets " + Printer() + " save Three", &out), 0) << out;
    ASSERT_EQ(Host("--admin set " + Printer() + " dmCopies=1", &out), 0) << out;
    const struct {
        int entry;
        const char* shown;
        const char* option; // the stored choice as the settings list names it
    } cases[] = {
        {5, "Three", "*IDS_PRESET_KEY6 "},
        {1, "2-sided", "*IDS_PRESET_KEY2 "},
    };
    const std::string script = root + "/script.txt";
    for (const auto& c : cases) {
        ASSERT_EQ(Host("--admin presets " + Printer() + " load " + std::to_string(c.entry), &out),
                  0)
            << out;
        ASSERT_EQ(Host("options " + Printer(), &out), 0) << out;
        EXPECT_NE(out.find(c.option), std::string::npos) << c.entry << "\n" << out;
        std::ofstream(script) << "assert 2001 " << c.shown << "\ncancel\n";
        EXPECT_EQ(Host("properties " + Printer() + " --script '" + script + "'", &out), 0)
            << c.entry << "\n"
            << out;
    }
    std::filesystem::remove(root + "/c/_qorv/user0000.rst");
    ASSERT_EQ(Host("--admin presets " + Printer() + " load 5", &out), 0) << out;
    ASSERT_EQ(Host("options " + Printer(), &out), 0) << out;
    EXPECT_NE(out.find("*IDS_PRESET_KEY1 "), std::string::npos) << out;
}

// A change of a setting the chosen favourite holds drops the favourite, by `set` as on the
// document sheet: the settings are no longer it. A change of what no favourite holds (its own name
// and comment, the log code, the chapter count), or one that leaves the value as it was, keeps it.
// `set` kept it, and the sheet then showed it chosen over other settings.
TEST_F(HostListsTest, AChangeOfWhatTheFavouriteHoldsDropsIt) {
    InstallDriverDefault();
    const struct {
        const char* set;   // the change by `set`, else
        const char* sheet; // the change on the document sheet
        bool kept;
    } cases[] = {
        {"dmCopies=3", nullptr, false},
        {"rdmFuncSelectDuplex=False", nullptr, false},
        {"dmCopies=1", nullptr, true},
        {"wdmPresetName=Mine", nullptr, true},
        {"wdmPresetComment=Note", nullptr, true},
        {"rdmLogCode=1234", nullptr, true},
        {"wdmChapterNum=2", nullptr, true},
        // Last: the sheet's OK stores the user's own settings, which are read from then on.
        {nullptr, "select 2013 Greyscale\n", false},
    };
    const std::string script = root + "/script.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set ? c.set : c.sheet);
        std::string out;
        ASSERT_EQ(Host("--admin presets " + Printer() + " load 1", &out), 0) << out;
        if (c.set) {
            ASSERT_EQ(Host("--admin set " + Printer() + " " + c.set, &out), 0) << out;
            EXPECT_EQ(out.find("resolved: rdmPresetNo = 118 (no favourite)\n") == std::string::npos,
                      c.kept)
                << out;
        } else {
            std::ofstream(script) << "expect box 7004 -> ok\nok\n" << c.sheet << "ok\n";
            ASSERT_EQ(
                Host("properties " + Printer() + " --defaults --script '" + script + "'", &out), 0)
                << out;
        }
        ASSERT_EQ(Host("options " + Printer(), &out), 0) << out;
        EXPECT_EQ(out.find("*IDS_PRESET_KEY2 ") != std::string::npos, c.kept) << out;
        std::ofstream(script) << "assert 2001 " << (c.kept ? "2-sided" : "") << "\ncancel\n";
        EXPECT_EQ(Host("properties " + Printer() + " --script '" + script + "'", &out), 0) << out;
    }
}

// A user keeps the favourite he saved through a driver update and a rename of his printer, on a
// terminal server too, where the update and the rename rebuild his own copy of the printer's
// settings; after the rename his favourite is listed under the new name at once, before any
// program asked for the printer.
TEST_F(HostListsTest, AUserKeepsHisFavouriteThroughAnUpdateAndARename) {
    struct Case {
        const char* terminalServer; // the terminal-server library's answer
        const char* printer;
        const char16_t* renamed;
        const char* folder; // where the user's settings files are
    } cases[] = {
        {"1", "Office", u"Office 2", "C:\\Users\\User\\_qorv"},
        {"0", "Hall", u"Hall 2", "C:\\_qorv"},
    };
    struct Unset {
        ~Unset() { ::unsetenv("QORV_TSE_ANSWER"); }
    } unset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        ::setenv("QORV_TSE_ANSWER", c.terminalServer, 1);
        std::string mine = std::string(kBuiltIn) + "5 Mine (C:\\_qorv\\user0000.rst)\n";
        for (size_t at = 0; (at = mine.find("C:\\_qorv", at)) != std::string::npos;
             at += std::strlen(c.folder))
            mine.replace(at, 8, c.folder);
        const std::string printer = std::string("'") + c.printer + "'";
        const std::string renamed = "'" + qorv::MachineUtf8(c.renamed) + "'";
        std::string out;
        ASSERT_EQ(Host("--admin install QK7700 " + printer, &out), 0) << out;
        ASSERT_EQ(Host("docprops " + printer, &out), 0) << out;
        ASSERT_EQ(Host("presets " + printer + " save Mine", &out), 0) << out;
        ASSERT_EQ(Host("--admin devmode " + printer + " -o '" + root + "/dm'", &out), 0) << out;
        ASSERT_EQ(Host("--admin convert " + printer + " --mode convert '" + root + "/dm' '" + root +
                           "/out'",
                       &out),
                  0)
            << out;
        ASSERT_EQ(Host("docprops " + printer, &out), 0) << out;
        ASSERT_EQ(Host("presets " + printer, &out), 0) << out;
        EXPECT_EQ(out, mine);
        {
            HANDLE admin = OpenPrinterAsAdministrator(qorv::MachineUtf16(c.printer));
            std::vector<BYTE> info = PrinterInfo(admin, 2);
            std::u16string name = c.renamed;
            reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPrinterName = name.data();
            ASSERT_TRUE(SetPrinterW(admin, 2, info.data(), 0));
            ClosePrinter(admin);
        }
        ASSERT_EQ(Host("presets " + renamed, &out), 0) << out;
        EXPECT_EQ(out, mine);
        ASSERT_EQ(Host("docprops " + renamed, &out), 0) << out;
        ASSERT_EQ(Host("presets " + renamed, &out), 0) << out;
        EXPECT_EQ(out, mine);
    }
}

} // namespace
