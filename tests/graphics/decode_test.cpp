// The job-stream decoder: streams written out by hand, whole and damaged.
#include "host/decode/job_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Block(uint8_t type, const Bytes& data) {
    Bytes b(8 + data.size(), 0);
    b[0] = type;
    b[4] = static_cast<uint8_t>(data.size());
    b[5] = static_cast<uint8_t>(data.size() >> 8);
    std::copy(data.begin(), data.end(), b.begin() + 8);
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Bytes kPageBegin = {96, 0, 0, 0, 0x99, 0x12, 0, 0, 0xA0, 0x1A, 0, 0, 0x58, 2, 0x58, 2};
const Bytes kPageEnd = {97, 0, 0, 0};

// A 1-bit image of width 32 and 3 rows with its palette: 76 bytes.
Bytes Image() {
    Bytes r = {32, 0, 0, 0, 76, 0, 0, 0};
    for (uint32_t v : {10u, 20u, 42u, 23u, 0u, 0u, 32u, 3u, 10u, 20u, 32u, 3u})
        for (int b = 0; b < 4; ++b)
            r.push_back(static_cast<uint8_t>(v >> (8 * b)));
    r.insert(r.end(), 6 + 12 + 2, 0);
    return r;
}

// A record split over two stream-data blocks is listed, with its own offset, once whole.
TEST(JobDecode, ListsBlocksLinesAndRecordsAlsoOfARecordSplitOverTwoBlocks) {
    Bytes image = Image();
    Bytes first(image.begin(), image.begin() + 64);
    Bytes rest(image.begin() + 64, image.end());
    rest.insert(rest.end(), kPageEnd.begin(), kPageEnd.end());
    Bytes job = Join({Block(243, {'@', 'P', 'J', 'L', ' ', '\r', '\n', 0x1B, 'x'}), Block(240, {}),
                      Block(245, Join({kPageBegin, first})), Block(245, rest),
                      Block(241, {'E', '\r', '\n'})});
    std::string listing;
    JobDamage damage;
    ASSERT_TRUE(DecodeJob(job.data(), job.size(), &listing, &damage)) << damage.reason;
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

TEST(JobDecode, RefusesDamagedStreamsAtTheOffsetOfTheDamage) {
    Bytes image = Image();
    Bytes wrongLength = image;
    wrongLength[4] = 80; // the fields say 76
    Bytes badJoin = {54, 3, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        Bytes job;
        size_t offset;
    } cases[] = {
        {"unknown block", Join({Block(243, {'a'}), Block(242, {})}), 9},
        {"block longer than the stream", Bytes{245, 0, 0, 0, 9, 0, 0, 0, 97, 0, 0, 0}, 0},
        {"header cut off", Bytes{243, 0, 0}, 0},
        {"page mark with data", Block(240, {1}), 0},
        {"unknown record", Block(245, {99, 0, 0, 0}), 8},
        {"image whose length its fields deny", Block(245, Join({kPageEnd, wrongLength})), 12},
        {"line join out of range", Block(245, badJoin), 8},
        {"record cut by a text block",
         Join({Block(245, Bytes(image.begin(), image.begin() + 40)), Block(241, {})}), 8},
        {"record cut at the end", Block(245, Bytes(image.begin(), image.begin() + 60)), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string listing;
        JobDamage damage;
        EXPECT_FALSE(DecodeJob(c.job.data(), c.job.size(), &listing, &damage));
        EXPECT_EQ(damage.offset, c.offset) << damage.reason;
        EXPECT_FALSE(damage.reason.empty());
    }
}

} // namespace
