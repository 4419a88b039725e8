// qorvhost print and decode: a job of empty pages written whole or not at all, and read back.
#include "tests/support/host_fixture.h"

#include "win/winfile.h"
#include "win/winini.h"

#include <filesystem>
#include <fstream>

namespace {

using PrintCommand = HostWorld;

TEST_F(PrintCommand, PrintsEmptyPagesAndDecodesThem) {
    std::string out;
    std::string job = root + "/job.bin";
    ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 2 -o '" + job + "'", &out), 0) << out;
    ASSERT_EQ(Host("decode '" + job + "'", &out), 0) << out;
    EXPECT_NE(Line(out, "0x00000000  job start (243)"), "(none)");
    size_t pages = 0;
    for (size_t at = out.find("page begin: 4761 x 6816 dots"); at != std::string::npos;
         at = out.find("page begin", at + 1))
        ++pages;
    EXPECT_EQ(pages, 2u);
}

TEST_F(PrintCommand, AJobWhoseOutputFailsWritesNothing) {
    CreateDirectoryW(u"C:\\QorvStandIn", nullptr);
    WritePrivateProfileStringW(u"Output", u"FailAt", u"500", u"C:\\QorvStandIn\\qorvout.ini");
    std::string out;
    std::string job = root + "/job.bin";
    EXPECT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 1 -o '" + job + "'", &out), 1);
    EXPECT_NE(out.find("abandoned"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(job));
}

TEST_F(PrintCommand, DecodeRefusesADamagedStreamWithItsOffset) {
    std::string job = root + "/bad.bin";
    std::ofstream(job, std::ios::binary)
        << std::string("\xf0\0\0\0\0\0\0\0\xf7\0\0\0\x10\0\0\0", 16);
    std::string out;
    EXPECT_EQ(Host("decode '" + job + "'", &out), 1);
    EXPECT_NE(out.find("damaged at offset 0x8"), std::string::npos) << out;
}

} // namespace
