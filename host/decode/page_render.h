// Page images of a job stream: its records drawn, page by page, by the engine stand-in on a
// 24-bit bitmap, as the device would print them. Written from the record formats, like the
// decoder.
#pragma once

#include "host/decode/job_decode.h"
#include "win/winddi.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PageImage {
    int width = 0, height = 0;
    int dpiX = 0, dpiY = 0;   // the resolution the job gives the page
    std::vector<uint8_t> rgb; // rows top first, three bytes a pixel: red, green, blue
};

// The pages of a well-formed job (one DecodeJob accepted); false with the reason otherwise.
bool RenderJobPages(const uint8_t* data, size_t size, std::vector<PageImage>* pages,
                    std::string* error);
// The same, one page at a time: each page is drawn and handed to `onPage` (which may take its
// pixels) before the next is drawn; false with the reason, or when `onPage` answers false.
bool ForEachJobPage(const uint8_t* data, size_t size, const std::function<bool(PageImage&)>& onPage,
                    std::string* error);
// The subpaths of a path record or glyph outline as an engine path, every subpath closed,
// moved by (dx, dy) in 28.4 fixed point; the caller deletes it.
PATHOBJ* EnginePathOfSummary(const PathSummary& summary, FIX dx, FIX dy);
// Writes a page as a PNG file; false with the reason.
bool WritePagePng(const PageImage& page, const std::string& path, std::string* error);
