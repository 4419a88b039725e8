// The files a user names to a command, as a user at qorvhost names them, administrator or not:
// one rule for every command. A full drive path is the machine's file, written with the user's
// rights; a path of this computer that lies in the machine root is the machine's file it is; a
// path of Windows' form that is no full drive path is refused. An output never replaces the
// command's own input, nor a file of another kind unless --force asks for it.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

class NamedFiles : public HostWorld {
  protected:
    void SetUp() override {
        HostWorld::SetUp();
        files = root + "-files";
        std::filesystem::create_directories(files + "/pics");
        std::filesystem::create_directories(files + "/exp");
        std::ofstream(files + "/exp/settings.rst") << "my notes\n";
        std::filesystem::copy_file(TestSourceDir() + "/models/QK7700ZP.QDF", files + "/my.QDF");
        std::filesystem::copy_file(files + "/my.QDF", HostPath(u"C:\\Users\\User") + "/my.QDF");
        std::ofstream(files + "/notes.txt") << "my notes\n";
        std::ofstream(files + "/pics/page-001.png") << "my notes\n";
        std::ofstream(files + "/steps.txt") << "cancel\n";
        std::ofstream(HostPath(u"C:\\Users\\User") + "/note.txt") << "hello\n";
        std::string out;
        ASSERT_EQ(Run("devmode " + Printer() + " -o mine.dm", &out), 0) << out;
        ASSERT_EQ(Run("print " + Printer() + " --blank 1 -o job.prn", &out), 0) << out;
    }
    void TearDown() override {
        std::filesystem::remove_all(files);
        HostWorld::TearDown();
    }
    std::string Printer() const { return "'" + qorv::MachineUtf8(printerName) + "'"; }
    // qorvhost on this root, in the folder of the user's files.
    int Run(const std::string& args, std::string* out) {
        out->clear();
        return RunHostThrough("cd '" + files + "' &&", "--root '" + root + "' " + args, out);
    }
    // The user's files and the machine's drive, the stand-in's call log aside.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> found;
        for (const std::string& dir : {files, root + "/c"})
            for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
                const std::string path = e.path().string();
                if (path.find("/QorvStandIn") == std::string::npos)
                    found[path] = e.is_regular_file() ? FileBytes(e.path()) : "";
            }
        return found;
    }
    std::string files; // the user's own folder, outside the root
};

// What a command that writes leaves in its output.
enum class Wrote { kNothing, kDevmode, kJob, kImage };

struct Row {
    std::string args; // after the root, run in the user's folder
    int exit;
    std::string said; // what a refusal prints, whole; a refused command changes no file
    Wrote wrote = Wrote::kNothing;
    std::string written = {}; // and where
};
TEST_F(NamedFiles, EveryCommandTakesItsPathsByOneRule) {
    const std::string P = Printer();
    const std::string drivers = root + "/c/Windows/System32/spool/drivers/x64/3";
    const std::string driversWindows = "C:\\Windows\\System32\\spool\\drivers\\x64\\3";
    const std::string user = root + "/c/Users/User";
    const std::string keep = "it is left as it is (remove it first, name another ";
    const std::string noPath = "' is no full drive path of the machine root (C:\\...) and no path "
                               "of this computer; ";
    const Row rows[] = {
        // Never the command's own input, by the name it was given or another.
        {"compile my.QDF -o my.QDF", 1,
         "qorvhost compile: 'my.QDF' is the description being compiled: the image would replace "
         "it (name another output with -o); nothing was written\n"},
        {"compile '" + user + "/my.QDF' -o 'C:\\Users\\User\\my.QDF'", 1,
         "qorvhost compile: 'C:\\Users\\User\\my.QDF' is the description being compiled: the "
         "image would replace it (name another output with -o); nothing was written\n"},
        {"--admin convert " + P + " --mode convert mine.dm mine.dm", 1,
         "qorvhost convert: 'mine.dm' is the device mode converted: the device mode would replace "
         "it (name another OUT); nothing was written\n"},
        // Never an existing file of another kind, unless asked for.
        {"compile my.QDF -o notes.txt", 1,
         "qorvhost compile: 'notes.txt' exists and is not a compiled image: " + keep +
             "output with -o, or give --force to replace it); nothing was written\n"},
        {"devmode " + P + " -o my.QDF", 1,
         "qorvhost devmode: 'my.QDF' exists and is not a device mode: " + keep +
             "output with -o, or give --force to replace it); nothing was written\n"},
        {"docprops " + P + " --out job.prn", 1,
         "qorvhost docprops: 'job.prn' exists and is not a device mode: " + keep +
             "output with --out, or give --force to replace it); nothing was written\n"},
        {"export " + P + " notes.txt", 1,
         "qorvhost export: 'notes.txt' exists and is not a settings file: " + keep +
             "FILE, or give --force to replace it); nothing changed\n"},
        {"bundle " + P + " export exp", 1,
         "qorvhost bundle: 'exp/settings.rst' exists and is not a settings file: " + keep +
             "FOLDER, or give --force to replace it); nothing changed\n"},
        {"properties " + P + " --script steps.txt --shot notes.txt", 1,
         "qorvhost properties: 'notes.txt' exists and is not a PNG picture: " + keep +
             "picture with --shot, or give --force to replace it); nothing was written\n"},
        {"decode job.prn --png pics", 1,
         "qorvhost decode: 'pics/page-001.png' exists and is not a PNG picture: " + keep +
             "folder with --png, or give --force to replace it); nothing was written\n"},
        {"--admin compile my.QDF -o '" + drivers + "/QK7700ZP.QDF'", 1,
         "qorvhost compile: '" + drivers + "/QK7700ZP.QDF' exists and is not a compiled image: " +
             keep + "output with -o, or give --force to replace it); nothing was written\n"},
        {"--admin devmode " + P + " -o notes.txt --force", 0, "", Wrote::kDevmode,
         files + "/notes.txt"},
        // A path of Windows' form that is no full drive path names nothing, for every command.
        {"export " + P + " 'C:esc3'", 2, "qorvhost export: 'C:esc3" + noPath + "nothing changed\n"},
        {"export " + P + " '\\\\server\\share\\x'", 2,
         "qorvhost export: '\\\\server\\share\\x" + noPath + "nothing changed\n"},
        {"export " + P + " '\\\\?\\C:\\x'", 2,
         "qorvhost export: '\\\\?\\C:\\x" + noPath + "nothing changed\n"},
        {"bundle " + P + " export 'C:esc3'", 2,
         "qorvhost bundle: 'C:esc3" + noPath + "nothing changed\n"},
        {"compile my.QDF -o 'C:x'", 2, "qorvhost compile: 'C:x" + noPath + "nothing was written\n"},
        {"devmode " + P + " -o '\\\\.\\C:\\x.dm'", 2,
         "qorvhost devmode: '\\\\.\\C:\\x.dm" + noPath + "nothing was written\n"},
        // A full drive path is the machine's file, read and written with the user's rights.
        {"devmode " + P + " -o 'C:\\Users\\User\\mine.dm'", 0, "", Wrote::kDevmode,
         user + "/mine.dm"},
        {"print " + P + " 'C:\\Users\\User\\note.txt' -o 'C:\\Users\\User\\note.prn'", 0, "",
         Wrote::kJob, user + "/note.prn"},
        {"print " + P + " --blank 1 -o 'C:\\Windows\\job.prn'", 1,
         "qorvhost print: only an administrator can write C:\\Windows\\job.prn (run qorvhost "
         "--admin); nothing was printed\n"},
        // So is a path of this computer that lies on a drive of the root; the root's own state
        // is no file a command writes.
        {"compile my.QDF -o '" + drivers + "/QK7700ZP.BCS'", 1,
         "qorvhost compile: only an administrator can write " + driversWindows +
             "\\QK7700ZP.BCS (run qorvhost --admin); nothing was written\n"},
        {"export " + P + " '" + drivers + "/qorvapi.ini'", 1,
         "qorvhost export: only an administrator can write " + driversWindows +
             "\\qorvapi.ini (run qorvhost --admin); nothing changed\n"},
        {"compile my.QDF -o '" + root + "/state/x.bcs'", 1,
         "qorvhost compile: '" + root +
             "/state/x.bcs' lies in the machine root's own state: only the machine itself reads "
             "and writes there; nothing was written\n"},
        {"--admin compile my.QDF -o '" + drivers + "/new.bcs'", 0, "", Wrote::kImage,
         drivers + "/new.bcs"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        const auto before = Files();
        std::string out;
        EXPECT_EQ(Run(row.args, &out), row.exit) << out;
        if (row.wrote == Wrote::kNothing) {
            EXPECT_EQ(out, row.said);
            EXPECT_TRUE(Files() == before) << "a refused command changed a file";
            continue;
        }
        const std::string bytes = FileBytes(row.written);
        switch (row.wrote) {
        case Wrote::kDevmode:
            EXPECT_EQ(bytes.size(), 1236u) << out;
            break;
        case Wrote::kJob:
            EXPECT_EQ(bytes.find("\x1b%-12345X"), 8u) << out;
            break;
        default:
            EXPECT_GT(bytes.size(), 15952u) << out; // at least the image's header
        }
    }
    // The driver files that were kept still serve the printer.
    std::string out;
    EXPECT_EQ(Run("caps " + P + " 1", &out), 0) << out;
}

} // namespace
