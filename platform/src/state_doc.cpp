/*
 * Keeps state as text in named sections of name=value entries, and packs typed binary values into
 * strings that fit such entries. Readers go through PlatStateView, which parses a file and adds a
 * hash index that Get uses; writers take a copy with PlatStateLoad, change it with Set or Remove,
 * and write it back with PlatStateSave. Section and entry names match without regard to case in
 * lookups, while their spelling and order are kept for output. The index holds positions, so each
 * member here that hands out or changes a section for writing drops it first, and Get then falls
 * back to a linear search.
 */
#include "state_doc.h"

#include "plat_util.h"

#include <algorithm>
#include <cstdlib>

// The outer list runs parallel to the document's sections, and each item holds an entry's position
// rather than a pointer. It is therefore valid only while no section or entry is added, removed,
// renamed or moved.
struct PlatStateIndex {
    // Entries by folded name, one sorted list a section, in section order.
    std::vector<std::vector<PlatNamedAt>> sections;
};

namespace {

// Hash of a name with its letters folded: names PlatSameName holds equal hash alike (it folds
// ASCII bytes, and UTF-16 code units for a name with other characters; no other character
// folds to an ASCII one).
uint32_t foldedHash(std::string_view name) {
    // The FNV-1a start value; each step below XORs in one folded unit and multiplies by the FNV
    // prime, wrapping at 32 bits.
    uint32_t h = 2166136261u;
    bool ascii = true;
    for (char c : name)
        if (c & 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        for (char c : name) {
            // Folds to upper case, so 'a' (97) becomes 'A' (65). The fold must agree with the one
            // in PlatSameName, or an indexed lookup would miss a name that a linear search finds.
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
            h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
        }
        return h;
    }
    for (char16_t c : PlatFromUtf8(name))
        h = (h ^ PlatFoldChar(c)) * 16777619u;
    return h;
}

} // namespace

bool PlatSameName(std::string_view a, std::string_view b) {
    // ASCII names compare byte by byte with their letters folded; the first unequal pair of
    // ASCII bytes decides (every code unit folds to exactly one, so what follows cannot make
    // up for it). A name with other characters is compared folded as UTF-16 from the start.
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        char x = a[i], y = b[i];
        // One test covers both bytes, as the OR has its top bit set if either has.
        if ((x | y) & 0x80)
            return PlatEqualNoCase(PlatFromUtf8(a), PlatFromUtf8(b));
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    // Equal up to the shorter one's end: an ASCII rest is more code units.
    for (std::string_view rest = a.size() > b.size() ? a.substr(common) : b.substr(common);
         char c : rest)
        if (c & 0x80)
            return PlatEqualNoCase(PlatFromUtf8(a), PlatFromUtf8(b));
    // Here the common part matched and the rest is plain ASCII, so only equal lengths mean equal
    // names: "ab" and "ABC" get this far and differ.
    return a.size() == b.size();
}

PlatStateDoc PlatStateDoc::Parse(const std::string& text) {
    PlatStateDoc doc;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        // The view points into the text without copying; PlatUnescape gets pieces of it when an
        // entry or section is stored.
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // Tested before the search for '=', so a section name may hold one. Serialize escapes
        // brackets in entry names, which keeps an entry such as "[a" with the value "b]" from
        // reading as a header.
        if (line[0] == '[' && line.back() == ']') {
            doc.sections.push_back({PlatUnescape(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        // The first '=' splits the line, so "a=b=c" gives the name "a" and the value "b=c". Lines
        // without one, and entries ahead of the first section header, are dropped.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || doc.sections.empty())
            continue;
        doc.sections.back().entries.push_back(
            {PlatUnescape(line.substr(0, eq)), PlatUnescape(line.substr(eq + 1))});
    }
    return doc;
}

PlatStateDoc PlatStateDoc::ParseIndexed(const std::string& text) {
    PlatStateDoc doc = Parse(text);
    auto built = std::make_shared<PlatStateIndex>();
    built->sections.resize(doc.sections.size());
    for (size_t i = 0; i < doc.sections.size(); ++i) {
        const std::vector<Entry>& entries = doc.sections[i].entries;
        std::vector<PlatNamedAt>& named = built->sections[i];
        named.reserve(entries.size());
        for (size_t e = 0; e < entries.size(); ++e)
            named.push_back({foldedHash(entries[e].name), static_cast<uint32_t>(e)});
        // Get finds a name by binary search on the hash, which needs this order.
        std::sort(named.begin(), named.end());
    }
    doc.kept.index = std::move(built);
    return doc;
}

std::string PlatStateDoc::Serialize() const {
    size_t length = 0;
    for (const Section& s : sections) {
        // The 4 covers the brackets, the newline after them and the blank line that ends the
        // section; the 2 below covers '=' and newline. Section "A" with x=1 gives 5 + 4 = 9
        // characters. Escapes can make the text longer, so this is only a reserve.
        length += s.name.size() + 4;
        for (const Entry& e : s.entries)
            length += e.name.size() + e.value.size() + 2;
    }
    std::string out;
    out.reserve(length);
    for (const Section& s : sections) {
        out += '[';
        PlatEscapeTo(&out, s.name, "[]");
        out += "]\n";
        // A name's first ';' or '#' is escaped too: the line would read as a comment.
        for (const Entry& e : s.entries) {
            const std::string_view name(e.name);
            PlatEscapeTo(&out, name.substr(0, 1), "=[];#");
            // An empty name must start at 0, because substr(1) on an empty view throws.
            PlatEscapeTo(&out, name.substr(name.empty() ? 0 : 1), "=[]");
            out += '=';
            PlatEscapeTo(&out, e.value, "");
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

// Stricter than lookup: names compare with their case, and the same entries in another order count
// as different.
bool PlatStateDoc::SameContent(const PlatStateDoc& other) const {
    if (sections.size() != other.sections.size())
        return false;
    for (size_t i = 0; i < sections.size(); ++i) {
        const Section& a = sections[i];
        const Section& b = other.sections[i];
        if (a.name != b.name || a.entries.size() != b.entries.size())
            return false;
        for (size_t e = 0; e < a.entries.size(); ++e)
            if (a.entries[e].name != b.entries[e].name || a.entries[e].value != b.entries[e].value)
                return false;
    }
    return true;
}

const PlatStateDoc::Section* PlatStateDoc::Find(std::string_view section) const {
    for (const Section& s : sections)
        if (PlatSameName(s.name, section))
            return &s;
    return nullptr;
}

PlatStateDoc::Section* PlatStateDoc::Find(std::string_view section) {
    kept.index.reset(); // the section may be changed
    for (Section& s : sections)
        if (PlatSameName(s.name, section))
            return &s;
    return nullptr;
}

// Find has already dropped the index when a section is appended. The reference returned is good
// only until the section list next changes.
PlatStateDoc::Section& PlatStateDoc::Ensure(std::string_view section) {
    if (Section* s = Find(section))
        return *s;
    sections.push_back({std::string(section), {}});
    return sections.back();
}

const std::string* PlatStateDoc::Get(std::string_view section, std::string_view name) const {
    const Section* s = Find(section);
    if (!s)
        return nullptr;
    if (const PlatStateIndex* index = kept.index.get()) {
        // The section's offset in the list selects its part of the index.
        const auto& named = index->sections[static_cast<size_t>(s - sections.data())];
        const uint32_t hash = foldedHash(name);
        // Different names can share a hash, so every item in the run of equal hashes is checked by
        // name.
        for (auto it = std::lower_bound(named.begin(), named.end(), PlatNamedAt{hash, 0});
             it != named.end() && it->hash == hash; ++it)
            if (PlatSameName(s->entries[it->at].name, name))
                return &s->entries[it->at].value;
        return nullptr;
    }
    for (const Entry& e : s->entries)
        if (PlatSameName(e.name, name))
            return &e.value;
    return nullptr;
}

void PlatStateDoc::Set(std::string_view section, std::string_view name, std::string value) {
    Section& s = Ensure(section);
    for (Entry& e : s.entries)
        if (PlatSameName(e.name, name)) {
            // An existing entry keeps its place and the spelling of its name; only the value is
            // replaced.
            e.value = std::move(value);
            return;
        }
    s.entries.push_back({std::string(name), std::move(value)});
}

bool PlatStateDoc::Remove(std::string_view section, std::string_view name) {
    Section* s = Find(section);
    if (!s)
        return false;
    for (size_t i = 0; i < s->entries.size(); ++i)
        if (PlatSameName(s->entries[i].name, name)) {
            s->entries.erase(s->entries.begin() + static_cast<ptrdiff_t>(i));
            return true;
        }
    return false;
}

bool PlatStateDoc::RemoveSection(std::string_view section) {
    // This walks the sections without calling Find, so it has to drop the index itself.
    kept.index.reset();
    for (size_t i = 0; i < sections.size(); ++i)
        if (PlatSameName(sections[i].name, section)) {
            sections.erase(sections.begin() + static_cast<ptrdiff_t>(i));
            return true;
        }
    return false;
}

std::shared_ptr<const PlatStateDoc> PlatStateView(const std::string& hostPath) {
    return PlatLoadCached(hostPath, &PlatStateDoc::ParseIndexed);
}

// The copy can be edited without touching the shared document. A caller that loads, changes and
// saves should hold the state lock throughout, as MachineShareServerPrinter does, or another
// writer's change could be lost.
PlatStateDoc PlatStateLoad(const std::string& hostPath) {
    return *PlatStateView(hostPath);
}

bool PlatStateSave(const std::string& hostPath, const PlatStateDoc& doc) {
    size_t slash = hostPath.find_last_of('/');
    PlatMakeDirs(hostPath.substr(0, slash));
    return PlatWriteFileAtomic(hostPath, doc.Serialize());
}

// The result is "type:kind:payload". Type 4 with the bytes 10 27 00 00 (hex) becomes
// "4:dword:10000"; data that fits neither readable form is written as hex, so its bytes are kept
// exactly.
std::string PlatEncodeValue(DWORD type, const uint8_t* data, size_t size) {
    std::string head = std::to_string(type) + ":";
    if (type == 4 && size == 4) { // REG_DWORD
        uint32_t v = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                     (static_cast<uint32_t>(data[2]) << 16) |
                     (static_cast<uint32_t>(data[3]) << 24);
        return head + "dword:" + std::to_string(v);
    }
    if ((type == 1 || type == 2 || type == 7) && size % 2 == 0) { // texts
        std::u16string text;
        for (size_t i = 0; i < size; i += 2)
            text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        std::string utf8 = PlatToUtf8(text);
        // Text is used only if it survives the round trip through UTF-8; otherwise, as an unpaired
        // surrogate may cause, the hex form keeps the original units.
        if (PlatFromUtf8(utf8) == text)
            return head + "text:" + utf8;
    }
    return head + "hex:" + PlatHex(data, size);
}

bool PlatDecodeValue(const std::string& text, DWORD* type, std::vector<uint8_t>* data) {
    size_t c1 = text.find(':');
    if (c1 == std::string::npos)
        return false;
    // Only the first two colons separate fields, so "1:text:a:b" has the payload "a:b".
    size_t c2 = text.find(':', c1 + 1);
    if (c2 == std::string::npos)
        return false;
    *type = static_cast<DWORD>(std::strtoul(text.substr(0, c1).c_str(), nullptr, 10));
    std::string_view kind(text.data() + c1 + 1, c2 - c1 - 1);
    std::string_view payload(text.data() + c2 + 1, text.size() - c2 - 1);
    data->clear();
    if (kind == "dword") {
        uint32_t v = static_cast<uint32_t>(std::strtoul(std::string(payload).c_str(), nullptr, 10));
        // Low byte first, mirroring the encoder: 10000 gives 10 27 00 00 in hex.
        for (int i = 0; i < 4; ++i)
            data->push_back(static_cast<uint8_t>(v >> (8 * i)));
        return true;
    }
    if (kind == "text") {
        for (char16_t c : PlatFromUtf8(payload)) {
            data->push_back(static_cast<uint8_t>(c & 0xFF));
            data->push_back(static_cast<uint8_t>(c >> 8));
        }
        return true;
    }
    // An unknown kind fails here, after the type has been set and the data cleared, so the outputs
    // mean nothing when the result is false.
    return kind == "hex" && PlatUnhex(payload, data);
}
