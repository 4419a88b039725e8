// Internal to the platform stand-in: the raster operations that the graphics engine's drawing
// and the window system's screen share. A ROP3 works bit by bit on whole words, so the same
// code serves indices, 1-bit pixels and 0x00RRGGBB colours.
#pragma once

#include <cstdint>

// Bit i of the code is the result for pattern, source and destination bits (i >> 2, i >> 1,
// i) & 1.
inline uint32_t RasterRop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (code >> i & 1)
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}

inline bool RasterRopReadsSource(uint8_t code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}
inline bool RasterRopReadsPattern(uint8_t code) {
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}
inline bool RasterRopReadsDestination(uint8_t code) {
    return ((code >> 1) & 0x55) != (code & 0x55);
}
