// Page images of a job stream: its records drawn, page by page, by the engine stand-in on a
// 24-bit bitmap, as the device would print them. Written from the record formats, like the
// decoder.
#pragma once

#include "host/decode/job_decode.h"
#include "win/winddi.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct PageImage {
    int width = 0, height = 0;
    int dpiX = 0, dpiY = 0;   // the resolution the job gives the page
    std::vector<uint8_t> rgb; // rows top first, three bytes a pixel: red, green, blue
};

class PageCanvas;

// Draws the records of a page stream as decoding hands them on (JobSink::Record), and hands
// each page to `onPage` (which may take its pixels) at its end, before the next is begun; a
// page begun and not ended is not handed on.
class JobPageDrawer {
  public:
    explicit JobPageDrawer(std::function<bool(PageImage&)> onPage);
    JobPageDrawer(const JobPageDrawer&) = delete;
    JobPageDrawer& operator=(const JobPageDrawer&) = delete;
    ~JobPageDrawer();
    // A whole record of a well-formed stream; false, with the reason in Error(), when a page is
    // too large to draw or `onPage` answers false.
    bool Record(const uint8_t* record, uint32_t length);
    const std::string& Error() const { return error_; }

  private:
    std::function<bool(PageImage&)> onPage_;
    std::unique_ptr<PageCanvas> page_;
    uint16_t dpiX_ = 0, dpiY_ = 0;
    std::string error_;
};

// The pages of a job, drawn one at a time as it is decoded: each is handed to `onPage` (which
// may take its pixels) before the next is drawn. False with the reason at the first damage
// (the pages before it were handed on), or when `onPage` answers false.
bool ForEachJobPage(const uint8_t* data, size_t size, const std::function<bool(PageImage&)>& onPage,
                    std::string* error);
// The same, the pages gathered.
bool RenderJobPages(const uint8_t* data, size_t size, std::vector<PageImage>* pages,
                    std::string* error);
// The subpaths of a path record or glyph outline as an engine path, every subpath closed,
// moved by (dx, dy) in 28.4 fixed point; the caller deletes it.
PATHOBJ* EnginePathOfSummary(const PathSummary& summary, FIX dx, FIX dy);
// Writes a page as a PNG file; false with the reason.
bool WritePagePng(const PageImage& page, const std::string& path, std::string* error);
