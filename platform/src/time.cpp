// Clocks of the simulated machine and file-time arithmetic (100 ns units since 1601-01-01).
#include "env_state.h"
#include "win/wintime.h"

#include <chrono>
#include <thread>

namespace {

// Answers the Win32 time calls from the simulated clock and converts between 100 ns counts and
// calendar dates. ToValue joins the halves of a FILETIME into one signed count, the arithmetic
// runs on that count, and FromValue splits it again. DaysFromCivil and ToSystemTime walk the same
// March-based 400-year cycle in opposite directions, so a change to one has to be matched in the
// other. Local time is the system time minus the bias. Sleep pauses the real thread instead.
constexpr int64_t k100nsPerMs = 10000;
constexpr int64_t k100nsPerDay = 864000000000LL;

// Days from 1601-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years start in March here, so January and February count to the year before and a leap day
    // falls at the year's end.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The 153/5 term gives the days before a month counted from March: April (1) gives 31, May (2)
    // gives 61. For 1601-01-01 the year becomes 1600, era 4 and doy 306, and 4 * 146097 + 306 -
    // 584694 is 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 584694; // 584694: 0000-03-01 to 1601-01-01
}

bool IsLeap(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(unsigned y, unsigned m) {
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

int64_t ToValue(const FILETIME& ft) {
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) |
                                ft.dwLowDateTime);
}

FILETIME FromValue(int64_t v) {
    auto u = static_cast<uint64_t>(v);
    return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

// The value must not be negative: the remainder would be negative too and spoil the time fields.
void ToSystemTime(int64_t value, SYSTEMTIME* st) {
    int64_t days = value / k100nsPerDay;
    int64_t rest = value % k100nsPerDay;
    // Civil date from days since 1601-01-01.
    int64_t z = days + 584694;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365. On the cycle's last day,
    // 146096, they give 145999 / 365 = 399 and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    st->wHour = static_cast<WORD>(rest / 36000000000LL);
    st->wMinute = static_cast<WORD>(rest / 600000000LL % 60);
    st->wSecond = static_cast<WORD>(rest / 10000000LL % 60);
    st->wMilliseconds = static_cast<WORD>(rest / k100nsPerMs % 1000);
}

// A bias of -60 minutes gives -36000000000, so subtracting it puts local time one hour ahead.
int64_t BiasIn100ns() {
    return static_cast<int64_t>(PlatTimeZoneBias()) * 60 * 10000000LL;
}

} // namespace

extern "C" {

// Hot: asked at every cache hit of a context creation (kept with the hit's other code).
// Stand-in: the tick count and the local time are the simulated machine's, which tests and the host set.
[[gnu::hot]] DWORD WINAPI GetTickCount() {
    // The cast drops the high half, so this count wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(PlatTicks());
}
ULONGLONG WINAPI GetTickCount64() {
    return PlatTicks();
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME time) {
    if (time)
        *time = FromValue(PlatSystemTime100ns());
}

void WINAPI GetSystemTime(LPSYSTEMTIME time) {
    if (time)
        ToSystemTime(PlatSystemTime100ns(), time);
}

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
    if (time)
        ToSystemTime(PlatSystemTime100ns() - BiasIn100ns(), time);
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    // The month is checked before the day because DaysInMonth indexes its table with it.
    if (st == nullptr || ft == nullptr || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 ||
        st->wMonth > 12 || st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) ||
        st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    int64_t value = days * k100nsPerDay +
                    ((st->wHour * 60LL + st->wMinute) * 60 + st->wSecond) * 10000000LL +
                    st->wMilliseconds * k100nsPerMs;
    *ft = FromValue(value);
    return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    if (ft == nullptr || st == nullptr || ToValue(*ft) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ToSystemTime(ToValue(*ft), st);
    return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
    if (ft == nullptr || local == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *local = FromValue(ToValue(*ft) - BiasIn100ns());
    return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
    if (ft == nullptr || local == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *ft = FromValue(ToValue(*local) + BiasIn100ns());
    return TRUE;
}

// Compares unsigned, so a count with its top bit set is the later one. Both pointers must be
// non-null.
LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
    uint64_t x = static_cast<uint64_t>(ToValue(*a));
    uint64_t y = static_cast<uint64_t>(ToValue(*b));
    return x < y ? -1 : x > y ? 1 : 0;
}

void WINAPI Sleep(DWORD milliseconds) {
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
}
