// Length conversions between 1,200-dpi dots and the display units.
#include "common/settings/units.h"

#include <algorithm>
#include <cstdint>

namespace {

// Converts lengths between dots and display units in integer arithmetic, widening to 64 bits and
// clamping the result here. The basic conversions truncate, so the public functions step the
// result by one until it meets their rounding rule, and ItemLimitsToUser builds on both
// directions.
DWORD Clamp32(uint64_t v) {
    return static_cast<DWORD>(std::min<uint64_t>(v, UINT32_MAX));
}

// Conversions at 1,200 dpi; mm is tenths of a millimetre, in hundredths of an inch.
DWORD DotsToMm(DWORD d) {
    return Clamp32(uint64_t{d} / 1200 * 254 + uint64_t{d} % 1200 * 254 / 1200);
}
DWORD DotsToIn(DWORD d) {
    return d / (kSettingsDpi / 100);
}
DWORD MmToDots(DWORD m) {
    return Clamp32(uint64_t{1200} * (m / 254) + uint64_t{1200} * (m % 254) / 254);
}
DWORD InToDots(DWORD i) {
    return Clamp32(uint64_t{i} * 12);
}

DWORD ToUnit(int unit, DWORD dots) {
    return unit == kUnitMetric ? DotsToMm(dots) : DotsToIn(dots);
}
DWORD ToDots(int unit, DWORD length) {
    return unit == kUnitMetric ? MmToDots(length) : InToDots(length);
}
bool KnownUnit(int unit) {
    return unit == kUnitMetric || unit == kUnitInch;
}

} // namespace

DWORD ItemMulDiv(DWORD a, DWORD b, DWORD c) {
    if (b == 0 || c == 0) {
        return 0;
    }
    return Clamp32(uint64_t{c} * (a / b) + uint64_t{c} * (a % b) / b);
}

LONG ItemScaleRatio(LONG a, LONG b, LONG c) {
    if (c == 0) {
        return -1;
    }
    const int64_t r = int64_t{a} * b / c;
    return static_cast<LONG>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

DWORD ItemInchToMm(DWORD n) {
    uint64_t r = uint64_t{n} * 254 / 100;
    // Truncation can lose the original value: n = 1 starts at 2, which converts back to 0, so the
    // result becomes 3.
    while (r * 100 / 254 < n) {
        ++r;
    }
    return Clamp32(r);
}

DWORD ItemMmToInch(DWORD n) {
    return static_cast<DWORD>(uint64_t{n} * 100 / 254);
}

DWORD ItemUserToDots(int unit, DWORD length, DWORD dpi) {
    if (!KnownUnit(unit)) {
        return 0;
    }
    DWORD n = ToDots(unit, length);
    // Metric 100 gives 472 dots, which is even and converts back to 99, so it stays; at 600 dpi
    // the result is 236.
    while (n != 0 && (ToUnit(unit, n) > length || (n & 1) != 0)) {
        --n;
    }
    return ItemMulDiv(n, kSettingsDpi, dpi);
}

DWORD ItemDotsToUser(int unit, DWORD dots, DWORD dpi) {
    if (!KnownUnit(unit)) {
        return 0;
    }
    const DWORD c = ItemMulDiv(dots, dpi, kSettingsDpi);
    DWORD i = ToUnit(unit, c);
    // For 472 dots the metric start is 99, worth 467 dots, so it rises to 100. The UINT32_MAX test
    // prevents wrapping to 0.
    while (ToDots(unit, i) < c && i != UINT32_MAX) {
        ++i;
    }
    return i;
}

void ItemLimitsToUser(int unit, DWORD minDots, DWORD maxDots, DWORD* outMin, DWORD* outMax) {
    DWORD lo = ItemDotsToUser(unit, minDots, kSettingsDpi);
    // Rounding to an even count can drop below the limit: 467 dots shows as metric 99, which gives
    // 466 again, so 100 is used.
    if (ItemUserToDots(unit, lo, kSettingsDpi) < minDots) {
        ++lo;
    }
    DWORD hi = ItemDotsToUser(unit, maxDots, kSettingsDpi);
    if (ItemUserToDots(unit, hi, kSettingsDpi) > maxDots && hi != 0) {
        --hi;
    }
    if (outMin != nullptr) {
        *outMin = lo;
    }
    if (outMax != nullptr) {
        *outMax = hi;
    }
}
