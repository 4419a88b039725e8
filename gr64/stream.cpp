// The page stream, the output channel's writes and the QORV record constructors.
#include "gr64/stream.h"

#include "common/base/byte_order.h"
#include "gr64/header.h"

#include <cstring>
#include <mutex>

namespace {

// Flags of the colour record.
constexpr BYTE kColorAlways = 0x01;
constexpr BYTE kColorHasBackground = 0x08; // the background colour follows the fill colour
constexpr BYTE kColorHasPen = 0x10;        // the pen colour follows
constexpr BYTE kColorUsage2 = 0x40;        // the colour state's usage is 2
constexpr BYTE kColorHostIcm = 0x80;       // the brush asks for host colour matching

// Flags of the brush record.
constexpr BYTE kBrushDeep = 0x01;    // 24 bits a pixel
constexpr BYTE kBrushHostIcm = 0x40; // host colour matching
constexpr BYTE kBrushPattern = 0x80; // a pattern, not a solid brush

// Flags of the image record's header bytes 2 and 3.
constexpr BYTE kImageNoPalette = 0x20;
constexpr BYTE kImageGray = 0x10;      // converted to 8-bit gray (format 2)
constexpr BYTE kImageEightBits = 0x02; // the 8-bit format
constexpr BYTE kImageBanding = 0x04;   // the device record is banding

// The limit for the whole spare list, counting chunks kept by earlier flushes.
constexpr int kSpareChunks = 4;

// Capacity comes from the pool block and not from `end`, because newChunk sets `end` by the size
// asked for and a reused chunk may be larger than that.
size_t roomOf(const StreamChunk* chunk) {
    return GrPoolSize(chunk) - sizeof(StreamChunk);
}

// The smallest kept chunk with room for `bytes`, taken off the spare list; null for none.
StreamChunk* takeSpare(PageStream* stream, uint64_t bytes) {
    // Holds the address of the link to the chosen chunk, so unlinking it needs no special case for
    // the list's head.
    StreamChunk** best = nullptr;
    for (StreamChunk** link = &stream->spare; *link; link = &(*link)->next)
        if (roomOf(*link) >= bytes && (!best || roomOf(*link) < roomOf(*best)))
            best = link;
    if (!best)
        return nullptr;
    StreamChunk* chunk = *best;
    *best = chunk->next;
    return chunk;
}

StreamChunk* newChunk(PageStream* stream, uint32_t n) {
    // Rounds up to whole units, at least one: an n of 0 or kChunkUnit gives 1 unit, kChunkUnit + 1
    // gives 2. The 64-bit type keeps the product from wrapping for a very large n.
    uint64_t units = n == 0 ? 1 : (uint64_t{n} - 1) / kChunkUnit + 1;
    uint64_t bytes = units * kChunkUnit;
    StreamChunk* chunk = takeSpare(stream, bytes);
    if (!chunk)
        chunk = static_cast<StreamChunk*>(
            GrPoolAlloc(stream->pdev ? stream->pdev->pool : nullptr, sizeof(StreamChunk) + bytes));
    if (!chunk)
        return nullptr;
    // A kept chunk holds what a new one would: its end is set by the size asked for.
    chunk->next = nullptr;
    chunk->position = chunk->Data();
    chunk->end = chunk->Data() + bytes;
    return chunk;
}

// New pool memory is uninitialised and spare chunks still hold old records, so constructors clear
// their record before filling it; bytes they leave alone then go out as zero. A null passes
// through, which lets the caller test once.
BYTE* zeroed(BYTE* record, uint32_t n) {
    if (record)
        std::memset(record, 0, n);
    return record;
}

BYTE* fourByteRecord(PageStream* stream, BYTE type, BYTE parameter) {
    BYTE* r = zeroed(GrStreamReserve(stream, 4), 4);
    if (r) {
        r[0] = type;
        r[1] = parameter;
    }
    return r;
}

// Writes exactly three bytes, lowest first, so 0x123456 becomes 56 34 12. The top byte of the
// value is dropped, and the next colour can follow without a gap.
void putColor(BYTE* at, uint32_t color) {
    at[0] = static_cast<BYTE>(color);
    at[1] = static_cast<BYTE>(color >> 8);
    at[2] = static_cast<BYTE>(color >> 16);
}

} // namespace

// Only pointers are reset. Chunks still linked behind `first` would drop out of the stream's
// reach, so GrStreamFreeChunks has to run before this; the spare list is untouched. A new stream
// needs this call before its first reserve, which works through `tail`.
void GrStreamReset(PageStream* stream) {
    stream->first.next = nullptr;
    stream->first.position = stream->firstData;
    stream->first.end = stream->firstData + kChunkUnit;
    stream->head = &stream->first;
    stream->tail = &stream->first;
    stream->bufferedBytes = 0;
    stream->recordCount = 0;
}

// The room is one contiguous run inside a single chunk, with undefined contents. A later reserve
// may flush and so free or recycle that chunk, so a record must be filled before the next reserve.
BYTE* GrStreamReserve(PageStream* stream, uint32_t n) {
    StreamChunk* tail = stream->tail;
    // The comparison is strict: with 16 bytes left, a request for 15 fits and one for 16 moves to
    // a new chunk.
    if (!(tail && static_cast<size_t>(tail->end - tail->position) > n)) {
        // The limit is looked at only when a new chunk is needed, so the buffered amount can run
        // past it while the current chunk still has room.
        if (stream->bufferedBytes > kStreamFlushLimit && !GrStreamFlush(stream))
            return nullptr;
        StreamChunk* chunk = newChunk(stream, n);
        if (!chunk)
            return nullptr;
        // Goes through stream->tail and not the local `tail`: a flush just above has moved the
        // stream back to its first chunk and released the old one.
        stream->tail->next = chunk;
        stream->tail = chunk;
        tail = chunk;
    }
    BYTE* at = tail->position;
    tail->position += n;
    stream->bufferedBytes += n;
    // Counts reservations, so an image reserved in several pieces adds more than one.
    stream->recordCount += 1;
    return at;
}

void GrStreamFreeChunks(PageStream* stream) {
    // Chunks already on the spare list use up the limit first. With 3 kept and 4 to release, one
    // more is kept and three go back to the pool.
    int kept = 0;
    for (const StreamChunk* c = stream->spare; c; c = c->next)
        ++kept;
    StreamChunk* chunk = stream->first.next;
    while (chunk) {
        StreamChunk* next = chunk->next;
        if (kept < kSpareChunks) {
            chunk->next = stream->spare;
            stream->spare = chunk;
            ++kept;
        } else {
            GrPoolFree(stream->pdev ? stream->pdev->pool : nullptr, chunk);
        }
        chunk = next;
    }
    stream->first.next = nullptr;
    stream->tail = &stream->first;
}

int GrStreamSendChunks(PageStream* stream) {
    const Pdev* pdev = stream->pdev;
    // On page 1 in raw mode nothing is written, yet success is reported, so GrStreamFlush goes on
    // to discard the buffered records.
    if (pdev && pdev->rawMode && pdev->pageNumber == 1)
        return 1;
    for (StreamChunk* c = stream->head; c; c = c->next) {
        // The first chunk keeps its bytes in the stream's own firstData, while the others carry
        // theirs behind the chunk header. If a large first record skipped the first chunk, that
        // chunk still goes out as a header of length 0.
        BYTE* data = c == &stream->first ? stream->firstData : c->Data();
        auto length = static_cast<uint32_t>(c->position - data);
        if (!GrWriteBlockHeader(stream, kBlockStreamData, length) ||
            !GrChannelWrite(stream, data, length))
            return 0;
    }
    return 1;
}

int GrStreamFlush(PageStream* stream) {
    if (stream->bufferedBytes == 0)
        return 1;
    int sent = GrStreamSendChunks(stream);
    // Runs after a failed send too, so the records are dropped and not sent again. The chunks must
    // be released before the reset, which clears the link they are reached through.
    GrStreamFreeChunks(stream);
    GrStreamReset(stream);
    return sent;
}

int GrChannelWrite(PageStream* stream, const void* bytes, uint32_t count) {
    if (!stream->outputModule || !stream->write)
        return 1;
    const auto* at = static_cast<const BYTE*>(bytes);
    // With the 4096-byte limit, 10000 bytes go out as 4096, 4096 and 1808. A failure stops the
    // loop at once, but the pieces before it have already reached the channel. A count of 0 writes
    // nothing and succeeds.
    while (count > 0) {
        DWORD piece = count < kChannelPiece ? count : kChannelPiece;
        DWORD written = 0;
        if (!stream->write(stream->channel, at, piece, &written) || written != piece) {
            if (stream->pdev)
                stream->pdev->state |= kPdevAborted;
            return 0;
        }
        at += piece;
        count -= piece;
    }
    return 1;
}

int GrWriteBlockHeader(PageStream* stream, BYTE type, uint32_t length) {
    // The type is in byte 0, bytes 1 to 3 are zero, and the length in bytes 4 to 7 covers only the
    // data that follows, not the header itself.
    BYTE header[8] = {type, 0, 0, 0};
    StoreLe32(header + 4, length);
    return GrChannelWrite(stream, header, sizeof header);
}

// Runs the builder twice, first to measure and then to write the text behind an 8-byte header in
// one pool block, which goes out in a single GrChannelWrite. The builder is called with
// GrHeaderLock held, so it must not take that lock itself.
int GrSendCommandGroup(PageStream* stream, SettingsContext* settings, BYTE blockType,
                       GrGroupBuilder builder) {
    // Both passes see the same settings and localized texts: the texts are written by
    // escapes under the same lock.
    std::lock_guard<std::mutex> lock(GrHeaderLock());
    int size = 0;
    if (builder(settings, 0, nullptr, &size) < 0 || size < 0)
        return 0;
    GrPool* pool = stream->pdev ? stream->pdev->pool : nullptr;
    // A stream without a device record has no pool, so the allocation gives null and the group
    // fails.
    auto* block = static_cast<BYTE*>(GrPoolAlloc(pool, 8 + static_cast<size_t>(size) + 4));
    if (!block)
        return 0;
    std::memset(block, 0, 8);
    block[0] = blockType;
    StoreLe32(block + 4, static_cast<uint32_t>(size));
    int written = 0;
    int result = 0;
    // The extra byte of capacity is for the terminating zero, which is neither counted nor sent: a
    // text of 100 bytes gets capacity 101 and sends 108 bytes. The header already states the
    // measured size, so a second pass of another length is refused.
    if (builder(settings, size + 1, reinterpret_cast<char*>(block + 8), &written) >= 0 &&
        written == size)
        result = GrChannelWrite(stream, block, 8 + static_cast<uint32_t>(size));
    GrPoolFree(pool, block);
    return result;
}

int GrSendJobStartGroup(PageStream* stream, SettingsContext* settings) {
    return GrSendCommandGroup(stream, settings, kBlockJobStart, GrBuildJobStartText);
}

int GrSendPageStartGroup(PageStream* stream, SettingsContext* settings) {
    // The page mark is a bare header with length 0, and it goes out only when the text block
    // before it succeeded.
    return GrSendCommandGroup(stream, settings, kBlockPageStart, GrBuildPageStartText) &&
           GrWriteBlockHeader(stream, kBlockPageMark, 0);
}

int GrSendPageEndGroup(PageStream* stream, SettingsContext* settings) {
    return GrSendCommandGroup(stream, settings, kBlockPageEnd, GrBuildPageEndText);
}

BYTE* GrRecPageBegin(PageStream* stream, uint32_t width, uint32_t height, uint16_t xDpi,
                     uint16_t yDpi) {
    BYTE* r = zeroed(GrStreamReserve(stream, 16), 16);
    if (r) {
        r[0] = kRecPageBegin;
        StoreLe32(r + 4, width);
        StoreLe32(r + 8, height);
        StoreLe16(r + 12, xDpi);
        StoreLe16(r + 14, yDpi);
    }
    return r;
}

BYTE* GrRecPageEnd(PageStream* stream) {
    return fourByteRecord(stream, kRecPageEnd, 0);
}

BYTE* GrRecRop(PageStream* stream, BYTE rop3) {
    // A pattern copy (0xF0) is recorded as a source copy (0xCC); other codes pass unchanged.
    return fourByteRecord(stream, kRecRop, rop3 == 0xF0 ? 0xCC : rop3);
}

BYTE* GrRecBackMode(PageStream* stream, BYTE mode) {
    return fourByteRecord(stream, kRecBackMode, mode);
}

BYTE* GrRecLineStyle(PageStream* stream, uint16_t width, uint32_t dashMask, uint32_t dashUnit) {
    BYTE* r = zeroed(GrStreamReserve(stream, 8), 8);
    if (r) {
        r[0] = kRecLineStyle;
        // The dash unit has a single byte in the record, so it has to lie within 0 to 255.
        r[1] = static_cast<BYTE>(dashUnit);
        StoreLe16(r + 2, width);
        StoreLe32(r + 4, dashMask);
    }
    return r;
}

BYTE* GrRecDashPhase(PageStream* stream, BYTE phase) {
    return fourByteRecord(stream, kRecDashPhase, phase);
}

BYTE* GrRecLineCap(PageStream* stream, BYTE cap) {
    return fourByteRecord(stream, kRecLineCap, cap);
}

BYTE* GrRecLineJoin(PageStream* stream, BYTE join, uint32_t miterLimit) {
    BYTE* r = zeroed(GrStreamReserve(stream, 8), 8);
    if (r) {
        r[0] = kRecLineJoin;
        r[1] = join;
        StoreLe32(r + 4, miterLimit);
    }
    return r;
}

BYTE* GrRecClipReset(PageStream* stream) {
    return fourByteRecord(stream, kRecClipReset, 0);
}

BYTE* GrRecColor(PageStream* stream, const DrawColorState* colors) {
    bool background = colors->bkMode == 2;
    bool pen = colors->strokeAndFill != 0;
    uint32_t count = 1 + (background ? 1 : 0) + (pen ? 1 : 0);
    // Four header bytes plus three for each colour, rounded up to a multiple of 4: one colour
    // gives 8, two give 12, three give 16.
    uint32_t length = (3 * count + 7) & ~3u;
    BYTE* r = zeroed(GrStreamReserve(stream, length), length);
    if (!r)
        return nullptr;
    r[0] = kRecColor;
    r[1] = static_cast<BYTE>(length);
    // A reader needs these flags to find the colours, since absent ones leave no gap: the pen
    // colour starts at byte 7 without a background colour and at byte 10 with one.
    r[2] = static_cast<BYTE>(kColorAlways | (background ? kColorHasBackground : 0) |
                             (pen ? kColorHasPen : 0) | (colors->usage == 2 ? kColorUsage2 : 0) |
                             (colors->hostIcm ? kColorHostIcm : 0));
    BYTE* at = r + 4;
    putColor(at, colors->fgColour);
    at += 3;
    if (background) {
        putColor(at, colors->bgColour);
        at += 3;
    }
    if (pen)
        putColor(at, colors->penColour);
    return r;
}

BYTE* GrRecBrush(PageStream* stream, const RealizedBrush* brush) {
    uint32_t edge = brush->size;
    uint32_t count;
    bool deep = false;
    if (brush->kind == 0) {
        count = 0;
    } else if (brush->kind == 2 || (brush->kind == 3 && brush->bitsPerPixel == 1)) {
        // One bit a pixel: an edge of 8 gives 8 bytes and 16 gives 32. The 24-bit case below needs
        // 192 bytes for an edge of 8.
        count = edge * edge / 8;
    } else if (brush->kind == 3 && brush->bitsPerPixel == 24) {
        count = edge * edge * 3;
        deep = true;
    } else {
        return nullptr;
    }
    if (count > sizeof brush->pattern)
        return nullptr;
    // Six header bytes plus the pattern, rounded up to a multiple of 4: a count of 0 gives 8, 8
    // gives 16 and 192 gives 200.
    uint32_t length = (count + 9) & ~3u;
    BYTE* r = zeroed(GrStreamReserve(stream, length), length);
    if (!r)
        return nullptr;
    r[0] = kRecBrush;
    r[1] = static_cast<BYTE>((deep ? kBrushDeep : 0) | (brush->kind != 0 ? kBrushPattern : 0) |
                             (brush->hostIcm ? kBrushHostIcm : 0));
    r[2] = static_cast<BYTE>(edge == 16 || edge == 32 || edge == 64 ? edge : 0);
    r[3] = 1;
    StoreLe16(r + 4, static_cast<uint16_t>(count));
    if (count)
        std::memcpy(r + 6, brush->pattern, count);
    // For a solid brush this points at the record's two padding bytes, so a non-null answer does
    // not mean there is a pattern.
    return r + 6;
}

BYTE* GrRecRectFill(PageStream* stream, const RECTL* rect, const RECTL* rect2, BYTE operation) {
    // Eight header bytes and 16 for each rectangle. Operations 5 and 6 carry one rectangle, the
    // others two.
    uint32_t length = operation == 5 || operation == 6 ? 24 : 40;
    BYTE* r = zeroed(GrStreamReserve(stream, length), length);
    if (!r)
        return nullptr;
    r[0] = kRecRect;
    r[2] = operation;
    StoreLe32(r + 4, length);
    auto putRect = [](BYTE* at, const RECTL& rc) {
        StoreLe32(at, static_cast<uint32_t>(rc.left));
        StoreLe32(at + 4, static_cast<uint32_t>(rc.top));
        StoreLe32(at + 8, static_cast<uint32_t>(rc.right));
        StoreLe32(at + 12, static_cast<uint32_t>(rc.bottom));
    };
    putRect(r + 8, *rect);
    // The two-rectangle form must fill both places, so without a second rectangle the first is
    // repeated.
    if (length == 40)
        putRect(r + 24, rect2 ? *rect2 : *rect);
    return r;
}

namespace {

// The grey of `n` pixels of blue, green, red.
inline void grayOf(const BYTE* bgr, BYTE* out, uint64_t n) {
    // The weights add up to 1024, so the shift by 10 scales back to a byte: white stays 255 and
    // pure red of 255 gives 76. The 32-bit sum cannot overflow.
    for (uint64_t i = 0; i < n; ++i)
        out[i] = static_cast<BYTE>(
            (306u * bgr[3 * i + 2] + 601u * bgr[3 * i + 1] + 117u * bgr[3 * i]) >> 10);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loop built for processors with AVX2, whose byte shuffles take the pixels' three-byte
// steps apart several times as fast as the baseline's instructions: a photo printed in grey
// spends a tenth of its time here otherwise.
__attribute__((target("avx2"))) void grayOfAvx2(const BYTE* bgr, BYTE* out, uint64_t n) {
    grayOf(bgr, out, n);
}
#endif

void grayPixels(const BYTE* bgr, BYTE* out, uint64_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is asked once, on the first call. Both paths run the same integer arithmetic,
    // so the choice does not change the output.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        grayOfAvx2(bgr, out, n);
        return;
    }
#endif
    grayOf(bgr, out, n);
}

// The bytes of an image record in order: header, palette, rows, zero padding; handed out in
// pieces so that the rows of a large image can be reserved in several steps.
class ImageBytes {
  public:
    // Keeps pointers and a reference and copies nothing, so the header, the palette and the image
    // description must outlive this object.
    ImageBytes(const BYTE* header, const BYTE* palette, uint32_t paletteBytes,
               const GrImageInput& image, uint32_t rowBytes, uint32_t sourceRowBytes, bool gray)
        : header_(header), palette_(palette), paletteBytes_(paletteBytes), image_(image),
          rowBytes_(rowBytes), sourceRowBytes_(sourceRowBytes), gray_(gray) {}

    // `at_` carries over between calls, and each turn of the loop copies at most one region or one
    // row. A call may therefore begin or end anywhere, even in the middle of a row.
    void Copy(BYTE* out, uint64_t n) {
        while (n > 0) {
            uint64_t done;
            if (at_ < 56) {
                done = std::min<uint64_t>(n, 56 - at_);
                std::memcpy(out, header_ + at_, done);
            } else if (at_ < 56 + paletteBytes_) {
                uint64_t off = at_ - 56;
                done = std::min<uint64_t>(n, paletteBytes_ - off);
                std::memcpy(out, palette_ + off, done);
            } else if (at_ < rowsEnd()) {
                uint64_t off = at_ - 56 - paletteBytes_;
                uint64_t row = off / rowBytes_, col = off % rowBytes_;
                done = std::min<uint64_t>(n, rowBytes_ - col);
                // The row number is made signed before the multiplication because a bottom-up
                // image has a negative rowStep.
                const BYTE* src = image_.bits + static_cast<int64_t>(row) * image_.rowStep;
                if (gray_) {
                    grayRun(src, col, out, done);
                } else {
                    std::memcpy(out, src + col,
                                std::min<uint64_t>(
                                    done, sourceRowBytes_ > col ? sourceRowBytes_ - col : 0));
                }
            } else {
                done = n;
                std::memset(out, 0, done);
            }
            out += done;
            at_ += done;
            n -= done;
        }
    }

  private:
    uint64_t rowsEnd() const { return 56 + paletteBytes_ + uint64_t{image_.rows} * rowBytes_; }
    // The grey of pixels col .. col + n - 1 of a row of blue, green, red; zero past its end.
    void grayRun(const BYTE* src, uint64_t col, BYTE* out, uint64_t n) const {
        uint64_t width = image_.sourceWidth;
        // Limits the conversion to real pixels. A row of 10 pixels takes 12 bytes, so a request
        // for columns 8 to 11 converts two pixels and clears two bytes.
        uint64_t inside = col < width ? std::min(n, width - col) : 0;
        grayPixels(src + 3 * col, out, inside);
        std::memset(out + inside, 0, n - inside);
    }

    const BYTE* header_;
    const BYTE* palette_;
    uint32_t paletteBytes_;
    const GrImageInput& image_;
    uint32_t rowBytes_;
    uint32_t sourceRowBytes_;
    bool gray_;
    uint64_t at_ = 0;
};

BYTE* buildImage(Pdev* pdev, const GrImageInput& image, bool simple) {
    uint32_t depth = image.format & 0xF;
    uint32_t bits = depth == 0 ? 1 : depth == 1 ? 4 : depth == 2 ? 8 : 24;
    uint32_t paletteBytes = depth == 0 ? 6 : depth == 1 ? 48 : depth == 2 ? 768 : 0;
    if (!image.palette)
        paletteBytes = 0;
    // The comparison takes the whole format value, so a 24-bit image with any higher format bit
    // set is not converted.
    bool gray = !simple && image.format == 4 && (pdev->machineColor == 0 || pdev->dmColor == 1);
    // Rows are padded to 4 bytes: 10 pixels of 24 bits need 30 bytes and take 32. In grey the same
    // row takes 12, one byte a pixel plus padding.
    uint64_t sourceRowBytes = (uint64_t{image.sourceWidth} * bits + 31) / 32 * 4;
    uint64_t rowBytes = gray ? (uint64_t{image.sourceWidth} + 3) & ~uint64_t{3} : sourceRowBytes;
    if (gray)
        paletteBytes = 0;
    if (rowBytes == 0 || !image.bits)
        return nullptr;
    uint64_t length = (56 + paletteBytes + uint64_t{image.rows} * rowBytes + 3) & ~uint64_t{3};
    // Tested in 64 bits before the casts below narrow both values to 32 bits. The record's own
    // length field must hold the total as well.
    if (length > 0x7FFFFFFF || rowBytes > 0x7FFFFFFF)
        return nullptr;

    BYTE header[56] = {};
    header[0] = kRecImage;
    header[1] = static_cast<BYTE>(image.format >> 16);
    header[2] = static_cast<BYTE>(gray ? kImageNoPalette | kImageGray | kImageEightBits
                                       : (image.format & 0xFF) |
                                             (paletteBytes == 0 ? kImageNoPalette : 0u));
    header[3] =
        static_cast<BYTE>(((image.format >> 8) & 0xFF) | (pdev->banding ? kImageBanding : 0));
    StoreLe32(header + 4, static_cast<uint32_t>(length));
    // Twelve 4-byte fields follow the first 8 bytes, which makes the 56 that ImageBytes::Copy
    // counts on; adding a field means changing every 56. The third and fourth are the right and
    // bottom edges, left + width and top + height.
    const int32_t fields[] = {image.x,
                              image.y,
                              image.x + image.width,
                              image.y + image.height,
                              image.sourceX,
                              image.sourceY,
                              static_cast<int32_t>(image.sourceWidth),
                              static_cast<int32_t>(image.rows),
                              image.x,
                              image.y,
                              image.width,
                              image.height};
    for (size_t i = 0; i < std::size(fields); ++i)
        StoreLe32(header + 8 + 4 * i, static_cast<uint32_t>(fields[i]));

    ImageBytes bytes(header, image.palette, paletteBytes, image, static_cast<uint32_t>(rowBytes),
                     static_cast<uint32_t>(sourceRowBytes), gray);
    PageStream* stream = &pdev->stream;
    if (simple) {
        // One reservation for the whole record keeps it contiguous in memory, whatever its size.
        BYTE* r = GrStreamReserve(stream, static_cast<uint32_t>(length));
        if (r)
            bytes.Copy(r, length);
        return r;
    }
    // Header and palette first (with the first two bytes of the first row for a 1-bit image
    // with a palette, so that what follows stays 4-byte aligned), then the rows in pieces.
    uint32_t first = 56 + paletteBytes + (paletteBytes == 6 ? 2 : 0);
    if (first > length)
        first = static_cast<uint32_t>(length);
    // For a 1-bit image with a palette this is 56 + 6 + 2 = 64 bytes. The two borrowed row bytes
    // shift the later pieces, so these no longer start on row boundaries; the running position in
    // ImageBytes takes care of that.
    BYTE* record = GrStreamReserve(stream, first);
    if (!record)
        return nullptr;
    bytes.Copy(record, first);
    uint64_t left = length - first;
    // As many whole rows as fit the flush limit, or one when a single row is larger. Each piece is
    // filled before the next reserve, which may send and release the earlier ones.
    uint64_t rowsPerPiece = std::max<uint64_t>(1, kStreamFlushLimit / rowBytes);
    while (left > 0) {
        uint64_t piece = std::min(left, rowsPerPiece * rowBytes);
        BYTE* at = GrStreamReserve(stream, static_cast<uint32_t>(piece));
        if (!at)
            return nullptr;
        bytes.Copy(at, piece);
        left -= piece;
    }
    return record;
}

} // namespace

BYTE* GrRecImage(Pdev* pdev, const GrImageInput& image) {
    // Any of these settings selects the simple form, which never converts to grey.
    if (pdev->printMethod == 5 || pdev->apiUse || pdev->settingsImage || pdev->printMethod7)
        return GrRecImageSimple(pdev, image);
    return buildImage(pdev, image, false);
}

BYTE* GrRecImageSimple(Pdev* pdev, const GrImageInput& image) {
    return buildImage(pdev, image, true);
}

int GrSendPenState(Pdev* pdev, const PenAttributes& pen) {
    PenCache& c = pdev->penCache;
    PageStream* s = &pdev->stream;
    // Unknown caps and joins become 0 before the comparison, so the cache holds what was really
    // sent and an unknown value after a 0 causes no new record.
    BYTE cap = pen.endCap == 1 || pen.endCap == 2 ? pen.endCap : 0;
    BYTE join = pen.join == 1 || pen.join == 2 ? pen.join : 0;
    bool all = !c.valid;
    // Values in one record are compared together, since a change in one resends them all. The
    // cache is updated only after its record was reserved, so a failed one is tried again on the
    // next call.
    if (all || c.width != pen.width || c.dashMask != pen.dashMask || c.dashUnit != pen.dashUnit) {
        if (!GrRecLineStyle(s, pen.width, pen.dashMask, pen.dashUnit))
            return 0;
        c.width = pen.width;
        c.dashMask = pen.dashMask;
        c.dashUnit = pen.dashUnit;
    }
    if (all || c.dashPhase != pen.dashPhase) {
        if (!GrRecDashPhase(s, pen.dashPhase))
            return 0;
        c.dashPhase = pen.dashPhase;
    }
    if (all || c.endCap != cap) {
        if (!GrRecLineCap(s, cap))
            return 0;
        c.endCap = cap;
    }
    if (all || c.join != join || c.miterLimit != pen.miterLimit) {
        if (!GrRecLineJoin(s, join, pen.miterLimit))
            return 0;
        c.join = join;
        c.miterLimit = pen.miterLimit;
    }
    // Set only after all four groups have gone through. If the first send fails partway, the flag
    // stays clear and the next call sends everything again.
    c.valid = 1;
    return 1;
}

BYTE GrMixToRop3(uint32_t mix) {
    // Indexed by the mix itself, from 1 to 16. Slot 0 is no valid mix and holds the same 0xCC that
    // values above 16 get; mix 13, the plain copy, gives 0xCC too.
    static const BYTE table[17] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                   0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};
    return mix < 17 ? table[mix] : 0xCC;
}
