// qorvhost status: a reply file in, the record and the status texts out; clear errors and a
// non-zero exit for what it cannot read or parse.
#include "tests/support/host_run.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct HostRun {
    int exit;
    std::string output; // stdout and stderr
};

// The shared runner, its exit code and output together.
HostRun Status(const std::string& args) {
    HostRun run{-1, ""};
    run.exit = RunHost(args, &run.output);
    return run;
}

class HostStatusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("qorv-status-host-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name, const std::string& content) {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string root() const { return (dir_ / "root").string(); }
    std::filesystem::path dir_;
};

TEST_F(HostStatusTest, PrintsTheRecordAndTheStatusTexts) {
    std::string reply = file("reply.txt", "MFG:ZOPRA;MDL:QK7700;STS:40015/40014,1,toner;\r\n"
                                          "\x1b%-12345X@PJL INFO CONFIG\r\n"
                                          "IN TRAYS [1 ENUMERATED]\r\n\tINTRAY1\r\n"
                                          "MEMORY=134217728\r\nDUPLEX\r\n\f");
    HostRun run = Status("--root " + root() + " status " + reply);
    ASSERT_EQ(run.exit, 0) << run.output;
    for (const char* expected :
         {"model           QK7700", "maker           ZOPRA", "memory          131072 KB",
          "engine status   40015 \"toner\"", "trays           3 [", "options         1",
          "short           No Toner", "Upper Right Cover:Yellow, Magenta"})
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;

    run = Status("--root " + root() + " status " + reply + " de");
    ASSERT_EQ(run.exit, 0) << run.output;
    EXPECT_NE(run.output.find("Obere rechte Abdeckung:Gelb, Magenta"), std::string::npos)
        << run.output;
}

// A machine whose status library is a link to another build's module (one that is gone, or one
// the machine's rights refuse to load as a module of this build) gets a link to this build's.
TEST_F(HostStatusTest, ALinkToAnotherBuildIsReplaced) {
    const std::filesystem::path system = dir_ / "root/c/Windows/System32";
    const std::filesystem::path other = dir_ / "other/QK770d64.so";
    std::filesystem::create_directories(other.parent_path());
    std::filesystem::copy_file(TestBinDir() + "/QK770d64.so", other);
    std::string reply = file("reply.txt", "MFG:ZOPRA;MDL:QK7700;STS:40015/40014,1,toner;\r\n");
    for (const std::filesystem::path& target : {dir_ / "gone/QK770d64.so", other}) {
        SCOPED_TRACE(target.string());
        std::filesystem::remove_all(dir_ / "root");
        std::filesystem::create_directories(system);
        std::filesystem::create_symlink(target, system / "QK770d64.dll");
        HostRun run = Status("--root " + root() + " status " + reply);
        EXPECT_EQ(run.exit, 0) << run.output;
        EXPECT_NE(run.output.find("model           QK7700"), std::string::npos) << run.output;
    }
}

// Record texts come in the reply's code page, the chosen language's, and are shown as UTF-8:
// a Shift-JIS model name and version (whose trail bytes are "\\" and "[") under Japanese; under
// English the same bytes are code page 1252 characters and the "[" ends the version's answer.
TEST_F(HostStatusTest, RecordTextsAreShownInUtf8) {
    std::string reply =
        file("sjis.txt", "MFG:ZOPRA;MDL:\x83v\x83\x8a\x83\x93\x83^;\r\n"
                         "\x1b%-12345X@PJL INFO CONFIG\r\n"
                         "VERSION [1 ENUMERATED]\r\n\tKXDL = \x83\\\x81[\x83X\r\n\f");
    struct Case {
        const char* language;
        const char* model;
        const char* version;
    } cases[] = {
        {"JP", "model           \xe3\x83\x97\xe3\x83\xaa\xe3\x83\xb3\xe3\x82\xbf\n",
         "emulations      1 (\xe3\x82\xbd\xe3\x83\xbc\xe3\x82\xb9)\n"},
        {"EN", "model           \xc6\x92v\xc6\x92\xc5\xa0\xc6\x92\xe2\x80\x9c\xc6\x92^\n",
         "emulations      -\n"},
    };
    for (const Case& c : cases) {
        HostRun run = Status("--root " + root() + " status " + reply + " " + c.language);
        ASSERT_EQ(run.exit, 0) << run.output;
        EXPECT_NE(run.output.find(c.model), std::string::npos) << c.language << "\n" << run.output;
        EXPECT_NE(run.output.find(c.version), std::string::npos) << c.language << "\n"
                                                                 << run.output;
    }
}

// A reply cut short or breaking the reply grammar shows what was read before the break.
TEST_F(HostStatusTest, ABrokenReplyShowsWhatWasReadBeforeTheBreak) {
    for (const char* content : {"@PJL INFO CONFIG\r\nMEMORY=1048576\r\nDUPLEX\r\n\tINTRAY",
                                "@PJL INFO CONFIG\r\nMEMORY=1048576\r\nBAD:LINE\r\n\f"}) {
        HostRun run = Status("--root " + root() + " status " + file("broken.txt", content));
        EXPECT_EQ(run.exit, 0) << content << "\n" << run.output;
        EXPECT_NE(run.output.find("memory          1024 KB"), std::string::npos) << run.output;
    }
}

TEST_F(HostStatusTest, RefusesWhatItCannotReadOrParse) {
    struct Case {
        std::string args;
        int exit;
        const char* message;
    } cases[] = {
        {"status " + (dir_ / "missing.txt").string(), 1, "cannot read the reply file"},
        {"status " + file("empty.txt", ""), 1, "holds no printer reply"},
        {"status " + file("blank.txt", " \r\n\t\r\n"), 1, "holds no printer reply"},
        {"status " + file("text.txt", "hello world\r\n"), 1, "holds no printer reply"},
        {"status " + file("exit.txt", "\x1b%-12345X\r\n"), 1, "holds no printer reply"},
        {"status " + file("opening.txt", "\x1b%-12345X@PJL\r\n\x1b%-12345X"), 1,
         "holds no printer reply"},
        // Fields and @PJL lines the status library reads nothing in: a mail header, a job's PJL
        // commands, device-ID fields it does not keep.
        {"status " + file("mail.txt", "Subject: hello\r\nFrom: me\r\n"), 1,
         "is not a printer reply: the status library reads nothing in it"},
        {"status " + file("job.txt", "@PJL SET COPIES=2\r\n@PJL ENTER LANGUAGE=PCL\r\n"), 1,
         "is not a printer reply: the status library reads nothing in it"},
        {"status " + file("fields.txt", "CMD:PJL;CLS:PRINTER;\r\n"), 1,
         "is not a printer reply: the status library reads nothing in it"},
        {"status " + file("ok.txt", "@PJL INFO CONFIG\r\nDUPLEX\r\n\f") + " xx", 2,
         "unknown language"},
        {"status", 2, "usage: qorvhost status"},
    };
    for (const Case& c : cases) {
        HostRun run = Status("--root " + root() + " " + c.args);
        EXPECT_EQ(run.exit, c.exit) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
    }
}

} // namespace
