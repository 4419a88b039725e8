// The merge of a caller's device mode into a context of the QK7700: the caller's flags and
// dmFields decide which public fields enter, each is validated, and the private paper and
// duplex settings follow.
#include "tests/devmode/devmode_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/status_block.h"
#include "common/storage/devmode_default.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace {

// Merges edited copies of a context's own device mode back into that context and checks what came
// through. Incoming copies the device mode with dmFields cleared, a test marks and changes fields,
// DmMergeDevmode takes the bytes with a set of flags, and the result is read from the context
// through Pub and Value. The table covers the public fields and the private settings that follow
// them, one row per merge. The single tests after it cover the private part: foreign models,
// versions, area offsets, status bytes, and sources that are null or too short.
constexpr DWORD kConvert = 0x4000008; // device-mode conversion without user interface
// Unlike kConvert, this holds no DM_MODIFY (8). The merge takes place all the same, as the
// property sheet row shows.
constexpr DWORD kSheet = 0x2000000 | DM_PROMPT | DM_COPY;
// The two bits that mark a paper given by its sides. A paper taken by its number must leave both
// clear, and a user size must set both.
constexpr DWORD kSides = DM_PAPERLENGTH | DM_PAPERWIDTH;

// A private setting expected after the merge. The value is signed because it is compared with
// Signed, which reads the setting as a 32-bit signed number.
struct KeyValue {
    unsigned key;
    int64_t value;
};

// One merge of a device mode changed by `edit`, written with designated initialisers: what a
// case does not name is not checked.
struct MergeCase {
    const char* name;
    DWORD flags;
    DWORD fields; // the caller's dmFields
    // A plain function pointer, so a row can use a lambda only if it captures nothing. It may also
    // change fields that the row does not mark, to show that they are ignored.
    void (*edit)(DEVMODEW&) = nullptr;
    // Expected public fields of the context afterwards (unset: not checked).
    std::optional<SHORT> orientation = {}, paper = {}, length = {}, width = {}, scale = {},
                         copies = {}, source = {}, quality = {}, color = {}, duplex = {},
                         collate = {};
    // With the default of 0, the comparison of this mask and the one below holds for any dmFields,
    // so an unset mask checks nothing.
    DWORD fieldsSet = 0;   // dmFields bits that must be set
    DWORD fieldsClear = 0; // dmFields bits that must be clear
    std::vector<KeyValue> keys = {};
    // Null means not checked. An empty string is a real expectation: the row that passes an empty
    // form name wants the context's name emptied.
    const char16_t* formName = nullptr;
    const char16_t* passedForm = nullptr; // the caller's form name, when the case gives one
};
// Parameterised runs are named by their case, not printed as bytes.
void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << c.name;
}

// DevmodeWorld is an ordinary fixture, so the parameter interface is added beside it. SetUp makes
// a new context for every row, and no row sees the settings another one left.
class Merge : public DevmodeWorld, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(Merge, FieldByField) {
    const MergeCase& c = GetParam();
    // Starts from the context's own values, so a field that the row does not edit already agrees
    // with the context.
    std::vector<BYTE> incoming = Incoming();
    auto& w = *reinterpret_cast<DEVMODEW*>(incoming.data());
    w.dmFields = c.fields;
    if (c.edit) {
        c.edit(w);
    }
    if (c.passedForm) {
        // The whole field is cleared first, because copy writes no terminator and a longer old
        // name would show behind a shorter new one. At most CCHFORMNAME - 1 characters are copied,
        // which keeps the last one zero.
        std::fill(std::begin(w.dmFormName), std::end(w.dmFormName), 0);
        std::u16string(c.passedForm).copy(w.dmFormName, CCHFORMNAME - 1);
    }
    // The merge returns 1 also for rows with invalid values. Those are replaced by a default and
    // not reported as a failure.
    ASSERT_EQ(DmMergeDevmode(ctx, incoming.data(), c.flags), 1);
    const DEVMODEW& d = Pub();
    auto check = [](const char* what, const std::optional<SHORT>& want, SHORT got) {
        if (want) {
            EXPECT_EQ(got, *want) << what;
        }
    };
    check("orientation", c.orientation, d.dmOrientation);
    check("paper", c.paper, d.dmPaperSize);
    // Length and width are expected as the page is turned: A4 in portrait is 2970 by 2100, and
    // with orientation 2 the same paper reads 2100 by 2970.
    check("length", c.length, d.dmPaperLength);
    check("width", c.width, d.dmPaperWidth);
    // A scale of 50 stands and 5000 becomes 100, yet DM_SCALE must be clear in both rows. The
    // value and its mark are therefore checked separately.
    check("scale", c.scale, d.dmScale);
    check("copies", c.copies, d.dmCopies);
    check("source", c.source, d.dmDefaultSource);
    // Of the qualities the rows ask for, 1200 stands where the page allows it. The preset -3, the
    // unknown 777 and 150, which has no offered resolution code, come back as 600.
    check("quality", c.quality, d.dmPrintQuality);
    check("color", c.color, d.dmColor);
    check("duplex", c.duplex, d.dmDuplex);
    check("collate", c.collate, d.dmCollate);
    EXPECT_EQ(d.dmFields & c.fieldsSet, c.fieldsSet) << std::hex << d.dmFields;
    EXPECT_EQ(d.dmFields & c.fieldsClear, 0u) << std::hex << d.dmFields;
    // Private settings must follow the public field that was merged. In portrait, dmDuplex 2
    // switches duplex on with binding 3 and dmDuplex 3 gives binding 1, while the invalid 7
    // switches it off.
    for (const KeyValue& kv : c.keys) {
        EXPECT_EQ(Signed(kv.key), kv.value) << "key " << kv.key;
    }
    if (c.formName) {
        EXPECT_EQ(std::u16string(d.dmFormName), c.formName);
    }
    // Holds for every row, including those that do not touch the quality: the two resolutions must
    // not drift apart.
    EXPECT_EQ(d.dmYResolution, d.dmPrintQuality);
}

// Changes the paper number only. The sides and the form name in the copy are still those of the
// context's A4, so the merge has to derive Letter's own from the number.
void Letter(DEVMODEW& w) {
    w.dmPaperSize = DMPAPER_LETTER;
}

// Papers at 600 dpi from the model's printable-area rows: A3 "100 100 6816 9721 7016 9921",
// A4 "100 100 4761 6816 4961 7016".
const MergeCase kCases[] = {
    {.name = "A3 by paper size",
     .flags = kConvert,
     .fields = DM_PAPERSIZE,
     .edit = [](DEVMODEW& w) { w.dmPaperSize = 8; },
     .paper = 8,
     .length = 4200,
     .width = 2970,
     .fieldsSet = DM_PAPERSIZE,
     .fieldsClear = kSides,
     .keys = {{Key::rdmSrcPaperLengthDot, 9921},
              {Key::rdmSrcPaperWidthDot, 7016},
              {Key::rdmSrcPaperPrnLengthDot, 9721},
              {Key::rdmSrcPaperPrnWidthDot, 6816},
              {Key::rdmSrcXOffset, 100},
              {Key::rdmSrcYOffset, 100},
              {Key::rdmDstResolutionW, 600}}},
    {.name = "paper the model lacks falls back to the description default",
     .flags = kConvert,
     .fields = DM_PAPERSIZE,
     .edit = [](DEVMODEW& w) { w.dmPaperSize = 41; },
     .paper = 9,
     .length = 2970,
     .width = 2100,
     .fieldsSet = DM_PAPERSIZE,
     .fieldsClear = kSides,
     .keys = {{Key::rdmSrcPaperLengthDot, 7016}}},
    {.name = "user size 256 with DM_PAPERSIZE alone is taken by its sides",
     .flags = kConvert,
     .fields = DM_PAPERSIZE,
     .edit =
         [](DEVMODEW& w) {
             // The sides are those of A4, but the paper must stay 256 and not turn into 9. They
             // are read although only DM_PAPERSIZE is marked. In tenths of a millimetre, 2970 and
             // 2100 are 7015.7 and 4960.6 dots at 600 dpi, and the expected free size, 14030 by
             // 9920, is twice the whole dots.
             w.dmPaperSize = 256;
             w.dmPaperLength = 2970;
             w.dmPaperWidth = 2100;
         },
     .paper = 256,
     .length = 2970,
     .width = 2100,
     .fieldsSet = kSides | DM_PAPERSIZE,
     .keys = {{Key::rdmPaperFreeSizeLength, 14030}, {Key::rdmPaperFreeSizeWidth, 9920}}},
    {.name = "landscape turns the described paper",
     .flags = kConvert,
     .fields = DM_ORIENTATION,
     .edit = [](DEVMODEW& w) { w.dmOrientation = 2; },
     .orientation = 2,
     .paper = 9,
     .length = 2100,
     .width = 2970,
     .fieldsSet = DM_ORIENTATION | DM_PAPERSIZE,
     .keys = {{Key::rdmSrcPaperLengthDot, 4961}, {Key::rdmSrcPaperWidthDot, 7016}}},
    {.name = "orientation 3 falls back to portrait",
     .flags = kConvert,
     .fields = DM_ORIENTATION,
     .edit = [](DEVMODEW& w) { w.dmOrientation = 3; },
     .orientation = 1,
     .fieldsSet = DM_ORIENTATION},
    {.name = "scale 5000 gives 100 and no DM_SCALE",
     .flags = kConvert,
     .fields = DM_SCALE,
     .edit = [](DEVMODEW& w) { w.dmScale = 5000; },
     .scale = 100,
     .fieldsClear = DM_SCALE},
    {.name = "scale 50 stands, still without DM_SCALE",
     .flags = kConvert,
     .fields = DM_SCALE,
     .edit = [](DEVMODEW& w) { w.dmScale = 50; },
     .scale = 50,
     .fieldsClear = DM_SCALE},
    {.name = "copies 0 gives 1",
     .flags = kConvert,
     .fields = DM_COPIES,
     .edit = [](DEVMODEW& w) { w.dmCopies = 0; },
     .copies = 1,
     .fieldsSet = DM_COPIES},
    {.name = "copies 999 stand, 1000 do not",
     .flags = kConvert,
     .fields = DM_COPIES,
     .edit = [](DEVMODEW& w) { w.dmCopies = 999; },
     .copies = 999,
     .fieldsSet = DM_COPIES},
    {.name = "copies 1000 give 1",
     .flags = kConvert,
     .fields = DM_COPIES,
     .edit = [](DEVMODEW& w) { w.dmCopies = 1000; },
     .copies = 1,
     .fieldsSet = DM_COPIES},
    {.name = "tray 2 stands",
     .flags = kConvert,
     .fields = DM_DEFAULTSOURCE,
     .edit = [](DEVMODEW& w) { w.dmDefaultSource = 3; },
     .source = 3,
     .fieldsSet = DM_DEFAULTSOURCE},
    {.name = "an unknown tray gives the description default (automatic)",
     .flags = kConvert,
     .fields = DM_DEFAULTSOURCE,
     .edit = [](DEVMODEW& w) { w.dmDefaultSource = 99; },
     .source = 7,
     .fieldsSet = DM_DEFAULTSOURCE},
    {.name = "quality 1200 moves the resolution keys",
     .flags = kConvert,
     .fields = DM_PRINTQUALITY,
     .edit = [](DEVMODEW& w) { w.dmPrintQuality = 1200; },
     .quality = 1200,
     .fieldsSet = DM_PRINTQUALITY | DM_YRESOLUTION,
     .keys = {{Key::rdmDstResolutionW, 1200},
              {Key::rdmDstResolutionH, 1200},
              {Key::dmYResolution, 1200}}},
    {.name = "quality preset -3 gives the model's 600",
     .flags = kConvert,
     .fields = DM_PRINTQUALITY,
     .edit = [](DEVMODEW& w) { w.dmPrintQuality = -3; },
     .quality = 600,
     .fieldsSet = DM_PRINTQUALITY,
     .keys = {{Key::rdmDstResolutionW, 600}}},
    {.name = "quality 777 is no resolution of the model: 600",
     .flags = kConvert,
     .fields = DM_PRINTQUALITY,
     .edit = [](DEVMODEW& w) { w.dmPrintQuality = 777; },
     .quality = 600,
     .fieldsSet = DM_PRINTQUALITY,
     .keys = {{Key::rdmDstResolutionW, 600}}},
    {.name = "quality 150 has no offered resolution code: the default code's 600",
     .flags = kConvert,
     .fields = DM_PRINTQUALITY,
     .edit = [](DEVMODEW& w) { w.dmPrintQuality = 150; },
     .quality = 600,
     .fieldsSet = DM_PRINTQUALITY,
     .keys = {{Key::rdmDstResolutionW, 600}}},
    {.name = "quality 1200 on a 700 mm user size is too fine for the page: 600",
     .flags = kConvert,
     .fields = DM_PAPERSIZE | kSides | DM_PRINTQUALITY,
     .edit =
         [](DEVMODEW& w) {
             w.dmPaperSize = 256;
             // 700 mm at 1200 dpi would be about 33070 dots, which is refused. At 600 dpi it is
             // about 16535, and that is the quality expected.
             w.dmPaperLength = 7000;
             w.dmPaperWidth = 2100;
             w.dmPrintQuality = 1200;
         },
     .paper = 256,
     .length = 7000,
     .width = 2100,
     .quality = 600,
     .fieldsSet = DM_PRINTQUALITY,
     .keys = {{Key::rdmDstResolutionW, 600}}},
    {.name = "quality 1200 on A3 fits the page",
     .flags = kConvert,
     .fields = DM_PAPERSIZE | DM_PRINTQUALITY,
     .edit =
         [](DEVMODEW& w) {
             // A3 is 9921 dots long at 600 dpi, so 19842 at 1200, and this still fits. Together
             // with the row above it shows that the page length decides, not the quality alone.
             w.dmPaperSize = 8;
             w.dmPrintQuality = 1200;
         },
     .paper = 8,
     .quality = 1200,
     .fieldsSet = DM_PRINTQUALITY,
     .keys = {{Key::rdmDstResolutionW, 1200}}},
    {.name = "monochrome stands",
     .flags = kConvert,
     .fields = DM_COLOR,
     .edit = [](DEVMODEW& w) { w.dmColor = 1; },
     .color = 1,
     .fieldsSet = DM_COLOR},
    {.name = "colour 5 gives the model's colour",
     .flags = kConvert,
     .fields = DM_COLOR,
     .edit = [](DEVMODEW& w) { w.dmColor = 5; },
     .color = 2,
     .fieldsSet = DM_COLOR},
    {.name = "long-edge duplex in portrait binds on edge 3",
     .flags = kConvert,
     .fields = DM_DUPLEX,
     .edit = [](DEVMODEW& w) { w.dmDuplex = 2; },
     .duplex = 2,
     .fieldsSet = DM_DUPLEX,
     .keys = {{Key::rdmFuncSelectDuplex, 1}, {Key::rdmDuplexType, 3}}},
    {.name = "short-edge duplex in portrait binds on edge 1",
     .flags = kConvert,
     .fields = DM_DUPLEX,
     .edit = [](DEVMODEW& w) { w.dmDuplex = 3; },
     .duplex = 3,
     .fieldsSet = DM_DUPLEX,
     .keys = {{Key::rdmFuncSelectDuplex, 1}, {Key::rdmDuplexType, 1}}},
    {.name = "duplex 7 gives simplex",
     .flags = kConvert,
     .fields = DM_DUPLEX,
     .edit = [](DEVMODEW& w) { w.dmDuplex = 7; },
     .duplex = 1,
     .fieldsSet = DM_DUPLEX,
     .keys = {{Key::rdmFuncSelectDuplex, 0}}},
    {.name = "collate asked",
     .flags = kConvert,
     .fields = DM_COLLATE,
     .edit = [](DEVMODEW& w) { w.dmCollate = 1; },
     .collate = 1,
     .fieldsSet = DM_COLLATE},
    {.name = "collate not marked follows the sort switch",
     .flags = kConvert,
     .fields = 0,
     .edit = [](DEVMODEW& w) { w.dmCollate = 1; },
     .collate = 0,
     .fieldsSet = DM_COLLATE},
    {.name = "form name taken while the context has one",
     .flags = kConvert,
     .fields = DM_FORMNAME,
     .edit = [](DEVMODEW& w) { std::u16string(u"Letter").copy(w.dmFormName, 7); },
     .fieldsSet = DM_FORMNAME,
     .formName = u"Letter"},
    // A program that names its paper by the form name alone gets that paper, with its sides and
    // the source paper the job prints from (the paper stayed A4 beside the name "A5"); a name the
    // paper list lacks changes no paper.
    {.name = "a form name alone names its paper",
     .flags = kConvert,
     .fields = DM_FORMNAME,
     .paper = DMPAPER_A5,
     .length = 2100,
     .width = 1480,
     .fieldsSet = DM_PAPERSIZE | DM_FORMNAME,
     .keys = {{Key::rdmSrcPaperLengthDot, 4961}, {Key::rdmSrcPaperWidthDot, 3496}},
     .formName = u"A5",
     .passedForm = u"A5"},
    {.name = "a form name alone in small letters",
     .flags = kConvert,
     .fields = DM_FORMNAME | DM_ORIENTATION,
     .paper = DMPAPER_LETTER,
     .formName = u"letter",
     .passedForm = u"letter"},
    {.name = "a form name the paper list lacks",
     .flags = kConvert,
     .fields = DM_FORMNAME,
     .paper = DMPAPER_A4,
     .formName = u"Foolscap",
     .passedForm = u"Foolscap"},
    // A paper taken is what the form name names: the caller's name where it names that paper
    // (in any case), else the paper's own; the context's "A4" stayed beside Letter.
    {.name = "Letter with its own form name",
     .flags = kConvert,
     .fields = DM_PAPERSIZE | DM_FORMNAME,
     .edit = Letter,
     .paper = 1,
     .fieldsSet = DM_PAPERSIZE | DM_FORMNAME,
     .formName = u"Letter",
     .passedForm = u"Letter"},
    {.name = "Letter with its form name in capitals",
     .flags = kConvert,
     .fields = DM_PAPERSIZE | DM_FORMNAME,
     .edit = Letter,
     .fieldsSet = DM_FORMNAME,
     .formName = u"LETTER",
     .passedForm = u"LETTER"},
    {.name = "Letter with another paper's form name",
     .flags = kConvert,
     .fields = DM_PAPERSIZE | DM_FORMNAME,
     .edit = Letter,
     .fieldsSet = DM_FORMNAME,
     .formName = u"Letter",
     .passedForm = u"Legal"},
    {.name = "Letter alone",
     .flags = kConvert,
     .fields = DM_PAPERSIZE,
     .edit = Letter,
     .formName = u"Letter"},
    {.name = "a paper the model lacks with its form name names the paper taken",
     .flags = kConvert,
     .fields = DM_PAPERSIZE | DM_FORMNAME,
     .edit = [](DEVMODEW& w) { w.dmPaperSize = 41; },
     .paper = 9,
     .formName = u"A4",
     .passedForm = u"Letter"},
    {.name = "an empty form name empties the context's",
     .flags = kConvert,
     .fields = DM_FORMNAME,
     .edit = [](DEVMODEW& w) { w.dmFormName[0] = 0; },
     .fieldsClear = DM_FORMNAME,
     .formName = u""},
    {.name = "property sheet writes the settings back: duplex from the binding",
     .flags = kSheet,
     .fields = DM_DUPLEX,
     .edit = [](DEVMODEW& w) { w.dmDuplex = 3; },
     .duplex = 3,
     .fieldsSet = DM_DUPLEX,
     .keys = {{Key::rdmFuncSelectDuplex, 1}, {Key::rdmDuplexType, 1}, {Key::wdmCtrlWorkPrompt, 1}}},
    {.name = "unmarked fields stay the context's",
     .flags = kConvert,
     .fields = 0,
     .edit =
         [](DEVMODEW& w) {
             // Each value is valid and differs from the context's 9, 1 and 1, so an unmarked field
             // that slipped through would be seen.
             w.dmPaperSize = 8;
             w.dmCopies = 55;
             w.dmOrientation = 2;
         },
     .orientation = 1,
     .paper = 9,
     .copies = 1,
     .keys = {{Key::wdmCtrlWorkPrompt, 0}}},
};

// Row names are sentences here, so they are turned into test names instead of being used as they
// are.
INSTANTIATE_TEST_SUITE_P(Cases, Merge, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MergeCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 // Anything but a letter or digit becomes an underscore, so two
                                 // names that differ only in punctuation would clash. The cast is
                                 // needed because isalnum is undefined for negative char values.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

using MergeWorld = DevmodeWorld;

// The call must return 1 and yet leave the buffer alone. The whole settings buffer is compared,
// not just the device mode, so the areas behind it are covered too.
TEST_F(MergeWorld, FlagsWithoutModifyOrSheetChangeNothing) {
    std::vector<BYTE> before(reinterpret_cast<BYTE*>(ctx->devmode),
                             reinterpret_cast<BYTE*>(ctx->devmode) + sizeof(SettingsBuffer));
    std::vector<BYTE> incoming = Incoming();
    // A marked, valid change that a merge would take, so an unchanged buffer proves that none took
    // place.
    reinterpret_cast<DEVMODEW*>(incoming.data())->dmFields = DM_COPIES;
    reinterpret_cast<DEVMODEW*>(incoming.data())->dmCopies = 9;
    EXPECT_EQ(DmMergeDevmode(ctx, incoming.data(), 0x10000), 1);
    EXPECT_EQ(std::memcmp(before.data(), ctx->devmode, before.size()), 0);
}

TEST_F(MergeWorld, SettingsFileLoadWithoutDeviceModeKeepsThePromptKey) {
    // Set to 1 first, because a conversion leaves this key at 0, as the last table row shows. Only
    // a 1 can tell keeping from clearing.
    ASSERT_TRUE(ItemSetValue(ctx, Key::wdmCtrlWorkPrompt, 1));
    Pub().dmCopies = 0; // the context's own invalid field goes through the merge as well
    Pub().dmFields |= DM_COPIES;
    // With no device mode passed, the context's own fields are the ones validated, so the copies
    // of 0 set above become 1.
    EXPECT_EQ(DmMergeDevmode(ctx, nullptr, 0x10000008), 1);
    EXPECT_EQ(Value(Key::wdmCtrlWorkPrompt), 1u);
    EXPECT_EQ(Pub().dmCopies, 1);
}

// Another model's device mode brings only its public fields; the context keeps its private
// settings and its own status bytes.
TEST_F(MergeWorld, ForeignPrivatePartIsDroppedAndStatusBytesStay) {
    // The context's switch is off and the incoming one is on, so taking over the foreign private
    // part would turn it on.
    ASSERT_TRUE(ItemSetValue(ctx, Key::rdmFuncSelectSort, 0));
    // DmStatusOffset counts from the start of the device mode while priv begins behind the public
    // part, hence the subtraction. The byte is read before the merge to have the context's own
    // value.
    const BYTE tse = ctx->devmode->devmode.priv[DmStatusOffset(Key::rdmTSE) - kDmPublicSize];
    std::vector<BYTE> incoming = Incoming();
    auto* dm = reinterpret_cast<DeviceMode*>(incoming.data());
    dm->pub.dmFields = DM_COPIES;
    dm->pub.dmCopies = 4;
    // The machine id alone makes the device mode foreign. The rest of the private header stays as
    // the context wrote it.
    dm->priv[kDmoMachineId - kDmPublicSize] = 99;                // another machine
    dm->priv[436 - kDmPublicSize] = 0xFF;                        // every function switch on
    dm->priv[DmStatusOffset(Key::rdmTSE) - kDmPublicSize] = 7;   // another rdmTSE
    dm->priv[DmStatusOffset(Key::rdmAdmin) - kDmPublicSize] = 7; // another rdmAdmin
    ASSERT_EQ(DmMergeDevmode(ctx, incoming.data(), kConvert), 1);
    EXPECT_EQ(Pub().dmCopies, 4);
    EXPECT_EQ(Value(Key::rdmMachineID), 172u);
    EXPECT_EQ(Value(Key::rdmFuncSelectSort), 0u);
    EXPECT_EQ(ctx->devmode->devmode.priv[DmStatusOffset(Key::rdmTSE) - kDmPublicSize], tse);
    // Only the incoming 7 is ruled out here, whatever value the context holds in this byte.
    EXPECT_NE(ctx->devmode->devmode.priv[DmStatusOffset(Key::rdmAdmin) - kDmPublicSize], 7);
}

// The context's own device mode, as the application got it, comes back whole; its crafted area
// offsets never reach the context.
TEST_F(MergeWorld, OwnPrivatePartIsTakenButNotItsAreaOffsets) {
    // Switched off before Incoming makes its copy, so both sides start from 0. The bit set in the
    // copy below is then the only way for the switch to come on.
    ASSERT_TRUE(ItemSetValue(ctx, Key::rdmFuncSelectSort, 0));
    std::vector<BYTE> incoming = Incoming();
    auto* dm = reinterpret_cast<DeviceMode*>(incoming.data());
    dm->priv[kDmoMachineId - kDmPublicSize] = 172;
    dm->priv[436 - kDmPublicSize] |= 0x40; // rdmFuncSelectSort (bit 6 of the function word)
    // 0xFFF0 is 65520, far behind the end of the 10736-byte settings buffer. An offset taken from
    // here would make later accesses to the areas leave the buffer.
    StoreLe16(incoming.data() + kDmoArea2Offset, 0xFFF0);
    StoreLe16(incoming.data() + kDmoArea3Offset, 0xFFF0);
    ASSERT_EQ(DmMergeDevmode(ctx, incoming.data(), kConvert), 1);
    EXPECT_EQ(Value(Key::rdmFuncSelectSort), 1u);
    // The offsets are read from the raw bytes of the buffer, so the check does not depend on the
    // code that uses them.
    const BYTE* b = reinterpret_cast<const BYTE*>(ctx->devmode);
    EXPECT_EQ(LoadLe16(b + kDmoArea1Offset), 0);
    EXPECT_EQ(LoadLe16(b + kDmoArea2Offset), 1236);
    EXPECT_EQ(LoadLe16(b + kDmoArea3Offset), 6500);
}

// Public parts too short for the fields a conversion reads are no device mode: the merge runs
// on the context's own fields.
TEST_F(MergeWorld, TooShortDeviceModeIsTreatedAsAbsent) {
    // 72 is the first size that holds the fields up to dmDriverExtra, so 71 is the largest one
    // that is too short.
    for (WORD size : {0, 20, 71}) {
        SCOPED_TRACE(size);
        // The buffer ends right behind dmFields, so a merge that trusted it as a full public part
        // would read past its end.
        std::vector<BYTE> tiny(76, 0);
        StoreLe16(tiny.data() + kDmoSize, size);
        StoreLe32(tiny.data() + 72, DM_COPIES); // would be dmFields at a full size
        ASSERT_EQ(DmMergeDevmode(ctx, tiny.data(), kConvert), 1);
        // The sizes and the machine id must still be the context's, since a source of zero bytes
        // would have brought zeros.
        EXPECT_EQ(Pub().dmSize, 220);
        EXPECT_EQ(Pub().dmDriverExtra, 1016);
        EXPECT_EQ(Pub().dmCopies, 1);
        EXPECT_EQ(Value(Key::rdmMachineID), 172u);
    }
}

// The private part of this model's device mode by its version: the same version, or a later
// one, is taken over; an older one of the same major version is upgraded first; an older major
// version is dropped. The status bytes the context keeps stay the context's in every case.
TEST_F(MergeWorld, PrivatePartByVersion) {
    // taken tells whether the private settings come through, and after is the private version the
    // context holds once the merge is done.
    struct Case {
        DWORD version;
        bool taken;
        DWORD after;
    };
    // The context has version 322. 321 and 300 are raised to 322, while 323 and 400 keep their own
    // number in the context. The edge lies between 300 and 299: from 299 down the private part is
    // dropped and the context stays at 322.
    const Case cases[] = {{322, true, 322}, {321, true, 322},  {300, true, 322}, {323, true, 323},
                          {400, true, 400}, {299, false, 322}, {250, false, 322}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The merge changes the private version of the context, so a case must not start from the
        // one the previous case left.
        SettingsContext* fresh = NewContext();
        ASSERT_NE(fresh, nullptr);
        // After the swap the fixture's member holds the new context and the old one is released
        // here. TearDown then releases the last one, and no context is freed twice.
        std::swap(ctx, fresh);
        CtxRelease(fresh, kReleaseFree);
        ASSERT_TRUE(ItemSetValue(ctx, Key::rdmFuncSelectSort, 0));
        // Both status bytes are read before the merge, and the copy gets values one higher, so it
        // differs from the context whatever they are.
        const BYTE tse = StateGetTSE(ctx);
        const BYTE admin = StateGetByte(ctx, Key::rdmAdmin);
        std::vector<BYTE> incoming = Incoming();
        auto* dm = reinterpret_cast<DeviceMode*>(incoming.data());
        StoreLe32(incoming.data() + kDmoPrivateVersion, c.version);
        // Version 400 claims a private size of 77, yet its settings are taken. The claim must not
        // end up in the context, which is checked below.
        StoreLe32(incoming.data() + kDmoPrivateSize, c.version == 400 ? 77 : 1016);
        dm->priv[436 - kDmPublicSize] |= 0x40;                           // rdmFuncSelectSort on
        dm->priv[DmStatusOffset(Key::rdmTSE) - kDmPublicSize] = tse + 1; // another rdmTSE
        dm->priv[DmStatusOffset(Key::rdmAdmin) - kDmPublicSize] = admin + 1;
        // Unlike the two status bytes above, this one belongs to the settings that travel. It must
        // arrive when the private part is taken and stay 0 when it is dropped.
        dm->priv[DmStatusOffset(Key::rdmUserCodeFIX) - kDmPublicSize] = 1; // rdmUserCodeFIX travels
        ASSERT_EQ(DmMergeDevmode(ctx, incoming.data(), kConvert), 1);
        EXPECT_EQ(Value(Key::rdmFuncSelectSort), c.taken ? 1u : 0u);
        // Read from the buffer itself: for a dropped part this must be the context's 322, not the
        // number in the copy.
        EXPECT_EQ(StateReadModelId2(ctx->devmode), c.after);
        EXPECT_EQ(StateReadPrivateSize(ctx->devmode), 1016u); // never the copy's claim
        EXPECT_EQ(StateGetTSE(ctx), tse);
        EXPECT_EQ(StateGetByte(ctx, Key::rdmAdmin), admin);
        EXPECT_EQ(StateReadByte(ctx->devmode, Key::rdmUserCodeFIX), c.taken ? 1 : 0);
    }
}

// A binding this model does not offer is replaced by the description's default binding, stored
// by its value also while the page is landscape (the default is an option of the portrait list).
TEST_F(MergeWorld, UnknownBindingTakesTheDefaultInBothOrientations) {
    for (SHORT orientation : {1, 2}) {
        SCOPED_TRACE(orientation);
        // Set again in both passes, because the first merge has already replaced the unknown
        // binding in this same context.
        ASSERT_TRUE(ItemSetValue(ctx, Key::rdmFuncSelectDuplex, 1));
        ASSERT_TRUE(ItemSetValue(ctx, Key::rdmDuplexType, 19));
        // The copy is made after the binding was set, so the unknown 19 stands in the incoming
        // private part as well as in the context.
        std::vector<BYTE> incoming = Incoming();
        auto& w = *reinterpret_cast<DEVMODEW*>(incoming.data());
        w.dmFields = DM_ORIENTATION;
        w.dmOrientation = orientation;
        ASSERT_EQ(DmMergeDevmode(ctx, incoming.data(), kConvert), 1);
        // The stored value must be the same 3 in both passes. Landscape must not turn it into
        // another edge or leave the 19 in place.
        EXPECT_EQ(Signed(94), 3); // RDMDUPLEX_OPEN_LEFT
    }
}

TEST_F(MergeWorld, ImageFormJobKeepsItsSizeAtJobStart) {
    // The scaling switch and the output size are given values that differ from the expected ones,
    // so the merge has to change both: the switch from 1 to 0 and the size from 9 to 1024.
    ASSERT_TRUE(ItemSetValue(ctx, Key::wdmImageFormJob, 1));
    ASSERT_TRUE(ItemSetValue(ctx, Key::rdmFuncSelectScale, 1));
    ASSERT_TRUE(ItemSetValue(ctx, Key::rdmOutPaperSize, 9));
    std::vector<BYTE> incoming = Incoming();
    // The incoming device mode marks no field, so the changes come from the image form setting
    // together with these flags and not from the caller.
    ASSERT_EQ(DmMergeDevmode(ctx, incoming.data(), 0x20008), 1);
    EXPECT_EQ(Value(Key::rdmFuncSelectScale), 0u);
    EXPECT_EQ(Value(Key::rdmOutPaperSize), 1024u);
    EXPECT_EQ(Value(Key::rdmExtOutput2A4Fit), 0u);
}

} // namespace
