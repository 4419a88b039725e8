// Plain text as pages: UTF-8 lines in the installed monospaced font at 10 points, wrapped at
// the printable width, as text items the engine lays out.
#include "host/decode/text_render.h"
#include "host/print/document_input.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

constexpr double kPoints = 10;
constexpr double kAdvance = 0.61; // of an em, at least the font's advance
constexpr double kLineStep = 1.2; // ems

// UTF-8 to characters of the basic plane (others as U+FFFD), tabs as spaces to the next multiple
// of 8, lines split at line feeds (carriage returns dropped). The offset of the first byte that
// is no part of a UTF-8 character goes to *broken (npos when there is none).
std::vector<std::u16string> lines(const std::string& bytes, size_t* broken) {
    std::vector<std::u16string> out(1);
    *broken = std::string::npos;
    for (size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        uint32_t c = 0xFFFD;
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > bytes.size()) {
            *broken = std::min(*broken, i);
            i += 1;
        } else {
            c = n == 1 ? b : b & (0x7F >> n);
            for (size_t k = 1; k < n; ++k) {
                auto t = static_cast<unsigned char>(bytes[i + k]);
                if ((t & 0xC0) != 0x80) {
                    *broken = std::min(*broken, i);
                    c = 0xFFFD;
                    n = k;
                    break;
                }
                c = c << 6 | (t & 0x3F);
            }
            i += n;
        }
        if (c == '\n') {
            out.emplace_back();
        } else if (c == '\t') {
            out.back().append(8 - out.back().size() % 8, u' ');
        } else if (c != '\r') {
            out.back().push_back(
                c > 0xFFFF || (c >= 0xD800 && c < 0xE000) ? u'\uFFFD' : static_cast<char16_t>(c));
        }
    }
    if (out.back().empty())
        out.pop_back();
    return out;
}

} // namespace

bool TextFilePages(const std::string& path, const DocPlacement& placement,
                   const std::function<bool(const DlPage&)>& onPage, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the document: " + path;
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Text in another encoding would print its characters as replacement marks.
    size_t broken = 0;
    const std::vector<std::u16string> text = lines(bytes, &broken);
    if (broken != std::string::npos) {
        char at[64];
        std::snprintf(at, sizeof at, " (byte 0x%02X at offset %zu)",
                      static_cast<unsigned char>(bytes[broken]), broken);
        *error = "cannot read the document: " + path + " is not UTF-8 text" + at;
        return false;
    }
    std::string family;
    std::string file = MatchInstalledFont("monospace", &family);
    std::ifstream fontIn(file, std::ios::binary);
    if (file.empty() || !fontIn) {
        *error = "no monospaced font is installed";
        return false;
    }
    auto font = std::make_shared<DlFont>();
    font->data.assign(std::istreambuf_iterator<char>(fontIn), std::istreambuf_iterator<char>());
    font->family.assign(family.begin(), family.end());
    double em = kPoints * placement.dpi / 72;
    double margin = placement.dpi / 4;
    double width = placement.size.cx - 2 * margin, height = placement.size.cy - 2 * margin;
    size_t perLine = std::max<size_t>(static_cast<size_t>(width / (kAdvance * em)), 1);
    size_t perPage = std::max<size_t>(static_cast<size_t>(height / (kLineStep * em)), 1);
    // Wrapped lines.
    std::vector<std::u16string> rows;
    for (const std::u16string& line : text) {
        if (line.empty())
            rows.emplace_back();
        for (size_t at = 0; at < line.size(); at += perLine)
            rows.push_back(line.substr(at, perLine));
    }
    for (size_t first = 0; first < rows.size() || first == 0; first += perPage) {
        DlPage page;
        for (size_t k = first; k < rows.size() && k < first + perPage; ++k) {
            if (rows[k].empty())
                continue;
            DlItem item;
            item.kind = DlItem::kText;
            item.font = font;
            item.em[0] = item.em[3] = em;
            item.placed = false;
            double y = margin + (static_cast<double>(k - first) + 1) * kLineStep * em;
            for (char16_t c : rows[k])
                item.glyphs.push_back({0, c, margin, y});
            page.items.push_back(std::move(item));
        }
        if (!onPage(page))
            return false;
        if (rows.empty())
            break;
    }
    return true;
}
