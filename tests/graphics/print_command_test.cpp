// qorvhost print and decode: a job of empty pages written whole or not at all, and read back.
#include "tests/support/host_fixture.h"

#include "win/winfile.h"
#include "win/winini.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>
#include <fstream>

namespace {

// Printing is a plain user's work, on a printer its administrator has set up.
class PrintCommand : public HostWorld {
  protected:
    void SetUp() override {
        HostWorld::SetUp();
        if (!HasFatalFailure())
            SetUpPrinterData();
    }
};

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

TEST_F(PrintCommand, PrintsADocumentWithJobSettingsAndDrawsItsPages) {
    std::string pdf = root + "/square.pdf";
    cairo_surface_t* s = cairo_pdf_surface_create(pdf.c_str(), 420, 595);
    cairo_t* cr = cairo_create(s);
    cairo_rectangle(cr, 50, 50, 100, 100);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    std::string out;
    std::string job = root + "/square.qorv";
    // A setting of this job only: the paper; the printer's own settings stay as they are.
    ASSERT_EQ(
        Host("print 'ZOPRA QK7700 QORV' '" + pdf + "' --set KMD_dmPaperSize=DMPAPER_A5", &out), 0)
        << out;
    ASSERT_TRUE(std::filesystem::exists(pdf + ".qorv"));
    ASSERT_EQ(Host("decode '" + pdf + ".qorv'", &out), 0) << out;
    EXPECT_NE(out.find("PAPER = A5"), std::string::npos) << out;
    EXPECT_NE(out.find("path of lines (fill winding, closed)"), std::string::npos) << out;
    ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' '" + pdf + "' -o '" + job + "'", &out), 0) << out;
    ASSERT_EQ(Host("decode '" + job + "'", &out), 0) << out;
    EXPECT_NE(out.find("PAPER = A4"), std::string::npos) << out;
    std::filesystem::remove(job);
    ASSERT_EQ(Host("decode '" + pdf + ".qorv' --png '" + root + "/pages'", &out), 0) << out;
    EXPECT_TRUE(std::filesystem::exists(root + "/pages/page-001.png"));
    // A setting that does not exist prints nothing.
    EXPECT_EQ(Host("print 'ZOPRA QK7700 QORV' '" + pdf + "' -o '" + job + "' --set NoSuch=1", &out),
              2);
    EXPECT_FALSE(std::filesystem::exists(job));
}

} // namespace

namespace {

TEST_F(PrintCommand, EscapesGoToTheJobAndAResetCarriesItOver) {
    std::string out;
    std::string job = root + "/reset.qorv";
    ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 3 -o '" + job +
                       "' --escape 20 --escape 17=5 --escape 42 --reset-at 2",
                   &out),
              0)
        << out;
    EXPECT_EQ(Line(out, "escape 20:"), "escape 20: 1 \"QORV\"");
    EXPECT_EQ(Line(out, "escape 17:"), "escape 17: 1 (5 copies)");
    EXPECT_EQ(Line(out, "escape 42:"), "escape 42: 1 printable 4761 x 6816, offset 0, 0");
    EXPECT_EQ(Line(out, "device reset"), "device reset before page 2");
    EXPECT_EQ(Line(out, "printed"), "printed 3 pages on ZOPRA QK7700 QORV (job 1): " +
                                        std::to_string(std::filesystem::file_size(job)) +
                                        " bytes to " + job);
    // The job starts again on the new device (its page count goes on): two job starts, three
    // pages.
    ASSERT_EQ(Host("decode '" + job + "'", &out), 0) << out;
    size_t starts = 0, pages = 0;
    for (size_t at = out.find("job start (243), 1"); at != std::string::npos;
         at = out.find("job start (243), 1", at + 1))
        ++starts;
    for (size_t at = out.find("page begin"); at != std::string::npos;
         at = out.find("page begin", at + 1))
        ++pages;
    EXPECT_EQ(starts, 2u);
    EXPECT_EQ(pages, 3u);
}

TEST_F(PrintCommand, BandingAsTheSettingsChooseAndBadOptionsAreRefused) {
    std::string out;
    std::string job = root + "/bands.qorv";
    ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 1 -o '" + job +
                       "' --set rdmImagePrint=1 --set dmColor=DMCOLOR_MONOCHROME "
                       "--set rdmColorProcess=1",
                   &out),
              0)
        << out;
    EXPECT_EQ(Line(out, "printing on"), "printing on ZOPRA QK7700 QORV: banding, metafile");
    ASSERT_EQ(Host("decode '" + job + "'", &out), 0) << out;
    EXPECT_NE(out.find("32 image: 0, 0 - 4761, 544 from 4761 x 544 pixels, 1 bits, palette"),
              std::string::npos);
    for (const char* bad : {"--reset-at 1", "--reset-at x", "--escape", "--escape 0",
                            "--escape 70000=1", "--escape x=1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(
            Host(std::string("print 'ZOPRA QK7700 QORV' --blank 1 -o '") + job + "' " + bad, &out),
            2);
    }
}

} // namespace

namespace {

// The copy count reaches the driver as the 32 bits a program sends (-1 is 0xFFFFFFFF, which
// the driver takes as its most); a count that is not a number is refused, never sent as 0.
TEST_F(PrintCommand, ACopyCountEscapeCarriesTheNumberGiven) {
    const std::string job = root + "/copies.qorv";
    const struct {
        const char* escape;
        int code;
        const char* answer;
    } cases[] = {
        {"17=-1", 0, "escape 17: 1 (999 copies)"},
        {"17=0", 0, "escape 17: 1 (1 copies)"},
        {"17=4294967295", 0, "escape 17: 1 (999 copies)"},
        {"17=12", 0, "escape 17: 1 (12 copies)"},
        {"17=x", 2, ""},
        {"17=4294967296", 2, ""},
        {"8=70000", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escape);
        std::string out;
        EXPECT_EQ(
            Host("print 'ZOPRA QK7700 QORV' --blank 1 -o '" + job + "' --escape " + c.escape, &out),
            c.code)
            << out;
        if (c.code == 0) {
            EXPECT_EQ(Line(out, "escape 17:"), c.answer);
        }
    }
}

} // namespace
