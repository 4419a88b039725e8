// A small symbol set for description tests, and helpers that compile a description text.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/description/desc_image.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_sys.h"

namespace desctest {

// One row of the key table: the name as a description writes it and the two numbers FindKey gives
// for it.
struct Key {
    const char* name;
    uint16_t id;
    uint16_t symbol;
};
// Key ids cover the three slot ranges and one id outside them.
inline constexpr Key kKeys[] = {
    {"KMD_Paper", 8, 100},  {"KMD_Tray", 13, 101},   {"KMD_Duplex", 94, 102},
    {"KMD_Name", 700, 103}, {"KMD_Flag", 30, 104},   {"KMD_Text", 40, 105},
    {"KMD_Num", 50, 106},   {"KMD_Font", 60, 107},   {"KMD_Copies", 10001, 108},
    {"KMD_Far", 2000, 109}, {"KMD_Mirror", 61, 110}, {"IDOKBUTTON", 0, 200},
};
// One row of the value table, searched by FindValue.
struct Value {
    const char* name;
    uint16_t code;
};
inline constexpr Value kValues[] = {
    {"A4", 41},          {"Letter", 48},      {"Tray1", 60},   {"Tray2", 61},
    {"DuplexOff", 70},   {"DuplexOn", 71},    {"Res600", 600}, {"Portrait", 2026},
    {"Landscape", 2027}, {"TextDefault", 80}, {"Font1", 90},
};

// Answers 1 and fills both outputs, or answers 0 and leaves them untouched. Callers must go by the
// answer and not by the id, as IDOKBUTTON is found with id 0. Names match exactly, case included.
inline int FindKey(const char* name, uint16_t* id, uint16_t* symbol) {
    for (const Key& k : kKeys)
        if (std::strcmp(k.name, name) == 0) {
            *id = k.id;
            *symbol = k.symbol;
            return 1;
        }
    return 0;
}
inline int FindValue(const char* name, uint16_t* code) {
    for (const Value& v : kValues)
        if (std::strcmp(v.name, name) == 0) {
            *code = v.code;
            return 1;
        }
    return 0;
}
// Knows a single name, as do the two lookups after it, so any other name serves a test as an
// unknown one.
inline int FindMessage(const char* name, uint16_t* id) {
    if (std::strcmp(name, "KMD_DuplexMessage") != 0)
        return 0;
    *id = 383;
    return 1;
}
inline int FindGroup(const char* name, uint16_t* id) {
    if (std::strcmp(name, "PageSetup") != 0)
        return 0;
    *id = 101;
    return 1;
}
inline int FindControl(const char* name, uint16_t* id) {
    if (std::strcmp(name, "IDC_Duplex") != 0)
        return 0;
    *id = 1201;
    return 1;
}
// The functions are given by position and must keep the order of the fields in DescSymbols.
inline const DescSymbols kSymbols = {FindKey, FindValue, FindMessage, FindGroup, FindControl};

// A compiled description: the stored bytes and, on request, a relocated copy.
struct Compiled {
    bool parsed = false;
    uint32_t statements = 0;
    uint32_t rejected = 0;
    std::vector<std::string> messages; // the compiler's reasons for refusals
    // The image as built, before relocation, so that At can read its fields at their stored
    // offsets.
    std::vector<uint8_t> bytes;
    // Owned: made by Image() on first use and freed by the destructor.
    void* relocated = nullptr;

    Compiled() = default;
    // A copy would hold the same relocated block and free it a second time.
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() { DescFree(relocated); }

    // Null when nothing was built. Otherwise the pointer lasts as long as this object, and later
    // calls return the same copy.
    const DescriptionImage* Image() {
        if (!relocated && !bytes.empty()) {
            // Relocation changes the block in place, so it works on a copy and the stored bytes
            // stay as they were.
            relocated = DescAlloc(bytes.size());
            std::memcpy(relocated, bytes.data(), bytes.size());
            DescRelocateImage(relocated);
        }
        return static_cast<const DescriptionImage*>(relocated);
    }
};

inline void Compile(const std::string& text, Compiled* out,
                    const DescSymbols* symbols = &kSymbols) {
    DescParse* parse = DescParseBuffer(text.data(), text.size(), symbols);
    out->parsed = parse != nullptr;
    // Without a parse only the parsed flag is set; the other fields keep what they held.
    if (!parse)
        return;
    out->statements = parse->statements;
    out->rejected = parse->rejected;
    out->messages.clear();
    for (const DescMessage* m = parse->messages; m; m = m->next)
        out->messages.emplace_back(m->text);
    size_t size = 0;
    void* block = DescBuildImage(parse, &size);
    // A parse that gives no image still leaves its counts and messages to check, with no bytes
    // added.
    if (!block)
        return;
    out->bytes.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    DescFree(block);
}

// Reads a field of a packed record by value.
template <class T> T At(const std::vector<uint8_t>& b, size_t offset) {
    T v{};
    // Copied out because a packed field may lie at an address not aligned for T. The caller keeps
    // offset plus the size of T within the bytes.
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

} // namespace desctest
