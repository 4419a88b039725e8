// Integer sines and escapement angles for rotated text: sines of whole degrees in 2.14 fixed
// point and tangents of tenths of a degree in 0.15 fixed point.
#include "gr64/angle.h"

#include "win/wintext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// sin(n degrees) x 16384 for n = 0 .. 90 (entry 21 is one below the rounded value, as the
// device's own tables have it).
constexpr int32_t kSineTable[91] = {
    0,     286,   572,   857,   1143,  1428,  1713,  1997,  2280,  2563,  2845,  3126,  3406,
    3686,  3964,  4240,  4516,  4790,  5063,  5334,  5604,  5871,  6138,  6402,  6664,  6924,
    7182,  7438,  7692,  7943,  8192,  8438,  8682,  8923,  9162,  9397,  9630,  9860,  10087,
    10311, 10531, 10749, 10963, 11174, 11381, 11585, 11786, 11982, 12176, 12365, 12551, 12733,
    12911, 13085, 13255, 13421, 13583, 13741, 13894, 14044, 14189, 14330, 14466, 14598, 14726,
    14849, 14968, 15082, 15191, 15296, 15396, 15491, 15582, 15668, 15749, 15826, 15897, 15964,
    16026, 16083, 16135, 16182, 16225, 16262, 16294, 16322, 16344, 16362, 16374, 16382, 16384,
};

// tan(i / 10 degrees) x 32767 for i = 0 .. 449.
constexpr int16_t kTangentTable[kGrTangentEntries] = {
    0,     57,    114,   172,   229,   286,   343,   400,   458,   515,   572,   629,   686,
    744,   801,   858,   915,   973,   1030,  1087,  1144,  1202,  1259,  1316,  1373,  1431,
    1488,  1545,  1603,  1660,  1717,  1775,  1832,  1889,  1947,  2004,  2062,  2119,  2176,
    2234,  2291,  2349,  2406,  2464,  2521,  2579,  2636,  2694,  2752,  2809,  2867,  2924,
    2982,  3040,  3097,  3155,  3213,  3271,  3328,  3386,  3444,  3502,  3560,  3618,  3675,
    3733,  3791,  3849,  3907,  3965,  4023,  4081,  4139,  4198,  4256,  4314,  4372,  4430,
    4489,  4547,  4605,  4663,  4722,  4780,  4839,  4897,  4956,  5014,  5073,  5131,  5190,
    5248,  5307,  5366,  5425,  5483,  5542,  5601,  5660,  5719,  5778,  5837,  5896,  5955,
    6014,  6073,  6132,  6191,  6251,  6310,  6369,  6429,  6488,  6547,  6607,  6667,  6726,
    6786,  6845,  6905,  6965,  7025,  7084,  7144,  7204,  7264,  7324,  7384,  7444,  7505,
    7565,  7625,  7685,  7746,  7806,  7867,  7927,  7988,  8048,  8109,  8170,  8231,  8291,
    8352,  8413,  8474,  8535,  8596,  8657,  8719,  8780,  8841,  8903,  8964,  9026,  9087,
    9149,  9210,  9272,  9334,  9396,  9458,  9520,  9582,  9644,  9706,  9768,  9831,  9893,
    9955,  10018, 10080, 10143, 10206, 10269, 10331, 10394, 10457, 10520, 10583, 10647, 10710,
    10773, 10837, 10900, 10964, 11027, 11091, 11155, 11219, 11283, 11347, 11411, 11475, 11539,
    11603, 11668, 11732, 11797, 11861, 11926, 11991, 12056, 12121, 12186, 12251, 12316, 12382,
    12447, 12513, 12578, 12644, 12709, 12775, 12841, 12907, 12973, 13040, 13106, 13172, 13239,
    13305, 13372, 13439, 13506, 13573, 13640, 13707, 13774, 13841, 13909, 13976, 14044, 14112,
    14180, 14247, 14316, 14384, 14452, 14520, 14589, 14657, 14726, 14795, 14864, 14933, 15002,
    15071, 15140, 15210, 15280, 15349, 15419, 15489, 15559, 15629, 15699, 15770, 15840, 15911,
    15982, 16052, 16123, 16194, 16266, 16337, 16408, 16480, 16552, 16624, 16696, 16768, 16840,
    16912, 16985, 17057, 17130, 17203, 17276, 17349, 17423, 17496, 17570, 17643, 17717, 17791,
    17865, 17939, 18014, 18088, 18163, 18238, 18313, 18388, 18463, 18539, 18614, 18690, 18766,
    18842, 18918, 18994, 19071, 19147, 19224, 19301, 19378, 19456, 19533, 19611, 19688, 19766,
    19844, 19923, 20001, 20080, 20158, 20237, 20316, 20396, 20475, 20555, 20634, 20714, 20795,
    20875, 20955, 21036, 21117, 21198, 21279, 21361, 21442, 21524, 21606, 21688, 21770, 21853,
    21936, 22019, 22102, 22185, 22268, 22352, 22436, 22520, 22604, 22689, 22774, 22859, 22944,
    23029, 23115, 23200, 23286, 23372, 23459, 23545, 23632, 23719, 23807, 23894, 23982, 24070,
    24158, 24246, 24335, 24424, 24513, 24602, 24692, 24781, 24872, 24962, 25052, 25143, 25234,
    25325, 25417, 25508, 25600, 25693, 25785, 25878, 25971, 26064, 26158, 26251, 26345, 26440,
    26534, 26629, 26724, 26819, 26915, 27011, 27107, 27204, 27300, 27397, 27495, 27592, 27690,
    27788, 27887, 27986, 28085, 28184, 28284, 28384, 28484, 28584, 28685, 28787, 28888, 28990,
    29092, 29194, 29297, 29400, 29504, 29607, 29711, 29816, 29920, 30025, 30131, 30237, 30343,
    30449, 30556, 30663, 30770, 30878, 30986, 31095, 31204, 31313, 31422, 31532, 31643, 31753,
    31865, 31976, 32088, 32200, 32313, 32426, 32539, 32653,
};

// Quarter-turn rule shared by sine and cosine; the cosine is the sine a quarter turn on.
int32_t SineByQuarters(int32_t n, int32_t firstQuarter) {
    // Negative angles are taken modulo a full turn so that the table index stays in range.
    if (n < 0)
        n = n % 360 + 360;
    int32_t q = firstQuarter + n / 90;
    int32_t r = n % 90;
    int32_t value = (q & 1) ? kSineTable[90 - r] : kSineTable[r];
    return (q & 2) ? -value : value;
}

} // namespace

int32_t GrSinDegrees(int32_t n) {
    return SineByQuarters(n, 0);
}

int32_t GrCosDegrees(int32_t n) {
    return SineByQuarters(n, 1);
}

int32_t GrAtanSearch(int32_t low, int32_t high, int32_t ratio) {
    // Bounds outside 0 .. 450 would read past the table; with both inside, every probe is
    // below 450 whenever the bounds are two or more apart.
    low = std::clamp(low, 0, kGrTangentEntries);
    high = std::clamp(high, 0, kGrTangentEntries);
    for (;;) {
        if (high - low < 2 && low - high < 2)
            return low;
        int32_t q3 = (low + 3 * high) >> 2;
        int32_t mid = (low + high) >> 1;
        int32_t q1 = (3 * low + high) >> 2;
        if (ratio > kTangentTable[q3]) {
            low = q3;
        } else if (ratio > kTangentTable[mid]) {
            low = mid;
            high = q3;
        } else if (ratio > kTangentTable[q1]) {
            low = q1;
            high = mid;
        } else {
            high = q1;
        }
    }
}

int32_t GrVectorAngle(int32_t x, int32_t y) {
    int32_t sx = static_cast<int16_t>(x);
    int32_t sy = static_cast<int16_t>(y);
    if (sy == 0)
        return sx < 0 ? 180 : 0;
    if (sx == 0)
        return sy < 0 ? -90 : 90;
    int32_t base, a, b;
    if (sx > 0 && sy > 0) {
        base = 0, a = sx, b = sy;
    } else if (sx < 0 && sy > 0) {
        base = 90, a = sy, b = -sx;
    } else if (sx < 0) {
        base = -180, a = -sx, b = -sy;
    } else {
        base = -90, a = -sy, b = sx;
    }
    if (a == b)
        return base + 45;
    // Scale both lengths up for precision. A length of 32768 (from -32768) gives a factor of
    // 0, which would zero both lengths; they are then left as they are.
    int32_t factor = std::min(32767 / a, 32767 / b);
    if (factor > 0) {
        a *= factor;
        b *= factor;
    }
    int32_t tenths = a >= b ? GrAtanSearch(0, kGrTangentEntries, MulDiv(b, 32767, a))
                            : 900 - GrAtanSearch(0, kGrTangentEntries, MulDiv(a, 32767, b));
    return base + (tenths + 5) / 10;
}

int32_t GrScaleByFloat(float factor, int32_t value) {
    float product = static_cast<float>(value) * factor;
    // Out-of-range and NaN products have no integer value; they saturate (NaN gives 0).
    if (std::isnan(product))
        return 0;
    if (product >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (product <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(product);
}
