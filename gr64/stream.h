// The page stream of a device record: records reserved in place in chunks, sent to the output
// channel as stream-data blocks; the block records of the command groups; the constructors
// of the QORV records and the pen-attribute writer.
#pragma once

#include "gr64/gr_pdev.h"

// Block types of what the channel receives.
enum : BYTE {
    kBlockPageMark = 240,
    kBlockPageEnd = 241,
    kBlockJobStart = 243,
    kBlockPageStart = 244,
    kBlockStreamData = 245,
    kBlockSettingsImage = 247,
};

// Record types.
enum : BYTE {
    kRecRect = 16,
    kRecPathCurves = 17,
    kRecPathLines = 18,
    kRecClipSpans = 19,
    kRecImage = 32,
    kRecColor = 48,
    kRecRop = 49,
    kRecBackMode = 50,
    kRecLineStyle = 51,
    kRecDashPhase = 52,
    kRecLineCap = 53,
    kRecLineJoin = 54,
    kRecClipReset = 55,
    kRecBrush = 64,
    kRecPageBegin = 96,
    kRecPageEnd = 97,
};

// Empties the stream into its first chunk.
void GrStreamReset(PageStream* stream);
// Room for n bytes at the stream's end (flushing a full stream first); null on failure.
BYTE* GrStreamReserve(PageStream* stream, uint32_t n);
// Frees every chunk but the first; the first few freed are kept on the spare list instead.
void GrStreamFreeChunks(PageStream* stream);
// Writes every chunk as a data block; 0 when a write failed.
int GrStreamSendChunks(PageStream* stream);
// Sends the buffered records and empties the stream; 0 when a write failed.
int GrStreamFlush(PageStream* stream);
// Writes through the bound channel in pieces of at most 4096 bytes; a failed or short write
// sets the record's abort bit. Without a channel the bytes are dropped and the result is 1.
int GrChannelWrite(PageStream* stream, const void* bytes, uint32_t count);
// Writes an 8-byte block header.
int GrWriteBlockHeader(PageStream* stream, BYTE type, uint32_t length);

// A command-group builder: measures with capacity 0 or no buffer, else writes the text and
// its terminating zero within `capacity` bytes. Negative on failure.
using GrGroupBuilder = int (*)(SettingsContext* settings, int capacity, char* buffer, int* length);
// Writes a block of command texts the builder makes from the settings (job start, page start
// with its page mark, page end); 0 on failure.
int GrSendCommandGroup(PageStream* stream, SettingsContext* settings, BYTE blockType,
                       GrGroupBuilder builder);
int GrSendJobStartGroup(PageStream* stream, SettingsContext* settings);
int GrSendPageStartGroup(PageStream* stream, SettingsContext* settings);
int GrSendPageEndGroup(PageStream* stream, SettingsContext* settings);

// The attribute state the drawing code fills and record 48 carries; colours are 24-bit.
struct DrawColorState {
    uint8_t rop2;          // foreground mix
    int16_t bkMode;        // 1 transparent, 2 opaque: the background colour is sent
    uint32_t bgColour;     // background colour
    uint32_t fgColour;     // foreground (fill) colour
    uint32_t extra;        // 0xFFFFFF in a stroke-and-fill
    uint32_t penColour;    // the stroke colour of a stroke-and-fill
    int16_t strokeAndFill; // 1: the pen colour is sent
    int16_t usage;         // 0 fill, 1 stroke, 2 text, 3 stroke and fill, 4 image transfer
    uint32_t hostIcm;      // 1: colours managed by the host
};

// The pen of a line-drawing call.
struct PenAttributes {
    uint32_t dashUnit; // device units per bit of the dash mask
    uint8_t join;      // 0 round, 1 bevel, 2 miter
    uint8_t endCap;    // 0 round, 1 butt, 2 square
    uint16_t width;
    uint8_t dashPhase;
    uint32_t miterLimit; // 8.8 fixed point
    uint32_t dashMask;   // first element in bit 31
    uint32_t colour;
};

// Record writers: each appends its record to the stream and answers its start, null when
// there is no room.
BYTE* GrRecPageBegin(PageStream* stream, uint32_t width, uint32_t height, uint16_t xDpi,
                     uint16_t yDpi);
BYTE* GrRecPageEnd(PageStream* stream);
BYTE* GrRecRop(PageStream* stream, BYTE rop3);
BYTE* GrRecBackMode(PageStream* stream, BYTE mode);
BYTE* GrRecLineStyle(PageStream* stream, uint16_t width, uint32_t dashMask, uint32_t dashUnit);
BYTE* GrRecDashPhase(PageStream* stream, BYTE phase);
BYTE* GrRecLineCap(PageStream* stream, BYTE cap);
BYTE* GrRecLineJoin(PageStream* stream, BYTE join, uint32_t miterLimit);
BYTE* GrRecClipReset(PageStream* stream);
BYTE* GrRecColor(PageStream* stream, const DrawColorState* colors);
// The position of the pattern bytes in the record; null when the brush builds no record.
BYTE* GrRecBrush(PageStream* stream, const RealizedBrush* brush);
BYTE* GrRecRectFill(PageStream* stream, const RECTL* rect, const RECTL* rect2, BYTE operation);
// An image: `bits` rows of `sourceWidth` pixels from (sourceX, sourceY), `rowStep` bytes
// apart (negative: bottom-up), drawn at (x, y) in width x height.
struct GrImageInput {
    int32_t x, y, width, height;
    int32_t sourceX, sourceY;
    uint32_t sourceWidth, rows;
    uint32_t format;
    const BYTE* bits;
    int32_t rowStep;
    const BYTE* palette;
};
// Record 64 of an image, grey where the colour settings ask for it (the simple form never);
// null for an empty or oversized image or no room.
BYTE* GrRecImage(Pdev* pdev, const GrImageInput& image);
BYTE* GrRecImageSimple(Pdev* pdev, const GrImageInput& image);

// Sends the pen's line style, dash phase, cap and join where they differ from the last sent;
// 0 on failure.
int GrSendPenState(Pdev* pdev, const PenAttributes& pen);
// The raster operation of a foreground mix (R2_*); 0xCC for an unknown one.
BYTE GrMixToRop3(uint32_t mix);
