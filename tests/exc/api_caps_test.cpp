// Capabilities of the single-function interface on a QK7700: the supported-command bitmap per
// version, the dispatch's refusals and errors, count-then-fill lists, queries that leave the
// settings alone, answers that follow the installed options, and the bundle's layout.
#include "exclude/api_items.h"
#include "exclude/api_session.h"
#include "interfaces/qorvdrv.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "common/rules/api_services.h"
#include "common/rules/desc_query.h"
#include "common/settings/item_values.h"
#include "common/storage/device_caps.h"
#include "common/storage/user_lists.h"
#include "tests/exc/api_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class ApiCaps : public ApiWorld {
  protected:
    static std::vector<uint32_t> List(unsigned h, unsigned id) {
        const int n = QORVDrvGetCaps(h, id, nullptr);
        std::vector<uint32_t> values(n > 0 ? static_cast<size_t>(n) : 0);
        if (n > 0) {
            EXPECT_EQ(QORVDrvGetCaps(h, id, values.data()), n);
        }
        return values;
    }
};

std::vector<uint8_t> Bitmap(unsigned h) {
    std::vector<uint8_t> bitmap(64, 0xEE);
    const int size = QORVDrvGetCaps(h, 0, nullptr);
    EXPECT_EQ(QORVDrvGetCaps(h, 0, bitmap.data()), size);
    bitmap.resize(static_cast<size_t>(size));
    return bitmap;
}

TEST_F(ApiCaps, TheSupportedCommandBitmapFollowsTheVersion) {
    // Version 5: status ids 1..36 in 32 bytes.
    std::vector<uint8_t> v5(32, 0);
    v5[0] = v5[1] = v5[2] = v5[3] = 0xFF;
    v5[4] = 0xF0;
    // Version 16: 1..79 without 37 and 44, 257..269 without 263, in 64 bytes.
    std::vector<uint8_t> v16(64, 0);
    for (int i : {0, 1, 2, 3, 6, 7, 8})
        v16[static_cast<size_t>(i)] = 0xFF;
    v16[4] = 0xF7;
    v16[5] = 0xEF;
    v16[9] = 0xFE;
    v16[32] = 0xFD;
    v16[33] = 0xF8;
    const unsigned old = Session(u"5", 5);
    EXPECT_EQ(Bitmap(old), v5);
    const unsigned h = Session(u"16", 16);
    EXPECT_EQ(Bitmap(h), v16);
    // A later session whose INI says 5 narrows neither this session's ids nor its size.
    const unsigned narrow = Session(u"5", 16);
    EXPECT_EQ(Bitmap(narrow), v5);
    EXPECT_EQ(Bitmap(h), v16);
    EXPECT_EQ(QORVDrvGetCaps(h, 127, nullptr) >= 0, true);
    EXPECT_EQ(QORVDrvGetCaps(narrow, 60, nullptr), 0); // beyond version 5's bound
}

TEST_F(ApiCaps, TheDispatchRefusesWhatTheSessionDoesNotServe) {
    const unsigned h = Session(u"16", 16);
    const int colour =
        static_cast<int>(ItemGetValue(Context(h), Key::rdmMachineTypeColor, nullptr));
    struct Case {
        unsigned id;
        int result;
    } const cases[] = {
        {1, 1},   {24, 1},  {58, 0},      {59, 0},           {68, 0}, {273, 0},
        {128, 0}, {283, 0}, {0x30001, 0}, {0x30000, colour}, {74, 1}, {95, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(QORVDrvGetCaps(h, c.id, nullptr), c.result);
    }
    EXPECT_EQ(QORVDrvGetCaps(0, 1, nullptr), -1);
    QORVDrvDisable(h);
    EXPECT_EQ(QORVDrvGetCaps(h, 1, nullptr), -1);
    EXPECT_EQ(QORVDrvGetCaps(h, 0, nullptr), -1);
}

TEST_F(ApiCaps, AnAnswerKeepsTheCallersLastErrorAndAFailureLeaves100) {
    const unsigned h = Session(u"16", 16);
    ApiLookupSession(h)->block->lastError = 77;
    EXPECT_EQ(QORVDrvGetCaps(h, 17, nullptr), CapsGetMaxCopies(Context(h)));
    EXPECT_EQ(QORVDrvGetLastError(h), 77);
    EXPECT_EQ(QORVDrvGetCaps(h, 58, nullptr), 0); // refused before any handler runs
    EXPECT_EQ(QORVDrvGetLastError(h), 77);
    // A fill without the count call that sizes the caller's buffer writes nothing.
    std::vector<uint32_t> papers(64, 0xAAAAAAAAu);
    EXPECT_EQ(QORVDrvGetCaps(h, 10, papers.data()), -1);
    EXPECT_EQ(QORVDrvGetLastError(h), 100);
    EXPECT_EQ(papers, std::vector<uint32_t>(64, 0xAAAAAAAAu));
}

TEST_F(ApiCaps, ListsAreCountThenFillWithinTheCountedRoom) {
    const unsigned h = Session(u"16", 16);
    SettingsContext* ctx = Context(h);
    // The paper numbers are the core's papers of dmPaperSize, widened.
    const int n = CapsGetPapers(ctx, nullptr, Key::dmPaperSize);
    ASSERT_GT(n, 0);
    std::vector<WORD> words(static_cast<size_t>(n));
    CapsGetPapers(ctx, words.data(), Key::dmPaperSize);
    ASSERT_EQ(QORVDrvGetCaps(h, 10, nullptr), n);
    std::vector<uint32_t> papers(static_cast<size_t>(n) + 1, 0xAAAAAAAAu);
    ASSERT_EQ(QORVDrvGetCaps(h, 10, papers.data()), n);
    EXPECT_EQ(papers.back(), 0xAAAAAAAAu);
    papers.pop_back();
    EXPECT_EQ(papers, std::vector<uint32_t>(words.begin(), words.end()));

    // Stamps: the session's own (256) and 1..n; a list that grows between the two calls
    // fails the fill instead of writing past the counted room.
    const int stamps = ListGetStampCount(ctx);
    std::vector<uint32_t> expected{256};
    for (int i = 1; i <= stamps; ++i)
        expected.push_back(static_cast<uint32_t>(i));
    EXPECT_EQ(List(h, 32), expected);
    ASSERT_EQ(QORVDrvGetCaps(h, 32, nullptr), stamps + 1);
    ListSetStampCount(ctx, stamps + 2);
    std::vector<uint32_t> room(static_cast<size_t>(stamps) + 4, 0);
    EXPECT_EQ(QORVDrvGetCaps(h, 32, room.data()), -1);
    EXPECT_EQ(room, std::vector<uint32_t>(room.size(), 0));
    EXPECT_EQ(QORVDrvGetLastError(h), 100);
    EXPECT_EQ(List(h, 32).size(), static_cast<size_t>(stamps) + 3);

    // Output trays hold no 0 ("none"): this printer's output-tray command does not take it.
    const std::vector<uint32_t> trays = List(h, 6);
    ASSERT_FALSE(trays.empty());
    for (uint32_t tray : trays)
        EXPECT_NE(tray, 0u);
    // The session's own user quality always leads the user macros.
    const std::vector<uint32_t> macros = List(h, 271);
    ASSERT_FALSE(macros.empty());
    EXPECT_EQ(macros[0], 160u);
}

TEST_F(ApiCaps, QueriesThatChangeSettingsPutThemBack) {
    const unsigned h = Session(u"16", 16);
    SettingsContext* ctx = Context(h);
    ItemSetValue(ctx, Key::rdmFuncSelectDuplex, 0);
    ItemSetValue(ctx, Key::rdmAdjustMode, 1);
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(ctx->devmode),
                                      reinterpret_cast<uint8_t*>(ctx->devmode) + 1236);
    for (unsigned id : {103u, 105u, 106u, 61u, 281u}) {
        SCOPED_TRACE(id);
        EXPECT_GT(List(h, id).size(), 0u);
        const std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(ctx->devmode),
                                         reinterpret_cast<uint8_t*>(ctx->devmode) + 1236);
        EXPECT_EQ(after, before);
    }
    // Duplex types with duplex on: "off" first, then the model's types.
    const std::vector<uint32_t> duplex = List(h, 103);
    ASSERT_GE(duplex.size(), 2u);
    EXPECT_EQ(duplex[0], 0u);
}

TEST_F(ApiCaps, AnswersFollowTheInstalledOptions) {
    const unsigned h = Session(u"16", 16);
    SettingsContext* ctx = Context(h);
    struct Case {
        unsigned key;
        uint64_t value;
        unsigned id;
        std::vector<uint32_t> list; // for a flag: its single result
    } const cases[] = {
        {Key::rdmOutputOptionTypeHDD, 0, 50, {0}},   {Key::rdmOutputOptionTypeHDD, 1, 50, {1}},
        {Key::rdmOutputOptionTypeHDD, 1, 51, {1}},   {Key::rdmMachineTypeColor, 0, 8, {0}},
        {Key::rdmMachineTypeColor, 0, 107, {}},      {Key::rdmMachineTypeColor, 1, 8, {1}},
        {Key::rdmMachineTypeColor, 1, 0x30000, {1}}, {Key::rdmMachineTypeColor, 1, 107, {1, 2}},
        {Key::rdmOutputOption3TypeFoldingUnit, 0, 126, {0}}, // the declared folding unit
        {Key::rdmOutputOption3TypeFoldingUnit, 1, 126, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ItemSetValue(ctx, c.key, c.value);
        if (c.id == 107)
            EXPECT_EQ(List(h, c.id), c.list);
        else
            EXPECT_EQ(QORVDrvGetCaps(h, c.id, nullptr), static_cast<int>(c.list[0]));
    }
}

// Media types go by the printer's media values: each value the model offers is named as its
// own type, a status request sets the model's option of that type and reads it back, and a
// value the model has no type for is refused with the setting kept.
TEST_F(ApiCaps, MediaTypesGoByThePrintersMediaValues) {
    const unsigned h = Session(u"16", 16);
    SettingsContext* ctx = Context(h);
    struct Case {
        uint32_t code;
        const char* name;
        const char* option;
    } const cases[] = {
        {1, "Plain", "DMMEDIA_PLAIN"},
        {260, "Recycled", "DMMEDIA_RECYCLED"},
        {264, "Coloured", "DMMEDIA_COLORED"},
        {265, "Letterhead", "DMMEDIA_LETTERHEAD"},
        {2, "Transparency", "DMMEDIA_TRANSPARENCY"},
        {257, "Thick 1", "DMMEDIA_THICK1"},
    };
    std::vector<uint32_t> codes;
    for (const Case& c : cases)
        codes.push_back(c.code);
    EXPECT_EQ(List(h, 4), codes);
    for (const auto& [id, width] : {std::pair{5u, size_t{64}}, std::pair{127u, size_t{260}}}) {
        std::vector<char> names(codes.size() * width);
        ASSERT_EQ(QORVDrvGetCaps(h, id, nullptr), static_cast<int>(codes.size()));
        ASSERT_EQ(QORVDrvGetCaps(h, id, names.data()), static_cast<int>(codes.size()));
        for (size_t i = 0; i < codes.size(); ++i)
            EXPECT_STREQ(names.data() + i * width, cases[i].name) << id;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QORVDrvStatusValue request{};
        request.version = 1;
        request.value = c.code;
        ASSERT_EQ(QORVDrvSetStatus(h, 3, &request, nullptr, 0), 0) << QORVDrvGetLastError(h);
        EXPECT_EQ(static_cast<int64_t>(ItemGetValue(ctx, Key::rdmMediaType, nullptr)),
                  ItemFindValueDescByName(c.option)->number);
        QORVDrvStatusValue got{};
        ASSERT_EQ(QORVDrvGetStatus(h, 3, &got, 1), 32);
        EXPECT_EQ(got.value, c.code);
    }
    // Special paper (258), which this model has not, and 259, no type's media value, are
    // refused.
    for (uint32_t code : {258u, 259u}) {
        QORVDrvStatusValue request{};
        request.version = 1;
        request.value = code;
        EXPECT_EQ(QORVDrvSetStatus(h, 3, &request, nullptr, 0), -1) << code;
        EXPECT_EQ(ItemGetValue(ctx, Key::rdmMediaType, nullptr),
                  static_cast<uint64_t>(ItemFindValueDescByName("DMMEDIA_THICK1")->number));
    }
}

// Lists answered from the model and the options installed on it: an output bin (0 none, which
// the output-tray command does not take) or a staple position the model has not, and a load-sharing
// choice its dialog offers.
TEST_F(ApiCaps, ListsHoldWhatTheModelAndItsOptionsHave) {
    InstallModel("QK7600");
    struct Case {
        const char* printer;
        int finisher; // reported and configured (both finisher kinds)
        unsigned id;
        std::vector<uint32_t> list;
    } const cases[] = {
        {"ZOPRA QK7700 QORV", 0, 6, {2}},
        {"ZOPRA QK7700 QORV", 1, 6, {2, 31, 32}},
        {"ZOPRA QK7600 QORV", 0, 6, {2}},
        {"ZOPRA QK7600 QORV", 0, 66, {}},
        {"ZOPRA QK7600 QORV", 1, 66, {33, 34}},
        {"ZOPRA QK7700 QORV", 0, 93, {0, 0, 1, 1, 2, 3}},
        {"ZOPRA QK7600 QORV", 0, 93, {0, 0, 1, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.printer << " " << c.finisher << " " << c.id);
        const unsigned h = Session(u"16", 16, c.printer);
        SettingsContext* ctx = Context(h);
        for (unsigned key : {Key::rdmOutputOptionTypeFin2000, Key::rdmOutputOptionTypeFin1000,
                             Key::rdmOutOptionSupportFin2000, Key::rdmOutOptionSupportFin1000,
                             Key::rdmOutputOptionTypeHDD})
            ItemSetValue(ctx, key, static_cast<uint64_t>(c.finisher));
        EXPECT_EQ(List(h, c.id), c.list);
    }
}

// Each margin's range, upper bound on the odd id, in tenths of a millimetre: ranges of their
// own for the six keys (1,200 dots an inch) show each answer reads its own key and bound; a
// key without its range answers -1.
TEST_F(ApiCaps, MarginRangesAnswerEachKeysOwnBounds) {
    const unsigned h = Session(u"16", 16);
    SettingsContext* ctx = Context(h);
    const struct {
        unsigned key;
        int32_t minimum, maximum; // dots
        unsigned upperId;
        int32_t upper, lower; // tenths of a millimetre
    } cases[] = {
        {Key::rdmMarginOdd, 600, 2400, 26, 508, 127},
        {Key::rdmMarginEven, 1200, 3600, 28, 762, 254},
        {Key::rdmShiftMarginX, 0, 1200, 35, 254, 0},
        {Key::rdmShiftMarginY, 300, 900, 37, 191, 64},
        {Key::rdmCreepMarginInside, 120, 480, 113, 102, 26},
        {Key::rdmCreepMarginOutside, 60, 240, 115, 51, 13},
    };
    // The image is the process's shared one: each record is put back as it was.
    std::vector<NumericItemValue> kept;
    for (const auto& c : cases) {
        auto* range = static_cast<NumericItemValue*>(DescGetItemValues(c.key, ctx, nullptr));
        ASSERT_NE(range, nullptr);
        kept.push_back(*range);
        range->minimum = c.minimum;
        range->maximum = c.maximum;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upperId);
        EXPECT_EQ(QORVDrvGetCaps(h, c.upperId, nullptr), c.upper);
        EXPECT_EQ(QORVDrvGetCaps(h, c.upperId + 1, nullptr), c.lower);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upperId);
        DescItemNode* node = DescGetItem(c.key, ctx);
        void* data = node->valueData;
        node->valueData = nullptr;
        EXPECT_EQ(QORVDrvGetCaps(h, c.upperId, nullptr), -1);
        EXPECT_EQ(QORVDrvGetCaps(h, c.upperId + 1, nullptr), -1);
        node->valueData = data;
    }
    for (size_t i = 0; i < kept.size(); ++i)
        *static_cast<NumericItemValue*>(DescGetItemValues(cases[i].key, ctx, nullptr)) = kept[i];
}

// Every names capability answers a readable name for each value of its list: none empty,
// none a symbol's spelling; the output trays' values are the printer's codes, named by the
// model's options where it has one.
TEST_F(ApiCaps, NamesAreReadableForEveryValue) {
    const unsigned h = Session(u"16", 16);
    struct Case {
        unsigned id;
        size_t width;
    } const cases[] = {{3, 24}, {5, 64}, {7, 64}, {11, 64}, {16, 64}, {127, 260}, {267, 64}};
    std::vector<std::vector<std::string>> answers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const int n = QORVDrvGetCaps(h, c.id, nullptr);
        ASSERT_GT(n, 0);
        std::vector<char> bytes(static_cast<size_t>(n) * c.width, '\x7F');
        ASSERT_EQ(QORVDrvGetCaps(h, c.id, bytes.data()), n);
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            const char* entry = bytes.data() + static_cast<size_t>(i) * c.width;
            names.emplace_back(entry, strnlen(entry, c.width));
            EXPECT_FALSE(names.back().empty()) << i;
            EXPECT_EQ(names.back().find('_'), std::string::npos) << names.back();
        }
        answers.push_back(names);
    }
    // Only the trays the output-tray command takes: not 0, which this printer has not.
    EXPECT_EQ(List(h, 6), (std::vector<uint32_t>{2}));
    EXPECT_EQ(answers[2], (std::vector<std::string>{"Standard"}));
    EXPECT_EQ(answers[4].at(0), "As paper");
}

// The bundle's fields, read as the caller reads them.
struct Bundle {
    const uint8_t* bytes;
    int32_t I32(size_t at) const {
        int32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    }
    const uint8_t* Pointer(size_t at) const {
        const uint8_t* p;
        std::memcpy(&p, bytes + at, 8);
        return p;
    }
};

TEST_F(ApiCaps, TheBundleHoldsEachAnswerAtItsPlace) {
    const unsigned h = Session(u"16", 16);
    const int32_t reference = QORVDrvGetCaps(h, 0x80000001u, nullptr);
    ASSERT_NE(reference, 0) << QORVDrvGetLastError(h);
    const Bundle b{
        reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(reference)))};
    const std::vector<uint8_t> bitmap = Bitmap(h);
    ASSERT_EQ(bitmap.size(), 64u);
    EXPECT_EQ(std::memcmp(b.Pointer(0), bitmap.data(), 64), 0);
    // Results.
    struct ResultField {
        unsigned id;
        size_t at;
    } const results[] = {{1, 8},    {8, 104},  {9, 108},  {17, 200}, {25, 240}, {26, 244},
                         {34, 304}, {35, 308}, {74, 704}, {83, 756}, {95, 932}, {113, 1068}};
    for (const ResultField& f : results) {
        SCOPED_TRACE(f.id);
        EXPECT_EQ(b.I32(f.at), QORVDrvGetCaps(h, f.id, nullptr));
    }
    // Lists: count, then the pointer at the next multiple of 8.
    struct ListField {
        unsigned id;
        size_t at;
        size_t entry;
    } const lists[] = {{2, 12, 4},   {3, 24, 24},  {5, 56, 64},   {10, 112, 4},
                       {12, 144, 8}, {30, 260, 4}, {103, 964, 4}, {127, 1132, 260}};
    for (const ListField& f : lists) {
        SCOPED_TRACE(f.id);
        const int n = QORVDrvGetCaps(h, f.id, nullptr);
        ASSERT_GT(n, 0);
        std::vector<uint8_t> direct(static_cast<size_t>(n) * f.entry);
        ASSERT_EQ(QORVDrvGetCaps(h, f.id, direct.data()), n);
        EXPECT_EQ(b.I32(f.at), n);
        const size_t pointerAt = (f.at + 4 + 7) / 8 * 8;
        for (size_t gap = f.at + 4; gap < pointerAt; ++gap)
            EXPECT_EQ(b.bytes[gap], 0) << gap;
        ASSERT_NE(b.Pointer(pointerAt), nullptr);
        EXPECT_EQ(std::memcmp(b.Pointer(pointerAt), direct.data(), direct.size()), 0);
    }
    // Pairs as the capability writes them.
    for (auto [id, at, size] : {std::tuple{13u, 160u, 4u},
                                {14u, 164u, 4u},
                                {20u, 220u, 4u},
                                {124u, 1112u, 8u},
                                {125u, 1120u, 8u}}) {
        SCOPED_TRACE(id);
        uint8_t pair[8] = {};
        QORVDrvGetCaps(h, id, pair);
        EXPECT_EQ(std::memcmp(b.bytes + at, pair, size), 0);
    }
    // Status 263 is never served: capability 273's field stays 0.
    EXPECT_EQ(b.I32(668), 0);
    EXPECT_EQ(QORVDrvGetCaps(h, 0x80000002u, const_cast<uint8_t*>(b.bytes)), 1);
    // A second release, a null one and a foreign address are left alone.
    EXPECT_EQ(QORVDrvGetCaps(h, 0x80000002u, const_cast<uint8_t*>(b.bytes)), 1);
    EXPECT_EQ(QORVDrvGetCaps(h, 0x80000002u, nullptr), 1);
    int local = 0;
    EXPECT_EQ(QORVDrvGetCaps(h, 0x80000002u, &local), 1);
}

TEST_F(ApiCaps, ABundleOfVersionFiveLeavesTheNewerFieldsEmpty) {
    const unsigned h = Session(u"5", 5);
    const int32_t reference = QORVDrvGetCaps(h, 0x80000001u, nullptr);
    ASSERT_NE(reference, 0);
    const Bundle b{
        reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(reference)))};
    EXPECT_EQ(std::memcmp(b.Pointer(0), Bitmap(h).data(), 32), 0);
    EXPECT_EQ(b.I32(8), 1);
    // Everything from capability 66 on in the order, and 101-107, 124, 125, 127.
    for (size_t at = 468; at < 1144; at += 4)
        EXPECT_EQ(b.I32(at), 0) << at;
    EXPECT_EQ(QORVDrvGetCaps(h, 0x80000002u, const_cast<uint8_t*>(b.bytes)), 1);
}

} // namespace
