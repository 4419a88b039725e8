// A number typed past the range of its field, on the pages and in their dialogs, is brought to
// the nearer end of the range, and the user is told so before anything is stored: the field's
// own message where it has one, else a message that names the field's range.
#include "tests/pages/sheet_world.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Where a case reads what was stored: a signed number of the device mode OK wrote (size bytes at
// offset), or a value of the printer's settings INI.
struct Stored {
    size_t offset = 0;
    int size = 0;
    const char16_t* iniName = nullptr;
};
constexpr Stored InDevmode(size_t offset, int size) {
    return {offset, size, nullptr};
}
constexpr Stored InSettings(const char16_t* name) {
    return {0, 0, name};
}
// Read nowhere: the field's text once the message is read shows the value kept.
constexpr Stored kShownOnly{};

struct TypedCase {
    const char* open;  // the steps to the field's page or dialog
    const char* steps; // typing past the range, then the step that leaves the field
    UINT message;      // the string the box shows
    const char* text;  // the box's text, its range filled in
    const char* then;  // after the box is answered: what the field shows, and the closing steps
    Stored stored;
    const char* value; // what is stored
};
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

std::string Number(const std::vector<BYTE>& dm, const Stored& s) {
    int64_t v = 0;
    std::memcpy(&v, dm.data() + s.offset, static_cast<size_t>(s.size));
    const int shift = 64 - 8 * s.size;
    return std::to_string(static_cast<int64_t>(static_cast<uint64_t>(v) << shift) >> shift);
}

const char kQualitySet[] = "page 1006\ncheck 2133 on\nclick 2136\npage 1038\n";
const char kCopyProtection[] = "page 1003\nclick 2929\n";
const char kHeaderFooter[] = "page 1003\nclick 2104\ncheck 2661 on\n";
const char kTextStamp[] = "page 1003\nclick 2090\n";
const char kImageStamp[] = "page 1003\nclick 2092\n";
const char kImageOverlay[] = "click 3010\nclick 3045\n";
const char kCustomSize[] = "select 2017 Custom size\n";
const char kAdjustmentRange[] =
    "This number must be from -50 to 50. It was set to the nearest value in that range.";
const char kTextSizeRange[] =
    "This number must be from 10 to 300. It was set to the nearest value in that range.";
const char kHeaderSizeRange[] =
    "This number must be from 6 to 100. It was set to the nearest value in that range.";

const TypedCase kTypedCases[] = {
    // The user quality set: brightness, contrast and saturation, either side.
    {kQualitySet, "type 2263 99\nok\n", 7007, kAdjustmentRange, "assert 2263 50\nok\nok\nok\n",
     InDevmode(568, 1), "50"},
    {kQualitySet, "type 2266 -99\nok\n", 7007, kAdjustmentRange, "assert 2266 -50\nok\nok\nok\n",
     InDevmode(569, 1), "-50"},
    {kQualitySet, "type 2269 77\nok\n", 7007, kAdjustmentRange, "ok\nok\nok\n", InDevmode(570, 1),
     "50"},
    // Left for another page's tab: told at once, over the page the user went to; the focus stays
    // on the sheet's tabs (12320), not in the field now out of sight.
    {kQualitySet, "type 2263 99\npage 1029\n", 7007, kAdjustmentRange,
     "assert 2293 unchecked\nassert 12320 focused\npage 1038\nassert 2263 50\nok\nok\nok\n",
     InDevmode(568, 1), "50"},
    // The copy protection's density, text size, angle and line spacing.
    {kCopyProtection, "type 2935 9\nok\n", 7007,
     "This number must be from 1 to 5. It was set to the nearest value in that range.",
     "assert 2935 5\nok\nok\n", InDevmode(906, 1), "5"},
    {kCopyProtection, "type 2953 999\nok\n", 7007, kTextSizeRange, "ok\nok\n", InDevmode(1008, 2),
     "300"},
    {kCopyProtection, "type 2953 4\nok\n", 7007, kTextSizeRange, "ok\nok\n", InDevmode(1008, 2),
     "10"},
    {kCopyProtection, "type 2956 999\nok\n", 7007,
     "This number must be from 0 to 360. It was set to the nearest value in that range.",
     "ok\nok\n", InDevmode(1010, 2), "360"},
    {kCopyProtection, "type 2965 9999\nok\n", 7007,
     "This number must be from 0 to 1000. It was set to the nearest value in that range.",
     "assert 2965 1000\nok\nok\n", InDevmode(1012, 2), "1000"},
    // The header and footer's text size.
    {kHeaderFooter, "type 2649 999\nok\n", 7007, kHeaderSizeRange, "assert 2649 100\nok\nok\n",
     InDevmode(534, 2), "100"},
    {kHeaderFooter, "type 2649 2\nok\n", 7007, kHeaderSizeRange, "assert 2649 6\nok\nok\n",
     InDevmode(534, 2), "6"},
    // The text stamp's density, size and angle, and the image stamp's size: what the field shows
    // once the message is read is the stamp's value.
    {kTextStamp, "type 2325 999\nok\n", 7007,
     "This number must be from 6 to 300. It was set to the nearest value in that range.",
     "assert 2325 300\ncancel\nok\n", kShownOnly, nullptr},
    {kTextStamp, "type 2328 999\nok\n", 7007,
     "This number must be from 0 to 359. It was set to the nearest value in that range.",
     "assert 2328 359\ncancel\nok\n", kShownOnly, nullptr},
    {kTextStamp, "type 2322 999\nok\n", 7007,
     "This number must be from 0 to 100. It was set to the nearest value in that range.",
     "assert 2322 100\ncancel\nok\n", kShownOnly, nullptr},
    {kImageStamp, "type 2344 999\ntype 2339 Logo\n", 7007,
     "This number must be from 30 to 400. It was set to the nearest value in that range.",
     "assert 2344 400\ncancel\nok\n", kShownOnly, nullptr},
    // The image overlay's entry number has a message of its own.
    {kImageOverlay, "type 3047 1000\nok\n", 12024,
     "The entry number must be from 0 to 999. It was set to the nearest value in that range.",
     "assert 3047 999\nok\nok\nok\n", InSettings(u"ImageFormNumber"), "999"},
    // A custom paper size past what the tray takes, in inches.
    {kCustomSize, "type 2682 99\nok\n", 10022,
     "The paper size is outside the range the paper tray takes. It was set to the nearest size "
     "in that range.",
     "ok\nok\n", InDevmode(80, 2), "12599"},
};

class TypedRangeTest : public SheetTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedRangeTest, TheUserIsToldAndTheNearerEndIsStored) {
    const TypedCase& c = GetParam();
    const std::string script = std::string(c.open) + c.steps + "expect box " +
                               std::to_string(c.message) + " -> ok\n" + c.then;
    std::vector<BYTE> out;
    EXPECT_EQ(PlayDocumentSheet(script, &out), IDOK) << script << output;
    EXPECT_NE(output.find(std::string("box: ") + c.text), std::string::npos) << output;
    if (c.value) {
        const std::string stored =
            c.stored.iniName ? SettingsValue(c.stored.iniName) : Number(out, c.stored);
        EXPECT_EQ(stored, c.value) << script << output;
    }
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, TypedRangeTest, ::testing::ValuesIn(kTypedCases));

// The image overlay's form name takes ASCII characters only: a character past them, typed or
// pasted, is not taken, and the field's own message says why; the rest of the name is stored.
TEST_F(SheetTest, TheImageOverlaysNameRefusesWhatItCannotHold) {
    const struct {
        const char* steps; // in the image overlay dialog
        bool refused;
        const char* stored;
    } cases[] = {
        {"type 3050 Invoice #2\n", false, "Invoice #2"},
        {"type 3050 Caf\xc3\xa9 menu\n", true, "Caf menu"},
        {"type 3050 Memo\npaste 3050 Men\xc3\xbc\n", true, "Memo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        const std::string script = std::string(kImageOverlay) + c.steps +
                                   (c.refused ? "expect box 12028 -> ok\n" : "") +
                                   "assert 3050 " + c.stored + "\nok\nok\nok\n";
        std::vector<BYTE> out;
        EXPECT_EQ(PlayDocumentSheet(script, &out), IDOK) << script << output;
        EXPECT_EQ(output.find("box: The form name can hold only unaccented letters, digits, "
                              "spaces and common symbols (ASCII characters). What was typed "
                              "was not taken.\n") != std::string::npos,
                  c.refused)
            << output;
        EXPECT_EQ(SettingsValue(u"ImageFormName"), c.stored) << output;
    }
}

// The quality set's adjustments run from -50 to 50: a number below zero is typed with its minus
// sign and stored as typed, whichever field had the focus before.
TEST_F(SheetTest, TheQualitySetTakesNumbersBelowZero) {
    const struct {
        const char* steps;
        Stored stored;
        const char* value;
    } cases[] = {
        {"type 2263 -20\nassert 2263 -20\n", InDevmode(568, 1), "-20"},
        {"type 2276 -5\ntype 2263 7\n", InDevmode(573, 1), "-5"},
        {"type 2269 -50\npage 1029\n", InDevmode(570, 1), "-50"},
    };
    for (const auto& c : cases) {
        const std::string script = std::string(kQualitySet) + c.steps + "ok\nok\nok\n";
        std::vector<BYTE> out;
        EXPECT_EQ(PlayDocumentSheet(script, &out), IDOK) << script << output;
        EXPECT_EQ(Number(out, c.stored), c.value) << script << output;
    }
}

} // namespace
