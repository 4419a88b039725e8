// The device-mode and quality-data calls of the single-function interface on a QK7700:
// the size protocol, the operations the flags select, their errors and the bytes handed out.
#include "exclude/api_session.h"
#include "interfaces/qorvdrv.h"
#include "interfaces/qorvexc.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/item_values.h"
#include "tests/support/test_world.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs each test on its own session: the fixture enables one for the printer and negotiates
// version 12, the test drives it by handle, and tear-down releases it. Calls are judged by return
// value, last error and bytes written, and the session's own context is read or changed directly
// to see what a call left behind. The last test also sets the printer-name call's narrow device
// mode against the wide one from the session.
const char* const kPrinter = "ZOPRA QK7700 QORV";
// The 220 bytes of dmSize plus the 1,016 of dmDriverExtra.
constexpr int kDevmodeSize = 1236;

class ApiDevmode : public TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        // A fatal failure in the base set-up only returns from that function, so without this
        // check the session would be opened on a half-built world.
        if (HasFatalFailure())
            return;
        handle = QORVDrvEnable(kPrinter);
        ASSERT_NE(handle, 0u);
        // The last error is kept only from version 9 on; a session that never negotiates runs at 3
        // and answers -1 for it.
        const QORVDrvInitRecord init{0, 12};
        ASSERT_EQ(QORVDrvInit(handle, &init), 1);
    }
    void TearDown() override {
        // Runs even when SetUp stopped early; the handle is then still 0, which the call accepts.
        // The session goes before the world it was opened on.
        QORVDrvDisable(handle);
        TestWorld::TearDown();
    }
    // Needs a live session: the lookup gives null for a stale handle, and the result is
    // dereferenced unchecked.
    SettingsContext* Context() { return ApiLookupSession(handle)->context; }
    unsigned handle = 0;
};

// Reads a little-endian 16-bit field, so F8 03 gives 0x03F8 = 1016. Both at and at + 1 must lie
// inside the buffer.
uint16_t Word(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

TEST_F(ApiDevmode, FlagsSelectOneOperationAndTheSizeNeverDependsOnThem) {
    struct Case {
        unsigned flags;
        bool buffer;
        int result;
        int lastError; // after the call; 77 = left as it was
    } const cases[] = {
        {QORVDRV_DM_RELOAD, false, kDevmodeSize, 0},
        {QORVDRV_DM_RELOAD | QORVDRV_DM_VALIDATE, false, kDevmodeSize, 0},
        {QORVDRV_DM_DEFAULTS | QORVDRV_DM_ACQUIRE, true, kDevmodeSize, 0},
        {QORVDRV_DM_VALIDATE, true, kDevmodeSize, 77},
        {QORVDRV_DM_RELOAD | QORVDRV_DM_JOB_NOTIFICATION | QORVDRV_DM_PRESET_SYNC, true,
         kDevmodeSize, 0},
        {QORVDRV_DM_ACQUIRE, true, -1, 1},
        {0, true, -1, 1},
        {QORVDRV_DM_MERGE, true, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Starting from 77 tells a call that clears the error to 0 from one that leaves it alone,
        // as VALIDATE by itself does.
        ApiSetLastError(ApiLookupSession(handle), 77);
        // Eight guard bytes follow the device mode. After a successful call with a buffer only
        // bytes 1236 to 1243 must still be 0xAB; after a refusal, or without a buffer, all 1,244
        // must.
        std::vector<unsigned char> out(kDevmodeSize + 8, 0xAB);
        EXPECT_EQ(QORVDrvGetDevmode(handle, c.flags, c.buffer ? out.data() : nullptr), c.result);
        EXPECT_EQ(QORVDrvGetLastError(handle), c.lastError);
        // Nothing is written beyond the device mode, nor anything at all without a buffer.
        for (size_t i = c.buffer && c.result > 0 ? kDevmodeSize : 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xAB) << i;
    }
    EXPECT_EQ(QORVDrvGetDevmode(0, QORVDRV_DM_RELOAD, nullptr), -1);
    EXPECT_EQ(QORVDrvGetDevmode(handle + 1, QORVDRV_DM_RELOAD, nullptr), -1);
}

TEST_F(ApiDevmode, TheDeviceModeHandedOutIsThePublicPartAndTheDriversPrivatePart) {
    std::vector<unsigned char> out(kDevmodeSize, 0);
    ASSERT_EQ(QORVDrvGetDevmode(handle, QORVDRV_DM_DEFAULTS, out.data()), kDevmodeSize);
    // After the 32 wide characters of the name: dmSpecVersion 0x401, dmSize 220 and
    // dmDriverExtra 1,016.
    const unsigned char spec[] = {0x01, 0x04}, sizes[] = {0xDC, 0x00, 0xF8, 0x03};
    EXPECT_EQ(std::memcmp(out.data() + 64, spec, sizeof spec), 0);
    EXPECT_EQ(std::memcmp(out.data() + 68, sizes, sizeof sizes), 0);
    // The same bytes are what the session now holds.
    EXPECT_EQ(std::memcmp(out.data(), Context()->devmode, kDevmodeSize), 0);
}

TEST_F(ApiDevmode, MergeTakesTheCallersDeviceModeAndNothingElse) {
    std::vector<unsigned char> in(kDevmodeSize, 0), out(kDevmodeSize, 0);
    // Starts from a complete device mode, so that the copy count and its field bit are the only
    // edits the merge sees.
    ASSERT_EQ(QORVDrvGetDevmode(handle, QORVDRV_DM_RELOAD, in.data()), kDevmodeSize);
    in[86] = 3; // dmCopies
    in[87] = 0;
    // DM_COPIES is 0x100 and dmFields starts at byte 72, so the bit is the lowest one of byte 73.
    in[73] |= 0x01; // dmFields: DM_COPIES
    struct Case {
        unsigned flags;
        bool withIn;
        int result;
        int lastError;
    } const cases[] = {
        {QORVDRV_DM_MERGE | QORVDRV_DM_ACQUIRE, true, -1, 1},
        {QORVDRV_DM_MERGE, false, -1, 5},
        {QORVDRV_DM_MERGE, true, kDevmodeSize, 0},
    };
    // The order matters: the two refusals come first, so out holds the result of the accepted
    // merge when the copies are read after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ApiSetLastError(ApiLookupSession(handle), 0);
        EXPECT_EQ(QORVDrvGetDevmodeEx(handle, c.flags, out.data(), c.withIn ? in.data() : nullptr),
                  c.result);
        EXPECT_EQ(QORVDrvGetLastError(handle), c.lastError);
    }
    EXPECT_EQ(Word(out, 86), 3);
    // With an operation flag the call validates and the caller's device mode is ignored.
    in[86] = 7;
    ASSERT_EQ(QORVDrvGetDevmodeEx(handle, QORVDRV_DM_VALIDATE, out.data(), in.data()),
              kDevmodeSize);
    // The input now asks for 7 copies, yet 3 comes back: the earlier merge stayed in the session
    // and this call did not read the input.
    EXPECT_EQ(Word(out, 86), 3);
    EXPECT_EQ(QORVDrvGetDevmodeEx(0, QORVDRV_DM_MERGE, out.data(), in.data()), -1);
}

TEST_F(ApiDevmode, RestoreBringsBackTheQualityKeysAndLeavesTheOthers) {
    SettingsContext* ctx = Context();
    // The starting values are read rather than assumed, and the later steps are offsets from them,
    // so the test does not depend on the printer's defaults.
    const uint64_t macro = ItemGetValue(ctx, Key::rdmPrintMacro, nullptr);
    const uint64_t copies = ItemGetValue(ctx, Key::dmCopies, nullptr);
    EXPECT_EQ(QORVDrvSaveQualityData(handle), 1);
    ItemSetValue(ctx, Key::rdmPrintMacro, macro + 1);
    ItemSetValue(ctx, Key::dmCopies, copies + 4);
    EXPECT_EQ(QORVDrvRestoreQualityData(handle), 1);
    EXPECT_EQ(ItemGetValue(ctx, Key::rdmPrintMacro, nullptr), macro);
    // The copy count is not part of the saved quality data, so the change made after the save
    // survives the restore.
    EXPECT_EQ(ItemGetValue(ctx, Key::dmCopies, nullptr), copies + 4);
    // A later save takes the settings as they are now.
    ItemSetValue(ctx, Key::rdmPrintMacro, macro + 1);
    EXPECT_EQ(QORVDrvSaveQualityData(handle), 1);
    ItemSetValue(ctx, Key::rdmPrintMacro, macro);
    EXPECT_EQ(QORVDrvRestoreQualityData(handle), 1);
    // Had the second save kept the first snapshot, this would read macro instead of macro + 1.
    EXPECT_EQ(ItemGetValue(ctx, Key::rdmPrintMacro, nullptr), macro + 1);
    EXPECT_EQ(QORVDrvSaveQualityData(0), 0);
    EXPECT_EQ(QORVDrvRestoreQualityData(0), 0);
}

} // namespace

namespace {

TEST_F(ApiDevmode, TheDriversDeviceModeInItsAnsiForm) {
    int size = 0;
    // Without a buffer the call answers 1 and reports the size needed: 1236 less 32 bytes for each
    // of the two names, which shrink from 64 bytes to 32, gives 1172.
    EXPECT_EQ(ExcGetDriverDevmode(kPrinter, 1, 0, nullptr, &size), 1);
    EXPECT_EQ(size, 1172);
    std::vector<unsigned char> ansi(1172, 0xEE);
    size = 0;
    // The size is reported even when the call is refused.
    EXPECT_EQ(ExcGetDriverDevmode(kPrinter, 2, 1172, ansi.data(), &size), -1);
    EXPECT_EQ(size, 1172);
    // One byte too few gives the same answer as no buffer, and the size pointer may be null.
    EXPECT_EQ(ExcGetDriverDevmode(kPrinter, 1, 1171, ansi.data(), nullptr), 1);
    EXPECT_EQ(ExcGetDriverDevmode("No such printer", 1, 1172, ansi.data(), nullptr), -1);
    ASSERT_EQ(ExcGetDriverDevmode(kPrinter, 1, 1172, ansi.data(), &size), 0);

    std::vector<unsigned char> wide(kDevmodeSize);
    ASSERT_EQ(QORVDrvGetDevmode(handle, QORVDRV_DM_RELOAD, wide.data()), kDevmodeSize);
    // The name as given, NUL-padded over 32 bytes.
    const std::string name(reinterpret_cast<const char*>(ansi.data()));
    EXPECT_EQ(name, kPrinter);
    // The buffer was filled with 0xEE, so zeros here were written by the call.
    for (size_t i = name.size(); i < 32; ++i)
        EXPECT_EQ(ansi[i], 0) << i;
    EXPECT_EQ(Word(ansi, 36), 156);            // dmSize
    EXPECT_EQ(Word(ansi, 38), Word(wide, 70)); // dmDriverExtra
    EXPECT_EQ(Word(ansi, 38), 1016);
    // The fixed fields and everything after the form name come across byte for byte.
    EXPECT_TRUE(std::equal(ansi.begin() + 40, ansi.begin() + 70, wide.begin() + 72));
    EXPECT_TRUE(std::equal(ansi.begin() + 102, ansi.end(), wide.begin() + 166));
    // Compares each narrow character with the low byte of its UTF-16 unit.
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(ansi[70 + i], wide[102 + 2 * i]) << i; // an ASCII form name
}

} // namespace
