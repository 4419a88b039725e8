// A plain user's writes into the system folders and through links planted in the machine root:
// refused with one message, nothing changed in the root and nothing written outside it.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

class PlainUserWrites : public HostWorld {
  protected:
    std::string Printer() const { return "'" + qorv::MachineUtf8(printerName) + "'"; }
    // Every entry below a folder with its bytes, in name order (an entry rewritten whole may
    // change its place in the folder's listing).
    static std::map<std::string, std::string> Entries(const std::string& dir) {
        std::map<std::string, std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            std::string& bytes = entries[entry.path().string()];
            if (!entry.is_symlink() && entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), {});
            }
        }
        return entries;
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(PlainUserWrites, TheDriverFolderIsRefusedWithOneMessage) {
    const std::string driverDir = "C:\\Windows\\System32\\spool\\drivers\\x64\\3";
    const std::string before = TreeSnapshot(HostPath(qorv::MachineUtf16(driverDir)));
    struct Case {
        std::string args;
    } const cases[] = {
        {"export " + Printer() + " '" + driverDir + "\\qorvapi.ini'"},
        {"export " + Printer() + " '" + driverDir + "\\qorvui.dll'"},
        {"export " + Printer() + " '" + driverDir + "\\new.rst'"},
        {"bundle " + Printer() + " export '" + driverDir + "'"},
        {"bundle " + Printer() + " export '" + driverDir + "\\sub'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(Host(c.args, &out), 1) << out;
        EXPECT_EQ(Count(out, "only an administrator can write"), 1u) << out;
        EXPECT_NE(out.find("nothing changed"), std::string::npos) << out;
    }
    EXPECT_EQ(TreeSnapshot(HostPath(qorv::MachineUtf16(driverDir))), before);
    // The module still loads and the model INI still answers.
    std::string out;
    ASSERT_EQ(Host("caps " + Printer(), &out), 0) << out;
    // An administrator may write there.
    out.clear();
    EXPECT_EQ(Host("--admin export " + Printer() + " '" + driverDir + "\\new.rst'", &out), 0)
        << out;
}

// Windows and Program Files refuse a plain user's export with a message that
// names the folder and why, and nothing is written; ProgramData and the user's own profile take
// it.
TEST_F(PlainUserWrites, TheSystemFoldersRefuseAPlainUsersExport) {
    std::string out;
    // An administrator's session first: what the refused commands find already done.
    ASSERT_EQ(Host("--admin export " + Printer() + " 'C:\\ProgramData\\seed.rst'", &out), 0) << out;
    struct Case {
        std::string args, path;
    } const cases[] = {
        {"bundle " + Printer() + " export 'C:\\Windows'", "C:\\Windows"},
        {"bundle " + Printer() + " export 'C:\\Windows\\b'", "C:\\Windows\\b"},
        {"bundle " + Printer() + " export 'C:\\Program Files'", "C:\\Program Files"},
        {"export " + Printer() + " 'C:\\Windows\\mine.rst'", "C:\\Windows\\mine.rst"},
        {"export " + Printer() + " 'C:\\Program Files\\mine.rst'", "C:\\Program Files\\mine.rst"},
    };
    // The companions' call log aside (the job-control plug-in is asked for the password).
    auto entries = [&] {
        std::map<std::string, std::string> found = Entries(root + "/c");
        found.erase(found.lower_bound(root + "/c/QorvStandIn"),
                    found.upper_bound(root + "/c/QorvStandIn/~"));
        return found;
    };
    const std::map<std::string, std::string> before = entries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        out.clear();
        EXPECT_EQ(Host(c.args, &out), 1) << out;
        EXPECT_EQ(Count(out, "only an administrator can write"), 1u) << out;
        EXPECT_NE(out.find(c.path + " (run qorvhost --admin); nothing changed"), std::string::npos)
            << out;
        EXPECT_TRUE(entries() == before) << "a refused export wrote something";
    }
    for (const std::string& args :
         {"bundle " + Printer() + " export 'C:\\ProgramData\\b'",
          "bundle " + Printer() + " export 'C:\\Users\\" + std::string("User") + "\\b'",
          "export " + Printer() + " 'C:\\ProgramData\\mine.rst'"}) {
        SCOPED_TRACE(args);
        out.clear();
        EXPECT_EQ(Host(args, &out), 0) << out;
    }
}

// Links planted in the root lead no write and no read out of it.
TEST_F(PlainUserWrites, PlantedLinksLeadNothingOutOfTheRoot) {
    const std::string outside = root + ".outside";
    std::filesystem::create_directories(outside + "/out");
    std::ofstream(outside + "/out/x.rst") << "outside";
    struct Gone {
        std::string dir;
        ~Gone() { std::filesystem::remove_all(dir); }
    } gone{outside};
    std::string out;
    ASSERT_EQ(Host("export " + Printer() + " 'C:\\Users\\User\\mine.rst'", &out), 0) << out;
    std::filesystem::copy_file(HostPath(u"C:\\Users\\User\\mine.rst"), outside + "/outside.rst");
    // An administrator's session first, which compiles the model's image and seeds the settings
    // INI: what the refused commands below find already done.
    ASSERT_EQ(Host("--admin bundle " + Printer() + " import 'C:\\Users\\User\\mine.rst'", &out), 0)
        << out;
    const std::string before = TreeSnapshot(outside);

    // The shared settings folder made a link out of the root.
    const std::string shared = HostPath(u"C:\\_qorv\\qorv");
    ASSERT_FALSE(shared.empty());
    std::filesystem::create_directories(shared);
    std::filesystem::rename(shared, root + "/kept-shared");
    ASSERT_EQ(::symlink(outside.c_str(), shared.c_str()), 0);
    // A folder link and a file link out of the root.
    ASSERT_EQ(::symlink(outside.c_str(), HostPath(u"C:\\lnk").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/outside.rst").c_str(), HostPath(u"C:\\in.rst").c_str()), 0);

    // Each is refused with the one message that names the path leading out, and changes nothing.
    struct Case {
        std::string args, path;
    } const cases[] = {
        {"bundle " + Printer() + " export 'C:\\exp'", "C:\\_qorv\\qorv\\"},
        {"export " + Printer() + " 'C:\\lnk\\out\\x.rst'", "C:\\lnk\\out\\x.rst"},
        {"--admin export " + Printer() + " 'C:\\lnk\\out\\x.rst'", "C:\\lnk\\out\\x.rst"},
        {"bundle " + Printer() + " export 'C:\\lnk\\b'", "C:\\lnk\\b"},
        {"--admin bundle " + Printer() + " import 'C:\\in.rst'", "C:\\in.rst"},
        {"--admin bundle " + Printer() + " import 'C:\\lnk\\outside.rst'", "C:\\lnk\\outside.rst"},
        {"--admin import " + Printer() + " 'C:\\in.rst'", "C:\\in.rst"},
        {"--admin import " + Printer() + " 'C:\\lnk\\outside.rst'", "C:\\lnk\\outside.rst"},
    };
    const std::map<std::string, std::string> rootBefore = Entries(root + "/c");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        out.clear();
        EXPECT_EQ(Host(c.args, &out), 1) << out;
        EXPECT_EQ(Count(out, "leads out of the machine root through a link; nothing changed"), 1u)
            << out;
        EXPECT_NE(out.find(c.path), std::string::npos) << out;
        const std::map<std::string, std::string> now = Entries(root + "/c");
        for (const auto& [path, bytes] : now) {
            auto it = rootBefore.find(path);
            EXPECT_TRUE(it != rootBefore.end() && it->second == bytes) << path << " changed";
        }
        EXPECT_EQ(now.size(), rootBefore.size());
    }
    EXPECT_EQ(TreeSnapshot(outside), before) << "a command wrote outside the root";
}

// A name Windows does not allow is said to be one, for an administrator too, rather than taken
// for a lack of rights; nothing is made.
TEST_F(PlainUserWrites, NamesWindowsDoesNotAllowAreSaidToBeInvalid) {
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(root + "/c"))
            found.insert(e.path().filename().string());
        return found;
    };
    std::set<std::string> before = names();
    for (const std::string& args : {"--admin bundle " + Printer() + " export 'C:\\NUL'",
                                    "bundle " + Printer() + " export 'C:\\com1.txt'",
                                    "--admin bundle " + Printer() + " export 'C:\\a<b'",
                                    "--admin export " + Printer() + " 'C:\\aux.rst'",
                                    "export " + Printer() + " 'C:\\a|b.rst'"}) {
        SCOPED_TRACE(args);
        std::string out;
        EXPECT_EQ(Host(args, &out), 1) << out;
        EXPECT_NE(out.find("is not a valid name on Windows"), std::string::npos) << out;
        EXPECT_EQ(out.find("only an administrator"), std::string::npos) << out;
    }
    // The companions' own log folder may appear (the job-control plug-in is asked for the
    // password first); nothing else may.
    std::set<std::string> after = names();
    after.erase("QorvStandIn");
    before.erase("QorvStandIn");
    EXPECT_TRUE(after == before) << "a folder or file of an invalid name was made";
}

} // namespace
