// Media types between the numbers the settings store and the printer's media values.
#include "common/catalogue/media_codes.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"

#include <string_view>

namespace {

// The media keys the interfaces carry.
constexpr uint32_t kMediaKeys[] = {
    Key::rdmMediaType,        Key::rdmCoverMediaType,   Key::rdmBackCoverMediaType,
    Key::rdmMPInputMediaType, Key::rdmChapterMediaType, Key::rdmReverseCoverMediaType,
    Key::rdmTray1Media,       Key::rdmTray2Media,       Key::rdmTray3Media,
    Key::rdmTray4Media,       Key::rdmTray26MediaLCT1,  Key::rdmTray28MediaManual,
};

constexpr std::string_view kPrefix = "DMMEDIA_";
constexpr std::string_view kCustom = "CUSTOM";
constexpr int32_t kFirstCustomCode = 1025; // CUSTOM1; the sixteen follow in order

// The printer's media value of each type that has one, by the type's option name.
struct MediaCode {
    std::string_view type;
    int32_t code;
};
constexpr MediaCode kMediaCodes[] = {
    {"PLAIN", 1},      {"TRANSPARENCY", 2}, {"GLOSSY", 3},        {"THICK1", 257},
    {"SPECIAL1", 258}, {"RECYCLED", 260},   {"LABELS", 262},      {"TRANSLUCENT", 263},
    {"COLORED", 264},  {"LETTERHEAD", 265}, {"PREPRINTED", 266},  {"PREPUNCHED", 267},
    {"BOND", 268},     {"CARDSTOCK", 269},  {"THIN", 271},        {"TAB", 272},
    {"POSTCARD", 274}, {"ENVELOPE", 276},   {"SPECIAL2", 291},    {"THICK2", 293},
    {"THICK3", 297},   {"SPECIAL3", 298},   {"MIDDLETHICK", 299}, {"COATED", 302},
    {"NONE", 2048},
};

// Named types are looked up first, then CUSTOM1 to CUSTOM16 are computed; 0 means the type has no
// media value.
int32_t CodeOfType(std::string_view type) {
    for (const MediaCode& row : kMediaCodes)
        if (row.type == type)
            return row.code;
    if (type.starts_with(kCustom)) {
        const std::string_view digits = type.substr(kCustom.size());
        int n = 0;
        for (char ch : digits) {
            if (ch < '0' || ch > '9')
                return 0;
            n = n * 10 + (ch - '0');
        }
        // CUSTOM16 gives 1025 + 16 - 1 = 1040. CUSTOM alone, CUSTOM0 and CUSTOM17 fall through to
        // 0.
        if (!digits.empty() && n >= 1 && n <= 16)
            return kFirstCustomCode + n - 1;
    }
    return 0;
}

// Calls `each(type, number)` for every media option of a key until it answers true.
template <typename Each> bool ForEachMediaOption(uint32_t key, Each each) {
    // Only the option table is walked, not the resource table. The type handed on is the option's
    // name without the prefix: DMMEDIA_RECYCLED arrives as RECYCLED. The result tells whether a
    // call answered true.
    const SymbolTable* table = ItemValueSymbolTable();
    const auto* rows = static_cast<const ValueSymbol*>(table->rows);
    for (int i = 0; i < table->count; ++i) {
        const ValueSymbol& row = rows[i];
        if (row.itemId != key || row.kind == VALUE_SYMBOL_FREE)
            continue;
        const std::string_view name = static_cast<const char*>(row.name);
        if (name.starts_with(kPrefix) &&
            each(name.substr(kPrefix.size()), static_cast<int32_t>(row.number)))
            return true;
    }
    return false;
}

} // namespace

bool CmdIsMediaKey(uint32_t key) {
    for (uint32_t k : kMediaKeys)
        if (k == key)
            return true;
    return false;
}

int32_t CmdMediaCodeOfValue(uint32_t key, int32_t stored) {
    if (!CmdIsMediaKey(key))
        return stored;
    int32_t code = 0;
    ForEachMediaOption(key, [&](std::string_view type, int32_t number) {
        // The first option with the stored number settles the answer, even when its type has no
        // media value; code is then 0.
        if (number != stored)
            return false;
        code = CodeOfType(type);
        return true;
    });
    return code;
}

int32_t CmdMediaValueOfCode(uint32_t key, int32_t code) {
    if (!CmdIsMediaKey(key))
        return code;
    int32_t stored = 0;
    // Code 0 must not be searched for: CodeOfType gives 0 for a type without a media value, so the
    // first such option would match and its number would be returned.
    if (code != 0)
        ForEachMediaOption(key, [&](std::string_view type, int32_t number) {
            // Goes the other way by computing the media value of one option after another: 260
            // fits an option named DMMEDIA_RECYCLED, and that option's number is the stored value.
            if (CodeOfType(type) != code)
                return false;
            stored = number;
            return true;
        });
    return stored;
}
