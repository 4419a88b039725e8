// The text records of a page drawn as the device prints them: downloaded glyph bitmaps where
// they are placed, glyph outlines filled, and runs of the printer's own fonts drawn with the
// system font that best matches the selected face name.
#pragma once

#include "host/decode/text_decode.h"
#include "win/winddi.h"

#include <map>
#include <memory>
#include <string>

// The file of the installed font that best matches a family name (fontconfig's choice), with
// the family it holds in *matched when given; empty when none is installed.
std::string MatchInstalledFont(const std::string& family, std::string* matched = nullptr);

class TextPainter {
  public:
    TextPainter() = default;
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;
    ~TextPainter();
    // A text record (80 to 87) of a well-formed stream, in the fill colour; the clip may be
    // null.
    void Record(const uint8_t* record, uint32_t length, SURFOBJ* canvas, CLIPOBJ* clip,
                uint32_t colour);
    // A new page: nothing selected, no glyph held.
    void Clear();

  private:
    struct Selected {
        std::string face;
        int emWidth = 0, emHeight = 0, escapement = 0;
        bool vertical = false;
    };
    // The system font for the selection, or null when none can be found.
    FONTOBJ* systemFont(int32_t* ascent);
    void codes(SURFOBJ* canvas, CLIPOBJ* clip, uint32_t colour, const std::u16string& text,
               const std::vector<POINTL>& baseline);

    TextPageState state_;
    Selected selected_;
    std::map<std::string, FONTOBJ*> fonts_;
};
