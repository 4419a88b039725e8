// qorvhost compile DESCRIPTION [-o IMAGE]: the image it writes is the compiler's, it counts
// read and rejected statements, and it fails clearly without leaving a partial image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "common/description/desc_parse.h"
#include "common/description/desc_sys.h"
#include "tests/support/host_fixture.h"
#include "tests/support/paths.h"

namespace {

// Fixture for running the compile command on small descriptions written under the world's own
// root. Tests that check which stream a line went to use HostApart; the others use the inherited
// Host and search its text.
class CompileCommand : public HostWorld {
  protected:
    // Binary mode keeps each "\n" a single byte, so line numbers and bytes reach the compiler as
    // the test spells them. The temporary stream closes at the end of its statement, so the file
    // is complete before its path is returned.
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = root + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A file that cannot be opened reads as an empty vector, so a missing image shows up as a
    // failed comparison with the expected bytes.
    static std::vector<uint8_t> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string Text(const std::string& path) {
        std::vector<uint8_t> bytes = Read(path);
        return {bytes.begin(), bytes.end()};
    }
    // Runs qorvhost with what it prints on stdout and on stderr kept apart; the exit code.
    int HostApart(const std::string& args, std::string* out, std::string* err) {
        // Both files are truncated by each run's redirection, so a case sees only its own output.
        // The paths are quoted here for the shell, while args goes in as it stands: callers quote
        // the paths they pass.
        const std::string outPath = root + "/stdout.txt", errPath = root + "/stderr.txt";
        const int status = std::system(("'" + TestBinDir() + "/qorvhost' --root '" + root + "' " +
                                        args + " >'" + outPath + "' 2>'" + errPath + "'")
                                           .c_str());
        *out = Text(outPath);
        *err = Text(errPath);
        // std::system gives a wait status, not an exit code. A host ended by a signal yields -1,
        // which no expected code equals.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Refused statements fail the command: exit code 1, each reason and the count on stderr, the
// summary on stdout; a description taken whole exits 0 with nothing on stderr.
TEST_F(CompileCommand, RefusedStatementsFailTheCommand) {
    struct Case {
        const char* name;
        const char* text;
        int code;
        std::vector<std::string> errors; // each a line of stderr, in order
        const char* summary;
    };
    const Case cases[] = {
        {"clean.qdf", "*FileVersion: 1\n*Judge 1=One: 1\n", 0, {}, "2 statements read, 0 rejected"},
        {"judge.qdf",
         "*Judge 1=Bad: NoSuchWord\n*FileVersion: 1\n",
         1,
         {"Judge 1=Bad on line 1 is refused: \"NoSuchWord\" names no settings key, option "
          "value or earlier Judge",
          "1 of 2 statements were refused"},
         "2 statements read, 1 rejected"},
        {"warning.qdf",
         "*Transact 1=Open: { { NULL ShowNothing } }\n",
         0,
         {"warning: line 1: Transact 1=Open names the action \"ShowNothing\", which no Action "
          "before it defines: the row runs no action"},
         "1 statements read, 0 rejected"},
        {"rule.qdf",
         "*Transact 1=Open: { { NULL ShowNothing } }\n*OpenUI *NoSuchKey: PickOne\n",
         1,
         {"warning: line 1: Transact 1=Open names the action \"ShowNothing\", which no Action "
          "before it defines: the row runs no action",
          "OpenUI *NoSuchKey on line 2 is refused: it names no setting",
          "1 of 2 statements were refused"},
         "2 statements read, 1 rejected"},
        // Each refused statement by its line and why: what the reader cannot read, a keyword no
        // statement has, what a handler refuses.
        {"refused.qdf",
         "*FileVersion: 1\n*OpenUI *KMD_dmCopies: Numeric\n*OpenUI *KMD_dmColor: PickOne\n"
         "*CloseUI: *KMD_dmCopies\n*OpenUI KMD_dmColor: PickOne\n*Color/Depth 8: x\n"
         "*Paper Size A4\n*Item 0: { { A 1 } }\n*Alert 2: { { A\n*Judge 3: \"(\"\n"
         "*CommandString 4: none\n*Alert 5: { }\n",
         1,
         {"OpenUI *KMD_dmColor on line 3 is refused: the block of another setting is still open",
          "OpenUI KMD_dmColor on line 5 is refused: its setting must follow an asterisk",
          "Color/Depth 8 on line 6 is refused: no statement has that keyword",
          "Paper Size on line 7 is refused: no colon follows its words",
          "Item 0 on line 8 is refused: its number is missing or 0",
          "Alert 2 on line 9 is refused: its value has a parenthesis inside quotes",
          "CommandString 4 on line 11 is refused: its value holds no quoted text",
          "7 of 11 statements were refused"},
         "11 statements read, 7 rejected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Write(c.name, c.text), image = root + "/out.bcs";
        // The cases share one image path; without this the existence check below could be met by
        // the image of an earlier case.
        std::filesystem::remove(image);
        std::string out, err;
        EXPECT_EQ(HostApart("compile '" + input + "' -o '" + image + "'", &out, &err), c.code);
        std::string want;
        for (const std::string& line : c.errors)
            want += "qorvhost compile: " + input + ": " + line + "\n";
        // The whole of stderr is compared, so an extra, missing or reordered line fails, and a
        // clean description must print nothing there.
        EXPECT_EQ(err, want);
        EXPECT_NE(out.find(input + ": " + c.summary + "; image of "), std::string::npos) << out;
        EXPECT_TRUE(std::filesystem::exists(image)); // the image of what was taken, to look at
    }
}

TEST_F(CompileCommand, WritesTheImageAndCounts) {
    // Two statements: one taken, one refused (an OpenUI of no key).
    std::string text = "*FileVersion: 9.00\n*OpenUI *NoSuchKey: PickOne\n";
    std::string input = Write("small.qdf", text), image = root + "/small.bcs";
    std::string out;
    ASSERT_EQ(Host("compile '" + input + "' -o '" + image + "'", &out), 1) << out;
    EXPECT_NE(out.find("2 statements read, 1 rejected; image of 15952 bytes"), std::string::npos)
        << out;
    // With its only OpenUI refused, the description leaves an image that is zero except for the
    // version and the total size.
    std::vector<uint8_t> want(15952, 0);
    const char16_t version[] = u"9.00";
    // Eight bytes are the four UTF-16 units of "9.00"; the zeros already there end the string.
    std::memcpy(want.data(), version, 8);
    want[32] = 0x50; // total size 15,952 = 0x3E50
    want[33] = 0x3E;
    // Comparing every byte also requires the word at offset 36 to be 0, where a cached BCS file
    // carries its table signature.
    EXPECT_EQ(Read(image), want);
    EXPECT_FALSE(std::filesystem::exists(image + ".tmp"));

    // The model compiles to the bytes the compiler makes in process.
    std::string model = TestSourceDir() + "/models/QK7700ZP.QDF";
    std::string modelText;
    {
        std::vector<uint8_t> bytes = Read(model);
        modelText.assign(bytes.begin(), bytes.end());
    }
    size_t size = 0;
    void* block = DescBuildImage(DescParseBuffer(modelText.data(), modelText.size()), &size);
    ASSERT_NE(block, nullptr);
    // The bytes are copied out because the block is freed before the command runs; size stays in
    // use for the expected summary.
    std::vector<uint8_t> compiled(static_cast<uint8_t*>(block),
                                  static_cast<uint8_t*>(block) + size);
    DescFree(block);
    out.clear();
    ASSERT_EQ(Host("compile '" + model + "' -o '" + image + "'", &out), 0) << out;
    // The space before the 0 keeps a count such as "10 rejected" from matching.
    EXPECT_NE(out.find(" 0 rejected; image of " + std::to_string(size) + " bytes"),
              std::string::npos)
        << out;
    // The path still held the small image from the first half, so this also shows that an existing
    // image is replaced in full.
    EXPECT_EQ(Read(image), compiled);
}

TEST_F(CompileCommand, ClearErrors) {
    std::string empty = Write("empty.qdf", "");
    std::string good = Write("good.qdf", "*FileVersion: 1\n");
    struct Case {
        std::string args;
        int code;
        std::string message;
    };
    // Wrong usage exits with 2, a file that cannot be used with 1. The second input is a
    // directory, which must be reported like a missing file. The last case has a sound
    // description, so only the output path can make it fail.
    const Case cases[] = {
        {"compile", 2, "usage: qorvhost compile DESCRIPTION [-o IMAGE]"},
        {"compile '" + root + "/none.qdf'", 1, "cannot read '" + root + "/none.qdf'"},
        {"compile '" + root + "'", 1, "cannot read '" + root + "'"},
        {"compile '" + empty + "'", 1, "is empty"},
        {"compile '" + good + "' -o '" + root + "/no/such/folder/x.bcs'", 1,
         "cannot write '" + root + "/no/such/folder/x.bcs'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(Host(c.args, &out), c.code);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // The failed write must not have created the missing folders on the way to its output path.
    EXPECT_FALSE(std::filesystem::exists(root + "/no"));
}

} // namespace
