// Text runs on a bare device record: fonts of glyphs given by hand (so the glyph records can
// be written out by hand), strings laid out by the engine, and the page stream's records read
// back one by one.
#pragma once

#include "gr64/text.h"
#include "qorv/engine_text.h"
#include "tests/graphics/draw_fixture.h"

#include <string>

// Little-endian 16-bit values, an ASCII text in UTF-16, zero bytes.
inline Bytes Le16(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}
inline Bytes Wide(const char* ascii) {
    Bytes out;
    for (const char* p = ascii; *p; ++p) {
        out.push_back(static_cast<uint8_t>(*p));
        out.push_back(0);
    }
    return out;
}
inline Bytes Zeros(size_t n) {
    return Bytes(n, 0);
}

class TextRecords : public DrawRecords {
  protected:
    void SetUp() override {
        DrawRecords::SetUp();
        pdev->osVersion.dwMajorVersion = 10;
        black = qorv::EngineCreateSolidBrush(0);
    }
    void TearDown() override {
        for (STROBJ* s : strings)
            qorv::EngineDeleteString(s);
        for (FONTOBJ* f : fonts)
            qorv::EngineDeleteFont(f);
        qorv::EngineDeleteBrush(black);
        DrawRecords::TearDown();
    }

    // "Qorv Sans": 1,000 units an em, ascender 800, descender 200, average width 500, drawn
    // with an em of 20 pixels (ascent 16, descent 4), every advance 10 pixels.
    // A: 8 x 3 {00, FF, 00} from (0, -3), a triangle outline; B: 16 x 2 {01 02, 03 04} from
    // (1, -2); space: 8 x 1 of zeros; Z: not delivered.
    static qorv::EngineFontSpec SansSpec() {
        qorv::EngineFontSpec s;
        s.family = s.face = u"Qorv Sans";
        s.unitsPerEm = 1000;
        s.ascender = 800;
        s.descender = 200;
        s.averageWidth = 500;
        s.emXx = s.emYy = 20;
        qorv::EngineFontGlyph a;
        a.origin = {0, -3};
        a.size = {8, 3};
        a.bits = {0x00, 0xFF, 0x00};
        a.outline = {{{0, -160}, {160, 0}, {0, 0}}};
        a.advance = 10;
        qorv::EngineFontGlyph b;
        b.origin = {1, -2};
        b.size = {16, 2};
        b.bits = {0x01, 0x02, 0x03, 0x04};
        b.outline = {{{0, 0}, {16, 0}, {16, 16}}};
        b.advance = 10;
        qorv::EngineFontGlyph space;
        space.size = {8, 1};
        space.bits = {0x00};
        space.advance = 10;
        qorv::EngineFontGlyph z;
        z.missing = true;
        z.advance = 10;
        s.glyphs = {{'A', a}, {'B', b}, {' ', space}, {'Z', z}};
        return s;
    }

    // The same font with its baseline upwards (escapement 90).
    static qorv::EngineFontSpec TurnedSpec() {
        qorv::EngineFontSpec s = SansSpec();
        s.emXx = 0;
        s.emXy = -20;
        s.emYx = 20;
        s.emYy = 0;
        return s;
    }

    FONTOBJ* Font(const qorv::EngineFontSpec& spec) {
        std::string error;
        FONTOBJ* f = qorv::EngineCreateFont(spec, &error);
        EXPECT_NE(f, nullptr) << error;
        fonts.push_back(f);
        return f;
    }
    STROBJ* String(FONTOBJ* font, const std::u16string& codes, POINTL origin = {100, 200},
                   FLONG flags = 0, ULONG charInc = 0) {
        qorv::EngineStringSpec s;
        s.codes = codes;
        s.origin = origin;
        s.flags = flags;
        s.charInc = charInc;
        STROBJ* str = qorv::EngineCreateString(font, s);
        strings.push_back(str);
        return str;
    }
    BOOL Text(STROBJ* string, FONTOBJ* font, RECTL* extra = nullptr, RECTL* opaqueRect = nullptr,
              BRUSHOBJ* opaque = nullptr) {
        return DrvTextOut(&surface, string, font, nullptr, extra, opaqueRect, black, opaque,
                          nullptr, 0x0D0D);
    }

    // The stream's records of the given types (text, and rectangle fills), then emptied.
    Bytes TextOnly() {
        Bytes all = Take(), out;
        for (size_t i = 0; i < all.size();) {
            size_t n = RecordLength(all, i);
            if (n == 0 || i + n > all.size()) {
                ADD_FAILURE() << "a record cut short at " << i;
                break;
            }
            if (all[i] == kRecRect || (all[i] >= 80 && all[i] <= 87))
                out.insert(out.end(), all.begin() + i, all.begin() + i + n);
            i += n;
        }
        return out;
    }
    static size_t RecordLength(const Bytes& b, size_t i) {
        auto le16 = [&](size_t at) { return size_t{b[at]} | size_t{b[at + 1]} << 8; };
        switch (b[i]) {
        case kRecColor:
            return b[i + 1];
        case kRecRop:
        case kRecBackMode:
        case kRecDashPhase:
        case kRecLineCap:
        case kRecClipReset:
        case kRecPageEnd:
            return 4;
        case kRecLineStyle:
        case kRecLineJoin:
            return 8;
        case kRecBrush:
            return (le16(i + 4) + 9) & ~size_t{3};
        case kRecPageBegin:
            return 16;
        case kRecFontSelect:
        case kRecFontSelectEx:
            return le16(i + 14);
        default:
            return le16(i + 4) | le16(i + 6) << 16;
        }
    }

    BRUSHOBJ* black = nullptr;
    std::vector<FONTOBJ*> fonts;
    std::vector<STROBJ*> strings;
};
