// Page images of a job stream: its records drawn, page by page, by the engine stand-in on a
// 24-bit bitmap, as the device would print them. Written from the record formats, like the
// decoder.
#pragma once

#include "host/decode/job_decode.h"
#include "win/winddi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PageImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows top first, three bytes a pixel: red, green, blue
};

// The pages of a well-formed job (one DecodeJob accepted); false with the reason otherwise.
bool RenderJobPages(const uint8_t* data, size_t size, std::vector<PageImage>* pages,
                    std::string* error);
// The subpaths of a path record or glyph outline as an engine path, every subpath closed,
// moved by (dx, dy) in 28.4 fixed point; the caller deletes it.
PATHOBJ* EnginePathOfSummary(const PathSummary& summary, FIX dx, FIX dy);
// Writes a page as a PNG file; false with the reason.
bool WritePagePng(const PageImage& page, const std::string& path, std::string* error);
