// Documents printed through the driver and its job drawn back from the records, compared pixel
// by pixel with a reference render of the same document (MuPDF's own, without
// anti-aliasing); drawing with raster operations compared with the engine's own drawing; text
// in the forms the driver chooses for embedded, named and plain-text fonts.
#include "tests/graphics/graphics_world.h"
#include "tests/graphics/pdf_file.h"

#include "common/catalogue/key_ids.h"
#include "gr64/gr_pdev.h"
#include "host/decode/job_decode.h"
#include "host/decode/page_render.h"
#include "host/decode/text_render.h"
#include "host/print/document_input.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

namespace {

class PrintCompare : public GraphicsWorld {
  protected:
    void SetUp() override {
        GraphicsWorld::SetUp();
        if (!HasFatalFailure())
            Open();
    }

    // Opens the device again, printing in 24-bit colour bands.
    void ReopenInColourBands() {
        qorv::EngineClose(device);
        device = nullptr;
        Open(DevmodeWithSettings({{Key::rdmImagePrint, 1}}));
    }

    // Where an A4 page is expected to show a colour, or the paper (white).
    struct Expected {
        const char* what;
        double x, y;  // points from the page's bottom-left corner
        uint32_t rgb; // 0xRRGGBB
    };
    enum Mode { kVector, kColourBands, kMonoBands };

    // Prints the one-page A4 document in each mode on A6 paper (the page's top-left corner, at
    // a quarter of the cost; the rest is cut) and finds each colour where it is expected; in
    // mono bands, ink where a colour is expected and none on the paper. The vector job's listing
    // goes to *listing when given.
    void ExpectColours(const std::string& pdf, const std::vector<Expected>& expected,
                       const std::vector<Mode>& modes, std::string* listing = nullptr) {
        for (Mode mode : modes) {
            SCOPED_TRACE(mode == kVector        ? "vector"
                         : mode == kColourBands ? "colour bands"
                                                : "mono bands");
            std::vector<std::pair<unsigned, uint64_t>> set = {{Key::dmPaperSize, 70}};
            if (mode != kVector)
                set.push_back({Key::rdmImagePrint, 1});
            if (mode == kMonoBands) {
                set.push_back({Key::dmColor, 1});
                set.push_back({Key::rdmColorProcess, 1});
            }
            qorv::EngineClose(device);
            device = nullptr;
            Open(DevmodeWithSettings(set));
            DlStats stats;
            std::vector<PageImage> pages =
                PrintAndDraw(pdf, &stats, mode == kVector ? listing : nullptr);
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(stats.lost, 0u);
            const GDIINFO& gdi = qorv::EngineGdiInfo(device);
            // The page's pixel at (x, y) points.
            auto at = [&](double x, double y) {
                const int px = int(x * gdi.ulLogPixelsX / 72) - gdi.ptlPhysOffset.x;
                const int py = int((842 - y) * gdi.ulLogPixelsY / 72) - gdi.ptlPhysOffset.y;
                return pages[0].rgb.data() + (size_t(py) * pages[0].width + px) * 3;
            };
            for (const Expected& e : expected) {
                SCOPED_TRACE(e.what);
                if (mode == kMonoBands) {
                    // The share of inked pixels within 7 of it: a colour is dithered.
                    int inked = 0;
                    for (int dy = -7; dy <= 7; ++dy)
                        for (int dx = -7; dx <= 7; ++dx) {
                            const uint8_t* o = at(e.x + dx * 72.0 / gdi.ulLogPixelsX,
                                                  e.y + dy * 72.0 / gdi.ulLogPixelsY);
                            inked += o[0] != 0xFF || o[1] != 0xFF || o[2] != 0xFF;
                        }
                    if (e.rgb == 0xFFFFFF)
                        EXPECT_EQ(inked, 0);
                    else
                        EXPECT_GT(inked, 225 / 5);
                    continue;
                }
                const uint8_t* o = at(e.x, e.y);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(o[k], e.rgb >> (16 - 8 * k) & 0xFF, 4) << k;
            }
        }
    }

    // An A4 PDF of a page drawn by each function (in points).
    std::string Pdf(const char* name, const std::vector<std::function<void(cairo_t*)>>& pages) {
        std::string path = root + "/" + name + ".pdf";
        cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 595.28, 841.89);
        cairo_t* cr = cairo_create(s);
        for (const auto& draw : pages) {
            draw(cr);
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
        return path;
    }
    std::string Pdf(const char* name, const std::function<void(cairo_t*)>& draw) {
        return Pdf(name, std::vector<std::function<void(cairo_t*)>>{draw});
    }

    // Prints the document and draws its job's pages back.
    // The job's listing goes to *listing when given.
    std::vector<PageImage> PrintAndDraw(const std::string& path, DlStats* stats,
                                        std::string* listing = nullptr) {
        uint32_t job = 0;
        std::string error;
        EXPECT_TRUE(qorv::EngineStartDoc(device, u"Compare", &job, &error)) << error;
        const GDIINFO& gdi = qorv::EngineGdiInfo(device);
        DocPlacement placement;
        placement.dpi = gdi.ulLogPixelsX;
        placement.offset = gdi.ptlPhysOffset;
        placement.size = {LONG(gdi.ulHorzRes), LONG(gdi.ulVertRes)};
        placement.imagesWhenDrawn = !holdImages;
        DlFonts fonts;
        EXPECT_TRUE(DocForEachPage(
            path, placement,
            [&](const DlPage& page) {
                return DlPrintPage(device, &page, stats, &error, {}, &fonts);
            },
            &error))
            << error;
        EXPECT_TRUE(qorv::EngineEndDoc(device, false, &error)) << error;
        std::vector<uint8_t> bytes = qorv::EngineJobData(printerName, job);
        std::vector<PageImage> pages;
        EXPECT_TRUE(RenderJobPages(bytes.data(), bytes.size(), &pages, &error)) << error;
        JobDamage damage;
        if (listing) {
            EXPECT_TRUE(DecodeJob(bytes.data(), bytes.size(), listing, &damage)) << damage.reason;
        }
        return pages;
    }

    // A one-page document printed, drawn back and compared: at most 0.3 % of the pixels
    // differ, and at least `ink` of ours are not white (a blank page matches nothing). The
    // job's listing goes to *listing when given.
    void ExpectMatch(const std::string& pdf, double ink, std::string* listing = nullptr,
                     int slack = 0) {
        DlStats stats;
        std::vector<PageImage> pages = PrintAndDraw(pdf, &stats, listing);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(stats.lost, 0u);
        double inked = 0;
        EXPECT_LT(Difference(pdf, pages[0], &inked, slack), 0.003);
        EXPECT_GT(inked, ink);
    }

    // MuPDF's render of the document's first page at `dpi`, without anti-aliasing, as 8-bit
    // RGB: the part of the page `width` x `height` pixels from its top-left corner (the whole
    // page where it is smaller). Each is drawn once a test: a test compares several prints of
    // one document, and a page at 1,200 dpi takes seconds to draw. The page is cut to that
    // part (its crop box, whose top-left corner stays the page's, so the pixels are the ones
    // of the whole page's render) and read from MuPDF's output as it is written.
    struct Reference {
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
    };
    const Reference& ReferenceRender(const std::string& pdf, unsigned dpi, int width, int height) {
        std::string key = pdf + " " + std::to_string(dpi) + " " + std::to_string(width) + "x" +
                          std::to_string(height);
        auto found = references.find(key);
        if (found != references.end())
            return found->second;
        Reference& ref = references[key];
        std::string script = root + "/crop.js", cut = pdf + ".cut.pdf";
        std::ofstream(script) << R"(var doc = new PDFDocument(scriptArgs[0]);
var page = doc.findPage(0);
var node = page, box = page.get("MediaBox");
while (box.isNull()) {
    node = node.get("Parent");
    box = node.get("MediaBox");
}
var x0 = box.get(0).valueOf(), y0 = box.get(1).valueOf();
var x1 = box.get(2).valueOf(), y1 = box.get(3).valueOf();
page.put("CropBox", [x0, Math.max(y0, y1 - Number(scriptArgs[3])),
                     Math.min(x1, x0 + Number(scriptArgs[2])), y1]);
doc.save(scriptArgs[1], "");
)";
        // A point more than the part, so that rounding never leaves a compared pixel out.
        auto points = [&](int pixels) { return std::to_string(pixels * 72 / int(dpi) + 1); };
        EXPECT_EQ(std::system(("mutool run '" + script + "' '" + pdf + "' '" + cut + "' " +
                               points(width) + " " + points(height) + " 2>/dev/null")
                                  .c_str()),
                  0);
        std::string command = "mutool draw -q -A 0 -c rgb -F pnm -o - -r " + std::to_string(dpi) +
                              " '" + cut + "' 1 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            ADD_FAILURE() << command;
            return ref;
        }
        int maxval = 0;
        if (std::fscanf(pipe, "P6 %d %d %d", &ref.width, &ref.height, &maxval) == 3 &&
            maxval == 255 && std::fgetc(pipe) != EOF && ref.width > 0 && ref.height > 0) {
            ref.rgb.resize(size_t(ref.width) * size_t(ref.height) * 3);
            if (std::fread(ref.rgb.data(), 1, ref.rgb.size(), pipe) != ref.rgb.size())
                ref.rgb.clear();
        }
        EXPECT_EQ(::pclose(pipe), 0) << command;
        EXPECT_FALSE(ref.rgb.empty()) << command;
        if (ref.rgb.empty())
            ref.width = ref.height = 0;
        return ref;
    }

    // The share of pixels whose colour differs by more than 48 in a channel from MuPDF's
    // render of the document at the device's resolution (the printable area's offset
    // applied); the share of non-white pixels of ours in *ink.
    // The share of our pixels that differ from the reference render's; with `slack`, a pixel
    // differs only where no reference pixel within that many pixels of it is alike (MuPDF
    // places each cell of a tiling at whole pixels, some a pixel off where the step is not
    // whole in its arithmetic).
    double Difference(const std::string& pdf, const PageImage& ours, double* ink, int slack = 0) {
        const GDIINFO& gdi = qorv::EngineGdiInfo(device);
        LONG ox = gdi.ptlPhysOffset.x, oy = gdi.ptlPhysOffset.y;
        const Reference& ref =
            ReferenceRender(pdf, gdi.ulLogPixelsX, int(ox) + ours.width, int(oy) + ours.height);
        size_t differ = 0, inked = 0, total = 0;
        for (int y = 0; y < ours.height; ++y)
            for (int x = 0; x < ours.width; ++x) {
                int rx = x + ox, ry = y + oy;
                if (rx >= ref.width || ry >= ref.height)
                    continue;
                const uint8_t* r = ref.rgb.data() + (size_t(ry) * ref.width + rx) * 3;
                const uint8_t* o = ours.rgb.data() + (size_t(y) * ours.width + x) * 3;
                auto unlike = [&](const uint8_t* r) {
                    int dr = std::abs(int(o[0]) - int(r[0]));
                    int dg = std::abs(int(o[1]) - int(r[1]));
                    int db = std::abs(int(o[2]) - int(r[2]));
                    return std::max({dr, dg, db}) > 48;
                };
                bool differs = unlike(r);
                for (int dy = -slack; differs && dy <= slack; ++dy)
                    for (int dx = -slack; differs && dx <= slack; ++dx) {
                        int nx = rx + dx, ny = ry + dy;
                        if (nx >= 0 && ny >= 0 && nx < ref.width && ny < ref.height)
                            differs = unlike(ref.rgb.data() + (size_t(ny) * ref.width + nx) * 3);
                    }
                differ += differs;
                inked += o[0] != 0xFF || o[1] != 0xFF || o[2] != 0xFF;
                total += 1;
            }
        *ink = double(inked) / double(total);
        return double(differ) / double(total);
    }

    std::map<std::string, Reference> references;
    // Images read at once and held whole until they are drawn.
    bool holdImages = false;
};

void DrawVector(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
    cairo_rectangle(cr, 72, 72, 200, 120);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.2, 0.8);
    cairo_arc(cr, 400, 200, 80, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0.5, 0);
    cairo_set_line_width(cr, 12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 80, 400);
    cairo_curve_to(cr, 200, 300, 300, 500, 500, 400);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 2);
    double dash[] = {10, 6};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, 80, 500);
    cairo_line_to(cr, 520, 500);
    cairo_stroke(cr);
}

// 64 x 48 pixels of two ramps.
cairo_surface_t* RampImage() {
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 48);
    cairo_surface_flush(img);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(img));
    int stride = cairo_image_surface_get_stride(img) / 4;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            px[y * stride + x] = uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x80;
    cairo_surface_mark_dirty(img);
    return img;
}

// The image painted pixel for pixel (no smoothing), turned by `angle` and scaled, at (x, y).
void PaintImage(cairo_t* cr, cairo_surface_t* img, double x, double y, double angle, double sx,
                double sy) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

void DrawImage(cairo_t* cr) {
    cairo_surface_t* img = RampImage();
    for (int mirror = 0; mirror < 2; ++mirror)
        PaintImage(cr, img, mirror ? 520 : 72, 100 + 300 * mirror, 0, mirror ? -4 : 4, 4);
    cairo_surface_destroy(img);
}

// The picture of DrawImage turned by a quarter, below the upright ones.
void DrawImageTurned(cairo_t* cr) {
    cairo_surface_t* img = RampImage();
    PaintImage(cr, img, 400, 450, M_PI / 2, 4, 4);
    cairo_surface_destroy(img);
}

void DrawClipped(cairo_t* cr) {
    cairo_save(cr);
    cairo_arc(cr, 300, 300, 150, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.2, 0.6, 0.9);
    cairo_rectangle(cr, 100, 100, 400, 400);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 100, 550, 300, 200);
    cairo_rectangle(cr, 150, 600, 100, 100);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.8, 0.4, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Transparency: a half-transparent fill over a fill and the paper, a group multiplied onto a
// fill beneath it, a gradient soft mask, and an opaque fill over the transparent one.
void DrawTransparent(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.9);
    cairo_rectangle(cr, 72, 72, 300, 200);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.9, 0.1, 0.1, 0.5);
    cairo_rectangle(cr, 200, 150, 300, 200);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.8, 0.3);
    cairo_rectangle(cr, 100, 420, 200, 150);
    cairo_fill(cr);
    cairo_push_group(cr);
    cairo_set_source_rgb(cr, 1, 0.7, 0.1);
    cairo_arc(cr, 300, 500, 110, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_pattern_t* fade = cairo_pattern_create_linear(72, 0, 372, 0);
    cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(fade, 1, 0, 0, 0, 0);
    cairo_save(cr);
    cairo_rectangle(cr, 72, 650, 300, 120);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.5, 0, 0.5);
    cairo_mask(cr, fade);
    cairo_restore(cr);
    cairo_pattern_destroy(fade);
    cairo_set_source_rgb(cr, 0, 0.4, 0);
    cairo_rectangle(cr, 420, 300, 60, 60);
    cairo_fill(cr);
}

TEST_F(PrintCompare, AVectorPageMatchesTheReferenceRender) {
    ExpectMatch(Pdf("vector", DrawVector), 0.03);
}

TEST_F(PrintCompare, AnImagePageMatchesTheReferenceRender) {
    ExpectMatch(Pdf("image", DrawImage), 0.1);
}

TEST_F(PrintCompare, AClippedPageMatchesTheReferenceRender) {
    ExpectMatch(Pdf("clip", DrawClipped), 0.05);
}

TEST_F(PrintCompare, TransparencyIsFlattenedAsTheReferenceRenderShowsIt) {
    std::string listing;
    ExpectMatch(Pdf("transparent", DrawTransparent), 0.08, &listing);
    // Three areas, each one picture (sent whole or in strips of rows, each strip starting where
    // the one before it ended); the opaque fill drawn over the first stays a path after it.
    std::regex image(R"( 32 image: (-?\d+), (-?\d+) - (-?\d+), (-?\d+) from)");
    size_t pictures = 0, last = 0;
    RECTL previous{};
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), image);
         it != std::sregex_iterator(); ++it) {
        RECTL r{std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])};
        if (pictures == 0 || r.left != previous.left || r.right != previous.right ||
            r.top != previous.bottom)
            pictures += 1;
        previous = r;
        last = static_cast<size_t>(it->position());
    }
    EXPECT_EQ(pictures, 3u) << listing;
    EXPECT_GT(listing.find("colour 0x006600"), last);
}

// A fill with a tiling pattern (a cell of hatch lines and a dot, repeated) prints its cells
// within the filled shape, as paths in vector mode, and in colour bands; it printed nothing and
// reported nothing lost.
TEST_F(PrintCompare, ATilingPatternFillPrintsItsCells) {
    std::string listing;
    ExpectMatch(Pdf("tiling",
                    [](cairo_t* cr) {
                        cairo_rectangle_t cell{0, 0, 12, 12};
                        cairo_surface_t* hatch =
                            cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &cell);
                        cairo_t* h = cairo_create(hatch);
                        cairo_set_source_rgb(h, 0.1, 0.2, 0.7);
                        cairo_set_line_width(h, 2);
                        cairo_move_to(h, 0, 0);
                        cairo_line_to(h, 12, 12);
                        cairo_stroke(h);
                        cairo_set_source_rgb(h, 0.8, 0.1, 0.1);
                        cairo_rectangle(h, 8, 1, 3, 3);
                        cairo_fill(h);
                        cairo_destroy(h);
                        cairo_pattern_t* p = cairo_pattern_create_for_surface(hatch);
                        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
                        cairo_set_source(cr, p);
                        cairo_arc(cr, 250, 300, 150, 0, 2 * M_PI);
                        cairo_fill(cr);
                        cairo_pattern_destroy(p);
                        cairo_surface_destroy(hatch);
                    }),
                0.02, &listing);
    EXPECT_NE(listing.find("colour 0x1A1ACC"), std::string::npos);
    EXPECT_EQ(listing.find(" 32 image: "), std::string::npos);
    // In colour bands too.
    ReopenInColourBands();
    ExpectMatch(root + "/tiling.pdf", 0.02);
}

// A one-page A4 PDF of a content stream with the resources given, written by hand and given
// its cross-reference table by MuPDF's own tool.
std::string HandPdf(const std::string& root, const char* name, const std::string& resources,
                    const std::string& content, const std::string& objects = "") {
    std::string raw = root + "/" + name + ".raw.pdf", pdf = root + "/" + name + ".pdf";
    std::ofstream(raw) << "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                          "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                          "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                          "/Contents 4 0 R /Resources << "
                       << resources << " >> >> endobj\n4 0 obj << /Length " << content.size()
                       << " >> stream\n"
                       << content << "\nendstream endobj\n"
                       << objects << "trailer << /Root 1 0 R >>\n";
    EXPECT_EQ(std::system(("mutool clean '" + raw + "' '" + pdf + "' 2>/dev/null").c_str()), 0);
    return pdf;
}

// A flattened area under which an opaque shading lies: the shading's picture goes without the
// parts the area's picture covers, and a shading the area covers whole goes not at all, so that
// no pixel of the page is sent twice; in vector mode and in colour bands the page matches the
// reference render.
TEST_F(PrintCompare, AFlattenedAreaSendsThePixelsUnderItOnce) {
    std::string pdf = HandPdf(
        root, "flat-under",
        "/ExtGState << /A << /ca 0.5 >> >> /Shading << /S << /ShadingType 2 /ColorSpace "
        "/DeviceRGB /Coords [100 300 350 550] /Function << /FunctionType 2 /Domain [0 1] /C0 [0.9 "
        "0.3 0.1] /C1 [0.1 0.4 0.9] /N 1 >> /Extend [true true] >> /R << /ShadingType 3 "
        "/ColorSpace /DeviceRGB /Coords [430 200 0 430 200 30] /Function << /FunctionType 2 "
        "/Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> >> >>",
        "q 100 300 250 250 re W n /S sh Q\n"
        "q 400 170 60 60 re W n /R sh Q\n"
        "q /A gs 1 0 0 rg 300 350 100 100 re f 0 0 1 rg 380 150 100 100 re f Q\n");
    for (bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "colour bands" : "vector");
        if (banded) {
            ReopenInColourBands();
        }
        std::string listing;
        ExpectMatch(pdf, 0.1, &listing);
        if (banded)
            break;
        // Shading, its parts and the two pictures: no two images meet.
        std::regex image(R"( 32 image: (-?\d+), (-?\d+) - (-?\d+), (-?\d+) from)");
        std::vector<RECTL> images;
        for (auto it = std::sregex_iterator(listing.begin(), listing.end(), image);
             it != std::sregex_iterator(); ++it)
            images.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]),
                              std::stoi((*it)[4])});
        EXPECT_GE(images.size(), 3u) << listing;
        for (size_t i = 0; i < images.size(); ++i)
            for (size_t j = i + 1; j < images.size(); ++j) {
                const RECTL &a = images[i], &b = images[j];
                EXPECT_FALSE(std::max(a.left, b.left) < std::min(a.right, b.right) &&
                             std::max(a.top, b.top) < std::min(a.bottom, b.bottom))
                    << i << " meets " << j << "\n"
                    << listing;
            }
    }
}

// A shading is read as the bands show it, each band's rows in turn: clipped to two parts with
// bands between them, each part shows its own rows of the shading.
TEST_F(PrintCompare, AShadingClippedToPartsFarApartPrintsAsTheReference) {
    std::string pdf = HandPdf(
        root, "shading-parts",
        "/Shading << /S << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 0 842] /Function << "
        "/FunctionType 2 /Domain [0 1] /C0 [0.9 0.1 0.1] /C1 [0.1 0.2 0.9] /N 1 >> "
        "/Extend [true true] >> >>",
        "q 60 700 400 60 re 60 100 400 120 re W n /S sh Q\n");
    for (bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "colour bands" : "vector");
        if (banded)
            ReopenInColourBands();
        ExpectMatch(pdf, 0.05);
    }
}

// A fill with a blend mode and an alpha (Multiply at 0.3, over the paper and over a fill) prints
// 30 % strong in the forms office suites write it: a fill with the blend mode and alpha of its
// graphics state, the same in a form, in a form that is a transparency group, and a group drawn
// with them; in vector mode and in colour bands. Its colours are written by hand: MuPDF's render
// draws it at full strength over the paper and about half over the fill.
TEST_F(PrintCompare, ABlendModeWithAnAlphaIsAsStrongAsTheAlpha) {
    const std::string gs =
        "/ExtGState << /G << /Type /ExtGState /BM /Multiply /ca 0.3 /CA 0.3 >> >>";
    const std::string under = "0.2 0.8 0.3 rg 300 300 200 200 re f\n";
    const std::string blue = "0 0 1 rg 100 300 300 200 re f\n";
    auto form = [&](const char* group, const std::string& body) {
        return "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 595 842] " +
               std::string(group) + " /Resources << " + gs + " >> /Length " +
               std::to_string(body.size()) + " >> stream\n" + body + "\nendstream endobj\n";
    };
    const std::string xobject = gs + " /XObject << /X 5 0 R >>";
    const char* group = "/Group << /S /Transparency /CS /DeviceRGB >>";
    struct Case {
        const char* name;
        std::string resources, content, objects;
    } cases[] = {
        {"fill", gs, under + "/G gs " + blue, ""},
        {"form", xobject, under + "/X Do", form("", "/G gs " + blue)},
        {"group", xobject, under + "/X Do", form(group, "/G gs " + blue)},
        {"group-drawn", xobject, under + "/G gs /X Do", form(group, blue)},
    };
    // Over the paper 0.7 white + 0.3 blue; over the fill 0.7 of it + 0.3 of it times blue.
    struct Point {
        double x;
        uint8_t rgb[3];
    } points[] = {{200, {179, 179, 255}}, {350, {36, 143, 77}}, {450, {51, 204, 77}}};
    for (bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "colour bands" : "vector");
        if (banded) {
            ReopenInColourBands();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::string pdf = HandPdf(root, c.name, c.resources, c.content, c.objects);
            DlStats stats;
            std::vector<PageImage> pages = PrintAndDraw(pdf, &stats);
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(stats.lost, 0u);
            const GDIINFO& gdi = qorv::EngineGdiInfo(device);
            for (const Point& at : points) {
                SCOPED_TRACE(at.x);
                int x = int(at.x * gdi.ulLogPixelsX / 72) - gdi.ptlPhysOffset.x;
                int y = int((842 - 400.0) * gdi.ulLogPixelsX / 72) - gdi.ptlPhysOffset.y;
                const uint8_t* o = pages[0].rgb.data() + (size_t(y) * pages[0].width + x) * 3;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(o[k], at.rgb[k], 4) << k;
            }
        }
    }
}

// An alpha prints as strong as it is in every kind of transparency group, in vector mode, in
// colour bands and in mono bands. Each cell of an A6 page is a form whose group is plain (as
// writers put on forms), isolated, knockout, or knockout and isolated; in it an object A (a fill
// at alpha 0.5, a wide stroke at 0.5, or a fill through a soft mask of 50 % grey) and over A's
// right part a red fill B at 0.5, whose overlap shows B over A, or over what lies under the group
// where the group knocks A out. The cell's lower half lies over a blue fill of the page. The
// colours are worked by hand, the grey of mono bands from them (the printer's luminance);
// MuPDF's render drew the plain and knockout groups at full strength.
TEST_F(PrintCompare, AnAlphaIsAsStrongAsItIsInEveryKindOfGroup) {
    const char* kinds[] = {"/Group << /S /Transparency >>", "/Group << /S /Transparency /I true >>",
                           "/Group << /S /Transparency /K true >>",
                           "/Group << /S /Transparency /I true /K true >>"};
    const std::string b = " /A gs 1 0 0 rg 50 20 60 110 re f";
    const std::string objects[] = {"/A gs 1 0 0 rg 10 20 60 110 re f" + b,
                                   "/A gs 0 1 0 RG 60 w 40 20 m 40 130 l S" + b,
                                   "q /M gs 0 g 10 20 60 110 re f Q" + b};
    // The cells are forms of 120 x 150 points drawn at half their size, at (20 + 90 column,
    // 320 - 95 row); object 5 is the soft mask, 6 the page's content, the cells from 7.
    auto stream = [](const std::string& dictionary, const std::string& body) {
        return "<< " + dictionary + " /Length " + std::to_string(body.size()) + " >>\nstream\n" +
               body + "\nendstream";
    };
    std::vector<std::string> pdf = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "",
        "",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 120 150] /Group << /S /Transparency /CS "
               "/DeviceGray >>",
               "0.5 g 0 0 120 150 re f"),
        ""};
    std::string cells, content;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) {
            const std::string name = "/X" + std::to_string(pdf.size() + 1);
            cells += " " + name + " " + std::to_string(pdf.size() + 1) + " 0 R";
            const std::string at =
                std::to_string(20 + 90 * column) + " " + std::to_string(320 - 95 * row);
            content +=
                "0 0 1 rg " + at + " 60 37.5 re f q 0.5 0 0 0.5 " + at + " cm " + name + " Do Q\n";
            pdf.push_back(stream(
                "/Type /XObject /Subtype /Form /BBox [0 0 120 150] " + std::string(kinds[row]) +
                    " /Resources << /ExtGState << /A << /ca 0.5 /CA 0.5 >> /M << /SMask << /S "
                    "/Luminosity /G 5 0 R >> >> >> >>",
                objects[column]));
        }
    pdf[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 298 420] /Contents 6 0 R /Resources << "
             "/XObject <<" +
             cells + " >> >> >>";
    pdf[5] = stream("", content);
    const std::string path = root + "/groups.pdf";
    std::ofstream(path, std::ios::binary) << PdfFile(pdf);
    struct Colour {
        uint8_t rgb[3];
    };
    // By object A: A over the paper, over the blue; B over A, over the paper and the blue.
    const Colour a[3][2] = {{{{255, 128, 128}}, {{128, 0, 128}}},
                            {{{128, 255, 128}}, {{0, 128, 128}}},
                            {{{128, 128, 128}}, {{0, 0, 128}}}};
    const Colour over[3][2] = {{{{255, 64, 64}}, {{191, 0, 64}}},
                               {{{191, 128, 64}}, {{128, 64, 64}}},
                               {{{191, 64, 64}}, {{128, 0, 64}}}};
    const Colour knocked[2] = {{{255, 128, 128}}, {{128, 0, 128}}};
    for (int mode = 0; mode < 3; ++mode) {
        const bool mono = mode == 2;
        SCOPED_TRACE(mode == 0 ? "vector" : mono ? "mono bands" : "colour bands");
        std::vector<std::pair<unsigned, uint64_t>> set = {{Key::dmPaperSize, 70}};
        if (mode > 0)
            set.push_back({Key::rdmImagePrint, 1});
        if (mono) {
            set.push_back({Key::dmColor, 1});
            set.push_back({Key::rdmColorProcess, 1});
        }
        qorv::EngineClose(device);
        device = nullptr;
        Open(DevmodeWithSettings(set));
        DlStats stats;
        std::vector<PageImage> pages = PrintAndDraw(path, &stats);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(stats.lost, 0u);
        const PageImage& page = pages[0];
        const GDIINFO& gdi = qorv::EngineGdiInfo(device);
        // The colour of the pixel at a point, and the share of dark pixels in 32 x 32 around
        // it (four halftone cells each way).
        auto look = [&](double x, double y, double* ink) {
            const int px = int(x * gdi.ulLogPixelsX / 72) - gdi.ptlPhysOffset.x;
            const int py = int((420 - y) * gdi.ulLogPixelsY / 72) - gdi.ptlPhysOffset.y;
            int dark = 0;
            for (int j = py - 16; j < py + 16; ++j)
                for (int i = px - 16; i < px + 16; ++i)
                    dark += page.rgb[(size_t(j) * page.width + i) * 3] < 128;
            *ink = dark / 1024.0;
            return page.rgb.data() + (size_t(py) * page.width + px) * 3;
        };
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column) {
                SCOPED_TRACE(std::string(kinds[row]) + ", object " + std::to_string(column));
                const bool knockout = row >= 2;
                for (int blue = 0; blue < 2; ++blue) {
                    SCOPED_TRACE(blue ? "over the blue" : "over the paper");
                    const double y = 320 - 95 * row + (blue ? 20 : 55);
                    const Colour& both = knockout ? knocked[blue] : over[column][blue];
                    for (const auto& [x, want] :
                         {std::pair{20 + 90 * column + 15.0, a[column][blue]},
                          std::pair{20 + 90 * column + 30.0, both}}) {
                        double ink = 0;
                        const uint8_t* o = look(x, y, &ink);
                        if (mono) {
                            const double grey =
                                0.299 * want.rgb[0] + 0.587 * want.rgb[1] + 0.114 * want.rgb[2];
                            EXPECT_NEAR(ink, 1 - grey / 255, 0.04) << x;
                            continue;
                        }
                        for (int k = 0; k < 3; ++k)
                            EXPECT_NEAR(o[k], want.rgb[k], 4) << x << " " << k;
                    }
                }
            }
    }
}

// The pages of a document are read one after another: each holds its own items and clips only,
// as when it is read alone, also after a page whose transparency made it read twice.
TEST_F(PrintCompare, EachPageOfADocumentReadsAsItDoesAlone) {
    auto first = [](cairo_t* cr) {
        DrawTransparent(cr);
        DrawClipped(cr);
    };
    const GDIINFO& gdi = qorv::EngineGdiInfo(device);
    DocPlacement placement;
    placement.dpi = gdi.ulLogPixelsX;
    placement.size = {LONG(gdi.ulHorzRes), LONG(gdi.ulVertRes)};
    // Each page's clips (their rectangles) and items (kind, clip, colour, points, pixels).
    auto read = [&](const std::string& pdf) {
        std::vector<std::string> pages;
        std::string error;
        EXPECT_TRUE(DocForEachPage(
            pdf, placement,
            [&](const DlPage& page) {
                std::string s = std::to_string(page.size.cx) + "x" + std::to_string(page.size.cy);
                for (const DlRegion& clip : page.clips)
                    s += " clip " + std::to_string(clip.rects.size());
                for (const DlItem& item : page.items)
                    s += " item " + std::to_string(item.kind) + " " + std::to_string(item.clip) +
                         " " + std::to_string(item.colour) + " " +
                         std::to_string(item.path.points.size()) + " " +
                         std::to_string(item.bgr.size());
                pages.push_back(s);
                return true;
            },
            &error))
            << error;
        return pages;
    };
    std::vector<std::string> both = read(Pdf("both", {first, DrawVector}));
    std::vector<std::string> one = read(Pdf("first", first));
    std::vector<std::string> two = read(Pdf("second", DrawVector));
    ASSERT_EQ(both.size(), 2u);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_NE(one[0].find(" clip "), std::string::npos);
    EXPECT_EQ(both[0], one[0]);
    EXPECT_EQ(both[1], two[0]);
}

// Images that the document masks (a soft mask of opaque and clear pixels only) or turns by a
// quarter go to the driver at their own resolution: the masked one with its mask as a bit a
// pixel (drawn under the raster operations of a masked transfer, the page showing where the
// mask is clear), the turned one turned upright. The page matches the reference render.
TEST_F(PrintCompare, MaskedAndTurnedImagesGoAtTheirOwnResolution) {
    std::string listing;
    ExpectMatch(Pdf("images",
                    [](cairo_t* cr) {
                        cairo_set_source_rgb(cr, 0.2, 0.7, 0.3);
                        cairo_rectangle(cr, 60, 60, 400, 300);
                        cairo_fill(cr);
                        // 80 x 60 pixels of a ramp, clear outside a disc.
                        cairo_surface_t* img =
                            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 60);
                        cairo_surface_flush(img);
                        auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(img));
                        int stride = cairo_image_surface_get_stride(img) / 4;
                        for (int y = 0; y < 60; ++y)
                            for (int x = 0; x < 80; ++x) {
                                bool in = (x - 40) * (x - 40) + (y - 30) * (y - 30) < 28 * 28;
                                px[y * stride + x] =
                                    in ? 0xFF000000u | uint32_t(x * 3) << 16 | 0x20 << 8 | 0x90 : 0;
                            }
                        cairo_surface_mark_dirty(img);
                        PaintImage(cr, img, 100, 100, 0, 4, 4);
                        cairo_surface_destroy(img);
                        DrawImageTurned(cr);
                    }),
                0.05, &listing);
    EXPECT_NE(listing.find("from 80 x 60 pixels, 24 bits"), std::string::npos) << listing;
    EXPECT_NE(listing.find("from 80 x 60 pixels, 1 bits"), std::string::npos);
    EXPECT_NE(listing.find("from 48 x 64 pixels, 24 bits"), std::string::npos);
}

// An image read as it is drawn goes to the driver in strips of rows. Where a whole number of its
// rows fills a whole number of device rows (four rows on five here, upright and upside down), the
// page prints exactly as with the image sent whole; where none does (1,001 rows on 2,417), a row
// near a seam may fall one device row from where it lies in the whole image, no further.
TEST_F(PrintCompare, AnImageInStripsPrintsAsTheWholeImage) {
    auto image = [](int width, int height) {
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_surface_flush(img);
        auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(img));
        int stride = cairo_image_surface_get_stride(img) / 4;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                px[y * stride + x] =
                    uint32_t(y * 37 % 256) << 16 | uint32_t(x % 256) << 8 | uint32_t(y / 256 * 60);
        cairo_surface_mark_dirty(img);
        return img;
    };
    const double point = 72.0 / 600; // a device pixel
    std::string pdf = Pdf("strips", [&](cairo_t* cr) {
        cairo_surface_t* tall = image(800, 2000);
        PaintImage(cr, tall, 20, 40, 0, 1.25 * point, 1.25 * point);
        PaintImage(cr, tall, 150, 40 + 2000 * 1.25 * point, 0, 1.25 * point, -1.25 * point);
        cairo_surface_destroy(tall);
        cairo_surface_t* wide = image(1200, 1001);
        PaintImage(cr, wide, 300, 40, 0, point, 290.0 / 1001);
        cairo_surface_destroy(wide);
    });
    DlStats stats;
    std::string listing;
    std::vector<PageImage> strips = PrintAndDraw(pdf, &stats, &listing);
    EXPECT_NE(listing.find("from 800 x 436 pixels, 24 bits"), std::string::npos) << listing;
    EXPECT_NE(listing.find("from 1200 x 291 pixels, 24 bits"), std::string::npos) << listing;
    holdImages = true;
    std::vector<PageImage> whole = PrintAndDraw(pdf, &stats);
    ASSERT_EQ(strips.size(), 1u);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(stats.lost, 0u);
    const PageImage& a = strips[0];
    const PageImage& b = whole[0];
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    // The two images at a quarter more than their size lie left of x = 2,300; the other right
    // of it.
    const int split = 2300;
    const size_t row = size_t(a.width) * 3;
    auto part = [&](const PageImage& p, int y, int from, int to) {
        const uint8_t* r = p.rgb.data() + size_t(y) * row;
        return std::vector<uint8_t>(r + from * 3, r + to * 3);
    };
    int exactRows = 0, movedRows = 0;
    for (int y = 0; y < a.height; ++y) {
        exactRows += part(a, y, 0, split) != part(b, y, 0, split);
        std::vector<uint8_t> ours = part(a, y, split, a.width);
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
            near = y + dy >= 0 && y + dy < b.height && ours == part(b, y + dy, split, b.width);
        movedRows += !near;
    }
    EXPECT_EQ(exactRows, 0) << "rows that differ where the strips meet exactly";
    EXPECT_EQ(movedRows, 0) << "rows further than one device row from their place";
}

// An image far larger than its placement is averaged down as it is read, in every mode: columns
// of six black and six white pixels, four of them to a device pixel (2,400 on 600), print as
// black, half and white device columns in turn (0 to 3 black; 4 and 5 black, 6 and 7 white; 8 to
// 11 white), the half a mid grey, or half black dots on mono bands. Sent at its size, each device
// column showed one of the image's, black or white.
TEST_F(PrintCompare, AnImageFarLargerThanItsPlacementPrintsItsAverage) {
    std::string row;
    for (int x = 0; x < 2400; ++x)
        row += x / 6 % 2 ? "FF" : "00";
    std::string data;
    for (int y = 0; y < 60; ++y)
        data += row + "\n";
    // 72 points (600 device pixels) across, 60 device pixels down, 72 points from the top left.
    std::string pdf = HandPdf(
        root, "reduced", "/XObject << /I 5 0 R >>", "q 72 0 0 7.2 72 762.8 cm /I Do Q",
        "5 0 obj << /Type /XObject /Subtype /Image /Width 2400 /Height 60 "
        "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /AHx /Length " +
            std::to_string(data.size() + 1) + " >> stream\n" + data + ">\nendstream endobj\n");
    enum Mode { kVector, kColour, kMono };
    for (Mode mode : {kVector, kColour, kMono}) {
        SCOPED_TRACE(mode == kVector ? "vector" : mode == kColour ? "colour bands" : "mono bands");
        if (mode != kVector) {
            qorv::EngineClose(device);
            device = nullptr;
            std::vector<std::pair<unsigned, uint64_t>> set = {{Key::rdmImagePrint, 1}};
            if (mode == kMono) {
                set.push_back({Key::dmColor, 1});
                set.push_back({Key::rdmColorProcess, 1});
            }
            Open(DevmodeWithSettings(set));
        }
        DlStats stats;
        std::vector<PageImage> pages = PrintAndDraw(pdf, &stats);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(stats.lost, 0u);
        const PageImage& p = pages[0];
        const POINTL offset = qorv::EngineGdiInfo(device).ptlPhysOffset;
        int wrong = 0, halfBlack = 0, half = 0;
        for (int y = 600; y < 660; ++y)
            for (int x = 600; x < 1200; ++x) {
                const uint8_t* px =
                    p.rgb.data() + (size_t(y - offset.y) * p.width + size_t(x - offset.x)) * 3;
                const int column = (x - 600) % 3;
                if (column == 1 && mode == kMono) {
                    half += 1;
                    halfBlack += px[0] == 0;
                    wrong += px[0] != 0 && px[0] != 0xFF;
                } else {
                    const int want = column == 0 ? 0 : column == 1 ? 128 : 255;
                    wrong += std::abs(px[0] - want) > 1 || px[1] != px[0] || px[2] != px[0];
                }
            }
        EXPECT_EQ(wrong, 0);
        if (mode == kMono) {
            EXPECT_NEAR(double(halfBlack) / half, 0.5, 0.1);
        }
    }
}

// A shading extended to the page's edges and clipped to a triangle is drawn as a picture of
// the triangle's bounds only (it was a picture of the whole page).
TEST_F(PrintCompare, AClippedShadingIsAPictureOfTheClipsBoundsOnly) {
    std::string listing;
    ExpectMatch(Pdf("shading",
                    [](cairo_t* cr) {
                        cairo_pattern_t* ramp = cairo_pattern_create_linear(100, 0, 200, 0);
                        cairo_pattern_add_color_stop_rgb(ramp, 0, 0.9, 0.2, 0.1);
                        cairo_pattern_add_color_stop_rgb(ramp, 1, 0.1, 0.2, 0.9);
                        cairo_pattern_set_extend(ramp, CAIRO_EXTEND_PAD);
                        cairo_move_to(cr, 100, 100);
                        cairo_line_to(cr, 220, 100);
                        cairo_line_to(cr, 160, 220);
                        cairo_close_path(cr);
                        cairo_clip(cr);
                        cairo_set_source(cr, ramp);
                        cairo_paint(cr);
                        cairo_pattern_destroy(ramp);
                    }),
                0.004, &listing);
    // The triangle is 120 points (1,000 pixels) wide and high.
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(listing, m, std::regex(R"(32 image: .* from (\d+) x (\d+) pixels)")))
        << listing;
    EXPECT_LE(std::stoi(m[1]), 1010);
    EXPECT_LE(std::stoi(m[2]), 1010);
}

// A shading is as large as what it covers: a disc (not extended), a cone extended from its
// small circle to the point it shrinks to, circles one inside the other extended both ways
// (covering all the clip leaves) and an axial shading not extended, across a wide clip, go each
// as an image of its own bounds, not of the page or the clip. In vector mode and in colour bands
// the A6 page matches the reference render.
TEST_F(PrintCompare, AShadingIsAsLargeAsWhatItCovers) {
    auto shading = [](int type, const char* coords, const char* extend) {
        return "<< /ShadingType " + std::to_string(type) + " /ColorSpace /DeviceRGB /Coords [" +
               coords +
               "] /Function << /FunctionType 2 /Domain [0 1] /C0 [0.9 0.8 0.1] /C1 [0.1 0.2 "
               "0.8] /N 1 >> /Extend [" +
               extend + "] >>";
    };
    const std::string content =
        "/D sh /C sh q 40 40 220 80 re W n /A sh Q q 20 200 260 40 re W n /L sh Q";
    const std::string path = root + "/radial.pdf";
    std::ofstream(path, std::ios::binary) << PdfFile(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 298 420] /Contents 4 0 R /Resources << "
         "/Shading << /D " +
             shading(3, "100 300 0 100 300 50", "false false") + " /C " +
             shading(3, "220 300 10 220 250 40", "true false") + " /A " +
             shading(3, "150 80 0 150 80 40", "true true") + " /L " +
             shading(2, "60 0 120 0", "false false") + " >> >> >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
             "\nendstream"});
    // The bounds in points (from the page's top left): the disc's circle; the cone's circles
    // and its point at (220, 316.7) from the foot; the first clip; the axial's ends across the
    // second clip.
    struct Box {
        double left, top, right, bottom;
    } bounds[] = {
        {50, 70, 150, 170}, {180, 103.3, 260, 210}, {40, 300, 260, 380}, {60, 180, 120, 220}};
    for (bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "colour bands" : "vector");
        std::vector<std::pair<unsigned, uint64_t>> set = {{Key::dmPaperSize, 70}};
        if (banded)
            set.push_back({Key::rdmImagePrint, 1});
        qorv::EngineClose(device);
        device = nullptr;
        Open(DevmodeWithSettings(set));
        std::string listing;
        ExpectMatch(path, 0.1, &listing);
        if (banded)
            break;
        // Each image lies within one of the bounds (a pixel of rounding each way).
        const GDIINFO& gdi = qorv::EngineGdiInfo(device);
        const double px = gdi.ulLogPixelsX / 72.0;
        std::regex image(R"( 32 image: (-?\d+), (-?\d+) - (-?\d+), (-?\d+) from)");
        size_t images = 0;
        for (auto it = std::sregex_iterator(listing.begin(), listing.end(), image);
             it != std::sregex_iterator(); ++it, ++images) {
            const double l = std::stoi((*it)[1]) + gdi.ptlPhysOffset.x;
            const double t = std::stoi((*it)[2]) + gdi.ptlPhysOffset.y;
            const double r = std::stoi((*it)[3]) + gdi.ptlPhysOffset.x;
            const double b = std::stoi((*it)[4]) + gdi.ptlPhysOffset.y;
            EXPECT_TRUE(std::any_of(std::begin(bounds), std::end(bounds), [&](const Box& k) {
                return l >= k.left * px - 1.5 && t >= k.top * px - 1.5 && r <= k.right * px + 1.5 &&
                       b <= k.bottom * px + 1.5;
            })) << (*it)[0];
        }
        EXPECT_GE(images, 4u) << listing;
    }
}

// The same drawings on one page, drawn by the engine into colour bands (paths by the engine
// itself, images through the driver's hooked transfer) and sent band by band.
TEST_F(PrintCompare, ABandedColourPageMatchesTheReferenceRender) {
    ReopenInColourBands();
    ASSERT_TRUE(qorv::EngineIsBanding(device));
    ExpectMatch(Pdf("banded",
                    [](cairo_t* cr) {
                        DrawClipped(cr);
                        DrawImage(cr);
                        DrawVector(cr);
                    }),
                0.2);
}

// Fills with raster operations through a clip, on the device in vector mode and drawn back
// from the job, against the engine drawing the same calls on a bitmap.
TEST_F(PrintCompare, RasterOperationsThroughAClipMatchTheEnginesOwnDrawing) {
    SURFOBJ* device_surface = qorv::EngineSurface(device);
    LONG w = device_surface->sizlBitmap.cx, h = device_surface->sizlBitmap.cy;
    HBITMAP b = EngCreateBitmap({w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* bitmap = EngLockSurface(reinterpret_cast<HSURF>(b));
    RECTL all{0, 0, w, h};
    EngEraseSurface(bitmap, &all, 0xFFFFFFFF);
    BRUSHOBJ* red = qorv::EngineCreateSolidBrush(0xFF0000);
    BRUSHOBJ* blue = qorv::EngineCreateSolidBrush(0x0000FF);
    CLIPOBJ* clip = qorv::EngineCreateClip({{100, 100, 300, 200}, {150, 200, 250, 400}});
    struct Call {
        RECTL rect;
        BRUSHOBJ* brush;
        CLIPOBJ* clip;
        ULONG rop4;
    } calls[] = {
        {{50, 50, 400, 450}, red, nullptr, 0xF0F0},     // red
        {{80, 80, 320, 420}, blue, clip, 0x5A5A},       // blue xor red, through the clip
        {{0, 300, 500, 350}, nullptr, nullptr, 0x5555}, // inverted
        {{400, 400, 600, 600}, blue, nullptr, 0x0000},  // blackness
    };
    uint32_t job = 0;
    std::string error;
    ASSERT_TRUE(qorv::EngineStartDoc(device, u"Rops", &job, &error)) << error;
    ASSERT_TRUE(qorv::EngineStartPage(device, &error)) << error;
    using Fn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                        BRUSHOBJ*, POINTL*, ULONG);
    for (Call& c : calls) {
        EXPECT_TRUE(Entry<Fn>(INDEX_DrvBitBlt)(device_surface, nullptr, nullptr, c.clip, nullptr,
                                               &c.rect, nullptr, nullptr, c.brush, nullptr,
                                               c.rop4));
        EXPECT_TRUE(EngBitBlt(bitmap, nullptr, nullptr, c.clip, nullptr, &c.rect, nullptr, nullptr,
                              c.brush, nullptr, c.rop4));
    }
    ASSERT_TRUE(qorv::EngineSendPage(device, &error)) << error;
    ASSERT_TRUE(qorv::EngineEndDoc(device, false, &error)) << error;
    std::vector<uint8_t> bytes = qorv::EngineJobData(printerName, job);
    std::vector<PageImage> pages;
    ASSERT_TRUE(RenderJobPages(bytes.data(), bytes.size(), &pages, &error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    size_t differ = 0;
    for (LONG y = 0; y < 700; ++y)
        for (LONG x = 0; x < 700; ++x) {
            const uint8_t* e =
                static_cast<const uint8_t*>(bitmap->pvScan0) + y * bitmap->lDelta + 3 * x;
            const uint8_t* o = pages[0].rgb.data() + (size_t(y) * pages[0].width + x) * 3;
            differ += o[0] != e[2] || o[1] != e[1] || o[2] != e[0];
        }
    EXPECT_EQ(differ, 0u);
    // Blue over red through the clip: magenta.
    const uint8_t* xored = pages[0].rgb.data() + (size_t(150) * pages[0].width + 200) * 3;
    EXPECT_EQ(xored[0], 0xFF);
    EXPECT_EQ(xored[2], 0xFF);
    qorv::EngineDeleteClip(clip);
    for (BRUSHOBJ* brush : {red, blue})
        qorv::EngineDeleteBrush(brush);
    EngDeleteSurface(reinterpret_cast<HSURF>(b));
}

// A one-page A4 PDF of a content stream, with its fonts (a standard name, or a file that is
// embedded), made by MuPDF's own tool.
std::string MadePdf(const std::string& root, const char* name, const std::string& fonts,
                    const std::string& content) {
    std::string script = root + "/" + name + ".txt", pdf = root + "/" + name + ".pdf";
    std::ofstream(script) << "%%MediaBox 0 0 595 842\n" << fonts << content;
    EXPECT_EQ(std::system(("mutool create -o '" + pdf + "' '" + script + "' 2>/dev/null").c_str()),
              0);
    return pdf;
}

TEST_F(PrintCompare, TextOfAnEmbeddedFontMatchesTheReferenceRenderAsOutlinesAndAsBitmaps) {
    // 14 and 40 points, upright and turned, in DejaVu Sans embedded in the document.
    std::string pdf =
        MadePdf(root, "embedded", "%%Font F1 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n",
                "BT /F1 14 Tf 72 740 Td (Printed text: glyphs of a font the document carries.) "
                "Tj ET\nBT /F1 40 Tf 72 640 Td (Banana bandana) Tj ET\n"
                "0.1 0.3 0.8 rg BT /F1 40 Tf 0 1 -1 0 300 242 Tm (Upwards) Tj ET\n");
    for (uint32_t bitmaps : {0u, 1u}) {
        SCOPED_TRACE(bitmaps ? "bitmaps" : "outlines");
        reinterpret_cast<Pdev*>(qorv::EnginePdev(device))->textAsBitmap = bitmaps;
        std::string listing;
        DlStats stats;
        std::vector<PageImage> pages = PrintAndDraw(pdf, &stats, &listing);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(stats.lost, 0u);
        EXPECT_NE(listing.find(bitmaps ? "(bitmap font)" : ", outlines, "), std::string::npos);
        EXPECT_EQ(listing.find("device font"), std::string::npos);
        double inked = 0;
        EXPECT_LT(Difference(pdf, pages[0], &inked), 0.002);
        EXPECT_GT(inked, 0.002);
    }
}

// Text drawn into bands, mono and colour: a page of a font the document carries and one of a
// font it only names, each compared with the reference render; the bands match it as closely
// as the same page printed as vector text does. Lines of four sizes sit across the bands'
// edges as well as inside them. At 1,200 dpi the paper is A6 (the top of the page, as many
// pixels as A4 at 600 dpi).
class BandedText : public PrintCompare {
  protected:
    void ExpectBandsMatchAsVectorTextDoes(bool dpi1200) {
        std::string text;
        for (int line = 0; line < 40; ++line)
            text += "BT /F1 " + std::to_string(9 + line % 4 * 5) + " Tf 60 " +
                    std::to_string(800 - line * 19) + " Td (Line " + std::to_string(line) +
                    ": the quick brown fox, 0123456789.) Tj ET\n";
        const std::string pdfs[] = {
            MadePdf(root, "text-embedded",
                    "%%Font F1 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n", text),
            MadePdf(root, "text-named", "%%Font F1 Helvetica\n", text)};
        enum Mode { kVector, kColour, kMono };
        double vector[2] = {};
        for (Mode mode : {kVector, kColour, kMono}) {
            SCOPED_TRACE(mode == kVector   ? "vector"
                         : mode == kColour ? "colour bands"
                                           : "mono bands");
            qorv::EngineClose(device);
            device = nullptr;
            std::vector<std::pair<unsigned, uint64_t>> set;
            if (mode != kVector)
                set.push_back({Key::rdmImagePrint, 1});
            if (mode == kMono) {
                set.push_back({Key::dmColor, 1});
                set.push_back({Key::rdmColorProcess, 1});
            }
            if (dpi1200) {
                set.push_back({Key::dmPrintQuality, 1200});
                set.push_back({Key::rdmDstResolutionBoth, 1});
                set.push_back({Key::dmPaperSize, 70});
            }
            Open(DevmodeWithSettings(set));
            ASSERT_EQ(qorv::EngineIsBanding(device), mode != kVector);
            ASSERT_EQ(qorv::EngineGdiInfo(device).ulLogPixelsX, dpi1200 ? 1200u : 600u);
            for (int doc = 0; doc < 2; ++doc) {
                SCOPED_TRACE(pdfs[doc]);
                DlStats stats;
                std::vector<PageImage> pages = PrintAndDraw(pdfs[doc], &stats);
                ASSERT_EQ(pages.size(), 1u);
                EXPECT_EQ(stats.lost, 0u);
                double inked = 0;
                double differ = Difference(pdfs[doc], pages[0], &inked);
                EXPECT_GT(inked, 0.005);
                if (mode == kVector)
                    vector[doc] = differ;
                EXPECT_LT(differ, std::max(0.003, vector[doc] * 1.25));
            }
        }
    }
};

TEST_F(BandedText, At600DpiMatchesTheReferenceRenderAsVectorTextDoes) {
    ExpectBandsMatchAsVectorTextDoes(false);
}

TEST_F(BandedText, At1200DpiMatchesTheReferenceRenderAsVectorTextDoes) {
    ExpectBandsMatchAsVectorTextDoes(true);
}

// Body text in the printer's settings as installed: every glyph of a page downloaded once (the
// first time it is used on that page) and then only placed, for a font the document carries and
// one it only names; nothing goes as outlines or the printer's own font. The second page
// downloads its glyphs again.
TEST_F(PrintCompare, BodyTextIsDownloadedOnceAPageAndThenPlaced) {
    const std::string line = "(Printed text: glyphs downloaded once and then placed.) Tj ET\n";
    std::string text;
    for (int row = 0; row < 10; ++row)
        text += "BT /F1 11 Tf 72 " + std::to_string(760 - row * 16) + " Td " + line;
    for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Helvetica"}) {
        SCOPED_TRACE(font);
        std::string name = font[0] == '/' ? "body-embedded" : "body-named";
        std::string one =
            MadePdf(root, name.c_str(), std::string("%%Font F1 ") + font + "\n", text);
        std::string two = root + "/" + name + "-2.pdf";
        ASSERT_EQ(
            std::system(("mutool merge -o '" + two + "' '" + one + "' '" + one + "'").c_str()), 0);
        std::string listing;
        DlStats stats;
        std::vector<PageImage> pages = PrintAndDraw(two, &stats, &listing);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(stats.lost, 0u);
        auto count = [&](const std::string& what) {
            size_t n = 0;
            for (size_t at = listing.find(what); at != std::string::npos;
                 at = listing.find(what, at + 1))
                ++n;
            return n;
        };
        // "Printed text: glyphs downloaded once and then placed." has 21 different characters.
        EXPECT_EQ(count(" 84 glyph bitmap "), 2u * 21u) << listing;
        EXPECT_EQ(count(" 85 glyph placement of "), 2u * 10u);
        EXPECT_NE(listing.find("(bitmap font)"), std::string::npos);
        EXPECT_EQ(count(" 81 glyph"), 0u);
        EXPECT_EQ(listing.find("device font"), std::string::npos);
        double inked = 0;
        EXPECT_LT(Difference(one, pages[0], &inked), 0.003);
        EXPECT_GT(inked, 0.002);
    }
}

// Pages that each carry their own copy of a font (a document put together from others) hand
// the driver one font, so its glyphs are read from it once.
TEST_F(PrintCompare, PagesCarryingCopiesOfAFontShareIt) {
    std::string one =
        MadePdf(root, "copies", "%%Font F1 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n",
                "BT /F1 12 Tf 72 700 Td (One font, two copies) Tj ET\n");
    std::string two = root + "/copies-2.pdf";
    ASSERT_EQ(std::system(("mutool merge -o '" + two + "' '" + one + "' '" + one + "'").c_str()),
              0);
    std::vector<const DlFont*> fonts;
    std::string error;
    ASSERT_TRUE(DocForEachPage(
        two, {},
        [&](const DlPage& page) {
            for (const DlItem& item : page.items)
                if (item.kind == DlItem::kText)
                    fonts.push_back(item.font.get());
            return true;
        },
        &error))
        << error;
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_NE(fonts[0], nullptr);
    EXPECT_EQ(fonts[0], fonts[1]);
}

// Text in type 3 fonts, whose glyphs are drawings of the document's own, prints what each
// glyph draws: a glyph with colours of its own (d0) in them, a shape (d1) in the text's colour
// whatever colour it sets, a bitmap glyph (an image mask, as TeX's fonts have) only where its
// bits are set, under a font matrix that stretches and a text matrix that turns, and as a clip.
// Each glyph draws a 40-point square (800 units of 1/1000 at 50 points) from its origin; the
// bitmap's left half is set. The bitmap goes as what it is, not as an image of its box: an
// image of a bit a pixel for each glyph drawn, painted in the text's colour where its bits are
// set (raster operation 0xE2, the brush where the source is white, the page where it is black),
// again where it is drawn again, at half the size, and mirrored.
TEST_F(PrintCompare, TextInType3FontsPrintsWhatItsGlyphsDraw) {
    auto stream = [](int n, const std::string& body) {
        return std::to_string(n) + " 0 obj << /Length " + std::to_string(body.size()) +
               " >> stream\n" + body + "\nendstream endobj\n";
    };
    auto font = [](int n, const char* matrix) {
        return std::to_string(n) +
               " 0 obj << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix " +
               matrix +
               " /CharProcs << /own 7 0 R /shape 8 0 R /bits 9 0 R >> /Encoding << /Differences "
               "[97 /own /shape /bits] >> /FirstChar 97 /LastChar 99 /Widths [1000 1000 1000] "
               "/Resources << >> >> endobj\n";
    };
    const std::string objects =
        font(5, "[0.001 0 0 0.001 0 0]") + font(6, "[0.002 0 0 0.001 0 0]") +
        stream(7, "1000 0 d0 1 0 0 rg 0 0 800 800 re f") +
        stream(8, "1000 0 0 0 800 800 d1 0 0 1 rg 0 0 800 800 re f") +
        stream(9, "1000 0 0 0 800 800 d1 q 800 0 0 800 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 "
                  "/F /AHx ID 0F0F0F0F0F0F0F0F> EI Q");
    const std::string content =
        "BT 0 0.5 0 rg /F 50 Tf 20 770 Td (a) Tj 70 0 Td (b) Tj ET\n"
        "BT 0 0 1 rg /F 50 Tf 160 770 Td (cc) Tj /F 25 Tf 0 -50 Td (c) Tj ET\n"
        "BT 0 0 1 rg /F 50 Tf -1 0 0 1 260 700 Tm (c) Tj ET\n"
        "BT 1 0 1 rg /S 25 Tf 0 1 -1 0 150 600 Tm (b) Tj ET\n"
        "q BT 7 Tr /F 50 Tf 20 680 Td (b) Tj ET 1 0.5 0 rg 0 650 120 100 re f Q\n";
    std::string pdf = HandPdf(root, "type3", "/Font << /F 5 0 R /S 6 0 R >>", content, objects);
    std::string listing;
    // The stretched glyph is 1,600 x 800 units of 1/1000 of 25 points: 40 x 20, turned a
    // quarter anticlockwise about (150, 600), x from 130 to 150 and y from 600 to 640.
    ExpectColours(pdf,
                  {{"own colours", 40, 790, 0xFF0000},
                   {"shape", 110, 790, 0x008000},
                   {"bitmap, set", 170, 790, 0x0000FF},
                   {"bitmap, clear", 190, 790, 0xFFFFFF},
                   {"bitmap again, set", 220, 790, 0x0000FF},
                   {"bitmap again, clear", 240, 790, 0xFFFFFF},
                   {"bitmap at half the size, set", 165, 730, 0x0000FF},
                   {"bitmap at half the size, clear", 175, 730, 0xFFFFFF},
                   {"bitmap mirrored, set", 250, 720, 0x0000FF},
                   {"bitmap mirrored, clear", 230, 720, 0xFFFFFF},
                   {"turned", 140, 620, 0xFF00FF},
                   {"where it would lie unturned", 170, 610, 0xFFFFFF},
                   {"clip, inside", 40, 700, 0xFF8000},
                   {"clip, outside", 90, 700, 0xFFFFFF}},
                  {kVector, kColourBands, kMonoBands}, &listing);
    size_t images = 0;
    for (size_t image = listing.find(" image: "); image != std::string::npos;
         image = listing.find(" image: ", image + 1), ++images) {
        EXPECT_NE(listing.substr(image, listing.find('\n', image) - image).find(" pixels, 1 bits"),
                  std::string::npos)
            << listing;
        const size_t rop = listing.rfind(" raster operation ", image);
        ASSERT_NE(rop, std::string::npos) << listing;
        EXPECT_EQ(listing.compare(rop, 22, " raster operation 0xE2"), 0) << listing;
    }
    EXPECT_EQ(images, 4u) << listing;
}

// A PostScript font that draws its characters (BuildChar) prints them through the PostScript
// front-end: a character cached as a shape in the colour shown in (blue), one with a colour of
// its own (red), each an 80-point square 100 points apart on an A4 page.
TEST_F(PrintCompare, APostScriptFontThatDrawsItsCharactersPrintsThem) {
    const std::string ps = root + "/buildchar.ps";
    std::ofstream(ps) << "%!PS\n"
                         "<< /PageSize [595 842] >> setpagedevice\n"
                         "/Squares 8 dict def Squares begin\n"
                         "/FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def\n"
                         "/FontBBox [0 0 1000 1000] def\n"
                         "/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for\n"
                         "Encoding 97 /shape put Encoding 98 /own put\n"
                         "/BuildChar { exch pop 97 eq\n"
                         "  { 1000 0 0 0 800 800 setcachedevice }\n"
                         "  { 1000 0 setcharwidth 1 0 0 setrgbcolor } ifelse\n"
                         "  0 0 800 800 rectfill } def\n"
                         "end\n"
                         "/Squares Squares definefont 100 scalefont setfont\n"
                         "0 0 1 setrgbcolor 30 700 moveto (ab) show showpage\n";
    ExpectColours(ps,
                  {{"shape", 70, 740, 0x0000FF},
                   {"between", 120, 740, 0xFFFFFF},
                   {"own colour", 170, 740, 0xFF0000}},
                  {kVector});
}

// A path filled and stroked (PDF's B and B*) goes to the driver as one call, which writes one
// path record that strokes and fills; it went as a fill and then a stroke. Filled and stroked
// in colour and in mono bands, it matches the reference render.
TEST_F(PrintCompare, AFilledAndStrokedPathIsOneCall) {
    std::string pdf = MadePdf(root, "fill-stroke", "",
                              "0.9 0.1 0.1 rg 0.1 0.1 0.8 RG 6 w 100 500 200 150 re B\n"
                              "0.1 0.6 0.2 rg 0 0 0 RG 3 w 100 300 m 250 420 l 400 300 l h "
                              "200 330 m 300 330 l 250 380 l h B*\n");
    std::string listing;
    ExpectMatch(pdf, 0.05, &listing);
    EXPECT_NE(listing.find("stroke and fill winding"), std::string::npos) << listing;
    EXPECT_NE(listing.find("stroke and fill alternate"), std::string::npos);
    ReopenInColourBands();
    ExpectMatch(pdf, 0.05);
}

// Calls of the driver's entry points a test counts, each passed on to the driver's own.
std::map<ULONG, PFN> countedEntries;
std::map<ULONG, int> entryCalls;
BOOL WINAPI CountedCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                            RECTL* targetRect, POINTL* sourceOrigin) {
    entryCalls[INDEX_DrvCopyBits] += 1;
    return reinterpret_cast<decltype(&CountedCopyBits)>(
        reinterpret_cast<void*>(countedEntries[INDEX_DrvCopyBits]))(
        target, source, clip, translation, targetRect, sourceOrigin);
}
BOOL WINAPI CountedRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                                XLATEOBJ* translation, ULONG hatch) {
    entryCalls[INDEX_DrvRealizeBrush] += 1;
    return reinterpret_cast<decltype(&CountedRealizeBrush)>(reinterpret_cast<void*>(
        countedEntries[INDEX_DrvRealizeBrush]))(brush, target, pattern, mask, translation, hatch);
}

// The answer a test gives for the driver's dither entry (~0: the driver's own), and the edge of
// the pattern it writes for DCR_DRIVER: black where x + y is even, else white.
ULONG ditherAnswer = ~0u;
ULONG ditherEdge = 0;
std::vector<ULONG> ditherAsked; // the colours asked about
ULONG WINAPI CountedDitherColor(DHPDEV pdev, ULONG mode, ULONG rgb, ULONG* cells) {
    ditherAsked.push_back(rgb);
    if (ditherAnswer == ~0u)
        return reinterpret_cast<decltype(&CountedDitherColor)>(
            reinterpret_cast<void*>(countedEntries[INDEX_DrvDitherColor]))(pdev, mode, rgb, cells);
    if (ditherAnswer == DCR_DRIVER)
        for (ULONG y = 0; y < ditherEdge; ++y)
            for (ULONG x = 0; x < ditherEdge; ++x)
                cells[y * ditherEdge + x] = (x + y) % 2;
    return ditherAnswer;
}

// On mono bands the driver is asked how to show a grey it has no ink for (not black), and
// its answer is how the grey prints: the driver answers with the engine's halftone (black and
// white dots); the nearest colour (black for a dark grey) and a pattern of the driver's own
// are taken as they come.
TEST_F(PrintCompare, AGreyOnMonoBandsIsDitheredAsTheDriverAnswers) {
    std::string pdf =
        MadePdf(root, "grey", "", "0.25 g 100 400 200 150 re f\n0 g 350 400 100 150 re f\n");
    struct Case {
        const char* name;
        ULONG answer;
    } cases[] = {{"the driver's", ~0u}, {"solid", DCR_SOLID}, {"own pattern", DCR_DRIVER}};
    qorv::EngineClose(device);
    device = nullptr;
    Open(DevmodeWithSettings(
        {{Key::rdmImagePrint, 1}, {Key::dmColor, 1}, {Key::rdmColorProcess, 1}}));
    ditherEdge = qorv::EngineDevInfo(device).cxDither;
    ASSERT_GT(ditherEdge, 0u);
    countedEntries[INDEX_DrvDitherColor] = qorv::EngineReplaceFunction(
        device, INDEX_DrvDitherColor,
        reinterpret_cast<PFN>(reinterpret_cast<void*>(&CountedDitherColor)));
    const GDIINFO& gdi = qorv::EngineGdiInfo(device);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ditherAnswer = c.answer;
        ditherAsked.clear();
        DlStats stats;
        std::vector<PageImage> pages = PrintAndDraw(pdf, &stats);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(stats.lost, 0u);
        // Asked in each band the grey meets, about the grey only.
        EXPECT_FALSE(ditherAsked.empty());
        for (ULONG rgb : ditherAsked)
            EXPECT_EQ(rgb, 0x404040u);
        // A block inside the grey: black and white pixels as the answer says.
        size_t black = 0, white = 0, offPattern = 0;
        int x0 = int(150.0 * gdi.ulLogPixelsX / 72) - gdi.ptlPhysOffset.x;
        int y0 = int((842 - 500.0) * gdi.ulLogPixelsY / 72) - gdi.ptlPhysOffset.y;
        for (int y = y0; y < y0 + 64; ++y)
            for (int x = x0; x < x0 + 64; ++x) {
                const uint8_t* o = pages[0].rgb.data() + (size_t(y) * pages[0].width + x) * 3;
                bool dark = o[0] < 128;
                black += dark;
                white += !dark;
                offPattern += dark != ((x + y) % 2 == 0);
            }
        if (c.answer == ~0u) {
            EXPECT_GT(black, 64u * 64 / 2);
            EXPECT_GT(white, 64u * 64 / 20);
        } else if (c.answer == DCR_SOLID) {
            EXPECT_EQ(white, 0u);
        } else {
            EXPECT_EQ(offPattern, 0u);
        }
    }
    ditherAnswer = ~0u;
}

// Content that the print system hands to the driver's other entries, as it would for a
// program that prints it: a fill with a tiling pattern whose cell is an 8 x 8 brush goes as a
// blit of a pattern brush (realised by the driver), an image at its own size and upright as a
// copy. Each matches the reference render in vector mode and in colour bands; the tiling went
// as paths cell by cell and the image as a stretch.
TEST_F(PrintCompare, ContentGoesToTheEntryThePrintSystemWouldCall) {
    const double px = 72.0 / qorv::EngineGdiInfo(device).ulLogPixelsX; // a device pixel in points
    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.6f", v);
        return std::string(b);
    };
    const std::string hex = RampImageHex();
    const std::string cell = num(32 * px), half = num(16 * px);
    // The pattern's origin on a whole device pixel (the page's top is not one at every
    // resolution): the reference render then draws whole cells, no cell blended into the next.
    const double top = 842 / px;
    const std::string lift = num((top - std::floor(top)) * px);
    const std::string tile = "0.9 0.8 0.1 rg 0 0 " + cell + " " + cell +
                             " re f 0.1 0.2 0.7 rg 0 0 " + half + " " + half + " re f";
    struct Case {
        const char* name;
        std::string resources, content, objects;
        const char* record; // in the vector job's listing
        double ink;
        int slack;   // pixels the reference render may place things off
        ULONG entry; // called once in vector mode, never in colour bands
    } cases[] = {
        {"pattern-brush", "/Pattern << /P1 5 0 R >>",
         "/Pattern cs /P1 scn 100 400 m 400 400 l 250 650 l h f",
         "5 0 obj << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + cell + " " + cell +
             "] /Matrix [1 0 0 1 0 " + lift + "] /XStep " + cell + " /YStep " + cell +
             " /Resources << >> /Length " + std::to_string(tile.size()) + " >> stream\n" + tile +
             "\nendstream endobj\n",
         "brush: 32 x 32 pattern, 24 bits", 0.05, 1, INDEX_DrvRealizeBrush},
        {"image-own-size", "",
         "q " + num(64 * px) + " 0 0 " + num(48 * px) +
             " 72 600 cm BI /W 64 /H 48 /CS /RGB "
             "/BPC 8 /F /AHx ID " +
             hex + "> EI Q",
         "", "image: ", 0.00005, 0, INDEX_DrvCopyBits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pdf = HandPdf(root, c.name, c.resources, c.content, c.objects);
        for (bool banded : {false, true}) {
            SCOPED_TRACE(banded ? "colour bands" : "vector");
            qorv::EngineClose(device);
            device = nullptr;
            Open(banded ? DevmodeWithSettings({{Key::rdmImagePrint, 1}}) : std::vector<uint8_t>{});
            countedEntries[INDEX_DrvCopyBits] = qorv::EngineReplaceFunction(
                device, INDEX_DrvCopyBits,
                reinterpret_cast<PFN>(reinterpret_cast<void*>(&CountedCopyBits)));
            countedEntries[INDEX_DrvRealizeBrush] = qorv::EngineReplaceFunction(
                device, INDEX_DrvRealizeBrush,
                reinterpret_cast<PFN>(reinterpret_cast<void*>(&CountedRealizeBrush)));
            entryCalls.clear();
            std::string listing;
            ExpectMatch(pdf, c.ink, banded ? nullptr : &listing, c.slack);
            EXPECT_EQ(entryCalls[c.entry], banded ? 0 : 1);
            if (!banded) {
                EXPECT_NE(listing.find(c.record), std::string::npos) << listing;
            }
        }
    }
}

// With text as bitmaps switched off, a face the document names is the printer's own.
TEST_F(PrintCompare, AFontTheDocumentOnlyNamesIsThePrintersOwn) {
    reinterpret_cast<Pdev*>(qorv::EnginePdev(device))->textAsBitmap = 0;
    // A standard face the document names without embedding it.
    std::string pdf = MadePdf(root, "named", "%%Font F1 Helvetica\n",
                              "BT /F1 24 Tf 72 700 Td (A named font, never embedded) Tj ET\n");
    std::string listing;
    DlStats stats;
    std::vector<PageImage> pages = PrintAndDraw(pdf, &stats, &listing);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(stats.lost, 0u);
    EXPECT_NE(listing.find("font select: \"Helvetica\", device font"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("glyph run of 28"), std::string::npos) << listing;
    double inked = 0;
    EXPECT_LT(Difference(pdf, pages[0], &inked), 0.003);
    EXPECT_GT(inked, 0.001);
}

// With text as bitmaps switched off, a text file prints in the printer's monospaced face.
TEST_F(PrintCompare, ATextFilePrintsInThePrintersMonospacedFace) {
    reinterpret_cast<Pdev*>(qorv::EnginePdev(device))->textAsBitmap = 0;
    std::string path = root + "/notes.txt";
    {
        std::ofstream out(path);
        out << "First line\n\tindented\n" << std::string(300, 'x') << "\nGrüße\n";
    }
    std::string listing;
    DlStats stats;
    std::vector<PageImage> pages = PrintAndDraw(path, &stats, &listing);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(stats.lost, 0u);
    std::string family;
    MatchInstalledFont("monospace", &family);
    EXPECT_NE(listing.find("font select: \"" + family + "\", device font"), std::string::npos)
        << listing;
    // Seven runs: the 300 characters of the long line wrap into four lines.
    size_t runs = 0;
    for (size_t at = listing.find("glyph run of"); at != std::string::npos;
         at = listing.find("glyph run of", at + 1))
        ++runs;
    EXPECT_EQ(runs, 7u);
    EXPECT_NE(listing.find("U+00FC"), std::string::npos);
}

} // namespace
