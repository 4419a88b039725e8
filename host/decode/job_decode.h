// A job stream read back into readable lines: its blocks, the PJL lines of its command
// groups and every record of its page stream with its fields. Written from the formats of the
// blocks and records, so that it checks what the driver writes.
#pragma once

#include "common/base/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Little-endian fields of the stream, widened to 32 bits.
inline uint32_t JobLe16(const uint8_t* p) {
    return LoadLe16(p);
}
inline uint32_t JobLe32(const uint8_t* p) {
    return LoadLe32(p);
}
inline int32_t JobLe32s(const uint8_t* p) {
    return static_cast<int32_t>(JobLe32(p));
}

// printf-style text of a listing line.
std::string JobFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

struct JobDamage {
    size_t offset = 0;  // where in the stream the damage starts
    std::string reason; // what is wrong there
};

// Appends the listing to *listing. False at the first damage (a block or record that does not
// fit its format or the bytes there), with where and why in *damage; the listing then ends
// before it.
bool DecodeJob(const uint8_t* data, size_t size, std::string* listing, JobDamage* damage);

// Reads up to `size` bytes of the stream that follow into `buffer`: how many, at least one
// until the stream ends; 0 at its end or on a failure.
using JobRead = std::function<size_t(uint8_t* buffer, size_t size)>;

// What decoding hands on as it goes.
class JobSink {
  public:
    virtual ~JobSink() = default;
    // The listing's text, in order: whole lines, a very long one in parts.
    virtual void Text(const std::string& text) = 0;
    // Each record of the page stream, whole, once it is listed; false stops the decoding.
    virtual bool Record(const uint8_t* record, uint32_t length) = 0;
};

enum class JobEnd {
    Whole,   // every byte decoded
    Damaged, // *damage says where and why; the listing ends before the damage
    Stopped, // the sink answered false, or the reader gave out before `size` bytes
};

// A stream of `size` bytes decoded as it is read in pieces of a fixed size: each block's and
// record's lines go to the sink before the bytes after them are read, and no more than one
// piece and the record being gathered are held, so memory does not grow with the stream. A
// record of more than 256 MB is refused as damage.
JobEnd DecodeJobStream(const JobRead& read, size_t size, JobSink& sink, JobDamage* damage);
// A reader of `size` bytes in memory.
JobRead JobReadFrom(const uint8_t* data, size_t size);

// The subpaths of a path record (types 17 and 18), points in 28.4 fixed point.
struct PathSummary {
    struct Point {
        int32_t x, y;
    };
    struct Segment {
        bool curve;
        Point points[3]; // a line uses the first
    };
    struct Subpath {
        Point start;
        std::vector<Segment> segments;
    };
    std::vector<Subpath> subpaths;
    uint32_t lines = 0, curves = 0;
};
// Reads a whole path record of `length` bytes; an empty text, or what is wrong with it.
std::string ReadPath(const uint8_t* record, uint32_t length, PathSummary* out);
// The subpaths of path data from byte `at` to `length` (curves only where `curves`), checked
// against the data's size figure.
std::string ReadSubpaths(const uint8_t* data, uint32_t at, uint32_t length, bool curves,
                         uint32_t sizeFigure, PathSummary* out);

// The spans of a span-list record (type 19): {y, x-left, x-right}, both ends included.
struct SpanList {
    struct Span {
        int32_t y, left, right;
    };
    std::vector<Span> spans;
};
std::string ReadSpans(const uint8_t* record, uint32_t length, SpanList* out);
