/*
 * Turns the bytes of an INI file into a list of text lines, answers lookups and makes edits on
 * those lines, and writes them back in the encoding they were read in. Reads go through a shared,
 * cached document with an index of sections and keys; changes start from a fresh parse without one
 * and scan the lines. Names and values from callers are first brought into the form the file can
 * store, so they compare equal to what a later read gives. The first section or key of a name wins
 * throughout. Each edit drops the index and answers whether it changed a line, which lets the
 * caller skip the write.
 */
#include "profile_doc.h"

#include "codepage.h"
#include "env_state.h"
#include "plat_util.h"

#include "win/wintext.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

// Holds positions in the document's `lines`, so it is valid only as long as no line is added,
// removed or changed.
struct PlatIniIndex {
    struct Section {
        // Half open: `first` is the line after the header and `end` the next header or the end of
        // the file; they are equal for a section without lines.
        size_t first = 0, end = 0;     // body lines
        std::vector<PlatNamedAt> keys; // key lines by folded key, sorted
    };
    // The first section of each name; a later one of the same name is never read.
    PlatTextMap<Section> sections;
};

namespace {

// Hash of a name with its letters folded: names equal without regard to case hash alike.
uint32_t foldedHash(std::u16string_view name) {
    // FNV-1a over whole UTF-16 units. The folding has to agree with PlatEqualNoCase: if two names
    // that compare equal hashed differently, the index would miss a key that the line scan finds.
    uint32_t h = 2166136261u;
    for (char16_t c : name) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
        else if (c >= 0x80)
            c = PlatFoldChar(c);
        h = (h ^ c) * 16777619u;
    }
    return h;
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The result is a view into the caller's text, valid only while that text lives; a text of blanks
// alone gives an empty view.
std::u16string_view trim(std::u16string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The section name of a header line, or nullopt for any other line.
std::optional<std::u16string_view> headerName(std::u16string_view line) {
    line = trim(line);
    if (line.empty() || line[0] != u'[')
        return std::nullopt;
    line.remove_prefix(1);
    size_t close = line.find(u']');
    // A missing bracket is tolerated and text after it is ignored: "[Fonts" and "[ Fonts ] x" both
    // name "Fonts".
    return trim(close == std::u16string_view::npos ? line : line.substr(0, close));
}

bool isComment(std::u16string_view line) {
    line = trim(line);
    return !line.empty() && line[0] == u';';
}

// Key of a "key=value" line, or nullopt.
std::optional<std::u16string_view> keyOf(std::u16string_view line) {
    if (isComment(line))
        return std::nullopt;
    // The first '=' splits the line, so "a = b=c" has the key "a". A line "=x" has an empty key,
    // which is not the same as having none.
    size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos)
        return std::nullopt;
    return trim(line.substr(0, eq));
}

// [first body line, end) of the first section with that name; nullopt without it.
std::optional<std::pair<size_t, size_t>> findSection(const std::vector<std::u16string>& lines,
                                                     std::u16string_view section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = headerName(lines[i]);
        if (name && PlatEqualNoCase(*name, trim(section))) {
            // The body runs to the next header of any name, and its header is always the line
            // before the first body line; DeleteSection counts on that.
            size_t end = i + 1;
            while (end < lines.size() && !headerName(lines[end]))
                ++end;
            return std::make_pair(i + 1, end);
        }
    }
    return std::nullopt;
}

std::optional<size_t> findKey(const std::vector<std::u16string>& lines,
                              std::pair<size_t, size_t> body, std::u16string_view key) {
    for (size_t i = body.first; i < body.second; ++i) {
        auto k = keyOf(lines[i]);
        if (k && PlatEqualNoCase(*k, trim(key)))
            return i;
    }
    return std::nullopt;
}

// Where a new line of the section goes: after its last line that is not blank.
size_t insertPoint(const std::vector<std::u16string>& lines, std::pair<size_t, size_t> body) {
    size_t at = body.second;
    while (at > body.first && trim(lines[at - 1]).empty())
        --at;
    return at;
}

std::optional<std::pair<size_t, size_t>> findBody(const PlatIniDoc& doc,
                                                  std::u16string_view section) {
    if (!doc.index)
        return findSection(doc.lines, section);
    // The name is trimmed and folded just as ParseIndexed stored it; both ways of searching give
    // the same range.
    auto it = doc.index->sections.find(PlatFold(trim(section)));
    if (it == doc.index->sections.end())
        return std::nullopt;
    return std::make_pair(it->second.first, it->second.end);
}

} // namespace

PlatIniDoc PlatIniDoc::ParseIndexed(const std::string& bytes) {
    PlatIniDoc doc = Parse(bytes);
    auto built = std::make_shared<PlatIniIndex>();
    // The section being filled; null before the first header and inside a repeated section, whose
    // lines are therefore left out of the index.
    PlatIniIndex::Section* current = nullptr;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        if (auto name = headerName(doc.lines[i])) {
            if (current != nullptr)
                current->end = i;
            auto [it, fresh] = built->sections.try_emplace(PlatFold(*name));
            // The pointer stays good while more sections are added, because an unordered_map does
            // not move its elements when it grows.
            current = fresh ? &it->second : nullptr;
            if (current != nullptr)
                current->first = current->end = i + 1;
        } else if (current != nullptr) {
            if (auto key = keyOf(doc.lines[i]))
                current->keys.push_back({foldedHash(*key), static_cast<uint32_t>(i)});
        }
    }
    if (current != nullptr)
        current->end = doc.lines.size();
    // Equal hashes end up in line order, which lets Value meet the first of several lines with the
    // same key first.
    for (auto& [name, section] : built->sections)
        std::sort(section.keys.begin(), section.keys.end());
    doc.index = std::move(built);
    return doc;
}

PlatIniDoc PlatIniDoc::Parse(const std::string& bytes) {
    PlatIniDoc doc;
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
        static_cast<uint8_t>(bytes[1]) == 0xFE) {
        doc.encoding = Encoding::Utf16;
        // Low byte first; an odd byte at the end is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                          (static_cast<uint8_t>(bytes[i + 1]) << 8));
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        doc.encoding = Encoding::Utf8;
        text = PlatFromUtf8(std::string_view(bytes).substr(3));
    } else {
        text = PlatAnsiToWide(bytes);
    }
    size_t start = 0;
    // Runs one step past the text to take a last line that has no line end. CR, LF and CR LF each
    // end one line: "a\r\nb" gives "a" and "b", while "a\r\n" gives only "a", with no empty line
    // after it.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\n' || text[i] == u'\r') {
            if (i < text.size() || start < i)
                doc.lines.push_back(text.substr(start, i - start));
            if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    return doc;
}

std::string PlatIniDoc::Serialize() const {
    // Two more per line for the CR LF that every line gets, whatever line end the file had before.
    size_t length = 0;
    for (const std::u16string& line : lines)
        length += line.size() + 2;
    // ASCII lines of an ANSI file in a code page that keeps ASCII as it is: narrowed straight
    // into the file's bytes, without joining the lines into a wide text first.
    if (encoding == Encoding::Ansi && PlatAsciiIsIdentity(PlatAnsiCodePage())) {
        // One byte per character makes `length` the exact size. The first line that is not ASCII
        // abandons this buffer, and the whole text is converted below instead.
        std::string out(length, '\0');
        char* to = out.data();
        bool ascii = true;
        for (const std::u16string& line : lines) {
            if (!PlatNarrowAscii(to, line.data(), line.size())) {
                ascii = false;
                break;
            }
            to += line.size();
            *to++ = '\r';
            *to++ = '\n';
        }
        if (ascii)
            return out;
    }
    std::u16string text;
    text.reserve(length);
    for (const std::u16string& line : lines) {
        text += line;
        text += u"\r\n";
    }
    switch (encoding) {
    case Encoding::Utf16: {
        // Two mark bytes, then two per unit with the low byte first: the text "a" alone would be
        // FF FE 61 00.
        std::string out(2 + 2 * text.size(), '\0');
        out[0] = '\xFF';
        out[1] = '\xFE';
        for (size_t i = 0; i < text.size(); ++i) {
            out[2 + 2 * i] = static_cast<char>(text[i] & 0xFF);
            out[3 + 2 * i] = static_cast<char>(text[i] >> 8);
        }
        return out;
    }
    case Encoding::Utf8:
        // The mark has to be written again: without it the next Parse would read the bytes as
        // ANSI.
        return "\xEF\xBB\xBF" + PlatToUtf8(text);
    default:
        return PlatWideToAnsi(text);
    }
}

// Gives the text as it would read back from this file: in an ANSI file, characters that the code
// page lacks come back changed. The result views either `text` or `buffer`, so the buffer must
// outlive it and must not be reused while it is needed; that is why callers keep one buffer per
// argument.
std::u16string_view PlatIniDoc::Kept(std::u16string_view text, std::u16string& buffer) const {
    if (encoding != Encoding::Ansi)
        return text;
    const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
    if (ascii && PlatAsciiIsIdentity(PlatAnsiCodePage()))
        return text;
    buffer = PlatAnsiToWide(PlatWideToAnsi(text));
    return buffer;
}

// Reads the lines, not the index, so a repeated section is listed each time it occurs, in file
// order.
std::vector<std::u16string> PlatIniDoc::SectionNames() const {
    std::vector<std::u16string> names;
    for (const std::u16string& line : lines)
        if (auto name = headerName(line))
            names.emplace_back(*name);
    return names;
}

std::optional<std::vector<std::u16string>> PlatIniDoc::Keys(std::u16string_view section) const {
    std::u16string keptSection;
    auto body = findBody(*this, Kept(section, keptSection));
    // A missing section gives nullopt, a section without keys an empty list.
    if (!body)
        return std::nullopt;
    std::vector<std::u16string> keys;
    for (size_t i = body->first; i < body->second; ++i)
        if (auto k = keyOf(lines[i]))
            keys.emplace_back(*k);
    return keys;
}

std::optional<std::vector<std::u16string>> PlatIniDoc::Lines(std::u16string_view section) const {
    std::u16string keptSection;
    auto body = findBody(*this, Kept(section, keptSection));
    if (!body)
        return std::nullopt;
    std::vector<std::u16string> out;
    for (size_t i = body->first; i < body->second; ++i) {
        std::u16string_view line = trim(lines[i]);
        if (line.empty() || isComment(line))
            continue;
        // Blanks around the first '=' are dropped, so "a = b" is listed as "a=b". Quotes around
        // the value stay, unlike in Value.
        if (auto k = keyOf(line)) {
            size_t eq = line.find(u'=');
            out.push_back(std::u16string(*k) + u"=" + std::u16string(trim(line.substr(eq + 1))));
        } else {
            out.emplace_back(line);
        }
    }
    return out;
}

std::optional<std::u16string> PlatIniDoc::Value(std::u16string_view section,
                                                std::u16string_view key) const {
    std::u16string keptSection, keptKey;
    section = Kept(section, keptSection);
    key = Kept(key, keptKey);
    std::optional<size_t> at;
    if (index) {
        auto found = index->sections.find(PlatFold(trim(section)));
        if (found != index->sections.end()) {
            // The first line among those of the same hash whose key is equal.
            const std::u16string_view wanted = trim(key);
            const auto& keys = found->second.keys;
            const uint32_t hash = foldedHash(wanted);
            // Position 0 sorts before any key line of that hash, so the search lands on the first
            // of them. Different names can share a hash, hence the comparison of the keys
            // themselves.
            for (auto it = std::lower_bound(keys.begin(), keys.end(), PlatNamedAt{hash, 0});
                 it != keys.end() && it->hash == hash; ++it)
                if (PlatEqualNoCase(*keyOf(lines[it->at]), wanted)) {
                    at = it->at;
                    break;
                }
        }
    } else if (auto body = findSection(lines, section)) {
        at = findKey(lines, *body, key);
    }
    if (!at)
        return std::nullopt;
    std::u16string_view line = lines[*at];
    std::u16string_view value = trim(line.substr(line.find(u'=') + 1));
    // Takes off one pair of matching quotes after the trimming, so blanks inside them survive. The
    // size check leaves a value that is a single quote character as it is.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::u16string(value);
}

// Makes the same comparison as ReplaceSection: exact, case included, and without the blank lines
// at the section's end. A missing section is false even for an empty list, because replacing it
// would add the header.
bool PlatIniDoc::SectionHolds(std::u16string_view section,
                              const std::vector<std::u16string>& newLines) const {
    std::u16string keptSection, keptLine;
    auto body = findBody(*this, Kept(section, keptSection));
    if (!body)
        return false;
    const auto first = lines.begin() + static_cast<ptrdiff_t>(body->first);
    const auto end = lines.begin() + static_cast<ptrdiff_t>(insertPoint(lines, *body));
    return std::equal(first, end, newLines.begin(), newLines.end(),
                      [&](const std::u16string& held, const std::u16string& line) {
                          return held == Kept(line, keptLine);
                      });
}

bool PlatIniDoc::SetValue(std::u16string_view section, std::u16string_view key,
                          std::u16string_view value) {
    // Dropped before the lines change, since its positions and hashes would no longer match them.
    index.reset();
    std::u16string keptSection, keptKey, keptValue;
    section = Kept(section, keptSection);
    key = Kept(key, keptKey);
    value = Kept(value, keptValue);
    std::u16string line = std::u16string(trim(key)) + u"=" + std::u16string(value);
    auto body = findSection(lines, section);
    if (!body) {
        // A new section goes to the end of the file, with no blank line put before it.
        lines.push_back(u"[" + std::u16string(trim(section)) + u"]");
        lines.push_back(std::move(line));
        return true;
    }
    if (auto at = findKey(lines, *body, key)) {
        // The stored key keeps its spelling; only the value changes.
        std::u16string kept = std::u16string(*keyOf(lines[*at])) + u"=" + std::u16string(value);
        // The whole line is compared, so writing "1" over "a = 1" counts as a change and leaves
        // "a=1".
        if (kept == lines[*at])
            return false;
        lines[*at] = std::move(kept);
        return true;
    }
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(insertPoint(lines, *body)),
                 std::move(line));
    return true;
}

bool PlatIniDoc::DeleteKey(std::u16string_view section, std::u16string_view key) {
    index.reset();
    std::u16string keptSection, keptKey;
    auto body = findSection(lines, Kept(section, keptSection));
    if (!body)
        return false;
    auto at = findKey(lines, *body, Kept(key, keptKey));
    if (!at)
        return false;
    // Only the first line with the key goes; if the section repeats the key, the next one becomes
    // the value that is read.
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(*at));
    return true;
}

bool PlatIniDoc::DeleteSection(std::u16string_view section) {
    index.reset();
    std::u16string keptSection;
    auto body = findSection(lines, Kept(section, keptSection));
    if (!body)
        return false;
    // Removes the header too (`first` - 1) and everything up to the next header, comments and
    // blank lines included.
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(body->first - 1),
                lines.begin() + static_cast<ptrdiff_t>(body->second));
    return true;
}

bool PlatIniDoc::ReplaceSection(std::u16string_view section, std::vector<std::u16string> newLines) {
    index.reset();
    std::u16string keptSection, keptLine;
    section = Kept(section, keptSection);
    // A different data pointer means that Kept converted the line into the shared buffer, so it is
    // copied out before the next line overwrites it.
    for (std::u16string& line : newLines)
        if (std::u16string_view kept = Kept(line, keptLine); kept.data() != line.data())
            line = std::u16string(kept);
    auto body = findSection(lines, section);
    if (!body) {
        lines.push_back(u"[" + std::u16string(trim(section)) + u"]");
        lines.insert(lines.end(), std::make_move_iterator(newLines.begin()),
                     std::make_move_iterator(newLines.end()));
        return true;
    }
    const auto first = lines.begin() + static_cast<ptrdiff_t>(body->first);
    const auto end = lines.begin() + static_cast<ptrdiff_t>(insertPoint(lines, *body));
    if (std::equal(first, end, newLines.begin(), newLines.end()))
        return false;
    // Erasing invalidates `first` and `end`; the returned iterator marks the same place for the
    // new lines, ahead of the blank lines that were kept.
    const auto at = lines.erase(first, end);
    lines.insert(at, std::make_move_iterator(newLines.begin()),
                 std::make_move_iterator(newLines.end()));
    return true;
}

PlatIniDoc PlatIniLoad(const std::string& hostPath) {
    // Parsed straight from the file: a change is written back at once, so the parse of the
    // version it replaces is worth nothing to the cache of views.
    std::string bytes;
    // An inode of 0 means there is no file; the change then starts from an empty document.
    if (PlatStamp(hostPath).inode == 0 || !PlatReadFile(hostPath, &bytes))
        return PlatIniDoc();
    return PlatIniDoc::Parse(bytes);
}

// The result is shared between readers and therefore const; a change takes its own copy from
// PlatIniLoad.
std::shared_ptr<const PlatIniDoc> PlatIniView(const std::string& hostPath, bool* exists) {
    // ANSI files decode by the current code page, so the cache keeps one result per page.
    return PlatLoadCached(hostPath, &PlatIniDoc::ParseIndexed, GetACP(), exists);
}
