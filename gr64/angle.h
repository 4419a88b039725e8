// Integer sines, cosines and vector angles for rotating glyph positions by a font's escapement.
#pragma once

#include <cstdint>

// Number of entries of the tangent table (tenths of a degree 0 .. 449).
constexpr int32_t kGrTangentEntries = 450;

// sin(n degrees) x 16384 and cos(n degrees) x 16384; any n, negative angles taken modulo 360.
int32_t GrSinDegrees(int32_t n);
int32_t GrCosDegrees(int32_t n);
// Angle of (x, y), each taken as a signed 16-bit value, in whole degrees -180 .. 180
// (0 along +x, 90 along +y).
int32_t GrVectorAngle(int32_t x, int32_t y);
// Tenth-of-a-degree index in [low, high] (clamped to 0 .. 450) whose tangent x 32767 lies just
// below ratio.
int32_t GrAtanSearch(int32_t low, int32_t high, int32_t ratio);
// value x factor in float arithmetic, truncated toward zero; saturates out of range, NaN is 0.
int32_t GrScaleByFloat(float factor, int32_t value);
