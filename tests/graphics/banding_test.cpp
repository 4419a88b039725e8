// Banding: the band bitmap's size from the page's width, the band loop down the page sending
// every band whole (the last one past the page's bottom, and the empty band after a page of
// whole bands), the
// page started by the band loop for a job spooled as a metafile, and halftoned 1-bit bands.
#include "tests/graphics/graphics_world.h"

#include "common/catalogue/key_ids.h"
#include "gr64/gr_pdev.h"
#include "host/decode/job_decode.h"
#include "host/decode/page_render.h"
#include "host/print/display_list.h"

#include <fstream>
#include <regex>

namespace {

class Banding : public GraphicsWorld {
  protected:
    // A banding device, mono or colour, spooled as a metafile or (with a filter plug-in that
    // forces raw data) as raw data, on the printer's paper or on A6.
    void OpenBanding(bool mono, bool metafile = true, bool a6 = false) {
        std::ofstream(HostPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QORVPLUG.ini"),
                      std::ios::binary)
            << "[iQORVFilter]\r\nCount=" << (metafile ? 0 : 1)
            << "\r\nPluginID0=com.example.pass\r\n[com.example.pass]\r\n"
               "InstallPath=qorvfilt.dll\r\nForceRAW=1\r\n";
        std::vector<std::pair<unsigned, uint64_t>> set = {{Key::rdmImagePrint, 1}};
        if (mono) {
            set.push_back({Key::dmColor, 1});
            set.push_back({Key::rdmColorProcess, 1});
        }
        if (a6)
            set.push_back({Key::dmPaperSize, 70});
        Open(DevmodeWithSettings(set));
    }
    Pdev* Record() { return reinterpret_cast<Pdev*>(qorv::EnginePdev(device)); }
    // The page of the device made `width` x `height` dots, and its band bitmap made again.
    void Page(LONG width, LONG height) {
        Record()->pageWidth = width;
        Record()->pageHeight = height;
        std::string error;
        ASSERT_TRUE(qorv::EngineRenewSurface(device, &error)) << error;
    }
    // The page printed as a document of its own, nothing of it lost, and its job drawn back.
    std::vector<PageImage> PrintAndDraw(const DlPage& page) {
        uint32_t job = 0;
        std::string error;
        DlStats stats;
        std::vector<PageImage> pages;
        EXPECT_TRUE(qorv::EngineStartDoc(device, u"Page", &job, &error) &&
                    DlPrintPage(device, &page, &stats, &error) &&
                    qorv::EngineEndDoc(device, false, &error))
            << error;
        EXPECT_EQ(stats.lost, 0u);
        std::vector<uint8_t> bytes = qorv::EngineJobData(printerName, job);
        EXPECT_TRUE(RenderJobPages(bytes.data(), bytes.size(), &pages, &error)) << error;
        return pages;
    }
    // The image records of a job: "x, y - right, bottom from W x H pixels, B bits".
    std::vector<std::string> Images(const std::vector<uint8_t>& job) {
        std::string listing;
        JobDamage damage;
        EXPECT_TRUE(DecodeJob(job.data(), job.size(), &listing, &damage)) << damage.reason;
        std::vector<std::string> out;
        std::regex image(R"(32 image: ([^,]+, [^ ]+ - [^,]+, \d+) from [^,]+, (\d+) bits)");
        for (std::sregex_iterator it(listing.begin(), listing.end(), image), end; it != end; ++it)
            out.push_back((*it)[1].str() + " " + (*it)[2].str());
        return out;
    }
};

TEST_F(Banding, TheBandHoldsAbout300KBOfOneBitLinesInWholeThirtyTwos) {
    struct Case {
        bool mono;
        LONG width, height;
        LONG bandHeight;
        ULONG format;
    };
    const Case cases[] = {
        {false, 4800, 7000, 544, BMF_24BPP}, // 600 line bytes: 512 lines fit, plus 32
        {true, 4800, 7000, 544, BMF_1BPP},   // the same lines whatever the depth
        {false, 9600, 14000, 288, BMF_24BPP},
        {true, 4761, 6816, 544, BMF_1BPP}, // A4 at 600 dpi: 596 line bytes
        {true, 4800, 300, 300, BMF_1BPP},  // a page lower than a band: the page's height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        OpenBanding(c.mono);
        Page(c.width, c.height);
        SURFOBJ* band = qorv::EngineSurface(device);
        EXPECT_EQ(band->sizlBitmap.cx, c.width);
        EXPECT_EQ(band->sizlBitmap.cy, c.bandHeight);
        EXPECT_EQ(band->iBitmapFormat, c.format);
        EXPECT_EQ(band->fjBitmap & BMF_TOPDOWN, ULONG{BMF_TOPDOWN});
        qorv::EngineClose(device);
        device = nullptr;
    }
}

// Each band goes as the image of its whole rectangle: the last one reaches past the page's
// bottom, and a page of whole bands ends with an empty band at its bottom. The last band was
// cut at the page's bottom and the empty one sent nothing.
TEST_F(Banding, BandsGoDownThePageEachAsItsWholeRectangle) {
    struct Case {
        const char* what;
        LONG height;
        std::vector<LONG> origins; // every band's top as the engine is told it
        std::vector<std::string> images;
    };
    const Case cases[] = {
        {"a last band past the bottom",
         1000,
         {0, 544},
         {"0, 0 - 4800, 544 1", "0, 544 - 4800, 1088 1"}},
        {"whole bands: one more, empty band sends the page",
         1088,
         {0, 544, 1088},
         {"0, 0 - 4800, 544 1", "0, 544 - 4800, 1088 1", "0, 1088 - 4800, 1632 1"}},
        {"one band", 544, {0, 544}, {"0, 0 - 4800, 544 1", "0, 544 - 4800, 1088 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenBanding(true);
        Page(4800, c.height);
        uint32_t job = 0;
        std::string error;
        ASSERT_TRUE(qorv::EngineStartDoc(device, u"Bands", &job, &error)) << error;
        std::vector<LONG> origins;
        ASSERT_TRUE(qorv::EngineStartPage(device, &error)) << error;
        ASSERT_TRUE(qorv::EngineSendPage(device, &error, [&](SURFOBJ*, POINTL origin) {
            origins.push_back(origin.y);
        })) << error;
        ASSERT_TRUE(qorv::EngineEndDoc(device, false, &error)) << error;
        EXPECT_EQ(origins, c.origins);
        EXPECT_EQ(Images(qorv::EngineJobData(printerName, job)), c.images);
        qorv::EngineClose(device);
        device = nullptr;
    }
}

TEST_F(Banding, AMetafileJobsPageIsStartedByTheBandLoopAndComesOutAsARawJobsDoes) {
    std::vector<uint8_t> jobs[2];
    for (int metafile = 0; metafile < 2; ++metafile) {
        SCOPED_TRACE(metafile ? "metafile" : "raw data");
        OpenBanding(true, metafile != 0);
        EXPECT_EQ(qorv::EngineIsBanding(device), true);
        uint32_t job = 0;
        std::string error;
        ASSERT_TRUE(qorv::EngineStartDoc(device, u"Bands", &job, &error)) << error;
        EXPECT_EQ(qorv::EngineIsMetafile(device), metafile != 0);
        for (int page = 0; page < 2; ++page) {
            ASSERT_TRUE(qorv::EngineStartPage(device, &error)) << error;
            // Before the band loop only a raw job's page has been started.
            EXPECT_EQ(Record()->pageNumber, page + (metafile ? 0 : 1));
            ASSERT_TRUE(qorv::EngineSendPage(device, &error)) << error;
            EXPECT_EQ(Record()->pageNumber, page + 1);
            EXPECT_EQ(Record()->pageStartSeen, metafile ? 0u : 1u);
        }
        ASSERT_TRUE(qorv::EngineEndDoc(device, false, &error)) << error;
        jobs[metafile] = qorv::EngineJobData(printerName, job);
        qorv::EngineClose(device);
        device = nullptr;
    }
    EXPECT_FALSE(jobs[0].empty());
    EXPECT_EQ(jobs[0], jobs[1]);
}

// A mono band is halftoned: grey comes out as a share of black dots, black and white as they
// are, and the pattern runs on across a band's edge.
TEST_F(Banding, MonoBandsHalftoneGreyIntoDots) {
    OpenBanding(true);
    const LONG edge = qorv::EngineSurface(device)->sizlBitmap.cy; // where the first band ends
    struct Patch {
        uint32_t colour;
        double black; // share of black dots
    };
    const Patch patches[] = {{0x000000, 1.0}, {0x808080, 0.5}, {0xC0C0C0, 0.25}, {0xFFFFFF, 0.0}};
    DlPage page;
    for (size_t i = 0; i < std::size(patches); ++i) {
        DlItem fill;
        fill.colour = patches[i].colour;
        double left = 200 + 400 * double(i), top = edge - 160;
        fill.path.MoveTo(left, top);
        fill.path.LineTo(left + 320, top);
        fill.path.LineTo(left + 320, top + 320);
        fill.path.LineTo(left, top + 320);
        fill.path.Close();
        page.items.push_back(fill);
    }
    std::vector<PageImage> pages = PrintAndDraw(page);
    ASSERT_EQ(pages.size(), 1u);
    const PageImage& p = pages[0];
    for (size_t i = 0; i < std::size(patches); ++i) {
        SCOPED_TRACE(testing::Message() << std::hex << patches[i].colour);
        // Inside the patch (a margin off its edges), across the band's edge.
        size_t black = 0, all = 0;
        for (LONG y = edge - 150; y < edge + 150; ++y)
            for (LONG x = 210 + 400 * LONG(i); x < 510 + 400 * LONG(i); ++x) {
                const uint8_t* px = p.rgb.data() + (size_t(y) * p.width + x) * 3;
                EXPECT_TRUE((px[0] == 0 || px[0] == 255) && px[0] == px[1] && px[1] == px[2]);
                black += px[0] == 0;
                all += 1;
            }
        EXPECT_NEAR(double(black) / double(all), patches[i].black, 0.02);
    }
}

} // namespace

// Rows of black and white stripes, eight rows each, the first black; counts the rows handed
// over and the most asked for at once.
class StripeRows : public DlImageRows {
  public:
    StripeRows(int width, int* read, int* largest)
        : width_(width), read_(read), largest_(largest) {}
    bool Next(uint8_t* bgr, int count) override {
        const size_t rowBytes = (size_t(width_) * 3 + 3) & ~size_t{3};
        for (int y = 0; y < count; ++y)
            std::memset(bgr + size_t(y) * rowBytes, (next_ + y) / 8 % 2 ? 0xFF : 0,
                        size_t(width_) * 3);
        next_ += count;
        *read_ += count;
        *largest_ = std::max(*largest_, count);
        return true;
    }

  private:
    int width_, next_ = 0;
    int* read_;
    int* largest_;
};

// An image read as it is drawn is read once on a banding device, each band reading on from the
// rows the band above read: at its own size, enlarged, shrunk and upside down, in colour and in
// mono bands. Every row of the page shows the stripe a hand count puts there. Each band read
// the whole of a scaled image.
TEST_F(Banding, AnImageReadAsItIsDrawnIsReadOnceAcrossTheBands) {
    struct Case {
        const char* what;
        int height;          // the image's rows
        LONG top, bottom;    // its destination's (bottom above top: upside down)
        int largest;         // the most rows read at once
        int (*stripe)(LONG); // the stripe a device row from the destination's top shows: its
                             // number, -1 where the row may show either of two
    };
    // The first band ends at row 1,056: it shows 56 rows of each destination. The rows read
    // for it are whole runs of the image's rows that fill whole device rows.
    const Case cases[] = {
        {"own size", 80, 1000, 1080, 56, [](LONG y) { return int(y / 8); }},
        // Four rows on five: a stripe is ten device rows; 56 device rows show rows 0 to 44.
        {"enlarged", 80, 1000, 1100, 48, [](LONG y) { return int(y / 10); }},
        // Three rows on two: device row y shows row 1.5 y, a stripe is 5 1/3 device rows; 56
        // device rows show rows 0 to 82.
        {"shrunk", 120, 1000, 1080, 84,
         [](LONG y) { return y * 3 / 16 == (y * 3 + 2) / 16 ? int(y * 3 / 16) : -1; }},
        // Read whole at the first band and kept for the second.
        {"upside down", 80, 1080, 1000, 80, [](LONG y) { return int((79 - y) / 8); }},
    };
    // The images side by side on one page, each 40 pixels wide.
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "mono" : "colour");
        OpenBanding(mono, true, true);
        Page(2400, 1110);
        ASSERT_EQ(qorv::EngineSurface(device)->sizlBitmap.cy, 1056);
        int read[std::size(cases)] = {}, largest[std::size(cases)] = {};
        DlPage page;
        for (size_t i = 0; i < std::size(cases); ++i) {
            DlItem image;
            image.kind = DlItem::kImage;
            image.width = 40;
            image.height = cases[i].height;
            image.dest = {100 + 100 * LONG(i), cases[i].top, 140 + 100 * LONG(i), cases[i].bottom};
            image.openRows = [&read, &largest, i]() -> std::unique_ptr<DlImageRows> {
                return std::make_unique<StripeRows>(40, &read[i], &largest[i]);
            };
            page.items.push_back(image);
        }
        std::vector<PageImage> pages = PrintAndDraw(page);
        ASSERT_EQ(pages.size(), 1u);
        const PageImage& p = pages[0];
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.what);
            EXPECT_EQ(read[i], c.height);
            EXPECT_EQ(largest[i], c.largest);
            const LONG top = std::min(c.top, c.bottom), bottom = std::max(c.top, c.bottom);
            int wrong = 0, checked = 0;
            for (LONG y = top - 2; y < bottom + 2; ++y) {
                const uint8_t* px = p.rgb.data() + (size_t(y) * p.width + 120 + 100 * i) * 3;
                const int stripe = y < top || y >= bottom ? 1 : c.stripe(y - top);
                if (stripe < 0)
                    continue;
                checked += 1;
                wrong += px[0] != (stripe % 2 ? 0xFF : 0) || px[1] != px[0] || px[2] != px[0];
            }
            EXPECT_EQ(wrong, 0) << "of " << checked << " rows";
            EXPECT_GT(checked, (bottom - top) * 3 / 4);
        }
        qorv::EngineClose(device);
        device = nullptr;
    }
}
