// A program's duplex, media and custom size fields, given to `set` or to one job, reach the job
// as a program's device mode puts them: the device mode's own copies of them are made again from
// the settings behind them whenever it is stored, and were dropped there.
#include "tests/support/host_fixture.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

class ProgramFields : public HostWorld {
  protected:
    const std::string printer = "Program";
    std::string job;

    void SetUp() override {
        HostWorld::SetUp();
        job = root + "/job.qorv";
        std::string out;
        ASSERT_EQ(Host("--admin install QK7700 " + printer, &out), 0) << out;
    }
    // The bytes of a blank page's job, printed with `args` added to the print command.
    std::string PrintedBytes(const std::string& args) {
        std::string out;
        EXPECT_EQ(Host("print " + printer + " --blank 1 -o '" + job + "'" + args, &out), 0)
            << out;
        std::ifstream in(job, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ProgramFields, DuplexAndMediaGivenAsDeviceModeFieldsArePrinted) {
    const struct {
        const char* fields;
        const char* lines; // the page-start lines from the media type on
    } cases[] = {
        // The short edge of a portrait page is its top, the long edge its side; the long edge
        // of a landscape page is its top.
        {"dmDuplex=3",
         "@PJL SET MEDIATYPE = PLAIN \r\n@PJL SET ORIENTATION = PORTRAIT \r\n"
         "@PJL SET DUPLEX = ON \r\n@PJL SET BINDING = TOP \r\n"},
        {"dmDuplex=2",
         "@PJL SET MEDIATYPE = PLAIN \r\n@PJL SET ORIENTATION = PORTRAIT \r\n"
         "@PJL SET DUPLEX = ON \r\n@PJL SET BINDING = LEFT \r\n"},
        {"dmOrientation=2 dmDuplex=2",
         "@PJL SET MEDIATYPE = PLAIN \r\n@PJL SET ORIENTATION = LANDSCAPE \r\n"
         "@PJL SET DUPLEX = ON \r\n@PJL SET BINDING = TOP \r\n"},
        {"dmMediaType=258",
         "@PJL SET MEDIATYPE = RECYCLED \r\n@PJL SET ORIENTATION = PORTRAIT \r\n"
         "@PJL SET DUPLEX = OFF \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        std::string out;
        std::string forJob;
        for (size_t at = 0; at != std::string::npos;) {
            const size_t next = std::string(c.fields).find(' ', at);
            forJob += " --set " + std::string(c.fields).substr(at, next - at);
            at = next == std::string::npos ? next : next + 1;
        }
        // One job's fields, then the same fields stored for every job.
        std::string bytes = PrintedBytes(forJob);
        EXPECT_NE(bytes.find(c.lines), std::string::npos) << bytes.substr(0, 1400);
        ASSERT_EQ(Host("--admin set " + printer + " " + c.fields, &out), 0) << out;
        bytes = PrintedBytes("");
        EXPECT_NE(bytes.find(c.lines), std::string::npos) << bytes.substr(0, 1400);
        // Back to one-sided plain paper for the next case.
        ASSERT_EQ(Host("--admin set " + printer + " dmDuplex=1 dmMediaType=257 dmOrientation=1",
                       &out),
                  0)
            << out;
        bytes = PrintedBytes("");
        EXPECT_NE(bytes.find("@PJL SET MEDIATYPE = PLAIN \r\n@PJL SET ORIENTATION = PORTRAIT "
                             "\r\n@PJL SET DUPLEX = OFF \r\n"),
                  std::string::npos)
            << bytes.substr(0, 1400);
    }
}

// A custom size given in tenths of a millimetre is the size of the pages printed: 150 x 200 mm
// at 600 dpi is 3543 x 4724 dots. A size the printer cannot take is refused in the field's unit.
TEST_F(ProgramFields, ACustomSizeGivenAsDeviceModeFieldsIsThePrintedPage) {
    const std::string fields = "dmPaperSize=256 dmPaperLength=2000 dmPaperWidth=1500";
    std::string out;
    // One job's size, then the same size stored for every job.
    for (const std::string stored : {"", "stored"}) {
        SCOPED_TRACE(stored);
        if (!stored.empty()) {
            ASSERT_EQ(Host("--admin set " + printer + " " + fields, &out), 0) << out;
        }
        PrintedBytes(stored.empty() ? " --set dmPaperSize=256 --set dmPaperLength=2000 --set "
                                      "dmPaperWidth=1500"
                                    : "");
        ASSERT_EQ(Host("decode '" + job + "'", &out), 0) << out;
        EXPECT_NE(out.find("@PJL SET PAPER = CUSTOM"), std::string::npos) << out;
        EXPECT_NE(out.find("page begin: 3543 x 4724 dots, 600 x 600 dpi"), std::string::npos)
            << out;
    }
    ASSERT_EQ(Host("devmode " + printer, &out), 0) << out;
    EXPECT_NE(out.find("dmPaperLength        2000\n"), std::string::npos) << out;
    EXPECT_EQ(Host("--admin set " + printer + " dmPaperWidth=100", &out), 2) << out;
    EXPECT_NE(out.find("dmPaperWidth=100 is out of range (900-3050)"), std::string::npos) << out;
}

// The media type locked by the administrator is not changed through the device mode's field.
TEST_F(ProgramFields, ALockedMediaTypeRefusesTheDeviceModesField) {
    std::string out;
    ASSERT_EQ(Host("--admin lock " + printer + " rdmMediaType=DMMEDIA_THICK1", &out), 0) << out;
    EXPECT_EQ(Host("--admin set " + printer + " dmMediaType=258", &out), 2) << out;
    EXPECT_NE(out.find("dmMediaType is locked by the administrator; nothing changed"),
              std::string::npos)
        << out;
    EXPECT_NE(PrintedBytes("").find("@PJL SET MEDIATYPE = THICK1 \r\n"), std::string::npos);
}

} // namespace
