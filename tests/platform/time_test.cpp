// The simulated clocks and file-time arithmetic.
#include "qorv/environment.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Sets the simulated clock to known values and checks what the tick, system time and file time
// calls make of them. The clock, its frozen state and the time zone bias are shared by the whole
// process, so they are reset around each test. Tests that expect exact readings freeze the clock
// first, since it otherwise runs on between two calls.
class TimeTest : public ::testing::Test {
  protected:
    void SetUp() override { qorv::env::Reset(); }
    void TearDown() override { qorv::env::Reset(); }
};

TEST_F(TimeTest, TickCountWrapsAt32Bits) {
    qorv::env::FreezeTime(true);
    qorv::env::SetTicks(0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 = 0x100000010, of which the 32-bit count keeps 0x10.
    qorv::env::AdvanceTime(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(GetTickCount64(), 0x100000010ull);
    // Elapsed time computed the usual way survives the wrap.
    EXPECT_EQ(static_cast<DWORD>(GetTickCount() - 0xFFFFFFF0u), 0x20u);
}

TEST_F(TimeTest, TicksRunOnUnlessFrozen) {
    qorv::env::SetTicks(1000);
    Sleep(20);
    // The bound lies 5 ms below 1020 to tolerate a slightly short sleep.
    EXPECT_GE(GetTickCount(), 1015u);
    qorv::env::FreezeTime(true);
    DWORD frozen = GetTickCount();
    Sleep(20);
    EXPECT_EQ(GetTickCount(), frozen);
}

TEST_F(TimeTest, SystemTimeAndFileTimeConvertBothWays) {
    struct Case {
        SYSTEMTIME st;
        ULONGLONG value;
    };
    // Values in 100 ns units since 1601-01-01, worked out by hand.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ull},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 12, 30, 15, 250}, 125963010152500000ull},
        {{2026, 12, 6, 12, 23, 59, 59, 999}, 134415935999990000ull},
    };
    for (const Case& c : cases) {
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        // The high half is widened before the shift, as shifting a 32-bit value by 32 is
        // undefined.
        EXPECT_EQ((ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime, c.value) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof(back)), 0) << c.st.wYear; // day of week too
    }
    // 2023 is no leap year, so 29 February must be refused.
    SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft{};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
}

TEST_F(TimeTest, LocalTimeFollowsTheBias) {
    qorv::env::FreezeTime(true);
    // UTC is local time plus the bias: 08:00 on 1 March less nine hours is 23:00 on 28 February.
    qorv::env::SetTimeZoneBias(-540); // nine hours ahead of UTC
    SYSTEMTIME local{2026, 3, 0, 1, 8, 0, 0, 0};
    qorv::env::SetLocalTime(local);
    SYSTEMTIME now{}, utc{};
    GetLocalTime(&now);
    GetSystemTime(&utc);
    EXPECT_EQ(now.wHour, 8);
    EXPECT_EQ(now.wDay, 1);
    EXPECT_EQ(utc.wHour, 23);
    EXPECT_EQ(utc.wDay, 28);
    EXPECT_EQ(utc.wMonth, 2);
    FILETIME system{}, converted{};
    GetSystemTimeAsFileTime(&system);
    FileTimeToLocalFileTime(&system, &converted);
    SYSTEMTIME fromFile{};
    FileTimeToSystemTime(&converted, &fromFile);
    EXPECT_EQ(fromFile.wHour, 8);
}

TEST_F(TimeTest, CompareFileTimeIsUnsigned) {
    // The low half comes first in FILETIME, so a is 0x1FFFFFFFF, one less than b. Comparing low
    // halves first would reverse the order.
    FILETIME a{0xFFFFFFFF, 1}, b{0, 2}, c{0xFFFFFFFF, 1};
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &c), 0);
}

} // namespace
