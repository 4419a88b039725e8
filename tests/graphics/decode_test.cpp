// The job-stream decoder: streams written out by hand, whole and damaged, and read in pieces.
#include "host/decode/job_decode.h"
#include "host/decode/page_render.h"
#include "tests/graphics/record_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Builds job streams byte by byte and checks the listing text, the offset reported for damage, and
// the moment each page is handed on. A stream is a row of blocks, each with an 8-byte header
// before its data, and the records lie in the data of the 245 blocks, where one record may run on
// into the next such block. The byte constants and small builders here are shared by the tests,
// which copy them before damaging them. Expected offsets count from the start of the whole stream,
// block headers included.
const Bytes kPageBegin = {96, 0, 0, 0, 0x99, 0x12, 0, 0, 0xA0, 0x1A, 0, 0, 0x58, 2, 0x58, 2};
// Like the page begin, this record carries no length; the image and path records hold theirs in
// the four bytes at offset 4.
const Bytes kPageEnd = {97, 0, 0, 0};

// A 1-bit image of width 32 and 3 rows with its palette: 76 bytes.
Bytes Image() {
    Bytes r = {32, 0, 0, 0, 76, 0, 0, 0};
    // Each number is written low byte first. The box 10, 20 - 42, 23 is 32 wide and 3 high, as the
    // size given after it.
    for (uint32_t v : {10u, 20u, 42u, 23u, 0u, 0u, 32u, 3u, 10u, 20u, 32u, 3u})
        for (int b = 0; b < 4; ++b)
            r.push_back(static_cast<uint8_t>(v >> (8 * b)));
    // Three rows of 32 one-bit pixels take 3 * 4 = 12 bytes. With the 8 bytes at the start and the
    // 48 of the numbers, these 20 bring the record to the 76 it states.
    r.insert(r.end(), 6 + 12 + 2, 0);
    return r;
}

// A record split over two stream-data blocks is listed, with its own offset, once whole.
TEST(JobDecode, ListsBlocksLinesAndRecordsAlsoOfARecordSplitOverTwoBlocks) {
    Bytes image = Image();
    // The first block ends 12 bytes short of the image's end, so the decoder must hold 64 bytes
    // over until the second block.
    Bytes first(image.begin(), image.begin() + 64);
    Bytes rest(image.begin() + 64, image.end());
    rest.insert(rest.end(), kPageEnd.begin(), kPageEnd.end());
    Bytes job = Cat({Block(243, {'@', 'P', 'J', 'L', ' ', '\r', '\n', 0x1B, 'x'}), Block(240, {}),
                     Block(245, Cat({kPageBegin, first})), Block(245, rest),
                     Block(241, {'E', '\r', '\n'})});
    std::string listing;
    JobDamage damage;
    ASSERT_TRUE(DecodeJob(job.data(), job.size(), &listing, &damage)) << damage.reason;
    // The image is listed after the second block's line because only then is it complete, yet at
    // 0x31, where it began: block data at 0x21 plus the 16-byte page begin. The page end stands at
    // 0x85, which is 0x79 plus the image's last 12 bytes.
    EXPECT_EQ(listing, "0x00000000  job start (243), 9 bytes\n"
                       "            @PJL \n"
                       "            <1B>x\n"
                       "0x00000011  page mark (240)\n"
                       "0x00000019  stream data (245), 80 bytes\n"
                       "0x00000021     96 page begin: 4761 x 6816 dots, 600 x 600 dpi\n"
                       "0x00000071  stream data (245), 16 bytes\n"
                       "0x00000031     32 image: 10, 20 - 42, 23 from 32 x 3 pixels, 1 bits, "
                       "palette\n"
                       "0x00000085     97 page end\n"
                       "0x00000089  page end (241), 3 bytes\n"
                       "            E\n");
}

// A closed square filled with winding, a curve, and a span list of two short spans.
const Bytes kSquare = Cat({{18, 0, 0x0A, 0},
                           Le32({76, 0, 0, 10, 10, 12, 3, 0, 0}),
                           Le32({0, 160, 0, 0, 160, 160, 0, 0, 160})});
// A curve segment is a 1 and three points, where a line is a 0 and one point. Points count
// sixteenths of a dot: 32 here is the 2 of the box.
const Bytes kCurve =
    Cat({{17, 0, 0x01, 0}, Le32({68, 0, 0, 2, 2, 10, 1, 0, 0}), Le32({1, 16, 0, 32, 16, 32, 32})});
const Bytes kSpans =
    Cat({{19, 0, 0x0A, 0}, Le32({36, 0, 0, 10, 10}), {2, 0, 1, 0, 3, 0}, {3, 0, 1, 0, 3, 0}});

TEST(JobDecode, ListsPathsAndSpanLists) {
    // The records are 76, 68 and 36 bytes long, so they start at 8, 84 (0x54) and 152 (0x98).
    Bytes job = Block(245, Cat({kSquare, kCurve, kSpans}));
    std::string listing;
    JobDamage damage;
    ASSERT_TRUE(DecodeJob(job.data(), job.size(), &listing, &damage)) << damage.reason;
    EXPECT_EQ(listing, "0x00000000  stream data (245), 180 bytes\n"
                       "0x00000008     18 path of lines (fill winding, closed): 0, 0 - 10, 10, "
                       "1 subpath, 3 lines, 0 curves\n"
                       "0x00000054     17 path of curves (fill alternate): 0, 0 - 2, 2, 1 subpath, "
                       "0 lines, 1 curves\n"
                       "0x00000098     19 clip spans (only): 0, 0 - 10, 10, 2 spans\n");
    PathSummary path;
    ASSERT_EQ(ReadPath(kCurve.data(), 68, &path), "");
    ASSERT_EQ(path.subpaths.size(), 1u);
    // ReadPath leaves points in the stream's sixteenths; they are not scaled to the dots of the
    // box.
    EXPECT_EQ(path.subpaths[0].segments[0].points[2].y, 32);
}

TEST(JobDecode, RefusesDamagedStreamsAtTheOffsetOfTheDamage) {
    Bytes image = Image();
    Bytes wrongLength = image;
    wrongLength[4] = 80; // the fields say 76
    Bytes badJoin = {54, 3, 0, 0, 0, 0, 0, 0};
    Bytes figure = kSquare;
    // The low byte of the figure that is 12 for these three lines; the segment count follows it at
    // byte 28.
    figure[24] = 13;
    Bytes curveInLines = kCurve;
    // Only the record's kind changes, from curves to lines, so its one segment no longer fits it.
    curveInLines[0] = 18;
    Bytes shortPath = kSquare;
    shortPath[28] = 4; // four segments where three are
    Bytes spanFlags = kSpans;
    spanFlags[2] = 0x08;
    struct Case {
        const char* what;
        Bytes job;
        size_t offset;
    } cases[] = {
        {"unknown block", Cat({Block(243, {'a'}), Block(242, {})}), 9},
        {"block longer than the stream", Bytes{245, 0, 0, 0, 9, 0, 0, 0, 97, 0, 0, 0}, 0},
        {"header cut off", Bytes{243, 0, 0}, 0},
        {"page mark with data", Block(240, {1}), 0},
        {"unknown record", Block(245, {99, 0, 0, 0}), 8},
        {"image whose length its fields deny", Block(245, Cat({kPageEnd, wrongLength})), 12},
        {"line join out of range", Block(245, badJoin), 8},
        {"record cut by a text block",
         Cat({Block(245, Bytes(image.begin(), image.begin() + 40)), Block(241, {})}), 8},
        {"record cut at the end", Block(245, Bytes(image.begin(), image.begin() + 60)), 8},
        {"size figure that does not count the segments", Block(245, figure), 8},
        {"curve in a path of lines", Block(245, curveInLines), 8},
        {"subpath longer than its record", Block(245, shortPath), 8},
        {"span list whose flags mark no place", Block(245, spanFlags), 8},
    };
    // A fault in a block is reported at the block's header, a fault in a record at the record's
    // first byte, even when the record is cut further on. Hence 9 for a block after one of 8 + 1
    // bytes, and 12 for an image after a 4-byte page end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string listing;
        JobDamage damage;
        EXPECT_FALSE(DecodeJob(c.job.data(), c.job.size(), &listing, &damage));
        EXPECT_EQ(damage.offset, c.offset) << damage.reason;
        EXPECT_FALSE(damage.reason.empty());
    }
}

// A page of `width` x 30 dots at 600 dpi with one filled rectangle: 60 bytes.
Bytes SmallPage(uint8_t width) {
    // The lengths add up as 16 + 4 + 36 + 4 = 60, and the offsets worked out in the test below
    // depend on that sum.
    return Cat({{96, 0, 0, 0, width, 0, 0, 0, 30, 0, 0, 0, 0x58, 2, 0x58, 2},
                {16, 0, 1, 0},
                Le32({40, 2, 2, 10, 10, 0, 0, 0, 0}),
                kPageEnd});
}

// Read a few bytes at a time, the decoder lists what the whole stream lists and hands each
// page on, drawn, before it reads the next page's bytes.
TEST(JobDecode, DrawsEachPageBeforeReadingTheNext) {
    Bytes second = SmallPage(50);
    Bytes third = SmallPage(60);
    // The second page's records span two blocks, the third's begin in the second's block.
    Bytes job = Cat({Block(243, {'@', 'P', 'J', 'L', '\r', '\n'}), Block(245, SmallPage(40)),
                     Block(245, Bytes(second.begin(), second.begin() + 22)),
                     Block(245, Cat({Bytes(second.begin() + 22, second.end()),
                                     Bytes(third.begin(), third.begin() + 16)})),
                     Block(245, Bytes(third.begin() + 16, third.end())), Block(241, {'E'})});
    // Where each page's first byte lies in the stream: 22, 90 and 158. The last 8 + 38 steps over
    // the third stream block's header and the rest of the second page.
    const size_t pageBegins[] = {8 + 6 + 8, 8 + 6 + 8 + 60 + 8, 8 + 6 + 8 + 60 + 8 + 22 + 8 + 38};

    constexpr size_t kFew = 5;
    size_t read = 0;
    // Gives at most five bytes a call, so headers and records arrive in pieces, and 0 once the job
    // is used up. The running count is what the sink notes for each page.
    JobRead fewBytes = [&](uint8_t* buffer, size_t size) {
        size_t n = std::min({size, kFew, job.size() - read});
        std::copy_n(job.begin() + static_cast<std::ptrdiff_t>(read), n, buffer);
        read += n;
        return n;
    };
    // Text gathers the listing while Record passes each record to the drawer, whose callback notes
    // the finished page. That callback holds this object's address, so the sink must stay where it
    // was built.
    struct Pages : JobSink {
        std::string listing;
        std::vector<std::pair<int, size_t>> pages; // width, bytes read by then
        const size_t* read;
        JobPageDrawer drawer{[this](PageImage& page) {
            pages.emplace_back(page.width, *read);
            return true;
        }};
        void Text(const std::string& text) override { listing += text; }
        bool Record(const uint8_t* record, uint32_t length) override {
            return drawer.Record(record, length);
        }
    } sink;
    // Must be set before decoding starts, since the page callback reads through it.
    sink.read = &read;
    JobDamage damage;
    ASSERT_EQ(DecodeJobStream(fewBytes, job.size(), sink, &damage), JobEnd::Whole) << damage.reason;
    std::string whole;
    ASSERT_TRUE(DecodeJob(job.data(), job.size(), &whole, &damage));
    EXPECT_EQ(sink.listing, whole);
    ASSERT_EQ(sink.pages.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(sink.pages[k].first, 40 + 10 * static_cast<int>(k));
    // A read begun before the next page's first byte may run up to four bytes past it: for the
    // second page, at 90, it ends at 94 at the latest, below 90 + 5. The last page has no
    // successor to compare with.
    for (size_t k = 0; k < 2; ++k)
        EXPECT_LT(sink.pages[k].second, pageBegins[k + 1] + kFew) << "page " << k + 1;

    // Cut inside the third page: the first two are drawn, the third is not, and the damage
    // is where it was.
    Bytes cut(job.begin(), job.end() - 8 - 1 - 20);
    std::vector<int> widths;
    std::string error;
    EXPECT_FALSE(ForEachJobPage(
        cut.data(), cut.size(),
        [&](PageImage& page) {
            widths.push_back(page.width);
            return true;
        },
        &error));
    EXPECT_EQ(widths, (std::vector<int>{40, 50}));
    // The third page's first 16 bytes end at 158 + 16 = 174, where the cut block's header stands.
    // Its data would start at 182, and the stream now ends at 235 - 29 = 206, which leaves 24 of
    // the 44 bytes.
    EXPECT_EQ(error, "damaged at offset " + std::to_string(pageBegins[2] + 16) +
                         ": stream data block of 44 bytes, 24 left");
}

} // namespace
