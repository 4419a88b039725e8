// The job-stream decoder: blocks {u8 type, 3 bytes, u32 length, data} and, inside the
// stream-data blocks, little-endian records that start on 4-byte boundaries.
#include "host/decode/job_decode.h"
#include "host/decode/text_decode.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// These readers take just a pointer and so cannot check bounds: before each call the code must
// know that 2 or 4 bytes are there.
constexpr auto* u16 = &JobLe16;
constexpr auto* u32 = &JobLe32;
constexpr auto* i32 = &JobLe32s;

constexpr auto* format = &JobFormat;

std::string at(size_t offset) {
    return format("0x%08zx  ", offset);
}

// A null answer makes Run report damage, so this list decides which blocks are accepted. A type
// added here also needs a branch in Run that consumes its data, or the data would be taken for the
// next block header.
const char* blockName(uint8_t type) {
    switch (type) {
    case 240:
        return "page mark";
    case 241:
        return "page end";
    case 243:
        return "job start";
    case 244:
        return "page start";
    case 245:
        return "stream data";
    case 247:
        return "settings image";
    default:
        return nullptr;
    }
}

// The length carries three answers. Zero is damage, with the cause in why; a length above the
// bytes offered asks for that many bytes and another call; otherwise the record is whole and text
// is its listing.
struct Record {
    uint32_t length; // 0: damaged
    std::string text;
    std::string why;
};

Record bad(const std::string& why) {
    return {0, {}, why};
}

// The size and fields of the record at p (avail bytes there, at least 4).
Record record(const uint8_t* p, size_t avail, TextPageState* text) {
    uint8_t type = p[0];
    auto need = [&](uint32_t n) { return n <= avail; };
    // Answers 8 while the length field itself is not yet in hand. Each minimum passed in is above
    // 8, so callers can take 8 as that sign and not as a real length. A length that is no multiple
    // of 4 is refused because the next record would start off its boundary.
    auto lengthAt4 = [&](uint32_t min) -> Record {
        if (!need(8))
            return {8, {}, {}};
        uint32_t n = u32(p + 4);
        if (n < min || n % 4)
            return bad(format("record %u: length %u", type, n));
        return {n, {}, {}};
    };
    switch (type) {
    case 96:
        if (!need(16))
            return {16, {}, {}};
        text->Clear();
        return {16,
                format("page begin: %u x %u dots, %u x %u dpi", u32(p + 4), u32(p + 8), u16(p + 12),
                       u16(p + 14)),
                {}};
    case 97:
        text->Clear();
        return {4, "page end", {}};
    case 49:
        return {4, format("raster operation 0x%02X", p[1]), {}};
    case 50:
        if (p[1] != 1 && p[1] != 2)
            return bad(format("background mode %u", p[1]));
        return {4, p[1] == 1 ? "background transparent" : "background opaque", {}};
    case 51:
        if (!need(8))
            return {8, {}, {}};
        return {8,
                format("line style: width %u, dash mask 0x%08X, dash unit %u", u16(p + 2),
                       u32(p + 4), p[1]),
                {}};
    case 52:
        return {4, format("dash phase %u", p[1]), {}};
    case 53:
        if (p[1] > 2)
            return bad(format("line cap %u", p[1]));
        return {4, format("line cap %s", p[1] == 0 ? "round" : p[1] == 1 ? "butt" : "square"), {}};
    case 54:
        if (!need(8))
            return {8, {}, {}};
        if (p[1] > 2)
            return bad(format("line join %u", p[1]));
        return {8,
                format("line join %s, miter limit %u",
                       p[1] == 0   ? "round"
                       : p[1] == 1 ? "bevel"
                                   : "miter",
                       u32(p + 4)),
                {}};
    case 55:
        return {4, "clip reset", {}};
    case 48: {
        // Four header bytes and 3 per colour, rounded up to 4: flags 0x19 mean three colours, 9 +
        // 7 = 16, and flag 0x01 alone gives 3 + 7 = 10, cut down to 8. The length byte must agree
        // with the flags.
        uint32_t colours = 1 + (p[2] & 0x08 ? 1 : 0) + (p[2] & 0x10 ? 1 : 0);
        uint32_t n = (3 * colours + 7) & ~3u;
        if (!(p[2] & 0x01) || p[1] != n)
            return bad(format("colour: length %u, flags 0x%02X", p[1], p[2]));
        if (!need(n))
            return {n, {}, {}};
        std::string text = format("colour 0x%06X", u32(p + 4) & 0xFFFFFF);
        const char* names[] = {"background", "pen"};
        // The extra colours are packed from byte 7 on, and k moves only past one that is present,
        // so a pen without a background also starts at 7. The lowest byte comes first: 11 22 33
        // reads as 0x332211.
        size_t k = 7;
        for (int c = 0; c < 2; ++c)
            if (p[2] & (c == 0 ? 0x08 : 0x10)) {
                text += format(", %s 0x%06X", names[c], (p[k] | p[k + 1] << 8 | p[k + 2] << 16));
                k += 3;
            }
        return {n, text, {}};
    }
    case 64: {
        if (!need(8))
            return {8, {}, {}};
        uint32_t count = u16(p + 4);
        uint32_t edge = p[2];
        // The pattern starts at byte 6, so this is count + 6 rounded up to 4: 32 pattern bytes
        // make 38, stored as 40, and a solid brush takes 8.
        uint32_t n = (count + 9) & ~3u;
        bool pattern = p[1] & 0x80;
        // With an edge of 16, a 24-bit pattern needs 16 * 16 * 3 = 768 bytes and a 1-bit one 16 *
        // 16 / 8 = 32.
        uint32_t expected = !pattern ? 0 : (p[1] & 0x01) ? edge * edge * 3 : edge * edge / 8;
        if ((edge != 0 && edge != 16 && edge != 32 && edge != 64) || count != expected)
            return bad(format("brush: edge %u, %u pattern bytes", edge, count));
        return {n,
                pattern ? format("brush: %u x %u pattern, %u bits", edge, edge,
                                 (p[1] & 0x01) ? 24u : 1u)
                        : std::string("brush: solid"),
                {}};
    }
    case 16: {
        Record r = lengthAt4(24);
        if (r.length == 0 || r.length == 8)
            return r;
        bool shortForm = p[2] == 5 || p[2] == 6;
        if (r.length != (shortForm ? 24u : 40u))
            return bad(format("rectangle: operation %u, length %u", p[2], r.length));
        if (!need(r.length))
            return r;
        r.text = format("rectangle (operation %u): %d, %d - %d, %d", p[2], i32(p + 8), i32(p + 12),
                        i32(p + 16), i32(p + 20));
        return r;
    }
    case 32: {
        if (!need(56))
            return {56, {}, {}};
        uint32_t n = u32(p + 4);
        uint32_t depth = p[2] & 0x0F;
        bool gray = p[2] & 0x10;
        bool palette = !(p[2] & 0x20);
        uint32_t bits = depth == 0 ? 1 : depth == 1 ? 4 : depth == 2 ? 8 : 24;
        // Three bytes per entry, for 2, 16 or 256 entries. A clear 0x20 flag announces the
        // palette, yet at 24 bits it has no bytes.
        uint32_t paletteBytes = !palette     ? 0
                                : depth == 0 ? 6
                                : depth == 1 ? 48
                                : depth == 2 ? 768
                                             : 0;
        uint64_t width = u32(p + 32), rows = u32(p + 36);
        // Rows are padded to 4 bytes: 10 pixels take 12 bytes in gray, 4 at 1 bit and 32 at 24
        // bits. Two such 1-bit rows with their palette give 56 + 6 + 8 = 70, rounded to 72, and
        // the record's length must be just that.
        uint64_t rowBytes = gray ? (width + 3) & ~uint64_t{3} : (width * bits + 31) / 32 * 4;
        uint64_t expected = (56 + paletteBytes + rows * rowBytes + 3) & ~uint64_t{3};
        if (rowBytes == 0 || expected != n)
            return bad(format("image: length %u, %llu rows of %llu bytes", n,
                              static_cast<unsigned long long>(rows),
                              static_cast<unsigned long long>(rowBytes)));
        return {n,
                format("image: %d, %d - %d, %d from %llu x %llu pixels, %u bits%s%s", i32(p + 8),
                       i32(p + 12), i32(p + 16), i32(p + 20),
                       static_cast<unsigned long long>(width),
                       static_cast<unsigned long long>(rows), gray ? 8u : bits,
                       gray ? ", gray" : "", palette && paletteBytes ? ", palette" : ""),
                {}};
    }
    case 17:
    case 18: {
        Record r = lengthAt4(28);
        if (r.length == 0 || r.length == 8 || !need(r.length))
            return r;
        PathSummary path;
        std::string why = ReadPath(p, r.length, &path);
        if (!why.empty())
            return bad(why);
        static const char* operations[] = {"stroke",
                                           "fill alternate",
                                           "fill winding",
                                           "stroke and fill alternate",
                                           "stroke and fill winding",
                                           "clip"};
        // ReadPath has already refused operations 6 and 7, which keeps the index inside the six
        // names.
        r.text = format("path of %s (%s%s%s): %d, %d - %d, %d, %zu subpath%s, %u lines, %u curves",
                        type == 17 ? "curves" : "lines", operations[p[2] & 7],
                        (p[2] & 0x08) ? ", closed" : "", (p[2] & 0x10) ? ", several" : "",
                        i32(p + 8), i32(p + 12), i32(p + 16), i32(p + 20), path.subpaths.size(),
                        path.subpaths.size() == 1 ? "" : "s", path.lines, path.curves);
        return r;
    }
    case 19: {
        Record r = lengthAt4(24);
        if (r.length == 0 || r.length == 8 || !need(r.length))
            return r;
        SpanList spans;
        std::string why = ReadSpans(p, r.length, &spans);
        if (!why.empty())
            return bad(why);
        const char* place = (p[2] & 0x0E) == 0x0A   ? "only"
                            : (p[2] & 0x0E) == 0x02 ? "first"
                            : (p[2] & 0x0E) == 0x04 ? "further"
                                                    : "last";
        r.text = format("clip spans (%s%s): %d, %d - %d, %d, %zu spans", place,
                        (p[2] & 0x10) ? ", wide" : "", i32(p + 8), i32(p + 12), i32(p + 16),
                        i32(p + 20), spans.spans.size());
        return r;
    }
    case 80:
    case 86:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 87: {
        Record r;
        if (type == 80 || type == 86) {
            if (!need(16))
                return {16, {}, {}};
            // These two types keep a 16-bit length at byte 14, where the other text records have
            // 32 bits at byte 4; hence the 16 bytes needed first.
            uint32_t n = u16(p + 14);
            if (n < (type == 80 ? 28u : 36u) || n % 4)
                return bad(format("font select: length %u", n));
            r.length = n;
        } else {
            r = lengthAt4(type == 83 || type == 87 ? 64 : type == 84 ? 28 : 36);
            if (r.length == 0 || r.length == 8)
                return r;
        }
        if (!need(r.length))
            return r;
        // Called only for a whole record, because it works on the page state; an empty text means
        // refusal, with the cause in r.why.
        r.text = DescribeTextRecord(p, r.length, text, &r.why);
        if (r.text.empty())
            return bad(r.why);
        return r;
    }
    default:
        return bad(format("unknown record type %u", type));
    }
}

} // namespace

std::string JobFormat(const char* fmt, ...) {
    char text[320];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// An empty answer means the path was read; p must hold length bytes. The operation, 0 to 5, sits
// in the low three bits, 0x08 and 0x10 are flags, and a set bit above them is refused. Only type
// 17 may contain curves.
std::string ReadPath(const uint8_t* p, uint32_t length, PathSummary* out) {
    *out = {};
    if (length < 28 || length % 4)
        return format("path: length %u", length);
    if ((p[2] & 7) > 5 || (p[2] & 0xE0))
        return format("path: operation byte 0x%02X", p[2]);
    return ReadSubpaths(p, 28, length, p[0] == 17, u32(p + 24), out);
}

// Reads a run of subpaths from at to length, each a 12-byte head of segment count and start point
// followed by its segments. On an error out keeps the subpaths read before it, so it is of use
// only with an empty answer.
std::string ReadSubpaths(const uint8_t* p, uint32_t at, uint32_t length, bool curves,
                         uint32_t sizeFigure, PathSummary* out) {
    *out = {};
    // Every part is a multiple of 4 bytes, so the subpaths fill the data exactly.
    while (at < length) {
        if (length - at < 12)
            return format("path: %u bytes after its subpaths", length - at);
        uint32_t segments = u32(p + at);
        PathSummary::Subpath sub;
        sub.start = {i32(p + at + 4), i32(p + at + 8)};
        at += 12;
        // The count is not used to reserve memory; one that promises more segments than the data
        // holds ends at the check of the bytes left.
        for (uint32_t k = 0; k < segments; ++k) {
            if (length - at < 12)
                return format("path: subpath %zu ends inside segment %u", out->subpaths.size(), k);
            uint32_t kind = u32(p + at);
            if (kind == 0) {
                sub.segments.push_back({false, {{i32(p + at + 4), i32(p + at + 8)}, {}, {}}});
                at += 12;
                out->lines += 1;
            } else if (kind == 1 && curves) {
                if (length - at < 28)
                    return format("path: curve cut off in subpath %zu", out->subpaths.size());
                PathSummary::Segment c{true, {}};
                for (int q = 0; q < 3; ++q)
                    c.points[q] = {i32(p + at + 4 + 8 * q), i32(p + at + 8 + 8 * q)};
                sub.segments.push_back(c);
                at += 28;
                out->curves += 1;
            } else {
                return format("path: segment kind %u in a path of %s", kind,
                              curves ? "curves" : "lines");
            }
        }
        out->subpaths.push_back(std::move(sub));
    }
    if (out->subpaths.empty())
        return "path without subpaths";
    // Counts 4-byte units: a line is 12 bytes or 3, a curve 28 or 7, a subpath's head 3, and one
    // more is added when there are several subpaths. A square of four lines gives 12 + 3 = 15, two
    // of them 24 + 6 + 1 = 31.
    uint64_t figure = 3 * uint64_t{out->lines} + 7 * uint64_t{out->curves} +
                      3 * uint64_t{out->subpaths.size()} + (out->subpaths.size() > 1 ? 1 : 0);
    if (figure != sizeFigure)
        return format("path: size figure %u, counted %llu", sizeFigure,
                      static_cast<unsigned long long>(figure));
    return {};
}

// The length must be at least 24, which lengthAt4 sees to, because the subtraction below is
// unsigned.
std::string ReadSpans(const uint8_t* p, uint32_t length, SpanList* out) {
    *out = {};
    bool wide = p[2] & 0x10;
    uint8_t place = p[2] & 0x0E;
    if ((p[2] & ~0x1E) || (place != 0x02 && place != 0x04 && place != 0x0A && place != 0x0C))
        return format("clip spans: flags 0x%02X", p[2]);
    uint32_t size = wide ? 12 : 6;
    // The division drops the padding, and the next check recomputes the length to prove it: length
    // 44 with 6-byte spans gives 20 / 6 = 3, and 24 + 18 = 42 rounds up to 44. Length 28 gives no
    // span and 24, so it is refused.
    uint32_t count = (length - 24) / size;
    if (((24 + count * size + 3) & ~3u) != length || count > 2000)
        return format("clip spans: length %u", length);
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t* q = p + 24 + k * size;
        auto value = [&](int n) {
            // Narrow values are signed 16-bit: 0xFFFF must come out as -1, not 65535.
            return wide ? i32(q + 4 * n)
                        : static_cast<int32_t>(static_cast<int16_t>(u16(q + 2 * n)));
        };
        out->spans.push_back({value(0), value(1), value(2)});
    }
    return {};
}

namespace {

constexpr size_t kPiece = 64u << 10;
constexpr uint32_t kMaxRecord = 256u << 20;
constexpr char kIndent[] = "            ";

// A command group's text as listing lines, fed piece by piece: CR LF ends a line, bytes
// outside printable ASCII are shown as <XX>. A line is handed on in parts once it is a piece
// long, so that a text without line ends takes no more room than that.
class TextLines {
  public:
    explicit TextLines(JobSink& sink) : sink_(sink) {}
    void Feed(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            // A CR waits for the byte after it, even across two pieces, because only that byte
            // tells whether it ends the line. CR CR LF lists the first CR as <0D> and lets the
            // second end the line.
            if (cr_) {
                cr_ = false;
                if (p[i] == '\n') {
                    endLine();
                    continue;
                }
                line_ += "<0D>";
            }
            // The character < is itself listed as <3C>, so that a shown <XX> cannot be mistaken
            // for text in the stream.
            if (p[i] == '\r')
                cr_ = true;
            else if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '<')
                line_ += static_cast<char>(p[i]);
            else
                line_ += format("<%02X>", p[i]);
            if (line_.size() >= kPiece)
                handOn();
        }
    }
    // Needed once after the last byte: it settles a waiting CR and ends a line that has no CR LF
    // of its own, also one whose parts were all handed on already.
    void Finish() {
        if (cr_)
            line_ += "<0D>";
        cr_ = false;
        if (!line_.empty() || started_)
            endLine();
    }

  private:
    void handOn() {
        sink_.Text((started_ ? std::string() : kIndent) + line_);
        started_ = true;
        line_.clear();
    }
    void endLine() {
        if (!started_)
            hideSecret();
        line_ += "\n";
        handOn();
        started_ = false;
    }

    // A password the header hands the printer is listed as stars, never in the clear.
    void hideSecret() {
        // The line must start with the SET command, and the name before the first = must end in
        // PASSWORD; the size test keeps that word from reaching back into the command. @PJL SET
        // PASSWORD = 1234 keeps its first 20 characters and ends in eight stars, whatever the
        // value's length.
        static const std::string kSet = "@PJL SET ", kIs = " = ", kSecret = "PASSWORD";
        const size_t is = line_.find(kIs);
        if (line_.rfind(kSet, 0) != 0 || is == std::string::npos ||
            is < kSet.size() + kSecret.size() ||
            line_.compare(is - kSecret.size(), kSecret.size(), kSecret) != 0)
            return;
        const size_t value = is + kIs.size();
        // One closing space stays outside the stars. With an empty value it can put end before
        // value, and the test below then leaves the line alone.
        const size_t end = line_.back() == ' ' ? line_.size() - 1 : line_.size();
        if (end > value)
            line_.replace(value, end - value, "********");
    }

    JobSink& sink_;
    std::string line_;
    bool cr_ = false;
    bool started_ = false; // part of the line was handed on
};

// The decoder over a stream read in pieces.
class StreamDecoder {
  public:
    StreamDecoder(const JobRead& read, size_t size, JobSink& sink, JobDamage* damage)
        : read_(read), size_(size), sink_(sink), damage_(damage), piece_(std::min(kPiece, size)) {}

    // Each block method consumes its whole data, so pos_ stands at the next header when the loop
    // comes round. When one of them answers false, result_ already holds Damaged or Stopped.
    JobEnd Run() {
        while (pos_ < size_) {
            size_t i = pos_;
            if (size_ - i < 8)
                return fail(i, format("%zu bytes where a block header of 8 belongs", size_ - i));
            uint8_t header[8];
            if (!take(header, 8))
                return JobEnd::Stopped;
            uint8_t type = header[0];
            uint32_t n = u32(header + 4);
            const char* name = blockName(type);
            if (!name)
                return fail(i, format("unknown block type %u", type));
            if (n > size_ - i - 8)
                return fail(i, format("%s block of %u bytes, %zu left", name, n, size_ - i - 8));
            if (type == 240 && n != 0)
                return fail(i, format("page mark with %u bytes of data", n));
            // A record may run on from one stream-data block into the next, but not across a block
            // of another type; the damage is reported where the record began.
            if (type != 245 && !record_.empty())
                return fail(recordAt_, "record cut off by the next block");
            sink_.Text(at(i) + format("%s (%u)", name, type) +
                       (type == 240 ? std::string() : format(", %u bytes", n)) + "\n");
            bool more = true;
            if (type == 241 || type == 243 || type == 244)
                more = textBlock(n);
            else if (type == 245)
                more = recordBlock(n);
            else if (type == 247)
                more = settingsBlock(n);
            if (!more)
                return result_;
        }
        if (!record_.empty())
            return fail(recordAt_, "record cut off at the end of the stream");
        return JobEnd::Whole;
    }

  private:
    JobEnd fail(size_t offset, const std::string& why) {
        damage_->offset = offset;
        damage_->reason = why;
        result_ = JobEnd::Damaged;
        return result_;
    }

    // The next bytes of the stream, at most `most` and at least one, from the piece in hand
    // (read when it is used up); null when the reader gives out.
    const uint8_t* next(size_t most, size_t* got) {
        // Nothing else advances pos_, on which the offsets in the listing rest. The pointer
        // answered is good until the next call, which may refill the piece.
        if (used_ == filled_) {
            size_t want = std::min(kPiece, size_ - pos_);
            used_ = 0;
            filled_ = want ? read_(piece_.data(), want) : 0;
            if (filled_ == 0 || filled_ > want) {
                filled_ = 0;
                return nullptr;
            }
        }
        *got = std::min(most, filled_ - used_);
        const uint8_t* p = piece_.data() + used_;
        used_ += *got;
        pos_ += *got;
        return p;
    }

    bool take(uint8_t* out, size_t n) {
        while (n > 0) {
            size_t got = 0;
            const uint8_t* p = next(n, &got);
            if (!p)
                return false;
            std::memcpy(out, p, got);
            out += got;
            n -= got;
        }
        return true;
    }

    // The n bytes of a block's data, piece by piece, to `use` (which answers false to stop).
    template <typename Use> bool eachPiece(size_t n, Use use) {
        while (n > 0) {
            size_t at = pos_, got = 0;
            const uint8_t* p = next(n, &got);
            if (!p) {
                result_ = JobEnd::Stopped;
                return false;
            }
            if (!use(p, got, at))
                return false;
            n -= got;
        }
        return true;
    }

    bool textBlock(uint32_t n) {
        TextLines lines(sink_);
        bool whole = eachPiece(n, [&](const uint8_t* p, size_t got, size_t) {
            lines.Feed(p, got);
            return true;
        });
        // Runs even when the reader gave out, so that the text received so far is listed.
        lines.Finish();
        return whole;
    }

    bool settingsBlock(uint32_t n) {
        uint8_t head[72];
        // The two sizes lie at bytes 68 and 70, so 72 bytes are enough: 220 and 1000 are listed as
        // 1220, and a shorter block as 0. The rest is still read to reach the next header.
        size_t known = std::min<size_t>(n, sizeof head);
        if (!take(head, known)) {
            result_ = JobEnd::Stopped;
            return false;
        }
        if (!eachPiece(n - known, [](const uint8_t*, size_t, size_t) { return true; }))
            return false;
        sink_.Text(kIndent +
                   format("settings image: device mode of %u bytes",
                          n >= 72 ? u16(head + 68) + u16(head + 70) : 0) +
                   "\n");
        return true;
    }

    // Records: a record that continues past the piece (or the block) is gathered until it is
    // whole; the others are listed from the piece itself.
    bool recordBlock(uint32_t n) {
        return eachPiece(n, [&](const uint8_t* p, size_t got, size_t at) {
            while (got > 0) {
                if (record_.empty()) {
                    recordAt_ = at;
                    want_ = 4;
                    if (got >= 4) {
                        Record rec = record(p, got, &text_);
                        if (rec.length == 0) {
                            fail(at, rec.why);
                            return false;
                        }
                        if (rec.length <= got) {
                            if (!handOn(p, rec, at))
                                return false;
                            p += rec.length;
                            got -= rec.length;
                            at += rec.length;
                            continue;
                        }
                        if (!mayGather(p[0], rec.length))
                            return false;
                        want_ = rec.length;
                    }
                }
                // Gathering goes in stages. A path record of 100 bytes with 6 in hand first asks
                // for 8; once two more arrive its length field asks for 100, and the call after
                // that yields the text.
                size_t k = std::min(got, want_ - record_.size());
                record_.insert(record_.end(), p, p + k);
                p += k;
                got -= k;
                at += k;
                if (record_.size() < want_)
                    continue;
                Record rec = record(record_.data(), record_.size(), &text_);
                if (rec.length == 0) {
                    fail(recordAt_, rec.why);
                    return false;
                }
                if (rec.length > record_.size()) {
                    if (!mayGather(record_[0], rec.length))
                        return false;
                    want_ = rec.length;
                    continue;
                }
                if (!handOn(record_.data(), rec, recordAt_))
                    return false;
                record_.clear();
                if (record_.capacity() > kPiece)
                    std::vector<uint8_t>().swap(record_); // a large record's room goes with it
            }
            return true;
        });
    }

    // Whether the record at recordAt_ may be gathered whole: damage if it is longer than a
    // record may be.
    bool mayGather(uint8_t type, uint32_t length) {
        // A damaged length could otherwise keep record_ growing for up to 4 GiB of stream. Records
        // listed straight from the piece need no such test, being at most 64 KiB long.
        if (length <= kMaxRecord)
            return true;
        fail(recordAt_, format("record %u of %u bytes, more than the %u a record may have", type,
                               length, kMaxRecord));
        return false;
    }

    bool handOn(const uint8_t* r, const Record& rec, size_t offset) {
        // The listing line goes out before the raw record. A sink that refuses the record ends the
        // run as Stopped, not as damage.
        sink_.Text(at(offset) + format("  %3u ", r[0]) + rec.text + "\n");
        if (!sink_.Record(r, rec.length)) {
            result_ = JobEnd::Stopped;
            return false;
        }
        return true;
    }

    const JobRead& read_;
    const size_t size_;
    JobSink& sink_;
    JobDamage* damage_;
    JobEnd result_ = JobEnd::Whole;
    std::vector<uint8_t> piece_;
    size_t used_ = 0, filled_ = 0; // the bytes of the piece used and read
    size_t pos_ = 0;               // the stream offset of the next byte
    TextPageState text_;
    std::vector<uint8_t> record_; // the start of a record that continues after the piece
    size_t recordAt_ = 0;
    size_t want_ = 0; // the bytes the gathered record needs before it can be read further
};

} // namespace

// The decoder keeps references to read and sink, which need to last only for this call. damage is
// written only when the answer is Damaged.
JobEnd DecodeJobStream(const JobRead& read, size_t size, JobSink& sink, JobDamage* damage) {
    return StreamDecoder(read, size, sink, damage).Run();
}

// Text is appended as it is decoded, so after damage the listing still holds what came before it.
bool DecodeJob(const uint8_t* data, size_t size, std::string* listing, JobDamage* damage) {
    struct Listing : JobSink {
        std::string* out;
        explicit Listing(std::string* o) : out(o) {}
        void Text(const std::string& text) override { *out += text; }
        bool Record(const uint8_t*, uint32_t) override { return true; }
    } sink(listing);
    return DecodeJobStream(JobReadFrom(data, size), size, sink, damage) == JobEnd::Whole;
}

JobRead JobReadFrom(const uint8_t* data, size_t size) {
    // The position lives in the function object, so one JobRead serves a single pass. The data is
    // not copied and must outlive it.
    return [data, size, used = size_t{0}](uint8_t* buffer, size_t n) mutable {
        n = std::min(n, size - used);
        if (n > 0)
            std::memcpy(buffer, data + used, n);
        used += n;
        return n;
    };
}
