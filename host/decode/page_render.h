// Page images of a job stream: its records drawn, page by page, by the engine stand-in on a
// 24-bit bitmap, as the device would print them (text records are not drawn). Written from
// the record formats, like the decoder.
#pragma once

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
// Writes a page as a PNG file; false with the reason.
bool WritePagePng(const PageImage& page, const std::string& path, std::string* error);
