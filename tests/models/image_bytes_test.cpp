// The compiled images of the shipped descriptions, and of large descriptions generated from
// them, byte for byte: their sizes and 64-bit FNV-1a hashes were taken from the compiler as it
// stood before its lookups were indexed, so any change of layout or resolution shows here (the
// hashes since follow the resolution options' values: RDMRES_600 is code 3, RDMRES_1200 code 4;
// the descriptions' own edits: the resolution rule tests the check for 0, "does not fit"; the
// control ids that AlertAction rows take from the page member lists; the trays' paper direction,
// the bypass tray's paper and the rules of stapling the fed paper; the favourites' maintenance
// buttons and delete question, the options dialog's trays, papers and media; the buttons that
// open their dialogs, the user paper size's dialog, N-up switched on with two pages a sheet;
// monochrome's colour mode and the resolution lock's other resolution; text as glyph bitmaps;
// the resolution code's rule setting the resolution keys, and the job header's resolution taken
// from them; the print modes and the user's quality sets, and the radio buttons' option values
// as their control ids; the user's colour profiles among the colour matching modes; the tray
// names and extensions opened from their buttons; the text stamp's places, styles, frames and
// colours, the colour adjustment, the locked resolution's list and the hidden functions' rows;
// the media Thick 1 and Thick 2, a driver's paper, 64 MB of memory and two landscape layouts
// off the string ids of other texts; the quality set's adjustments around 0; the set-up page's
// trays shown while installed; the inserted sheets and the reversed back cover with their
// dialogs, their media shared, the favourites maintenance's list; an Identity item that
// mirrors another Identity item taking the data of the plain definition; the user's paper size
// opening the dialog that enters it; the bypass tray's media; the copy protection, the bypass
// tray's orientation and the image overlay's direction, with their dialogs' defaults; the
// chapters switch; the action and stamp boxes no setting stands behind never
// offered; the print types that need the hard disk; the monochrome model's colour balance put
// back by its Restore Defaults; the dialogs' Restore Defaults buttons that restored nothing; the
// media only the bypass tray feeds, offered only with it; the toner amount and density greyed
// while toner saving is off, on the quality set's Other tab too; the setup page's Restore
// Defaults emptying its user ID; the custom sizes' trays, the bypass tray offered only with it;
// the layout page's check that copy protection has its text or the copy guard, whose answer
// opens the copy protection dialog; the print type's alerts asked again at the OK of the pages
// that choose it; the back cover's alert on its own settings, its answer opening its dialog;
// each model's colour pictures, in greyscale on the monochrome one, and the colour balance
// sample; saving paper on blank pages greyed and switched off while blank pages are
// printed; the copies and binding margins named for the settings interface, the job header's
// words kept in second definitions; the stamp keys' lines, as the settings interface lists a
// stamp; the layout page naming a saved size as the paper and the print size; a text stamp's
// colour setting its red, green and blue; the memory sizes' texts; the custom paper size's
// ranges those of the model's custom-size limits; the pages between
// separator sheets and the binding pictures greyed while their switches are off; the QK7700's
// tray names shown for the output trays it has; the bindings named by the edge of the page
// their stored values bind).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "bench/description_generator.h"
#include "common/description/desc_image.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_sys.h"
#include "tests/support/paths.h"

namespace {

uint64_t Fnv1a(const uint8_t* bytes, size_t size) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

struct Case {
    const char* file;
    int copies; // 1: the description as shipped
    size_t size;
    uint64_t hash;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.file << " x" << c.copies;
}

const Case kCases[] = {
    {"QK7700ZP.QDF", 1, 149652, 0x614788ddfcca1423ull},
    {"QK7600ZP.QDF", 1, 131412, 0x594ec6ac6150d87aull},
    {"QK7700ZP.QDF", 7, 569772, 0xff91a043e7424999ull},
    {"QK7600ZP.QDF", 7, 497532, 0x9017847d50c92a74ull},
    {"QK7700ZP.QDF", 100, 7081632, 0x5db6fab1e6764c8eull},
};

class ImageBytes : public ::testing::TestWithParam<Case> {};

TEST_P(ImageBytes, MatchTheCompilerOfRecord) {
    const Case& c = GetParam();
    std::ifstream in(TestSourceDir() + "/models/" + c.file, std::ios::binary);
    const std::string model{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(model.empty());
    const std::string text = descgen::Generate(model, c.copies);
    DescParse* parse = DescParseBuffer(text.data(), text.size());
    ASSERT_NE(parse, nullptr);
    EXPECT_EQ(parse->rejected, 0u);
    size_t size = 0;
    void* image = DescBuildImage(parse, &size);
    ASSERT_NE(image, nullptr);
    auto* bytes = static_cast<uint8_t*>(image);
    const uint64_t hash = Fnv1a(bytes, size);
    // A load checks and relocates in one walk: it takes the image and leaves the bytes the
    // relocation after the check leaves, at the same address.
    const std::vector<uint8_t> stored(bytes, bytes + size);
    EXPECT_EQ(DescCheckImage(image, size), 1);
    DescRelocateImage(image);
    const std::vector<uint8_t> relocated(bytes, bytes + size);
    std::memcpy(image, stored.data(), size);
    EXPECT_EQ(DescCheckRelocateImage(image, size), 1);
    EXPECT_EQ(std::memcmp(image, relocated.data(), size), 0);
    DescFree(image);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
}

INSTANTIATE_TEST_SUITE_P(Models, ImageBytes, ::testing::ValuesIn(kCases));

} // namespace
