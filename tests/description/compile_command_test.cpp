// qorvhost compile DESCRIPTION [-o IMAGE]: the image it writes is the compiler's, it counts
// read and rejected statements, and it fails clearly without leaving a partial image.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/description/desc_parse.h"
#include "common/description/desc_sys.h"
#include "tests/support/host_fixture.h"

namespace {

class CompileCommand : public HostWorld {
  protected:
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = root + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::vector<uint8_t> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(CompileCommand, WritesTheImageAndCounts) {
    // Two statements: one taken, one refused (an OpenUI of no key).
    std::string text = "*FileVersion: 9.00\n*OpenUI *NoSuchKey: PickOne\n";
    std::string input = Write("small.qdf", text), image = root + "/small.bcs";
    std::string out;
    ASSERT_EQ(Host("compile '" + input + "' -o '" + image + "'", &out), 0) << out;
    EXPECT_NE(out.find("2 statements read, 1 rejected; image of 15952 bytes"), std::string::npos)
        << out;
    std::vector<uint8_t> want(15952, 0);
    const char16_t version[] = u"9.00";
    std::memcpy(want.data(), version, 8);
    want[32] = 0x50; // total size 15,952 = 0x3E50
    want[33] = 0x3E;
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
    std::vector<uint8_t> compiled(static_cast<uint8_t*>(block),
                                  static_cast<uint8_t*>(block) + size);
    DescFree(block);
    out.clear();
    ASSERT_EQ(Host("compile '" + model + "' -o '" + image + "'", &out), 0) << out;
    EXPECT_NE(out.find(" 0 rejected; image of " + std::to_string(size) + " bytes"),
              std::string::npos)
        << out;
    EXPECT_EQ(Read(image), compiled);
}

TEST_F(CompileCommand, SaysWhyARuleIsRefused) {
    std::string input = Write("rule.qdf", "*Transact 1=Open: { { NULL ShowNothing } }\n");
    std::string out;
    ASSERT_EQ(Host("compile '" + input + "'", &out), 0) << out;
    EXPECT_NE(out.find("qorvhost compile: " + input +
                       ": Transact 1=Open names the action \"ShowNothing\", which no Action "
                       "before it defines\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("1 statements read, 1 rejected"), std::string::npos) << out;
}

TEST_F(CompileCommand, ClearErrors) {
    std::string empty = Write("empty.qdf", "");
    std::string good = Write("good.qdf", "*FileVersion: 1\n");
    struct Case {
        std::string args;
        int code;
        std::string message;
    };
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
    EXPECT_FALSE(std::filesystem::exists(root + "/no"));
}

} // namespace
