// The document front-end's images: the pixels it hands the driver, rows of blue, green, red at
// the image's own resolution, for images read straight from their streams and for those MuPDF
// decodes first.
#include "host/print/document_input.h"
#include "tests/graphics/pdf_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ImageCase {
    const char* name;
    std::string dictionary; // the image's entries besides its type and length (8 bits unless given)
    std::string data;       // the stream's bytes
    int width, height;
    std::vector<uint8_t> bgr; // the item's rows, each padded to four bytes
};

// A one-page PDF (72 points an inch, so one pixel a point at 72 dpi) drawing the image on a
// 40 x 20 rectangle, or as `content` places it; objects 6 on are `more`.
std::string ImagePdf(const ImageCase& c, std::string content = "q 40 0 0 20 10 10 cm /I Do Q",
                     const std::vector<std::string>& more = {}) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
        "/Resources << /XObject << /I 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image " +
            std::string(c.dictionary.find("/BitsPerComponent") == std::string::npos
                            ? "/BitsPerComponent 8 "
                            : "") +
            c.dictionary + " /Length " + std::to_string(c.data.size()) + " >>\nstream\n" + c.data +
            "\nendstream"};
    objects.insert(objects.end(), more.begin(), more.end());
    return PdfFile(objects);
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Hex text of the stream's bytes, for a stream MuPDF reads through a filter.
std::string Hex(const std::string& bytes) {
    std::string s;
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        s += pair;
    }
    return s + ">";
}

// The bytes as a zlib stream of stored (uncompressed) blocks.
std::string Deflated(const std::string& bytes) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : bytes) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    std::string s = Bytes({0x78, 0x01});
    for (size_t at = 0; at < bytes.size() || at == 0; at += 65535) {
        size_t n = std::min<size_t>(65535, bytes.size() - at);
        bool last = at + n == bytes.size();
        s += Bytes({last ? 1 : 0, int(n & 0xFF), int(n >> 8), int(~n & 0xFF),
                    int((~n >> 8) & 0xFF)}) +
             bytes.substr(at, n);
    }
    uint32_t adler = b << 16 | a;
    return s + Bytes({int(adler >> 24), int((adler >> 16) & 0xFF), int((adler >> 8) & 0xFF),
                      int(adler & 0xFF)});
}

// The image items of the document's pages, read at 72 dpi; false with the reason when it cannot
// be read. With `whenDrawn` an image read when drawn has its pixels read into the item's `bgr`
// while its page is handed over, as the page's drawing reads them; `unread` counts such items.
bool PageImages(const std::string& path, std::vector<DlItem>* images, std::string* error,
                bool whenDrawn = false, int* unread = nullptr) {
    DocPlacement placement;
    placement.dpi = 72;
    placement.size = {100, 100};
    placement.imagesWhenDrawn = whenDrawn;
    return DocForEachPage(
        path, placement,
        [&](const DlPage& page) {
            for (const DlItem& item : page.items) {
                if (item.kind != DlItem::kImage)
                    continue;
                images->push_back(item);
                if (item.bgr.empty() && item.openRows) {
                    DlItem& read = images->back();
                    const size_t rowBytes = (size_t(item.width) * 3 + 3) / 4 * 4;
                    read.bgr.assign(rowBytes * size_t(item.height), 0);
                    // The reader goes with the document: the copy keeps only the pixels. The
                    // rows are asked for one by one, as strips of a row each.
                    read.openRows = nullptr;
                    std::unique_ptr<DlImageRows> rows = item.openRows();
                    for (int y = 0; y < item.height; ++y)
                        if (!rows || !rows->Next(read.bgr.data() + y * rowBytes, 1))
                            return false;
                    if (unread)
                        *unread += 1;
                }
            }
            return true;
        },
        error);
}

// Reads a page of `image` drawn by `content` (with the objects `more`), at once or as it is drawn,
// and checks that it holds that one image, of its size and colours; `item` (where given) gets it.
void ExpectTheOneImage(const ImageCase& image, const std::string& content, bool whenDrawn,
                       DlItem* item, const std::vector<std::string>& more = {}) {
    SCOPED_TRACE(testing::Message() << image.name << (whenDrawn ? ", when drawn" : ", at once"));
    // A file of the test's own: tests of other processes run beside it.
    const std::string path = ::testing::TempDir() + "/" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".pdf";
    std::ofstream(path, std::ios::binary) << ImagePdf(image, content, more);
    std::vector<DlItem> images;
    std::string error;
    ASSERT_TRUE(PageImages(path, &images, &error, whenDrawn)) << error;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, image.width);
    EXPECT_EQ(images[0].height, image.height);
    EXPECT_EQ(std::vector<uint8_t>(images[0].bgr.begin(), images[0].bgr.end()), image.bgr);
    if (item)
        *item = images[0];
}

TEST(DocumentImages, PixelsGoAsTheStreamHoldsThemAtTheImagesOwnSize) {
    const std::string rgb = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    const ImageCase cases[] = {
        // Three pixels a row: nine bytes, padded to twelve.
        {"rgb", "/Width 3 /Height 2 /ColorSpace /DeviceRGB", rgb, 3, 2, {3,  2,  1,  6,  5,  4,
                                                                         9,  8,  7,  0,  0,  0,
                                                                         12, 11, 10, 15, 14, 13,
                                                                         18, 17, 16, 0,  0,  0}},
        {"rgb through a filter",
         "/Width 3 /Height 2 /ColorSpace /DeviceRGB /Filter /AHx",
         Hex(rgb),
         3,
         2,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0, 12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0}},
        // Rows each behind a PNG filter byte (none).
        {"deflated with a predictor",
         "/Width 3 /Height 2 /ColorSpace /DeviceRGB /Filter /FlateDecode /DecodeParms "
         "<< /Predictor 15 /Colors 3 /Columns 3 >>",
         Deflated(Bytes({0}) + rgb.substr(0, 9) + Bytes({0}) + rgb.substr(9)),
         3,
         2,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0, 12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0}},
        {"gray",
         "/Width 2 /Height 2 /ColorSpace /DeviceGray",
         Bytes({10, 20, 30, 40}),
         2,
         2,
         {10, 10, 10, 20, 20, 20, 0, 0, 30, 30, 30, 40, 40, 40, 0, 0}},
        // A stream that ends inside the second pixel of the first row: what it lacks is black.
        {"short",
         "/Width 2 /Height 2 /ColorSpace /DeviceRGB /Filter /AHx",
         Hex(Bytes({1, 2, 3, 4})),
         2,
         2,
         {3, 2, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // A decode array inverts the components.
        {"inverted",
         "/Width 1 /Height 2 /ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]",
         Bytes({0, 16, 255, 100, 0, 1}),
         1,
         2,
         {0, 239, 255, 0, 254, 255, 155, 0}},
        // Cyan, magenta, yellow and black as MuPDF turns them into red, green and blue: each 255
        // less its ink and the black, no less than 0. White, cyan; red, and (51, 0, 0, 102) as
        // (255 - 153, 255 - 102, 255 - 102).
        {"cmyk",
         "/Width 2 /Height 2 /ColorSpace /DeviceCMYK /Filter /AHx",
         Hex(Bytes({0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 0, 51, 0, 0, 102})),
         2,
         2,
         {255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 255, 153, 153, 102, 0, 0}},
        // The same inks stored inverted, as a decode array of 1 0 for each says.
        {"cmyk inverted",
         "/Width 2 /Height 2 /ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0] /Filter /AHx",
         Hex(Bytes({255, 255, 255, 255, 0, 255, 255, 255, 255, 0, 0, 255, 204, 255, 255, 153})),
         2,
         2,
         {255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 255, 153, 153, 102, 0, 0}},
        // Samples of fewer bits scaled to 8 (a bit 0 or 255, two bits steps of 85, four of 17);
        // of 16 bits, the high byte.
        // Bits 1 0 1 1 0 0 0 0 0 1.
        {"one bit",
         "/Width 10 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1",
         Bytes({0xB0, 0x40}),
         10,
         1,
         {255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 0,   0,   0, 0,
          0,   0,   0,   0, 0, 0, 0,   0,   0,   0,   0,   255, 255, 255, 0, 0}},
        {"one bit inverted",
         "/Width 10 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
         Bytes({0xB0, 0x40}),
         10,
         1,
         {0,   0,   0,   255, 255, 255, 0,   0,   0,   0,   0,   0, 255, 255, 255, 255,
          255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0,   0,   0,   0}},
        {"two bits",
         "/Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 2",
         Bytes({0x1B}),
         4,
         1,
         {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}},
        {"four bits",
         "/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 4",
         Bytes({0x1F, 0x80}),
         1,
         1,
         {136, 255, 17, 0}},
        {"sixteen bits",
         "/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 16",
         Bytes({0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}),
         1,
         1,
         {0xFF, 0xAB, 0x12, 0}},
        // A palette's colours looked up, an index past its last taking the last.
        {"palette",
         "/Width 3 /Height 1 /ColorSpace [/Indexed /DeviceRGB 2 <FF000000FF000000FF>]",
         Bytes({2, 0, 5}),
         3,
         1,
         {255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0}},
        {"palette of four bits",
         "/Width 2 /Height 1 /ColorSpace [/Indexed /DeviceGray 15 "
         "<00112233445566778899AABBCCDDEEFF>] /BitsPerComponent 4",
         Bytes({0x3C}),
         2,
         1,
         {0x33, 0x33, 0x33, 0xCC, 0xCC, 0xCC, 0, 0}},
    };
    std::string dir = ::testing::TempDir();
    // Read at once, and read only when drawn (a page drawn once, no bands): the same pixels.
    for (bool whenDrawn : {false, true}) {
        for (const ImageCase& c : cases) {
            std::string path = dir + "/image.pdf";
            std::ofstream(path, std::ios::binary) << ImagePdf(c);
            std::vector<DlItem> images;
            std::string error;
            int unread = 0;
            ASSERT_TRUE(PageImages(path, &images, &error, whenDrawn, &unread))
                << c.name << ": " << error;
            ASSERT_EQ(images.size(), 1u) << c.name;
            EXPECT_EQ(unread, whenDrawn ? 1 : 0) << c.name;
            const DlItem& image = images[0];
            EXPECT_EQ(image.width, c.width) << c.name;
            EXPECT_EQ(image.height, c.height) << c.name;
            EXPECT_EQ(std::vector<uint8_t>(image.bgr.begin(), image.bgr.end()), c.bgr) << c.name;
            EXPECT_TRUE(image.mask.empty()) << c.name;
            // Placed on the rectangle, the page's top at y 0.
            EXPECT_EQ(image.dest.left, 10) << c.name;
            EXPECT_EQ(image.dest.top, 70) << c.name;
            EXPECT_EQ(image.dest.right, 50) << c.name;
            EXPECT_EQ(image.dest.bottom, 90) << c.name;
        }
    }
}

// An image stream of a megabyte or more is read from the document's file as the image is drawn
// (MuPDF would hold the whole stream): the same pixels as a small image's, read at once or when
// drawn, unfiltered or deflated, a short stream padded with black. The image is placed at its own
// size.
TEST(DocumentImages, ALargeImageIsReadFromTheFileAsItIsDrawn) {
    const int width = 600, height = 600;
    std::string rgb(size_t(width) * height * 3, '\0');
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<char>(i * 7 % 251);
    auto bgr = [&](int rows) {
        const size_t rowBytes = size_t(width) * 3;
        std::vector<uint8_t> out(rowBytes * height, 0);
        for (size_t i = 0; i < rowBytes * rows; ++i)
            out[i / 3 * 3 + 2 - i % 3] = static_cast<uint8_t>(rgb[i]);
        return out;
    };
    const std::string size = "/Width 600 /Height 600 /ColorSpace /DeviceRGB";
    const ImageCase cases[] = {
        {"unfiltered", size, rgb, width, height, bgr(height)},
        {"deflated", size + " /Filter /FlateDecode", Deflated(rgb), width, height, bgr(height)},
        {"deflated in an array", size + " /Filter [/FlateDecode]", Deflated(rgb), width, height,
         bgr(height)},
        // Five hundred rows of six hundred: the last hundred are black.
        {"short", size, rgb.substr(0, size_t(width) * 500 * 3), width, height, bgr(500)},
    };
    std::string dir = ::testing::TempDir();
    for (bool whenDrawn : {false, true}) {
        for (const ImageCase& c : cases) {
            std::string path = dir + "/large-image.pdf";
            std::ofstream(path, std::ios::binary) << ImagePdf(c, "q 600 0 0 600 0 0 cm /I Do Q");
            std::vector<DlItem> images;
            std::string error;
            ASSERT_TRUE(PageImages(path, &images, &error, whenDrawn)) << c.name << ": " << error;
            ASSERT_EQ(images.size(), 1u) << c.name;
            EXPECT_EQ(images[0].width, width) << c.name;
            EXPECT_EQ(images[0].height, height) << c.name;
            EXPECT_TRUE(std::vector<uint8_t>(images[0].bgr.begin(), images[0].bgr.end()) == c.bgr)
                << c.name << (whenDrawn ? ", read when drawn" : ", read at once");
        }
    }
    // Turned by 30 degrees, MuPDF draws it into a picture of its placement from the same file,
    // which gives it its rows and columns halved as often as the picture needs: quarters of red,
    // green, blue and white, whose centres (u, v) go to (50 + 34.64 u - 20 v, 20 + 20 u + 34.64 v)
    // of the page, v = 1 the image's first row, the page's top at y = 100.
    std::string quarters;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            quarters += y < height / 2
                            ? (x < width / 2 ? Bytes({255, 0, 0}) : Bytes({0, 255, 0}))
                            : (x < width / 2 ? Bytes({0, 0, 255}) : Bytes({255, 255, 255}));
    std::string path = dir + "/large-turned.pdf";
    std::ofstream(path, std::ios::binary)
        << ImagePdf({"turned", size, quarters, 0, 0, {}}, "q 34.64 20 -20 34.64 50 20 cm /I Do Q");
    std::vector<DlItem> images;
    std::string error;
    ASSERT_TRUE(PageImages(path, &images, &error)) << error;
    ASSERT_EQ(images.size(), 1u);
    const DlItem& picture = images[0];
    ASSERT_GT(picture.width, 20);
    ASSERT_GT(picture.height, 20);
    struct Quarter {
        LONG x, y; // a page pixel at its centre
        uint8_t blue, green, red;
    };
    const Quarter seen[] = {
        {43, 49, 0, 0, 255},     // (0.25, 0.75) at (43.66, 100 - 50.98)
        {60, 39, 0, 255, 0},     // (0.75, 0.75) at (60.98, 100 - 60.98)
        {53, 66, 255, 0, 0},     // (0.25, 0.25) at (53.66, 100 - 33.66)
        {70, 56, 255, 255, 255}, // (0.75, 0.25) at (70.98, 100 - 43.66)
    };
    for (const Quarter& q : seen) {
        SCOPED_TRACE(testing::Message() << q.x << ", " << q.y);
        const size_t at = size_t(q.y - picture.dest.top) * ((size_t(picture.width) * 3 + 3) & ~3u) +
                          size_t(q.x - picture.dest.left) * 3;
        ASSERT_LT(at + 2, picture.bgr.size());
        EXPECT_EQ(picture.bgr[at], q.blue);
        EXPECT_EQ(picture.bgr[at + 1], q.green);
        EXPECT_EQ(picture.bgr[at + 2], q.red);
    }
}

// An image with at least twice the pixels its placement covers along a side is averaged down to
// those along that side as it is read (here the 40 x 20 pixels of the placement at 72 dpi), from
// a filter or from the file, read at once or when drawn: each pixel the mean of the image's
// pixels that fall in it. One with fewer keeps its pixels along that side.
TEST(DocumentImages, AnImageFarLargerThanItsPlacementIsAveragedDownAsItIsRead) {
    // Rows of `width` grey pixels, columns of black and white `stripe` wide (black first).
    auto stripes = [](int width, int height, int stripe) {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += static_cast<char>(x / stripe % 2 ? 255 : 0);
        std::string all;
        for (int y = 0; y < height; ++y)
            all += row;
        return all;
    };
    // Grey rows as the item holds them, each value three times, padded to four bytes.
    auto items = [](const std::vector<int>& row, int height) {
        std::vector<uint8_t> out;
        for (int y = 0; y < height; ++y) {
            for (int v : row)
                out.insert(out.end(), 3, static_cast<uint8_t>(v));
            out.resize((out.size() + 3) / 4 * 4, 0);
        }
        return out;
    };
    const ImageCase cases[] = {
        // Columns 0 and 1 in the first pixel, 2 and 3 in the second...: stripes of three go
        // black, (0 + 255) / 2, white, black, half, white...
        {"twice the columns", "/Width 80 /Height 20 /ColorSpace /DeviceGray /Filter /AHx",
         Hex(stripes(80, 20, 3)), 40, 20,
         items({0,   128, 255, 0,   128, 255, 0,   128, 255, 0,   128, 255, 0,   128,
                255, 0,   128, 255, 0,   128, 255, 0,   128, 255, 0,   128, 255, 0,
                128, 255, 0,   128, 255, 0,   128, 255, 0,   128, 255, 0},
               20)},
        // 1,200 x 1,000 from the file (a stream of 1.2 MB): 30 columns and 50 rows a pixel,
        // stripes of 45 columns: black, half, white, black, half, white...
        {"from the file", "/Width 1200 /Height 1000 /ColorSpace /DeviceGray",
         stripes(1200, 1000, 45), 40, 20,
         items({0,   128, 255, 0,   128, 255, 0,   128, 255, 0,   128, 255, 0,   128,
                255, 0,   128, 255, 0,   128, 255, 0,   128, 255, 0,   128, 255, 0,
                128, 255, 0,   128, 255, 0,   128, 255, 0,   128, 255, 0},
               20)},
        // Thirty rows on twenty and seventy columns on forty are kept: the driver scales them.
        {"less than twice", "/Width 70 /Height 30 /ColorSpace /DeviceGray /Filter /AHx",
         Hex(std::string(70 * 30, '\x40')), 70, 30, items(std::vector<int>(70, 0x40), 30)},
    };
    std::string dir = ::testing::TempDir();
    for (bool whenDrawn : {false, true}) {
        for (const ImageCase& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << (whenDrawn ? ", when drawn" : ", at once"));
            std::string path = dir + "/reduced.pdf";
            std::ofstream(path, std::ios::binary) << ImagePdf(c);
            std::vector<DlItem> images;
            std::string error;
            int unread = 0;
            ASSERT_TRUE(PageImages(path, &images, &error, whenDrawn, &unread)) << error;
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(unread, whenDrawn ? 1 : 0);
            EXPECT_EQ(images[0].width, c.width);
            EXPECT_EQ(images[0].height, c.height);
            EXPECT_EQ(std::vector<uint8_t>(images[0].bgr.begin(), images[0].bgr.end()), c.bgr);
            EXPECT_EQ(images[0].dest.right - images[0].dest.left, 40);
            EXPECT_EQ(images[0].dest.bottom - images[0].dest.top, 20);
        }
    }
}

// A baseline JPEG of `width` x `height` pixels made of flat 8 x 8 blocks, each component
// sampled at full size: `levels[b]` the samples of block b (left to right, then down), one a
// component. The quantiser is 1 and each block has only its mean (DC = 8 x (level - 128)), so
// every block decodes to its levels exactly. `adobe` >= 0 writes the Adobe marker with that colour
// transform; `comment` bytes of comment segments come before the frame.
std::string Jpeg(int width, int height, const std::vector<std::vector<int>>& levels, int adobe = -1,
                 size_t comment = 0) {
    const int components = static_cast<int>(levels[0].size());
    auto segment = [](int marker, const std::string& body) {
        const size_t n = body.size() + 2;
        return Bytes({0xFF, marker, int(n >> 8), int(n & 0xFF)}) + body;
    };
    std::string out = Bytes({0xFF, 0xD8});
    for (size_t left = comment; left > 0;) {
        const size_t n = std::min<size_t>(left, 65000);
        out += segment(0xFE, std::string(n, 'c'));
        left -= n;
    }
    if (adobe >= 0)
        out += segment(0xEE, "Adobe" + Bytes({0, 100, 0, 0, 0, 0, adobe}));
    out += segment(0xDB, Bytes({0}) + std::string(64, '\1'));
    std::string frame =
        Bytes({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, components});
    for (int c = 0; c < components; ++c)
        frame += Bytes({c + 1, 0x11, 0});
    out += segment(0xC0, frame);
    // DC: the twelve sizes, each a code of four bits; AC: only the end of block, code 0.
    out += segment(0xC4, Bytes({0x00, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0,
                                0,    0, 0, 1, 2,  3, 4, 5, 6, 7, 8, 9, 10, 11}));
    out += segment(0xC4, Bytes({0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::string scan = Bytes({components});
    for (int c = 0; c < components; ++c)
        scan += Bytes({c + 1, 0x00});
    out += segment(0xDA, scan + Bytes({0, 63, 0}));
    std::string data;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            bits = bits << 1 | (value >> i & 1);
            if (++count == 8) {
                data += static_cast<char>(bits);
                if (bits == 0xFF)
                    data += '\0';
                bits = 0;
                count = 0;
            }
        }
    };
    std::vector<int> last(static_cast<size_t>(components), 0);
    for (const std::vector<int>& block : levels)
        for (int c = 0; c < components; ++c) {
            const int dc = 8 * (block[static_cast<size_t>(c)] - 128);
            const int diff = dc - last[static_cast<size_t>(c)];
            last[static_cast<size_t>(c)] = dc;
            int size = 0;
            while ((std::abs(diff) >> size) > 0)
                ++size;
            put(static_cast<uint32_t>(size), 4);
            put(static_cast<uint32_t>(diff < 0 ? diff + (1 << size) - 1 : diff), size);
            put(0, 1);
        }
    if (count > 0)
        put(0xFF, 8 - count);
    return out + data + Bytes({0xFF, 0xD9});
}

// A JPEG's pixels as it decodes: gray, colours from YCbCr (the default for three components) or
// taken as red, green, blue where the stream's own marker or else the document's colour transform
// says so, the marker first. One of a megabyte or more is read from the file as it is drawn, the
// same pixels; one far larger than its placement is decoded at a smaller size, each block's
// level one pixel. Y 100, Cb 128, Cr 228 is (100 + 1.402 x 100, 100 - 0.71414 x 100, 100), as
// rounded, (240, 29, 100).
TEST(DocumentImages, AJpegGoesAsItDecodes) {
    // Rows of the item of blocks of `levels` (blue, green, red), each `side` pixels square.
    auto items = [](int columns, int rows, int side, const std::vector<std::vector<int>>& bgr) {
        std::vector<uint8_t> out;
        for (int y = 0; y < rows * side; ++y) {
            for (int x = 0; x < columns * side; ++x) {
                const std::vector<int>& p = bgr[size_t(y / side * columns + x / side)];
                for (int v : p)
                    out.push_back(static_cast<uint8_t>(v));
            }
            out.resize((out.size() + 3) / 4 * 4, 0);
        }
        return out;
    };
    const std::string gray = "/Width 16 /Height 8 /ColorSpace /DeviceGray /Filter /DCTDecode";
    const std::string rgb = "/Width 8 /Height 8 /ColorSpace /DeviceRGB /Filter /DCTDecode";
    const std::string ycc = Jpeg(8, 8, {{100, 128, 228}});
    const std::string quarters = "/Width 32 /Height 16 /ColorSpace /DeviceGray /Filter /DCTDecode";
    const std::vector<std::vector<int>> blocks = {{0},  {60}, {120}, {250},
                                                  {35}, {90}, {200}, {255}};
    const std::vector<std::vector<int>> blockItems = {
        {0, 0, 0},    {60, 60, 60}, {120, 120, 120}, {250, 250, 250},
        {35, 35, 35}, {90, 90, 90}, {200, 200, 200}, {255, 255, 255}};
    struct Case {
        ImageCase image;
        std::string content;
    };
    const Case cases[] = {
        {{"gray", gray, Jpeg(16, 8, {{30}, {220}}), 16, 8,
          items(2, 1, 8, {{30, 30, 30}, {220, 220, 220}})},
         "q 16 0 0 8 10 10 cm /I Do Q"},
        {{"YCbCr", rgb, ycc, 8, 8, items(1, 1, 8, {{100, 29, 240}})}, "q 8 0 0 8 10 10 cm /I Do Q"},
        {{"RGB by its marker", rgb, Jpeg(8, 8, {{10, 200, 60}}, 0), 8, 8,
          items(1, 1, 8, {{60, 200, 10}})},
         "q 8 0 0 8 10 10 cm /I Do Q"},
        {{"RGB by the document", rgb + " /DecodeParms << /ColorTransform 0 >>",
          Jpeg(8, 8, {{10, 200, 60}}), 8, 8, items(1, 1, 8, {{60, 200, 10}})},
         "q 8 0 0 8 10 10 cm /I Do Q"},
        {{"YCbCr by its marker over the document", rgb + " /DecodeParms << /ColorTransform 0 >>",
          Jpeg(8, 8, {{100, 128, 228}}, 1), 8, 8, items(1, 1, 8, {{100, 29, 240}})},
         "q 8 0 0 8 10 10 cm /I Do Q"},
        {{"YCbCr from the file", rgb, Jpeg(8, 8, {{100, 128, 228}}, -1, 1 << 20), 8, 8,
          items(1, 1, 8, {{100, 29, 240}})},
         "q 8 0 0 8 10 10 cm /I Do Q"},
        {{"RGB by the document from the file",
          "/Width 8 /Height 8 /ColorSpace /DeviceRGB /Filter [/DCTDecode] /DecodeParms "
          "[<< /ColorTransform 0 >>]",
          Jpeg(8, 8, {{10, 200, 60}}, -1, 1 << 20), 8, 8, items(1, 1, 8, {{60, 200, 10}})},
         "q 8 0 0 8 10 10 cm /I Do Q"},
        {{"at an eighth", quarters, Jpeg(32, 16, blocks), 4, 2, items(4, 2, 1, blockItems)},
         "q 4 0 0 2 10 10 cm /I Do Q"},
        {{"at an eighth from the file", quarters, Jpeg(32, 16, blocks, -1, 1 << 20), 4, 2,
          items(4, 2, 1, blockItems)},
         "q 4 0 0 2 10 10 cm /I Do Q"},
    };
    for (bool whenDrawn : {false, true}) {
        for (const Case& c : cases) {
            ExpectTheOneImage(c.image, c.content, whenDrawn, nullptr);
        }
    }
}

// An image's coverage goes as the item's mask, a bit a pixel set where it is at least one half:
// a soft mask at the image's size, one of another size (it covers the image whole), a masked
// image averaged down with its mask (a masked image larger than its placement is, whatever its
// size, as the device would not shrink its mask), and a colour key. Read at once or when drawn,
// the mask is held with the item.
TEST(DocumentImages, ACoverageGoesAsTheItemsMaskAtTheItemsSize) {
    // A soft mask, object 6, of `width` x `height` grey bytes.
    auto softMask = [](int width, int height, const std::string& bytes) {
        return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
               std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
               std::to_string(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream";
    };
    struct Case {
        ImageCase image;
        std::string content;
        std::vector<std::string> more;
        std::vector<uint8_t> mask; // rows of four bytes
    };
    const std::string grey = Bytes({10, 20, 30, 40, 50, 60, 70, 80});
    const std::vector<uint8_t> greyItem = {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40,
                                           50, 50, 50, 60, 60, 60, 70, 70, 70, 80, 80, 80};
    const Case cases[] = {
        // 255 0 200 100 over 128 127 255 0: shown, clear, shown, clear in both rows.
        {{"soft mask", "/Width 4 /Height 2 /ColorSpace /DeviceGray /SMask 6 0 R", grey, 4, 2,
          greyItem},
         "q 4 0 0 2 10 10 cm /I Do Q",
         {softMask(4, 2, Bytes({255, 0, 200, 100, 128, 127, 255, 0}))},
         {0xA0, 0, 0, 0, 0xA0, 0, 0, 0}},
        // Two pixels, shown and clear, over the image's left and right halves.
        {{"soft mask of another size", "/Width 4 /Height 2 /ColorSpace /DeviceGray /SMask 6 0 R",
          grey, 4, 2, greyItem},
         "q 4 0 0 2 10 10 cm /I Do Q",
         {softMask(2, 1, Bytes({255, 0}))},
         {0xC0, 0, 0, 0, 0xC0, 0, 0, 0}},
        // Eight columns on four, two to a pixel: the colours' means, the mask's 255 255, 255 0
        // (one half), 0 0, 0 255 (one half).
        {{"averaged down",
          "/Width 8 /Height 1 /ColorSpace /DeviceGray /SMask 6 0 R",
          grey,
          4,
          1,
          {15, 15, 15, 35, 35, 35, 55, 55, 55, 75, 75, 75}},
         "q 4 0 0 1 10 10 cm /I Do Q",
         {softMask(8, 1, Bytes({255, 255, 255, 0, 0, 0, 0, 255}))},
         {0xD0, 0, 0, 0}},
        // Greys from 200 to 255 keyed out; where a key hides a pixel MuPDF leaves it black.
        {{"colour key",
          "/Width 4 /Height 1 /ColorSpace /DeviceGray /Mask [200 255]",
          Bytes({5, 220, 100, 210}),
          4,
          1,
          {5, 5, 5, 0, 0, 0, 100, 100, 100, 0, 0, 0}},
         "q 4 0 0 1 10 10 cm /I Do Q",
         {},
         {0xA0, 0, 0, 0}},
    };
    for (bool whenDrawn : {false, true}) {
        for (const Case& c : cases) {
            DlItem image;
            ExpectTheOneImage(c.image, c.content, whenDrawn, &image, c.more);
            EXPECT_EQ(image.mask, c.mask) << c.image.name;
        }
    }
}

// A soft mask clips its image to the device pixels it covers, read from the mask's pixels
// wherever the image lies at right angles: here only the mask's first pixel (its top-left)
// covers, so one device pixel is left, where each placement puts the image's first pixel.
TEST(DocumentImages, ASoftMaskClipsToThePixelsItCoversWhereverTheImageLies) {
    struct Case {
        const char* what;
        std::string content;
        RECTL pixel; // the one left, at 72 dpi on the 100-point page
    };
    const Case cases[] = {
        {"upright", "q 2 0 0 2 10 10 cm /I Do Q", {10, 88, 11, 89}},
        {"mirrored", "q -2 0 0 2 12 10 cm /I Do Q", {11, 88, 12, 89}},
        {"upside down", "q 2 0 0 -2 10 12 cm /I Do Q", {10, 89, 11, 90}},
        // Its top along the page's left edge: the first pixel at the bottom left.
        {"turned", "q 0 2 -2 0 12 10 cm /I Do Q", {10, 89, 11, 90}},
        // Four device pixels a mask pixel.
        {"enlarged", "q 4 0 0 4 10 10 cm /I Do Q", {10, 86, 12, 88}},
    };
    const std::string mask =
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Length 4 >>\nstream\n" +
        Bytes({255, 0, 0, 0}) + "\nendstream";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = ::testing::TempDir() + "/clip.pdf";
        std::ofstream(path, std::ios::binary)
            << ImagePdf({c.what,
                         "/Width 2 /Height 2 /ColorSpace /DeviceGray /SMask 6 0 R",
                         Bytes({10, 20, 30, 40}),
                         0,
                         0,
                         {}},
                        c.content, {mask});
        DocPlacement placement;
        placement.dpi = 72;
        placement.size = {100, 100};
        std::vector<std::vector<RECTL>> clips;
        std::string error;
        ASSERT_TRUE(DocForEachPage(
            path, placement,
            [&](const DlPage& page) {
                for (const DlItem& item : page.items)
                    if (item.kind == DlItem::kImage && item.clip >= 0)
                        clips.push_back(page.clips[size_t(item.clip)].rects);
                return true;
            },
            &error))
            << error;
        ASSERT_EQ(clips.size(), 1u);
        ASSERT_EQ(clips[0].size(), 1u);
        const RECTL& r = clips[0][0];
        EXPECT_EQ(r.left, c.pixel.left);
        EXPECT_EQ(r.top, c.pixel.top);
        EXPECT_EQ(r.right, c.pixel.right);
        EXPECT_EQ(r.bottom, c.pixel.bottom);
    }
}

// An image of more than 65,536 pixels a side, which MuPDF refuses to read (the page failed with
// "image is too wide"), is read from the file and averaged down to its placement of 40 x 20
// device pixels: one row, its left half black and its right half white; eight columns of one bit,
// their top half black.
TEST(DocumentImages, AnImageLargerThanTheReaderTakesIsReadFromTheFile) {
    auto items = [](int width, int height, bool across) {
        std::vector<uint8_t> out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                out.insert(out.end(), 3, (across ? x < width / 2 : y < height / 2) ? 0 : 255);
            out.resize((out.size() + 3) / 4 * 4, 0);
        }
        return out;
    };
    // One bit a pixel, a set bit black: 70,000 rows of one byte, 35,000 of them 0xFF.
    std::string rows(35000, '\xFF');
    rows += std::string(35000, '\0');
    const ImageCase cases[] = {
        {"too wide", "/Width 70000 /Height 1 /ColorSpace /DeviceGray",
         std::string(35000, '\0') + std::string(35000, '\xFF'), 40, 1, items(40, 1, true)},
        {"too high",
         "/Width 8 /Height 70000 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] "
         "/Filter /AHx",
         Hex(rows), 8, 20, items(8, 20, false)},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = ::testing::TempDir() + "/huge.pdf";
        std::ofstream(path, std::ios::binary) << ImagePdf(c);
        std::vector<DlItem> images;
        std::string error;
        ASSERT_TRUE(PageImages(path, &images, &error, true)) << error;
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].width, c.width);
        EXPECT_EQ(images[0].height, c.height);
        EXPECT_TRUE(std::vector<uint8_t>(images[0].bgr.begin(), images[0].bgr.end()) == c.bgr);
    }
}

// An image whose rows (three bytes a pixel) would take more than the engine's bitmaps may hold,
// 1 GB, would be lost at the driver. One on a small placement goes averaged down to it (one MuPDF
// decodes, of a spot colour, decoded halved as often as that leaves it larger); one as large as
// its placement goes as a picture of what the printable area shows of it.
TEST(DocumentImages, AnImageTooLargeForABitmapIsAveragedDownOrAPictureOfItsPlacement) {
    struct Case {
        const char* what;
        std::string dictionary, data, content;
        int width, height;
        bool picture; // else held, averaged down
    };
    const Case cases[] = {
        // 100 pixels of the spot colour at full strength (black), the rest of the rows none
        // (white).
        {"averaged down",
         "/Width 18000 /Height 20000 /ColorSpace [/Separation /Spot /DeviceGray << /FunctionType "
         "2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]",
         std::string(100, '\xFF'), "q 40 0 0 20 10 10 cm /I Do Q", 40, 20, false},
        // 20,000 x 20,000 grey on as many device pixels, the page's 100 x 100 inside it.
        {"a picture", "/Width 20000 /Height 20000 /ColorSpace /DeviceGray",
         std::string(100, '\x80'), "q 20000 0 0 20000 0 -19900 cm /I Do Q", 100, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = ::testing::TempDir() + "/large.pdf";
        std::ofstream(path, std::ios::binary)
            << ImagePdf({c.what, c.dictionary, c.data, 0, 0, {}}, c.content);
        std::vector<DlItem> images;
        std::string error;
        ASSERT_TRUE(PageImages(path, &images, &error)) << error;
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].width, c.width);
        EXPECT_EQ(images[0].height, c.height);
        EXPECT_TRUE(images[0].mask.empty());
        // The first pixel: white where the black of the image's first row is averaged away, the
        // grey where the picture shows that row at its own size.
        ASSERT_FALSE(images[0].bgr.empty());
        EXPECT_EQ(images[0].bgr[0], c.picture ? 0x80 : 0xFF);
    }
}

} // namespace
