// The decoder's text records: the run-length coding expanded (the worked examples and random
// glyph bitmaps through the encoder and back), text records listed and checked against the
// glyphs the device holds, and a job of real text decoded and drawn.
#include "gr64/gr_pdev.h"
#include "gr64/glyph_rle.h"
#include "host/decode/page_render.h"
#include "host/decode/text_decode.h"
#include "host/decode/text_render.h"
#include "qorv/engine_text.h"
#include "tests/graphics/graphics_world.h"
#include "tests/graphics/record_bytes.h"

#include <random>
#include <sstream>

namespace {

Bytes Expand(const Bytes& data, size_t raw, std::string* why = nullptr) {
    Bytes out;
    std::string reason;
    if (!ExpandGlyphRle(data.data(), data.size(), raw, &out, &reason)) {
        if (why)
            *why = reason;
        return {0xEE};
    }
    return out;
}

TEST(TextDecode, RunLengthTokensExpandAsWritten) {
    EXPECT_EQ(Expand({0x9A, 0x41, 0x01, 0x42, 0x43}, 11),
              (Bytes{0, 0, 0, 0x41, 0x41, 0x41, 0x41, 0x42, 0x43, 0, 0}));
    EXPECT_EQ(Expand({0x87, 0x01, 0x55}, 10), Bytes(10, 0x55));
    Bytes twenty(20, 0);
    twenty.push_back(0x7F);
    EXPECT_EQ(Expand({0x78, 0x05, 0x7F}, 21), twenty);
    EXPECT_EQ(Expand({0x00, 0x41, 0x81, 0x42, 0x08, 0x43}, 6),
              (Bytes{0x41, 0x42, 0x42, 0x42, 0, 0x43}));
    EXPECT_EQ(Expand({0x04, 0x41, 0x42, 0x42, 0x42, 0x43}, 5),
              (Bytes{0x41, 0x42, 0x42, 0x42, 0x43}));
    EXPECT_EQ(Expand({}, 4), Bytes(4, 0));

    struct Damaged {
        const char* what;
        Bytes data;
        size_t raw;
    } damaged[] = {
        {"more bytes than the glyph holds", {0x87, 0x01, 0x55}, 9},
        {"a literal cut off", {0x03, 0x41, 0x42}, 8},
        {"a count that never ends", {0x7F, 0xFF}, 400},
        {"a repeat of two", {0x80, 0x41}, 8},
    };
    for (const Damaged& d : damaged) {
        std::string why;
        EXPECT_EQ(Expand(d.data, d.raw, &why), Bytes{0xEE}) << d.what;
        EXPECT_FALSE(why.empty()) << d.what;
    }
}

TEST(TextDecode, RandomGlyphBitmapsComeBackFromTheirCoding) {
    std::mt19937 random(20261205);
    int compressed = 0;
    for (int round = 0; round < 400; ++round) {
        uint32_t width = 1 + random() % 70, height = 1 + random() % 60;
        uint32_t rowBytes = (width + 7) / 8;
        Bytes bits(size_t{rowBytes} * height, 0);
        // Glyph-like: runs of set bits on some rows, zeros elsewhere.
        int density = static_cast<int>(random() % 4);
        for (uint8_t& b : bits)
            if (static_cast<int>(random() % 4) < density)
                b = static_cast<uint8_t>(random() % 3 == 0 ? 0xFF : random());
        size_t capacity = (bits.size() + 3) & ~size_t{3};
        Bytes out(capacity, 0);
        int32_t n = GrEncodeGlyphBits(nullptr, bits.data(), out.data(), capacity, height, rowBytes);
        if (n == 0)
            continue;
        ++compressed;
        out.resize(static_cast<size_t>(n));
        EXPECT_EQ(Expand(out, bits.size()), bits) << width << " x " << height;
    }
    EXPECT_GT(compressed, 100);
}

// A page that downloads A, places it twice (once held by the device) and defines Z.
Bytes TextPage(bool placeHeld) {
    Bytes select = Cat({{86, 0, 0, 0},
                        {0x00, 0x20, 0x90, 0x01, 0, 0, 20, 0, 20, 0, 44, 0},
                        Le32({0}),
                        {0, 0, 0, 0},
                        Bytes(8, 0),
                        {'E', 0, 'U', 0, 'D', 0, 'C', 0},
                        Bytes(4, 0)});
    Bytes download =
        Cat({{84, 0, 8, 0}, Le32({32, 2, 8, 3, 0}), {0x41, 0, 2, 0}, {0x08, 0xFF, 0, 0}});
    Bytes place = Cat({{85, 0, 8, 0},
                       Le32({48, 0, 0, 30, 20, 10, 17}),
                       {2, 0, 0, 0, 0, 0, 0, 0, 0x41, 0, 9, 0, 0xFF, 0xFF, 0x41, 0}});
    Bytes held = Cat({{83, 0, 0x48, 0},
                      Le32({64, 10, 17, 18, 20, 10, 4, 0, 10, 17, 8, 3, 0, 0}),
                      {0x41, 0, 0, 0}});
    Bytes pageBegin = {96, 0, 0, 0, 100, 0, 0, 0, 50, 0, 0, 0, 0x58, 2, 0x58, 2};
    Bytes page = Cat({pageBegin, select, download, place});
    if (placeHeld)
        page = Cat({page, held});
    return Cat({page, {97, 0, 0, 0}});
}

TEST(TextDecode, ListsTextRecordsAndRefusesAGlyphPlacedBeforeItsBitmap) {
    Bytes job = Block(245, TextPage(true));
    std::string listing;
    JobDamage damage;
    ASSERT_TRUE(DecodeJob(job.data(), job.size(), &listing, &damage)) << damage.reason;
    EXPECT_NE(listing.find("86 font select (bitmap font): \"EUDC\", bitmaps, em 20 x 20, "
                           "escapement 0, weight 400, leading 0, charset 0, flags 0x2000"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("84 glyph bitmap U+0041, 8 x 3, run-length, 2 bytes"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("85 glyph placement of 2 from 10, 17: U+0041 +0,+0 U+0041 +9,-1"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("83 glyph definition U+0041 in 10, 17 - 18, 20, reference 10, 4, "
                           "8 x 3, held by the device"),
              std::string::npos)
        << listing;

    // The device forgets its glyphs at a page's end: the same record on the next page, without
    // the download, is damage.
    Bytes second = TextPage(true);
    Bytes withoutDownload = Cat({Bytes(second.begin(), second.begin() + 16 + 44),
                                 Bytes(second.end() - 64 - 4, second.end())});
    job = Block(245, Cat({TextPage(false), withoutDownload}));
    listing.clear();
    EXPECT_FALSE(DecodeJob(job.data(), job.size(), &listing, &damage));
    EXPECT_EQ(damage.reason, "glyph U+0041 placed before its bitmap on this page");
    EXPECT_EQ(damage.offset, 8 + TextPage(false).size() + 16 + 44);
}

// The installed printer printing real text through its driver, read back by the decoder.
class TextJob : public GraphicsWorld {
  protected:
    void SetUp() override {
        GraphicsWorld::SetUp();
        if (HasFatalFailure())
            return;
        Open();
        if (HasFatalFailure())
            return;
        pdev = reinterpret_cast<Pdev*>(qorv::EnginePdev(device));
        qorv::EngineFontSpec spec;
        spec.file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        spec.emXx = spec.emYy = 100;
        std::string error;
        font = qorv::EngineCreateFont(spec, &error);
        ASSERT_NE(font, nullptr) << error;
        brush = qorv::EngineCreateSolidBrush(0);
    }
    void TearDown() override {
        qorv::EngineDeleteBrush(brush);
        qorv::EngineDeleteFont(font);
        GraphicsWorld::TearDown();
    }

    // Prints each page's lines (one string each, 150 pixels apart) and returns the job.
    Bytes Print(const std::vector<std::vector<std::u16string>>& pages) {
        std::string error;
        uint32_t job = 0;
        EXPECT_TRUE(qorv::EngineStartDoc(device, u"Text", &job, &error)) << error;
        using TextOut = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                                 BRUSHOBJ*, POINTL*, ULONG);
        auto textOut = Entry<TextOut>(INDEX_DrvTextOut);
        for (const auto& lines : pages) {
            EXPECT_TRUE(qorv::EngineStartPage(device, &error)) << error;
            LONG y = 300;
            for (const std::u16string& line : lines) {
                qorv::EngineStringSpec s;
                s.codes = line;
                s.origin = {300, y};
                STROBJ* str = qorv::EngineCreateString(font, s);
                EXPECT_TRUE(textOut(qorv::EngineSurface(device), str, font, nullptr, nullptr,
                                    nullptr, brush, nullptr, nullptr, 0x0D0D));
                qorv::EngineDeleteString(str);
                y += 150;
            }
            EXPECT_TRUE(qorv::EngineSendPage(device, &error)) << error;
        }
        EXPECT_TRUE(qorv::EngineEndDoc(device, false, &error)) << error;
        return qorv::EngineJobData(printerName, job);
    }

    // Lines of the listing holding `what`, page by page.
    static std::vector<int> CountPerPage(const std::string& listing, const std::string& what) {
        std::vector<int> counts;
        std::istringstream in(listing);
        for (std::string line; std::getline(in, line);) {
            if (line.find("page begin") != std::string::npos)
                counts.push_back(0);
            else if (!counts.empty() && line.find(what) != std::string::npos)
                counts.back() += 1;
        }
        return counts;
    }

    // The dark pixels of a page image within a rectangle.
    static int Dark(const PageImage& page, RECTL r) {
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                n += page.rgb[(size_t(y) * page.width + x) * 3] < 128;
        return n;
    }

    Pdev* pdev = nullptr;
    FONTOBJ* font = nullptr;
    BRUSHOBJ* brush = nullptr;
};

TEST_F(TextJob, EachGlyphIsDownloadedOncePerPageAndDrawnWhereItWasPlaced) {
    pdev->textAsBitmap = 1;
    Bytes job = Print({{u"banana", u"nab"}, {u"ban"}});
    std::string listing;
    JobDamage damage;
    ASSERT_TRUE(DecodeJob(job.data(), job.size(), &listing, &damage)) << damage.reason;
    // b, a, n on the first page; the second page sends its three again.
    EXPECT_EQ(CountPerPage(listing, "glyph bitmap U+"), (std::vector<int>{3, 3}));
    EXPECT_EQ(CountPerPage(listing, "glyph placement of"), (std::vector<int>{2, 1}));

    std::vector<PageImage> pages;
    std::string error;
    ASSERT_TRUE(RenderJobPages(job.data(), job.size(), &pages, &error)) << error;
    ASSERT_EQ(pages.size(), 2u);
    // Ink on the first line's baseline, none above the text or below the last line.
    EXPECT_GT(Dark(pages[0], {300, 220, 600, 300}), 500);
    EXPECT_GT(Dark(pages[0], {300, 370, 500, 450}), 300);
    EXPECT_EQ(Dark(pages[0], {0, 0, 1000, 200}), 0);
    EXPECT_EQ(Dark(pages[1], {300, 370, 600, 470}), 0);
}

TEST_F(TextJob, DeviceFontTextIsDrawnWithAMatchingSystemFont) {
    pdev->textAsBitmap = 0;
    Bytes job = Print({{u"Text", u"Te"}});
    std::string listing;
    JobDamage damage;
    ASSERT_TRUE(DecodeJob(job.data(), job.size(), &listing, &damage)) << damage.reason;
    EXPECT_EQ(CountPerPage(listing, "font select: \"DejaVu Sans\", device font, em 100 x 100"),
              std::vector<int>{1});
    EXPECT_EQ(CountPerPage(listing, "glyph run of"), std::vector<int>{2});
    std::vector<PageImage> pages;
    std::string error;
    ASSERT_TRUE(RenderJobPages(job.data(), job.size(), &pages, &error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GT(Dark(pages[0], {300, 220, 500, 300}), 500);
    EXPECT_EQ(Dark(pages[0], {0, 0, 1000, 200}), 0);
}

} // namespace

namespace {

// A printer font's PostScript name is its family and a style: each is drawn in the face the
// family and style name ("Times-Roman" was drawn in the default face), and a name that ends
// in no style word is a family as it stands.
TEST(TextDecode, APostScriptFontNameMatchesItsFamilyAndStyle) {
    std::string times, fallback;
    const std::string regular = MatchInstalledFont("Times", &times);
    MatchInstalledFont("No Such Family", &fallback);
    ASSERT_NE(times, fallback);
    const struct {
        const char* name;
        bool styled; // another face than the family's regular one
    } cases[] = {{"Times-Roman", false},
                 {"Times-Bold", true},
                 {"Times-BoldItalic", true},
                 {"Times-Italic", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string family;
        const std::string file = MatchInstalledFont(c.name, &family);
        EXPECT_EQ(family, times);
        EXPECT_EQ(file != regular, c.styled);
    }
    std::string family;
    MatchInstalledFont("Times-Unknown", &family);
    EXPECT_EQ(family, fallback);
}

} // namespace
