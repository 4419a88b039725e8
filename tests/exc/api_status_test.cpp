// Status commands of the single-function interface on a QK7700: SET, VERIFY and GET over the
// value and switch families and the paper size, the changed-command mask, refusals that leave
// the settings byte for byte as they were, and the record versions.
#include "exclude/api_items.h"
#include "exclude/api_session.h"
#include "exclude/api_status.h"
#include "interfaces/qorvdrv.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/api_services.h"
#include "common/rules/value_fit.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "tests/exc/api_fixture.h"
#include "tests/support/host_run.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

class ApiStatus : public ApiWorld {
  protected:
    static std::vector<uint8_t> Settings(unsigned h) {
        const auto* p = reinterpret_cast<const uint8_t*>(Context(h)->devmode);
        return std::vector<uint8_t>(p, p + ModelSettingsBufferSize());
    }
    static QORVDrvStatusValue Get(unsigned h, unsigned id, int version = 1) {
        QORVDrvStatusValue record{};
        EXPECT_EQ(QORVDrvGetStatus(h, id, &record, version), 32) << QORVDrvGetLastError(h);
        return record;
    }
};

QORVDrvStatusValue Request(unsigned value, unsigned value2 = 0, unsigned value3 = 0,
                           unsigned onOff = 0, unsigned version = 1) {
    QORVDrvStatusValue r{};
    r.version = version;
    r.value = value;
    r.value2 = value2;
    r.value3 = value3;
    r.onOff = onOff;
    return r;
}

bool Bit(const uint8_t* mask, unsigned id) {
    return (mask[(id - 1) >> 3] & (0x80 >> ((id - 1) & 7))) != 0;
}

TEST_F(ApiStatus, ASetIsReadBackByItsGet) {
    const unsigned h = Session(u"16", 16);
    struct Case {
        unsigned id;
        QORVDrvStatusValue request;
        unsigned value, value2, value3, onOff; // what the GET answers
    } const cases[] = {
        {6, Request(2), 2, 0, 0, 0},               // landscape
        {9, Request(3), 3, 0, 0, 0},               // copies
        {5, Request(1), 1, 0, 0, 0},               // monochrome
        {15, Request(1, 50, 70, 1), 1, 50, 70, 1}, // duplex with binding margins
        {15, Request(0, 0, 0, 0), 1, 50, 70, 0},   // switched off: the type stays
        {14, Request(3, 0, 0, 1), 3, 0, 0, 1},     // 4-up
        {14, Request(1, 0, 0, 0), 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        uint8_t mask[64];
        std::memset(mask, 0xEE, sizeof mask);
        QORVDrvStatusValue request = c.request;
        ASSERT_EQ(QORVDrvSetStatus(h, c.id, &request, mask, 0), 0) << QORVDrvGetLastError(h);
        EXPECT_FALSE(Bit(mask, c.id) && c.id != 14 && c.id != 15);
        const QORVDrvStatusValue got = Get(h, c.id);
        EXPECT_EQ(got.version, 1u);
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(got.value2, c.value2);
        EXPECT_EQ(got.value3, c.value3);
        EXPECT_EQ(got.onOff, c.onOff);
    }
    // Every successful SET leaves no favourite setting selected.
    EXPECT_EQ(static_cast<uint8_t>(ItemGetValue(Context(h), Key::rdmPresetNo, nullptr)), 255u);
}

TEST_F(ApiStatus, ARefusedSetLeavesEveryByteAsItWas) {
    const unsigned h = Session(u"16", 16);
    QORVDrvStatusValue good = Request(2);
    ASSERT_EQ(QORVDrvSetStatus(h, 6, &good, nullptr, 0), 0);
    struct Case {
        unsigned id;
        QORVDrvStatusValue request;
        int error;
    } const cases[] = {
        {6, Request(99), 7},                 // no such orientation
        {9, Request(100000), 7},             // beyond the copy count
        {15, Request(77, 0, 0, 1), 7},       // no such duplex type
        {7, Request(256, 1, 1), 7},          // a custom size below the smallest
        {7, Request(256, 0x12000, 3000), 7}, // wider than the largest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<uint8_t> before = Settings(h);
        uint8_t mask[64];
        std::memset(mask, 0xEE, sizeof mask);
        QORVDrvStatusValue request = c.request;
        EXPECT_EQ(QORVDrvSetStatus(h, c.id, &request, mask, 0), -1);
        EXPECT_EQ(QORVDrvGetLastError(h), c.error);
        EXPECT_EQ(Settings(h), before);
        EXPECT_EQ(std::vector<uint8_t>(mask, mask + 64), std::vector<uint8_t>(64, 0));
    }
}

// A verify compares the request with the settings and writes none of them: every command's
// verify, handed its own GET record as it is and with its fields after the first value moved
// by one, leaves the settings byte for byte; a custom size whose dots the rules moved after the
// request fails its verify and keeps the moved dots.
TEST_F(ApiStatus, AVerifyWritesNoSetting) {
    const unsigned h = Session(u"16", 16);
    QORVDrvStatusValue custom = Request(256, 2000, 2800);
    ASSERT_EQ(QORVDrvSetStatus(h, 7, &custom, nullptr, 0), 0) << QORVDrvGetLastError(h);
    SettingsContext* ctx = Context(h);
    const uint64_t moved = ItemGetValue(ctx, Key::rdmPaperFreeSizeWidth, nullptr) + 2;
    ItemSetValue(ctx, Key::rdmPaperFreeSizeWidth, moved);
    int verified = 0;
    for (uint32_t id = 1; id <= 269; ++id) {
        const ApiItemDescriptor* row = ApiFindStatusCommand(16, id);
        if (row == nullptr || row->verifyHandler == nullptr)
            continue;
        SCOPED_TRACE(id);
        const auto size = static_cast<size_t>(ApiStatusRecordSize(id, row->maxVersion));
        std::vector<uint8_t> got(size, 0);
        if (QORVDrvGetStatus(h, id, got.data(), static_cast<int>(row->maxVersion)) <= 0)
            continue;
        std::vector<uint8_t> shifted = got;
        for (size_t at = 8; at + 4 <= std::min<size_t>(size, 32); at += 4)
            shifted[at] = static_cast<uint8_t>(shifted[at] + 1);
        for (std::vector<uint8_t>* record : {&got, &shifted}) {
            const std::vector<uint8_t> before = Settings(h);
            ApiStatusCall call{*ApiLookupSession(h), ctx,     *row, record->data(),
                               row->maxVersion,      nullptr, {}};
            const int32_t answer = row->verifyHandler(call);
            EXPECT_EQ(Settings(h), before);
            if (id == 7 && record == &got) {
                EXPECT_EQ(answer, -1);
            }
        }
        ++verified;
    }
    EXPECT_GT(verified, 50);
    EXPECT_EQ(ItemGetValue(ctx, Key::rdmPaperFreeSizeWidth, nullptr), moved);
}

// Index paper turns only on tab stock, the printer's media value 272. Labels, which are stored
// under the number 272, took the rotation; tab stock (stored under another) was refused, and so
// was turning the rotation off on any other paper.
TEST_F(ApiStatus, IndexPaperTurnsOnlyOnTabStock) {
    const unsigned h = Session(u"16", 16);
    struct Case {
        const char* media;
        uint32_t before, value; // the rotation before (as command 62 reads it) and the one asked
        int result;
        uint32_t shown; // what command 62 reads back
    } const cases[] = {
        {"DMMEDIA_LABELS", 0, 2, -1, 0}, {"DMMEDIA_PLAIN", 0, 1, -1, 0},
        {"DMMEDIA_TAB", 0, 2, 0, 2},     {"DMMEDIA_TAB", 0, 1, 0, 1},
        {"DMMEDIA_PLAIN", 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " " + std::to_string(c.value));
        ItemSetValue(Context(h), Key::rdmMediaType, ItemFindValueDescByName(c.media)->number);
        ItemSetValue(Context(h), Key::rdmExtOutputIndexRotation, c.before != 0);
        ItemSetValue(Context(h), Key::rdmExtOutputShiftPrint, c.before == 2);
        QORVDrvStatusValue request = Request(c.value);
        EXPECT_EQ(QORVDrvSetStatus(h, 62, &request, nullptr, 0), c.result);
        if (c.result < 0) {
            EXPECT_EQ(QORVDrvGetLastError(h), 15);
        }
        EXPECT_EQ(Get(h, 62).value, c.shown);
    }
}

TEST_F(ApiStatus, RefusalsBeforeTheCommandRuns) {
    const unsigned h = Session(u"16", 16);
    QORVDrvStatusValue r = Request(1);
    uint8_t mask[64];
    std::memset(mask, 0xEE, sizeof mask);
    struct Case {
        unsigned id;
        void* request;
        int error;
    } const cases[] = {
        {37, &r, 2},                                  // never served
        {263, &r, 2},                                 // not in the model
        {300, &r, 2}, {6, nullptr, 5}, {36, &r, 100}, // a reserved command without handlers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(QORVDrvSetStatus(h, c.id, c.request, mask, 0), -1);
        EXPECT_EQ(QORVDrvGetLastError(h), c.error);
    }
    // Refused before the rollback copy: the caller's mask stays as it was.
    EXPECT_EQ(std::vector<uint8_t>(mask, mask + 64), std::vector<uint8_t>(64, 0xEE));
    EXPECT_EQ(QORVDrvSetStatus(0, 6, &r, nullptr, 0), -1);
    EXPECT_EQ(QORVDrvGetStatus(0, 6, nullptr, 1), -1);
}

TEST_F(ApiStatus, ARecordNewerThanTheCommandIsAppliedUnlessMode2) {
    const unsigned h = Session(u"16", 16);
    QORVDrvStatusValue newer = Request(2, 0, 0, 0, 5); // orientation knows version 1
    ASSERT_EQ(Get(h, 6).value, 1u);
    EXPECT_EQ(QORVDrvSetStatus(h, 6, &newer, nullptr, 2), 1);
    EXPECT_EQ(Get(h, 6).value, 1u);
    EXPECT_EQ(QORVDrvSetStatus(h, 6, &newer, nullptr, 0), 1);
    EXPECT_EQ(Get(h, 6).value, 2u);
}

TEST_F(ApiStatus, TheMaskIs32BytesBelowVersion6) {
    const unsigned h = Session(u"5", 5);
    QORVDrvStatusValue landscape = Request(2);
    uint8_t mask[64];
    std::memset(mask, 0xEE, sizeof mask);
    ASSERT_EQ(QORVDrvSetStatus(h, 6, &landscape, mask, 0), 0) << QORVDrvGetLastError(h);
    for (int i = 32; i < 64; ++i)
        EXPECT_EQ(mask[i], 0xEE) << i;
    EXPECT_FALSE(Bit(mask, 6));
    for (unsigned id = 37; id <= 256; ++id)
        EXPECT_FALSE(Bit(mask, id)) << id;
}

TEST_F(ApiStatus, TheGetRecordSizeAndVersions) {
    const unsigned h = Session(u"16", 16);
    struct Case {
        unsigned id;
        int version;
        int result;
        unsigned stamped; // the version written at byte 0
        int error;
    } const cases[] = {
        {6, 1, 32, 1, 0},  {6, 0, 32, 1, 0},  {6, 2, -1, 1, 6}, {14, 1, 32, 1, 0},
        {14, 2, 32, 2, 0}, {14, 3, -1, 2, 6}, {7, 2, 32, 2, 0}, {36, 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id * 10 + c.version);
        ApiLookupSession(h)->block->lastError = 0;
        EXPECT_EQ(QORVDrvGetStatus(h, c.id, nullptr, c.version), c.result);
        QORVDrvStatusValue record{};
        EXPECT_EQ(QORVDrvGetStatus(h, c.id, &record, c.version), c.result);
        EXPECT_EQ(QORVDrvGetLastError(h), c.error);
        if (c.result > 0) {
            EXPECT_EQ(record.version, c.stamped);
        }
    }
}

// The turn of the printed pages (28) in its second record form: the pages turned as set (2)
// take the half turn with them, as the layout needs (1) leave it; a third kind is refused.
TEST_F(ApiStatus, ThePrintedPagesTurnAsTheRecordSays) {
    const unsigned h = Session(u"16", 16);
    uint8_t mask[64] = {};
    QORVDrvStatusValue asSet = Request(1, 2, 0, 0, 2);
    ASSERT_EQ(QORVDrvSetStatus(h, 28, &asSet, mask, 0), 0) << QORVDrvGetLastError(h);
    QORVDrvStatusValue got = Get(h, 28, 2);
    EXPECT_EQ(got.value, 1u);
    EXPECT_EQ(got.value2, 2u);
    QORVDrvStatusValue byLayout = Request(0, 1, 0, 0, 2);
    ASSERT_EQ(QORVDrvSetStatus(h, 28, &byLayout, mask, 0), 0) << QORVDrvGetLastError(h);
    got = Get(h, 28, 2);
    EXPECT_EQ(got.value, 1u); // not named: kept
    EXPECT_EQ(got.value2, 1u);
    QORVDrvStatusValue other = Request(0, 3, 0, 0, 2);
    EXPECT_EQ(QORVDrvSetStatus(h, 28, &other, mask, 0), -1);
    EXPECT_EQ(Get(h, 28, 2).value2, 1u);
}

TEST_F(ApiStatus, ACustomPaperSizeRoundTrips) {
    const unsigned h = Session(u"16", 16);
    QORVDrvStatusValue custom = Request(256, 2800, 2000, 0, 1); // sides put in order
    uint8_t mask[64] = {};
    ASSERT_EQ(QORVDrvSetStatus(h, 7, &custom, mask, 0), 0) << QORVDrvGetLastError(h);
    // The request comes back with its sides in the order they were applied.
    EXPECT_EQ(custom.value2, 2000u);
    EXPECT_EQ(custom.value3, 2800u);
    const QORVDrvStatusValue got = Get(h, 7);
    EXPECT_EQ(got.value, 256u);
    EXPECT_EQ(got.value2, 2000u);
    EXPECT_EQ(got.value3, 2800u);
    QORVDrvStatusValue a4 = Request(9);
    ASSERT_EQ(QORVDrvSetStatus(h, 7, &a4, mask, 0), 0);
    EXPECT_EQ(Get(h, 7).value, 9u);
}

} // namespace
namespace {

// A record of the given size with its version and u32 fields at their offsets.
std::vector<uint8_t> Record(size_t size, unsigned version,
                            std::initializer_list<std::pair<size_t, uint32_t>> fields = {}) {
    std::vector<uint8_t> r(size, 0);
    std::memcpy(r.data(), &version, 4);
    for (const auto& [at, value] : fields)
        std::memcpy(r.data() + at, &value, 4);
    return r;
}

// The models offer the user's quality sets: a quality command then acts on the session's own
// quality set, which the program chooses first.
void UseOwnQuality(unsigned h) {
    QORVDrvStatusValue own = Request(0, 0, 160, 1);
    ASSERT_EQ(QORVDrvSetStatus(h, 262, &own, nullptr, 0), 0) << QORVDrvGetLastError(h);
}

TEST_F(ApiStatus, ValueCommandsRoundTrip) {
    const unsigned h = Session(u"16", 16);
    struct Case {
        unsigned id;
        QORVDrvStatusValue request;
        unsigned value, value2, value3, onOff; // what the GET answers
    } const cases[] = {
        {3, Request(260), 260, 0, 0, 0},             // paper type: recycled
        {11, Request(1, 150, 0, 1), 1, 150, 150, 1}, // zoom 150 % both ways
        {12, Request(2, 4, 0, 1), 2, 4, 0, 1},       // front cover from a tray
        {18, Request(1, 50, 50), 1, 50, 50, 0},      // image shift in tenths of a mm
        {19, Request(1, 0, 0, 1), 1, 0, 0, 1},       // collation on
        {27, Request(1), 1, 0, 0, 0},                // print area
        {34, Request(4), 4, 0, 0, 0},                // resolution code
        {64, Request(2, 1), 2, 1, 0, 0},             // back cover printed
        {71, Request(50, 50), 50, 50, 0, 0},         // creep margins
        {22, Request(1), 1, 0, 0, 0},                // face direction (the Other page's)
        {23, Request(1), 1, 0, 0, 0},                // output order
        {24, Request(1), 1, 0, 0, 0},                // blank pages
        {61, Request(3), 3, 0, 0, 0},                // load sharing
        {12, Request(2, 4, 0, 0), 2, 4, 0, 0},       // switched off: the values stay
    };
    UseOwnQuality(h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        uint8_t mask[64];
        QORVDrvStatusValue request = c.request;
        ASSERT_EQ(QORVDrvSetStatus(h, c.id, &request, mask, 0), 0) << QORVDrvGetLastError(h);
        const QORVDrvStatusValue got = Get(h, c.id);
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(got.value2, c.value2);
        EXPECT_EQ(got.value3, c.value3);
        EXPECT_EQ(got.onOff, c.onOff);
    }
}

TEST_F(ApiStatus, QualityRecordsCarry16BitValues) {
    const unsigned h = Session(u"16", 16);
    auto request = Record(32, 1);
    const int16_t two = 2;
    std::memcpy(request.data() + 8, &two, 2);
    // Refused on the printer's quality sets.
    EXPECT_EQ(QORVDrvSetStatus(h, 269, request.data(), nullptr, 0), -1);
    EXPECT_EQ(QORVDrvGetLastError(h), 1000);
    UseOwnQuality(h);
    ASSERT_EQ(QORVDrvSetStatus(h, 269, request.data(), nullptr, 0), 0) << QORVDrvGetLastError(h);
    auto got = Record(32, 0);
    ASSERT_EQ(QORVDrvGetStatus(h, 269, got.data(), 1), 32);
    int16_t value = 0;
    std::memcpy(&value, got.data() + 8, 2);
    EXPECT_EQ(value, 2);
}

TEST_F(ApiStatus, RecordCommandsRefuseWithoutAChange) {
    const unsigned h = Session(u"16", 16);
    // A user id of nine characters has no terminator in its nine-byte field.
    auto unterminated = Record(392, 1);
    std::memcpy(unterminated.data() + 12, "abcdefghi", 9);
    std::memset(unterminated.data() + 21, 'x', 392 - 21);
    auto underscore = Record(392, 1);
    std::memcpy(underscore.data() + 12, "ab_c", 4);
    struct Case {
        const char* name;
        unsigned id;
        std::vector<uint8_t> request;
        int error;
    } const cases[] = {
        {"user id without terminator", 26, unterminated, 7},
        {"user id with an underscore", 26, underscore, 7},
        {"print method 4", 10, Record(408, 2, {{4, 4}}), 7},
        {"chapters of record version 2 with switch 2", 67, Record(40, 2, {{4, 2}}), 7},
        {"chapters with switch 2", 67, Record(36, 1, {{4, 2}}), 7},
        {"favourite with record version 1", 56, Record(824, 1, {{816, 1}}), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> before = Settings(h);
        uint8_t mask[64];
        std::memset(mask, 0xEE, sizeof mask);
        std::vector<uint8_t> request = c.request;
        EXPECT_EQ(QORVDrvSetStatus(h, c.id, request.data(), mask, 0), -1);
        EXPECT_EQ(QORVDrvGetLastError(h), c.error);
        EXPECT_EQ(Settings(h), before);
        EXPECT_EQ(std::vector<uint8_t>(mask, mask + 64), std::vector<uint8_t>(64, 0));
    }
}

// A refused chapter, with or without a mask, leaves the stored chapter list as it was, for this
// session's next call and for another session.
TEST_F(ApiStatus, ARefusedChapterLeavesTheStoredChaptersAlone) {
    // Chapter at page 5 from the third tray, which the printer does not have, switched on.
    const std::vector<uint8_t> chapter =
        Record(36, 1, {{4, 1}, {8, 1}, {20, 5}, {24, 0}, {28, 604}, {32, 1}});
    auto count = [](unsigned h) {
        std::vector<uint8_t> got = Record(36, 1);
        EXPECT_EQ(QORVDrvGetStatus(h, 67, got.data(), 1), 36);
        uint32_t n = 0;
        std::memcpy(&n, got.data() + 12, 4);
        return n;
    };
    for (const bool withMask : {false, true}) {
        SCOPED_TRACE(withMask);
        const unsigned h = Session(u"16", 16);
        std::vector<uint8_t> request = chapter;
        uint8_t mask[64] = {};
        EXPECT_EQ(QORVDrvSetStatus(h, 67, request.data(), withMask ? mask : nullptr, 0), -1);
        EXPECT_EQ(QORVDrvGetLastError(h), 7);
        EXPECT_EQ(count(h), 0u);
        EXPECT_EQ(count(Session(u"16", 16)), 0u);
    }
}

// A refused change, whether refused at once or at the check after the rules ran (the apply step
// stores the print method and the work values it reached), leaves the settings INI byte for
// byte: a printer whose file holds no work values yet gets none.
TEST_F(ApiStatus, ARefusedChangeLeavesTheSettingsFileAsItWas) {
    const unsigned h = Session(u"16", 16);
    const std::string path = HostPath(PathGetSettingsIni(Context(h)));
    auto bytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        unsigned id;
        std::vector<uint8_t> request;
        bool mask;
    } const cases[] = {
        // merging without the job-binder application: refused by its handler
        {29, Record(32, 1, {{4, 1}}), false},
        // a chapter from a tray the printer does not have: refused after the rules ran
        {67, Record(36, 1, {{4, 1}, {8, 1}, {20, 5}, {24, 0}, {28, 604}, {32, 1}}), false},
        {67, Record(36, 1, {{4, 1}, {8, 1}, {20, 5}, {24, 0}, {28, 604}, {32, 1}}), true},
        {6, Record(32, 1, {{4, 99}}), true}, // no such orientation: refused by its check
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.mask);
        const std::string before = bytes();
        ASSERT_FALSE(before.empty());
        std::vector<uint8_t> request = c.request;
        uint8_t mask[64] = {};
        EXPECT_EQ(QORVDrvSetStatus(h, c.id, request.data(), c.mask ? mask : nullptr, 0), -1);
        EXPECT_EQ(bytes(), before);
    }
}

// Two chapters stored through the interface: page 5 from the first tray, then a range of pages
// 7-9 from it (with and without a mask), each switching chapters on.
struct StoredChapter {
    unsigned number;
    uint32_t page, kind, tray, print, last;
};
constexpr StoredChapter kStoredChapters[] = {{1, 5, 0, 602, 1, 5}, {2, 7, 3, 602, 0, 9}};

void StoreTwoChapters(unsigned h) {
    std::vector<uint8_t> chapter =
        Record(36, 1, {{4, 1}, {8, 1}, {20, 5}, {24, 0}, {28, 602}, {32, 1}});
    std::vector<uint8_t> range =
        Record(40, 2, {{4, 1}, {8, 1}, {20, 7}, {24, 3}, {28, 602}, {36, 9}});
    uint8_t mask[64] = {};
    ASSERT_EQ(QORVDrvSetStatus(h, 67, chapter.data(), nullptr, 0), 0) << QORVDrvGetLastError(h);
    ASSERT_EQ(QORVDrvSetStatus(h, 67, range.data(), mask, 0), 0) << QORVDrvGetLastError(h);
}

// Reads the stored chapters back through a session: the switch as the session has it.
void ExpectStoredChapters(unsigned session, uint32_t on) {
    for (const StoredChapter& c : kStoredChapters) {
        SCOPED_TRACE(c.number);
        std::vector<uint8_t> got = Record(40, 2, {{16, c.number}});
        ASSERT_EQ(QORVDrvGetStatus(session, 67, got.data(), 2), 40);
        // version, on, operation, count, number, page, kind, tray, print, last page
        std::vector<uint32_t> v(10);
        std::memcpy(v.data(), got.data(), 40);
        EXPECT_EQ(v[1], on);
        EXPECT_EQ(v[3], 2u); // chapters stored
        EXPECT_EQ(v[5], c.page);
        EXPECT_EQ(v[6], c.kind);
        EXPECT_EQ(v[7], c.tray);
        if (c.kind == 0) {
            EXPECT_EQ(v[8], c.print);
        }
        EXPECT_EQ(v[9], c.last);
    }
}

// Chapters switched on with a chapter stored stay on through the settings' check (which used to
// switch them off again and refuse the call): the command reads back what was set from the
// stored list (stored with or without a mask), and the device mode handed out carries the
// switch.
TEST_F(ApiStatus, ChaptersSwitchedOnWithAChapterReadBack) {
    const unsigned h = Session(u"16", 16);
    StoreTwoChapters(h);
    ExpectStoredChapters(h, 1);
    // The switch is bit 14 of the device mode's function word at offset 436.
    std::vector<uint8_t> devmode(1236, 0);
    ASSERT_EQ(QORVDrvGetDevmode(h, QORVDRV_DM_VALIDATE, devmode.data()), 1236);
    EXPECT_EQ(devmode[437] & 0x40, 0x40);
}

// The stored chapters outlive the session: a program's next session reads them, also after
// another program stored the printer's settings. Both stored the settings of a context that
// had never loaded the chapters and emptied the list (the next session on this printer, which
// has no recorded name, takes the printer as renamed and stores its settings again). The
// switch is the session's own: a new session starts with chapters off.
TEST_F(ApiStatus, StoredChaptersOutliveTheSessionAndOtherStores) {
    StoreTwoChapters(Session(u"16", 16));
    {
        SCOPED_TRACE("the next session");
        ExpectStoredChapters(Session(u"16", 16), 0);
    }
    std::string out;
    ASSERT_EQ(RunHost("--root '" + root + "' --admin set '" + kPrinter + "' dmCopies=2", &out), 0)
        << out;
    SCOPED_TRACE("after the settings were stored by another program");
    ExpectStoredChapters(Session(u"16", 16), 0);
}

TEST_F(ApiStatus, UserIdRoundTripsWithinItsField) {
    const unsigned h = Session(u"16", 16);
    auto request = Record(392, 1);
    std::memcpy(request.data() + 12, "Abc123", 6);
    ASSERT_EQ(QORVDrvSetStatus(h, 26, request.data(), nullptr, 0), 0) << QORVDrvGetLastError(h);
    std::vector<uint8_t> got(400, 0xAB);
    ASSERT_EQ(QORVDrvGetStatus(h, 26, got.data(), 1), 392);
    EXPECT_EQ(got[8], 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 12), "Abc123");
    // Nothing past the record.
    EXPECT_EQ(got[392], 0xAB);
}

TEST_F(ApiStatus, RecordSizesByCommandAndVersion) {
    const unsigned h = Session(u"16", 16);
    struct Case {
        unsigned id;
        int version;
        int size;
    } const cases[] = {
        {10, 2, 408}, {10, 3, 484}, {26, 1, 392}, {59, 1, 524}, {60, 1, 44},
        {63, 1, 56},  {67, 1, 36},  {67, 2, 40},  {67, 0, 36},  {47, 0, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id * 10 + c.version);
        EXPECT_EQ(QORVDrvGetStatus(h, c.id, nullptr, c.version), c.size);
    }
}

} // namespace
namespace {

TEST_F(ApiStatus, HeaderFooterKeepsOnlyItsThreeParts) {
    const unsigned h = Session(u"16", 16);
    // Parts 0x09: only the date exists of these bits.
    auto request = Record(108, 2, {{4, 0x09}, {40, 10}, {44, 2}, {48, 1}});
    std::memcpy(request.data() + 8, "DejaVu Sans", 11);
    ASSERT_EQ(QORVDrvSetStatus(h, 47, request.data(), nullptr, 0), 0) << QORVDrvGetLastError(h);
    auto got = Record(108, 0);
    ASSERT_EQ(QORVDrvGetStatus(h, 47, got.data(), 2), 108);
    uint32_t v[27];
    std::memcpy(v, got.data(), sizeof v);
    EXPECT_EQ(v[1], 1u);   // parts
    EXPECT_EQ(v[10], 10u); // font size
    EXPECT_EQ(v[11], 2u);  // date position
    EXPECT_EQ(v[12], 1u);  // date form
    EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 8), "DejaVu Sans");
    // The applied request comes back as applied: the parts cut to the three it knows.
    uint32_t parts = 0;
    std::memcpy(&parts, request.data() + 4, 4);
    EXPECT_EQ(parts, 1u);
    // A face name that fills its field without a terminator is refused, and the refused
    // record stays as the caller gave it.
    auto unterminated = request;
    std::memset(unterminated.data() + 8, 'F', 32);
    unterminated[4] = 0x09;
    const std::vector<uint8_t> sent = unterminated;
    const std::vector<uint8_t> before = Settings(h);
    EXPECT_EQ(QORVDrvSetStatus(h, 47, unterminated.data(), nullptr, 0), -1);
    EXPECT_EQ(QORVDrvGetLastError(h), 11);
    EXPECT_EQ(Settings(h), before);
    EXPECT_EQ(unterminated, sent);
}

TEST_F(ApiStatus, FaceNamesMustBeInstalledTrueTypeFaces) {
    const unsigned h = Session(u"16", 16);
    // A text stamp and a header with its date: the face at 77 and at 8.
    auto stamp = Record(420, 3, {{4, 1}, {36, 72}, {32, 50}});
    std::memcpy(stamp.data() + 44, "DRAFT", 5);
    auto header = Record(108, 2, {{4, 0x01}, {40, 10}, {44, 2}, {48, 1}});
    struct Case {
        const char* face;
        int result, error;
    } const cases[] = {
        {"DejaVu Sans", 0, 0},   {"dejavu sans", -1, 8}, // compared exactly
        {"@DejaVu Sans", -1, 8},                         // a vertical face does not count
        {"DejaVu", -1, 8},                               // nor the start of a name
        {"No Such Face", -1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        for (auto [id, record, at] :
             {std::tuple{16u, &stamp, size_t{77}}, std::tuple{47u, &header, size_t{8}}}) {
            SCOPED_TRACE(id);
            std::memset(record->data() + at, 0, 32);
            std::memcpy(record->data() + at, c.face, std::strlen(c.face));
            ApiLookupSession(h)->block->lastError = 0;
            const std::vector<uint8_t> before = Settings(h);
            EXPECT_EQ(QORVDrvSetStatus(h, id, record->data(), nullptr, 0), c.result);
            EXPECT_EQ(QORVDrvGetLastError(h), c.error);
            if (c.result != 0) {
                EXPECT_EQ(Settings(h), before);
            }
        }
    }
}

TEST_F(ApiStatus, DriverOperationsBySubCodeAndVersion) {
    struct Case {
        int version;
        uint32_t sub;
        int result, error;
    } const cases[] = {
        {16, 250, -1, 12}, // reserved sub-codes are refused from version 12
        {11, 250, 0, 0},   // and change nothing before it
        {16, 999, 0, 0},   // an unknown sub-code does nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version * 1000 + static_cast<int>(c.sub));
        const unsigned h = Session(u"16", c.version);
        ApiLookupSession(h)->block->lastError = 0;
        auto request = Record(300, 1, {{4, c.sub}});
        const std::vector<uint8_t> before = Settings(h);
        EXPECT_EQ(QORVDrvSetStatus(h, 50, request.data(), nullptr, 0), c.result);
        EXPECT_EQ(QORVDrvGetLastError(h), c.error);
        if (c.result != 0) {
            EXPECT_EQ(Settings(h), before);
        }
    }
    // The tracking identifier keeps its first 20 characters.
    const unsigned h = Session(u"16", 16);
    auto track = Record(300, 1, {{4, 256}});
    std::memcpy(track.data() + 40, "track-0123456789ABCDEFGH", 24);
    ASSERT_EQ(QORVDrvSetStatus(h, 50, track.data(), nullptr, 0), 0);
    auto got = Record(300, 1, {{4, 256}});
    ASSERT_EQ(QORVDrvGetStatus(h, 50, got.data(), 1), 300);
    EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 40), "track-0123456789ABCD");
    auto stamp = Record(300, 1, {{4, 247}});
    EXPECT_EQ(QORVDrvGetStatus(h, 50, stamp.data(), 1), -1);
    EXPECT_EQ(QORVDrvGetLastError(h), 13);
}

TEST_F(ApiStatus, TheInterfacesOwnStampIsStoredAndReadBack) {
    const unsigned h = Session(u"16", 16);
    auto stamp = Record(420, 3, {{4, 1}, {36, 72}, {32, 50}});
    std::memcpy(stamp.data() + 44, "DRAFT", 5);
    std::memcpy(stamp.data() + 77, "DejaVu Sans", 11);
    ASSERT_EQ(QORVDrvSetStatus(h, 16, stamp.data(), nullptr, 0), 0) << QORVDrvGetLastError(h);
    std::vector<uint8_t> got(420, 0);
    ASSERT_EQ(QORVDrvGetStatus(h, 16, got.data(), 3), 420);
    uint32_t v[10];
    std::memcpy(v, got.data(), sizeof v);
    EXPECT_EQ(v[1], 1u);  // kind
    EXPECT_EQ(v[8], 50u); // density
    EXPECT_EQ(v[9], 72u); // size
    EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 44), "DRAFT");
    EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 77), "DejaVu Sans");
    // Selected with stamp number 256.
    QORVDrvStatusValue select = Request(256, 0, 0, 1);
    EXPECT_EQ(QORVDrvSetStatus(h, 17, &select, nullptr, 0), 0) << QORVDrvGetLastError(h);
    // A text stamp without text is refused.
    auto empty = stamp;
    std::memset(empty.data() + 44, 0, 33);
    EXPECT_EQ(QORVDrvSetStatus(h, 16, empty.data(), nullptr, 0), -1);
}

// The interface's own stamp outlives its session.
TEST_F(ApiStatus, TheOwnStampIsKeptForTheNextSession) {
    unsigned h = Session(u"16", 16);
    auto stamp = Record(420, 3, {{4, 1}, {36, 72}, {32, 50}});
    std::memcpy(stamp.data() + 44, "DRAFT", 5);
    std::memcpy(stamp.data() + 77, "DejaVu Sans", 11);
    ASSERT_EQ(QORVDrvSetStatus(h, 16, stamp.data(), nullptr, 0), 0) << QORVDrvGetLastError(h);
    QORVDrvDisable(h);
    handles.pop_back();
    h = Session(u"16", 16);
    std::vector<uint8_t> got(420, 0);
    ASSERT_EQ(QORVDrvGetStatus(h, 16, got.data(), 3), 420) << QORVDrvGetLastError(h);
    EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 44), "DRAFT");
}

} // namespace
namespace {

// The host's `set`, the external API and the document sheet's edit refuse a job password of
// letters for the one reason the core gives (the description lets it hold only digits), and
// all take one of digits.
TEST_F(ApiStatus, SetTheApiAndTheSheetRefuseABadJobPasswordForOneReason) {
    const std::string set = "--root '" + root + "' --admin set '" + kPrinter + "' rdmJOBPassword=";
    std::string out;
    EXPECT_EQ(RunHost(set + "12ab", &out), 2) << out;
    const unsigned h = Session(u"16", 16);
    SettingsContext* ctx = Context(h);
    const ValueFit fit = ValueFitText(ctx, ItemFind(ctx, Key::rdmJOBPassword), u"12ab");
    EXPECT_EQ(fit.reason, ValueFitReason::kCharClasses);
    const std::string reason = ValueFitMessage(fit, "rdmJOBPassword", "********");
    EXPECT_EQ(reason, "the text of rdmJOBPassword may hold only digits");
    EXPECT_EQ(out, "qorvhost set: " + reason + "\n");

    // Locked print with a user id and the four-character job password.
    auto request = Record(408, 2, {{4, 1}, {8, 0x3u}});
    std::memcpy(request.data() + 12, "User1", 5);
    std::memcpy(request.data() + 21, "12ab", 4);
    const std::vector<uint8_t> before = Settings(h);
    EXPECT_EQ(QORVDrvSetStatus(h, 10, request.data(), nullptr, 0), -1);
    EXPECT_EQ(QORVDrvGetLastError(h), 7);
    EXPECT_EQ(Settings(h), before);

    std::memcpy(request.data() + 21, "1234", 4);
    EXPECT_EQ(QORVDrvSetStatus(h, 10, request.data(), nullptr, 0), 0) << QORVDrvGetLastError(h);
    out.clear();
    EXPECT_EQ(RunHost(set + "1234", &out), 0) << out;

    // Typed into the sheet's field as a user types: the letters do not go in, the digits do.
    // The user ID and password the API gave the printer's job are the dialog's; the password
    // emptied, letters typed leave it empty.
    const std::string script = root + "/job-password.txt";
    std::ofstream(script) << "select 2032 Locked print\nclick 2033\nassert 2241 User1\n"
                             "assert 2245 ***\ntype 2245 \nassert 2245 \n"
                             "type 2245 ab\nassert 2245 \ntype 2245 12\nassert 2245 ***\n"
                             "cancel\ncancel\n";
    out.clear();
    EXPECT_EQ(RunHost("--root '" + root + "' properties '" + kPrinter + "' --page 1001 --script '" +
                          script + "'",
                      &out),
              0)
        << out;
}

TEST_F(ApiStatus, EveryOfferedPrintMethodIsStoredAndReadBack) {
    const unsigned h = Session(u"16", 16);
    // The methods the QK7700 offers (capability 18), each with the texts it needs: a user id,
    // and for locked print a job password.
    for (uint32_t method : {1u, 2u, 8u, 3u, 0u}) {
        SCOPED_TRACE(method);
        auto request = Record(408, 2, {{4, method}, {8, method == 1 ? 0x3u : 0x1u}});
        std::memcpy(request.data() + 12, "User1", 5);
        std::memcpy(request.data() + 21, "1234", 4);
        ASSERT_EQ(QORVDrvSetStatus(h, 10, request.data(), nullptr, 0), 0) << QORVDrvGetLastError(h);
        auto got = Record(408, 0);
        ASSERT_EQ(QORVDrvGetStatus(h, 10, got.data(), 2), 408);
        uint32_t read = 0;
        std::memcpy(&read, got.data() + 4, 4);
        EXPECT_EQ(read, method);
        // Stored at once for the printer's later contexts.
        SettingsContext* c = Context(h);
        EXPECT_EQ(
            GetPrivateProfileIntW(EnvGetPrinterName(c), u"PrnMethod", -1, PathGetSettingsIni(c)),
            static_cast<int>(method));
    }
}

TEST_F(ApiStatus, AuthenticationGetsLeaveNoCallerBytesInTheirTextFields) {
    const unsigned h = Session(u"16", 16);
    struct Case {
        unsigned id;
        size_t size;
    } const cases[] = {{59, 524}, {60, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<uint8_t> got(c.size + 4, 0xAB);
        ASSERT_EQ(QORVDrvGetStatus(h, c.id, got.data(), 1), static_cast<int>(c.size));
        EXPECT_EQ(std::vector<uint8_t>(got.begin() + 8, got.begin() + c.size),
                  std::vector<uint8_t>(c.size - 8, 0));
        EXPECT_EQ(got[c.size], 0xAB); // nothing past the record
    }
}

TEST_F(ApiStatus, AHeaderRecordReadIsAcceptedBackWithAFaceNotInstalled) {
    const unsigned h = Session(u"16", 16);
    // The settings' face is the default one, which this machine lacks; the record read comes
    // back with the date on.
    auto got = Record(108, 0);
    ASSERT_EQ(QORVDrvGetStatus(h, 47, got.data(), 2), 108);
    ASSERT_STREQ(reinterpret_cast<const char*>(got.data() + 8), "Arial");
    got[4] |= 0x1;
    EXPECT_EQ(QORVDrvSetStatus(h, 47, got.data(), nullptr, 0), 0) << QORVDrvGetLastError(h);
    auto again = Record(108, 0);
    ASSERT_EQ(QORVDrvGetStatus(h, 47, again.data(), 2), 108);
    EXPECT_EQ(again[4], 0x1);
    // Another face must still be installed.
    std::memset(got.data() + 8, 0, 32);
    std::memcpy(got.data() + 8, "Another Missing Face", 20);
    EXPECT_EQ(QORVDrvSetStatus(h, 47, got.data(), nullptr, 0), -1);
    EXPECT_EQ(QORVDrvGetLastError(h), 8);
}

} // namespace
