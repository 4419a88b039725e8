// What the document front-end draws itself as pictures: shadings and the areas transparency
// covers. They are read as they are drawn, a strip of rows at a time (on a banding device, a
// band's rows): read in strips or at once, they show what MuPDF draws of the page, and a
// shading shows only where it covers its box.
#include "host/print/document_input.h"
#include "tests/graphics/pdf_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A one-page PDF, 100 points square, of the content stream with the resources given.
std::string PagePdf(const std::string& resources, const std::string& content) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << " +
            resources + " >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    return PdfFile(objects);
}

constexpr int kSide = 834; // the page at 600 dpi, in pixels

// An image item of a page as the page's drawing shows it: its pixels, and which of the page's
// pixels it draws (inside its destination and its clip).
struct Shown {
    RECTL dest{};
    bool whenDrawn = false;   // read when drawn
    std::vector<uint8_t> bgr; // rows of the destination, three bytes a pixel, unpadded
    std::vector<bool> drawn;  // a flag a pixel of the destination
    size_t count = 0;         // pixels drawn
};

// The image items of the document's page read at 600 dpi; each read when drawn is read as the
// page's drawing reads it, in strips of `strip` rows (37: their edges fall elsewhere than those
// of the strips the replay asks for).
std::vector<Shown> PageImages(const std::string& path, int strip, std::string* error) {
    DocPlacement placement;
    placement.size = {kSide, kSide};
    placement.imagesWhenDrawn = true;
    std::vector<Shown> out;
    bool ok = DocForEachPage(
        path, placement,
        [&](const DlPage& page) {
            for (const DlItem& item : page.items) {
                if (item.kind != DlItem::kImage)
                    continue;
                Shown s;
                s.dest = item.dest;
                s.whenDrawn = item.bgr.empty() && item.openRows;
                const size_t rowBytes = (size_t(item.width) * 3 + 3) / 4 * 4;
                std::vector<uint8_t> rows(item.bgr.begin(), item.bgr.end());
                if (s.whenDrawn) {
                    rows.assign(rowBytes * size_t(item.height), 0);
                    std::unique_ptr<DlImageRows> reader = item.openRows();
                    for (int y = 0; y < item.height; y += strip)
                        if (!reader || !reader->Next(rows.data() + y * rowBytes,
                                                     std::min(strip, item.height - y)))
                            return false;
                }
                EXPECT_EQ(item.dest.right - item.dest.left, item.width);
                EXPECT_EQ(item.dest.bottom - item.dest.top, item.height);
                const DlRegion all;
                const DlRegion& clip = item.clip < 0 ? all : page.clips[item.clip];
                s.drawn.assign(size_t(item.width) * size_t(item.height), clip.all);
                for (const RECTL& r : clip.rects)
                    for (LONG y = std::max(r.top, item.dest.top);
                         y < std::min(r.bottom, item.dest.bottom); ++y)
                        for (LONG x = std::max(r.left, item.dest.left);
                             x < std::min(r.right, item.dest.right); ++x)
                            s.drawn[size_t(y - item.dest.top) * item.width + (x - item.dest.left)] =
                                true;
                // Only its shown parts where it has them.
                if (!item.shown.empty())
                    for (LONG y = item.dest.top; y < item.dest.bottom; ++y)
                        for (LONG x = item.dest.left; x < item.dest.right; ++x) {
                            bool in = false;
                            for (const RECTL& r : item.shown)
                                in = in ||
                                     (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                            if (!in)
                                s.drawn[size_t(y - item.dest.top) * item.width +
                                        (x - item.dest.left)] = false;
                        }
                for (int y = 0; y < item.height; ++y)
                    s.bgr.insert(s.bgr.end(), rows.begin() + y * rowBytes,
                                 rows.begin() + y * rowBytes + item.width * 3);
                for (bool d : s.drawn)
                    s.count += d;
                out.push_back(std::move(s));
            }
            return true;
        },
        error);
    if (!ok)
        out.clear();
    return out;
}

// MuPDF's own render of the page at 600 dpi without anti-aliasing, rows of red, green, blue.
std::vector<uint8_t> Reference(const std::string& pdf) {
    std::string ppm = pdf + ".ppm";
    std::string command = "mutool draw -q -r 600 -A 0 -c rgb -o '" + ppm + "' '" + pdf + "' 1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, most = 0;
    in >> magic >> w >> h >> most;
    in.get();
    EXPECT_EQ(w, kSide);
    EXPECT_EQ(h, kSide);
    std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    return rgb;
}

const std::string kShadings =
    "/ExtGState << /A << /ca 0.5 >> >> /Shading << "
    // Corner to corner, extended both ways.
    "/E << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 100] /Function << "
    "/FunctionType 2 /Domain [0 1] /C0 [0.9 0.3 0.1] /C1 [0.1 0.4 0.9] /N 1 >> "
    "/Extend [true true] >> "
    // The same in CMYK.
    "/K << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 100 100] /Function << "
    "/FunctionType 2 /Domain [0 1] /C0 [0 0.7 0.9 0] /C1 [0.9 0.4 0 0.1] /N 1 >> "
    "/Extend [true true] >> "
    // Along a diagonal, not extended: it covers a band across the page.
    "/B << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [30 20 70 60] /Function << "
    "/FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> >> "
    // Circles, the start extended: a disc, larger than the page's part it is clipped to.
    "/R << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 60] /Function << "
    "/FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 0.8 0.8] /N 1 >> /Extend [true false] >> "
    ">>";

// An image of 64 x 48 pixels of two ramps, drawn in the unit square, as an inline image.
std::string InlineImage() {
    return "BI /W 64 /H 48 /CS /RGB /BPC 8 /F /AHx ID " + RampImageHex() + "> EI";
}

// Shadings as large as most of the page, and flattened areas over one and over an image, read in
// strips and at once: each image goes to the same place, draws the same pixels in the colours
// MuPDF draws the page with, and a shading that does not cover its box draws only what it covers.
TEST(DocumentPictures, ReadInStripsTheyShowWhatReadAtOnceTheyShow) {
    struct Case {
        const char* name;
        std::string content;
        size_t images;
        size_t whenDrawn; // of them, read when drawn
        bool fillsBox;    // the first image draws its whole destination
    };
    const Case cases[] = {
        {"an axial shading over the page", "/E sh", 1, 1, true},
        {"an axial shading in CMYK over the page", "/K sh", 1, 1, true},
        // The clip's edges take the pixels whose centres they hold.
        {"an axial shading in a clip", "q 5 5 90 90 re W n /E sh Q", 1, 1, false},
        {"a band of an axial shading", "/B sh", 1, 1, false},
        {"a disc of a radial shading in a clip", "q 0 0 100 60 re W n /R sh Q", 1, 1, false},
        // The shading's parts around the area, and the area's picture.
        {"a square at half alpha over a shading", "/E sh q /A gs 1 0 0 rg 20 30 50 40 re f Q", 2, 2,
         false},
        // The area's picture only: the image lies under it whole.
        {"a square at half alpha over an image",
         "q 50 0 0 80 25 10 cm " + InlineImage() + " Q q /A gs 1 0 0 rg 20 5 60 90 re f Q", 1, 1,
         true},
    };
    const std::string dir = ::testing::TempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/picture.pdf";
        std::ofstream(path, std::ios::binary) << PagePdf(kShadings, c.content);
        std::string error;
        std::vector<Shown> atOnce = PageImages(path, kSide, &error);
        ASSERT_EQ(atOnce.size(), c.images) << error;
        std::vector<Shown> drawn = PageImages(path, 37, &error);
        ASSERT_EQ(drawn.size(), c.images) << error;
        const std::vector<uint8_t> reference = Reference(path);
        size_t whenDrawn = 0;
        for (size_t i = 0; i < c.images; ++i) {
            const Shown &a = atOnce[i], &b = drawn[i];
            whenDrawn += a.whenDrawn && b.whenDrawn;
            ASSERT_EQ(a.dest.left, b.dest.left);
            ASSERT_EQ(a.dest.top, b.dest.top);
            ASSERT_EQ(a.dest.right, b.dest.right);
            ASSERT_EQ(a.dest.bottom, b.dest.bottom);
            EXPECT_TRUE(a.drawn == b.drawn) << "image " << i << " draws other pixels";
            const LONG w = a.dest.right - a.dest.left;
            const size_t box = size_t(w) * size_t(a.dest.bottom - a.dest.top);
            EXPECT_GT(a.count, box / 10) << "image " << i;
            if (i == 0) {
                EXPECT_EQ(a.count == box, c.fillsBox);
            }
            // Where drawn, either way the colours of MuPDF's render of the page within a step of
            // a steep ramp's rounding (a pixel at a shading's edge may differ).
            size_t off = 0;
            for (size_t p = 0; p < a.drawn.size(); ++p) {
                if (!a.drawn[p] || !b.drawn[p])
                    continue;
                const size_t x = a.dest.left + p % w, y = a.dest.top + p / w;
                for (int ch = 0; ch < 3; ++ch) {
                    const int want = reference[(y * kSide + x) * 3 + 2 - ch];
                    off += std::abs(a.bgr[p * 3 + ch] - want) > 2 ||
                           std::abs(b.bgr[p * 3 + ch] - want) > 2;
                }
            }
            EXPECT_LT(off, a.count / 200) << "image " << i;
        }
        EXPECT_EQ(whenDrawn, c.whenDrawn);
    }
}

} // namespace
