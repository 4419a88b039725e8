// qorvhost print and decode: a job of empty pages written whole or not at all, and read back;
// jobs leave the queue once written, damaged and oversized documents are reported.
#include "tests/support/host_fixture.h"

#include "host/decode/job_decode.h"
#include "host/decode/page_render.h"
#include "win/winfile.h"
#include "win/winini.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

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

// Pages are written as they end: a job cut inside its third page leaves the first two drawn,
// the third not begun, and is refused at the cut.
TEST_F(PrintCommand, DecodeWritesThePagesBeforeTheDamage) {
    std::string out;
    std::string job = root + "/three.bin";
    ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 3 -o '" + job + "'", &out), 0) << out;
    ASSERT_EQ(Host("decode '" + job + "'", &out), 0) << out;
    size_t third = std::string::npos;
    for (int page = 0; page < 3; ++page)
        third = out.find("96 page begin", third + 1);
    ASSERT_NE(third, std::string::npos) << out;
    // Half the third page's begin record: its line starts with its offset.
    size_t cut = std::stoul(out.substr(out.rfind('\n', third) + 1, 10), nullptr, 16) + 8;
    std::filesystem::resize_file(job, cut);
    EXPECT_EQ(Host("decode '" + job + "' --png '" + root + "/pages'", &out), 1);
    EXPECT_NE(out.find("is damaged at offset"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(root + "/pages/page-001.png"));
    EXPECT_TRUE(std::filesystem::exists(root + "/pages/page-002.png"));
    EXPECT_FALSE(std::filesystem::exists(root + "/pages/page-003.png"));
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

// A reset asked before a page the document does not have fails the job, which is abandoned: the
// job was printed without it and the run answered 0.
TEST_F(PrintCommand, AResetBeyondTheLastPageFailsTheJob) {
    const std::string job = root + "/late.qorv";
    const std::string text = root + "/one.txt";
    std::ofstream(text) << "one line\n";
    const struct {
        std::string input;
        std::string said;
    } cases[] = {
        {"--blank 2", "no page 3 to reset the device before (the document has 2 pages)"},
        {"'" + text + "'", "no page 3 to reset the device before (the document has 1 page)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::string out;
        EXPECT_EQ(
            Host("print 'ZOPRA QK7700 QORV' " + c.input + " -o '" + job + "' --reset-at 3", &out),
            1)
            << out;
        EXPECT_EQ(Line(out, "qorvhost print:"),
                  "qorvhost print: the job was abandoned: " + c.said + "; nothing was written");
        EXPECT_FALSE(std::filesystem::exists(job));
    }
}

// A text file is UTF-8 text: one in another encoding (Latin-1 here, or cut inside a character)
// is refused, naming the first stray byte, and nothing is written. It printed its letters as
// replacement marks and answered 0.
TEST_F(PrintCommand, ATextFileThatIsNotUtf8IsRefused) {
    const std::string job = root + "/text.qorv";
    const std::string text = root + "/latin1.txt";
    const struct {
        std::string bytes, said;
    } cases[] = {
        {"Gr\xFC\xDF\n", "(byte 0xFC at offset 2)"},
        {"Gr\xC3\xBC\xC3", "(byte 0xC3 at offset 4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::ofstream(text, std::ios::binary | std::ios::trunc) << c.bytes;
        std::string out;
        EXPECT_EQ(Host("print 'ZOPRA QK7700 QORV' '" + text + "' -o '" + job + "'", &out), 1)
            << out;
        EXPECT_EQ(Line(out, "qorvhost print:"),
                  "qorvhost print: the job was abandoned: cannot read the document: " + text +
                      " is not UTF-8 text " + c.said + "; nothing was written");
        EXPECT_FALSE(std::filesystem::exists(job));
    }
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

namespace {

// The spooled data files under the root and the job records in its state files.
std::vector<std::string> SpooledJobs(const std::string& root) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = e.path().string();
        if (e.path().extension() == ".spl")
            found.push_back(path);
        if (e.path().extension() == ".ini") {
            std::ifstream in(path);
            for (std::string line; std::getline(in, line);)
                if (line.rfind("[job ", 0) == 0)
                    found.push_back(path + " " + line);
        }
    }
    return found;
}

// A PDF of pages of the given sizes in points, a square on each.
std::string PagesPdf(const std::string& path, const std::vector<std::pair<double, double>>& sizes) {
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), sizes[0].first, sizes[0].second);
    cairo_t* cr = cairo_create(s);
    for (auto [w, h] : sizes) {
        cairo_pdf_surface_set_size(s, w, h);
        cairo_rectangle(cr, 50, 50, 100, 100);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    return path;
}

// A job is written out and then leaves the queue, its data and its records; so does one that
// is abandoned. The job's file, the queue's data file given its name where both lie on one file
// system, replaces an older one and is the job's alone, readable by all.
TEST_F(PrintCommand, APrintedOrAbandonedJobLeavesTheQueue) {
    std::string out;
    const std::string dir = root + "/jobs";
    std::filesystem::create_directory(dir);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 2 -o '" + dir + "/job.bin'", &out), 0)
            << out;
        EXPECT_EQ(SpooledJobs(root), std::vector<std::string>{});
        struct stat st {};
        ASSERT_EQ(::stat((dir + "/job.bin").c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        EXPECT_NE(out.find(std::to_string(st.st_size) + " bytes"), std::string::npos) << out;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    }
    // Job ids go on: the second job was job 2.
    EXPECT_NE(out.find("(job 2)"), std::string::npos) << out;
    CreateDirectoryW(u"C:\\QorvStandIn", nullptr);
    WritePrivateProfileStringW(u"Output", u"FailAt", u"500", u"C:\\QorvStandIn\\qorvout.ini");
    EXPECT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 1 -o '" + root + "/failed.bin'", &out), 1);
    EXPECT_EQ(SpooledJobs(root), std::vector<std::string>{});
}

// A job whose output cannot be written fails, saying why, and leaves the queue: nothing is left
// of it there, nor beside the output.
TEST_F(PrintCommand, AJobItsOutputCannotTakeFailsAndLeavesTheQueue) {
    const std::string dir = root + "/out";
    std::filesystem::create_directory(dir);
    std::ofstream(dir + "/file") << "a file";
    const struct Case {
        std::string output, why;
    } cases[] = {
        {dir + "/missing/job.bin", "No such file or directory"},
        {dir + "/file/job.bin", "Not a directory"},
        {dir, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::string out;
        EXPECT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 1 -o '" + c.output + "'", &out), 1);
        EXPECT_NE(out.find("qorvhost print: cannot write '" + c.output + "': " + c.why +
                           "; the job was taken out of the queue, nothing was written"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("printed "), std::string::npos) << out;
        EXPECT_EQ(SpooledJobs(root), std::vector<std::string>{});
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    }
}

// The job's bytes reach the output whole, whether it is a file (replaced, nothing left beside
// it) or a pipe (written to), and the job leaves the queue either way.
TEST_F(PrintCommand, TheJobGoesWholeIntoAFileOrAPipe) {
    const std::string dir = root + "/out";
    std::filesystem::create_directories(dir);
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "file");
        const std::string job = dir + (pipe ? "/job.pipe" : "/job.bin");
        std::optional<PipeReader> reader;
        if (pipe) {
            ASSERT_EQ(::mkfifo(job.c_str(), 0600), 0);
            reader.emplace(job);
        } else {
            // An older job there is replaced.
            std::string older;
            ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 1 -o '" + job + "'", &older), 0)
                << older;
        }
        std::string out;
        const int exit = Host("print 'ZOPRA QK7700 QORV' --blank 2 -o '" + job +
                                  "' --set rdmImagePrint=1 --set dmColor=DMCOLOR_MONOCHROME "
                                  "--set rdmColorProcess=1",
                              &out);
        const std::string received = pipe ? reader->Bytes() : "";
        ASSERT_EQ(exit, 0) << out;
        const size_t at = out.find("): ");
        ASSERT_NE(at, std::string::npos) << out;
        const uintmax_t size = std::stoull(out.substr(at + 3));
        EXPECT_GT(size, 8000000u); // two pages of 1-bit bands
        if (pipe) {
            EXPECT_EQ(received.size(), size);
            EXPECT_TRUE(std::filesystem::is_fifo(job));
        } else {
            EXPECT_EQ(std::filesystem::file_size(job), size);
        }
        EXPECT_EQ(SpooledJobs(root), std::vector<std::string>{});
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

// A document whose pages cannot be read is refused; one MuPDF can repair prints, and says so.
TEST_F(PrintCommand, ADamagedDocumentIsRefusedOrPrintedAsRepaired) {
    std::string whole;
    {
        std::string pdf = PagesPdf(root + "/whole.pdf", {{595, 842}, {595, 842}});
        std::ifstream in(pdf, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t xref = whole.rfind("xref");
    const size_t pages = whole.find("/Type /Pages");
    ASSERT_NE(xref, std::string::npos);
    ASSERT_NE(pages, std::string::npos);
    // Cut short before the page tree's object.
    const std::string cut = whole.substr(0, whole.rfind("endobj", pages) + 7);
    std::string garbled = whole;
    garbled.replace(garbled.find("/Kids", pages), 5, "/Kidz");
    struct Case {
        const char* name;
        std::string bytes;
        int exit;
        const char* says;
    } cases[] = {
        {"cut", cut, 1, "cannot read the document: it is damaged and no page of it can be read"},
        {"garbled", garbled, 1, "malformed page tree"},
        {"no-xref", whole.substr(0, xref), 0,
         "the document is damaged: printing what could be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pdf = root + "/" + c.name + ".pdf", job = pdf + ".qorv";
        std::ofstream(pdf, std::ios::binary) << c.bytes;
        std::string out;
        EXPECT_EQ(Host("print 'ZOPRA QK7700 QORV' '" + pdf + "'", &out), c.exit) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(std::filesystem::exists(job), c.exit == 0);
        if (c.exit == 0) {
            EXPECT_NE(out.find("printed 2 pages"), std::string::npos) << out;
        }
    }
}

// A page larger than the paper that fits it turned is turned; one that fits neither way is
// printed cut, and the output says so for that page only.
TEST_F(PrintCommand, APageLargerThanThePaperIsReportedByItsNumber) {
    std::string pdf =
        PagesPdf(root + "/sizes.pdf", {{595.28, 841.89}, {841.89, 595.28}, {595, 842}, {612, 792}});
    std::string out;
    ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' '" + pdf + "'", &out), 0) << out;
    EXPECT_EQ(Line(out, "page 2 "),
              "page 2 (297 x 210 mm) is turned to fit the paper (210 x 297 mm)");
    EXPECT_EQ(Line(out, "page 4 "),
              "page 4 (216 x 279 mm) is larger than the paper (210 x 297 mm): what lies outside "
              "the paper is cut");
    EXPECT_EQ(Line(out, "page 1 "), "(none)");
    EXPECT_EQ(Line(out, "page 3 "), "(none)");
}

// The job's pages drawn back from its records.
std::vector<PageImage> DrawnPages(const std::string& job) {
    std::ifstream in(job, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<PageImage> pages;
    std::string error;
    EXPECT_TRUE(RenderJobPages(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &pages,
                               &error))
        << error;
    return pages;
}

// The smallest rectangle holding every pixel that is not white, right and bottom inclusive.
RECT InkedBox(const PageImage& page) {
    RECT box{page.width, page.height, -1, -1};
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const uint8_t* p = page.rgb.data() + (size_t(y) * page.width + x) * 3;
            if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF)
                continue;
            box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                   std::max<LONG>(box.right, x), std::max<LONG>(box.bottom, y)};
        }
    return box;
}

void ExpectBox(const RECT& got, const RECT& want) {
    // A pixel either way for the rounding of points to pixels.
    EXPECT_NEAR(got.left, want.left, 2);
    EXPECT_NEAR(got.top, want.top, 2);
    EXPECT_NEAR(got.right, want.right, 2);
    EXPECT_NEAR(got.bottom, want.bottom, 2);
}

// A portrait page printed on landscape paper is turned a quarter anticlockwise, as a print
// dialog turns it, and comes out whole: its top-left square at the paper's bottom left, the
// bar near its bottom edge at the paper's right. It was printed upright and its bottom third
// cut, the bar lost.
TEST_F(PrintCommand, APortraitPageOnLandscapePaperIsTurnedWhole) {
    const std::string pdf = root + "/portrait.pdf", job = root + "/portrait.qorv";
    cairo_surface_t* s = cairo_pdf_surface_create(pdf.c_str(), 595.28, 841.89);
    cairo_t* cr = cairo_create(s);
    cairo_rectangle(cr, 50, 50, 100, 100);
    cairo_rectangle(cr, 100, 700, 400, 60);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    std::string out;
    ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' '" + pdf + "' -o '" + job +
                       "' --set dmOrientation=DMORIENT_LANDSCAPE",
                   &out),
              0)
        << out;
    EXPECT_EQ(Line(out, "page 1 "),
              "page 1 (210 x 297 mm) is turned to fit the paper (297 x 210 mm)");
    EXPECT_EQ(out.find("cut"), std::string::npos) << out;
    std::vector<PageImage> pages = DrawnPages(job);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, 6816);
    EXPECT_EQ(pages[0].height, 4761);
    // At 600 dpi a point is 25/3 pixels; the page's x runs up the paper from 595.28 points,
    // and the printable area starts 100 pixels into the paper either way.
    ExpectBox(InkedBox(pages[0]), {317, 694, 6232, 4443});
}

// --fit shrinks a page larger than the printable area into it, its proportions kept, centred,
// turned where that keeps it larger; without it a page larger than the paper either way is
// cut. Each page is filled whole, so what is inked is where the page went.
TEST_F(PrintCommand, FitShrinksAPageIntoThePrintableArea) {
    const struct {
        const char* name;
        double width, height; // points
        const char* options;
        const char* said;
        RECT inked;
    } cases[] = {
        {"letter",
         612,
         792,
         "--fit",
         "page 1 (216 x 279 mm) is shrunk to 93% to fit the printable area (202 x 289 mm)",
         {0, 327, 4760, 6488}},
        {"a3-landscape",
         1190.55,
         841.89,
         "--fit",
         "page 1 (420 x 297 mm) is turned and shrunk to 67% to fit the printable area "
         "(202 x 289 mm)",
         {0, 42, 4760, 6773}},
        {"a3-cut",
         1190.55,
         841.89,
         "",
         "page 1 (420 x 297 mm) is larger than the paper (210 x 297 mm): what lies outside the "
         "paper is cut",
         {0, 0, 4760, 6815}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = root + "/" + c.name + ".pdf", job = pdf + ".qorv";
        cairo_surface_t* s = cairo_pdf_surface_create(pdf.c_str(), c.width, c.height);
        cairo_t* cr = cairo_create(s);
        cairo_rectangle(cr, 0, 0, c.width, c.height);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
        std::string out;
        ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' '" + pdf + "' " + c.options, &out), 0) << out;
        EXPECT_EQ(Line(out, "page 1 "), c.said);
        std::vector<PageImage> pages = DrawnPages(job);
        ASSERT_EQ(pages.size(), 1u);
        ExpectBox(InkedBox(pages[0]), c.inked);
    }
}

// Each page image carries the job's resolution: a pHYs chunk of 23,622 pixels a metre (600
// dpi) right after the header chunk.
TEST_F(PrintCommand, DecodedPagesCarryTheJobsResolution) {
    std::string out;
    std::string job = root + "/two.bin";
    ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 2 -o '" + job + "'", &out), 0) << out;
    ASSERT_EQ(Host("decode '" + job + "' --png '" + root + "/pages'", &out), 0) << out;
    const std::string phys("\0\0\0\x09pHYs\0\0\x5c\x46\0\0\x5c\x46\x01\x14\x94\x43\x41", 21);
    for (const char* page : {"/pages/page-001.png", "/pages/page-002.png"}) {
        std::ifstream in(root + page, std::ios::binary);
        std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(png.size(), 54u) << page;
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        EXPECT_EQ(png.substr(33, 21), phys) << page;
    }
}

// The resolution a job's settings ask, by the device mode's print quality or by the resolution's
// code, is the one its pages are drawn at and the one its header names (the pages were drawn at
// 600 dpi under a header of 1,200, or the quality asked was dropped).
TEST_F(PrintCommand, TheResolutionAskedIsTheOneThePagesAreDrawnAt) {
    struct Case {
        std::string set;
        const char* header;
        const char* page;
    } const cases[] = {
        {"dmPrintQuality=1200", "@PJL SET RESOLUTION = 1200 ",
         "9521 x 13631 dots, 1200 x 1200 dpi"},
        {"KMD_rdmDstResolutionBoth=RDMRES_1200", "@PJL SET RESOLUTION = 1200 ",
         "9521 x 13631 dots, 1200 x 1200 dpi"},
        {"dmPrintQuality=600", "@PJL SET RESOLUTION = 600 ", "4761 x 6816 dots, 600 x 600 dpi"},
    };
    const std::string job = root + "/job.bin";
    auto expect = [&](const char* header, const char* page) {
        std::string out;
        ASSERT_EQ(Host("decode '" + job + "'", &out), 0) << out;
        EXPECT_NE(out.find(header), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("page begin: ") + page), std::string::npos) << out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        std::string out;
        ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 1 -o '" + job + "' --set " + c.set, &out),
                  0)
            << out;
        expect(c.header, c.page);
    }
    // The printer's own settings, chosen by the code.
    std::string out;
    ASSERT_EQ(Host("--admin set 'ZOPRA QK7700 QORV' KMD_rdmDstResolutionBoth=RDMRES_1200", &out), 0)
        << out;
    ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' --blank 1 -o '" + job + "'", &out), 0) << out;
    expect("@PJL SET RESOLUTION = 1200 ", "9521 x 13631 dots, 1200 x 1200 dpi");
}

// A document protected by a password is refused, the password named as the reason with how to
// give one, and nothing of MuPDF's own said; given on the command line, in a file or on the
// standard input, it prints the page, and a wrong one is refused. A document that only its
// owner's password restricts (printing not allowed) prints, as other readers print it; one
// that is also damaged (cut before its cross-reference table) is repaired and refused or
// printed alike. Each is encrypted by MuPDF's tool, in RC4 and AES of each key length it
// writes.
TEST_F(PrintCommand, APasswordProtectedDocumentPrintsOnlyWithItsPassword) {
    const std::string plain = PagesPdf(root + "/plain.pdf", {{595.28, 841.89}});
    const std::string file = root + "/password.txt";
    std::ofstream(file) << "user secret\n";
    const struct Case {
        const char* name;
        const char* encryption;
        std::string given;
        int exit;
        const char* says;
        bool damaged = false;
    } cases[] = {
        {"none given", "-E rc4-128 -U 'user secret' -O owner", "", 1,
         "qorvhost print: the job was abandoned: the document is protected by a password: give "
         "it with --password-file FILE (- reads it from the standard input) or --password "
         "PASSWORD; nothing was written"},
        {"in a file", "-E aes-256 -U 'user secret' -O owner", "--password-file '" + file + "'", 0,
         "printed 1 page"},
        {"on the standard input", "-E aes-128 -U 'user secret' -O owner",
         "--password-file - < '" + file + "'", 0, "printed 1 page"},
        {"on the command line", "-E rc4-40 -U 'user secret' -O owner", "--password 'user secret'",
         0, "printed 1 page"},
        {"wrong", "-E aes-256 -U 'user secret' -O owner", "--password 'user'", 1,
         "qorvhost print: the job was abandoned: the password given does not open the document; "
         "nothing was written"},
        {"printing restricted by the owner", "-E aes-128 -O owner -P -8", "", 0, "printed 1 page"},
        {"damaged, none given", "-E rc4-128 -U 'user secret' -O owner", "", 1,
         "the document is protected by a password", true},
        {"damaged, given", "-E rc4-128 -U 'user secret' -O owner", "--password 'user secret'", 0,
         "the document is damaged: printing what could be read of it", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = root + "/locked.pdf", job = root + "/locked.qorv";
        std::filesystem::remove(job);
        ASSERT_EQ(std::system(("mutool clean " + std::string(c.encryption) + " '" + plain + "' '" +
                               pdf + "'")
                                  .c_str()),
                  0);
        if (c.damaged) {
            std::ifstream in(pdf, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            std::ofstream(pdf, std::ios::binary) << bytes.substr(0, bytes.rfind("xref"));
        }
        std::string out;
        EXPECT_EQ(Host("print 'ZOPRA QK7700 QORV' '" + pdf + "' -o '" + job + "' " + c.given, &out),
                  c.exit)
            << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("warning"), std::string::npos) << out;
        EXPECT_EQ(out.find("error"), std::string::npos) << out;
        ASSERT_EQ(std::filesystem::exists(job), c.exit == 0);
        if (c.exit != 0)
            continue;
        // The page's square, 50 points from its top-left corner and 100 points wide: at 600 dpi
        // a point is 25/3 pixels, and the printable area starts 100 pixels into the paper.
        std::ifstream in(job, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::string listing;
        JobDamage damage;
        ASSERT_TRUE(DecodeJob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                              &listing, &damage))
            << damage.reason;
        EXPECT_NE(listing.find(" path of lines (fill winding, closed): 316, 316 - 1150, 1150, 1 "
                               "subpath, 3 lines"),
                  std::string::npos)
            << listing;
    }
}

// A password given on the command line is not left in the process list for other users to
// read: while the print waits for its document (a named pipe that nobody writes), the
// process's arguments show the option but not the password.
TEST_F(PrintCommand, APasswordOnTheCommandLineLeavesTheProcessList) {
    const std::string pipe = root + "/waiting.pdf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl((TestBinDir() + "/qorvhost").c_str(), "qorvhost", "--root", root.c_str(), "print",
                "ZOPRA QK7700 QORV", pipe.c_str(), "--password", "user secret", "-o",
                (root + "/out.qorv").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto read = [&](const std::string& name) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Blocked opening the pipe: past reading its arguments.
    for (int i = 0; i < 1000 && read("wchan") != "wait_for_partner"; ++i)
        ::usleep(10000);
    const std::string shown = read("cmdline");
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_NE(shown.find("--password"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
}

// What the document's reader cannot draw is named once a kind, at the first page that leaves
// it out, and the job is not said to be printed: outlined text on two pages in a font whose
// glyphs' outlines cannot be read (DejaVu Sans, its glyph table overwritten).
TEST_F(PrintCommand, WhatThePagesLeaveOutIsNamedOnceAKind) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(font[at])) << 24 | uint32_t(uint8_t(font[at + 1])) << 16 |
               uint32_t(uint8_t(font[at + 2])) << 8 | uint8_t(font[at + 3]);
    };
    const size_t tables = uint8_t(font[4]) << 8 | uint8_t(font[5]);
    bool found = false;
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * i;
        if (font.compare(record, 4, "glyf") == 0) {
            font.replace(u32(record + 8), u32(record + 12), u32(record + 12), '\x7F');
            found = true;
        }
    }
    ASSERT_TRUE(found);
    const std::string broken = root + "/broken.ttf", pdf = root + "/broken.pdf";
    std::ofstream(broken, std::ios::binary) << font;
    std::vector<std::string> pages;
    for (int page = 1; page <= 2; ++page) {
        pages.push_back(root + "/page" + std::to_string(page) + ".txt");
        std::ofstream(pages.back()) << "%%MediaBox 0 0 595 842\n%%Font F1 " << broken
                                    << "\nBT 1 Tr /F1 40 Tf 100 700 Td (Outlined) Tj ET\n";
    }
    ASSERT_EQ(std::system(
                  ("mutool create -o '" + pdf + "' '" + pages[0] + "' '" + pages[1] + "'").c_str()),
              0);
    std::string out;
    const std::string job = root + "/broken.qorv";
    ASSERT_EQ(Host("print 'ZOPRA QK7700 QORV' '" + pdf + "' -o '" + job + "'", &out), 0) << out;
    EXPECT_EQ(Line(out, "page 1: "),
              "page 1: glyphs whose outlines cannot be read from their font are left out");
    EXPECT_EQ(Line(out, "page 2: "), "(none)");
    EXPECT_EQ(Line(out, "2 pages"),
              "2 pages printed with parts left out on ZOPRA QK7700 QORV (job 1): " +
                  std::to_string(std::filesystem::file_size(job)) + " bytes to " + job);
    EXPECT_EQ(out.find("printed 2 pages"), std::string::npos) << out;
}

} // namespace
