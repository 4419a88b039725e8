// The rules a settings file carries beside its settings: the "condition" rows, the "disable"
// switch, its version mark and the watermark check.
#include "common/storage/settings_rules.h"
#include "common/catalogue/key_ids.h"

#include "common/rules/cond_eval.h"
#include "common/base/str_convert.h"
#include "common/catalogue/settings_context.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/storage/paths.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/printer_info.h"

namespace {

// Capacity of the wide expression, its ANSI copy and a term's name alike, counting the terminator,
// so a name taken from a row cannot outgrow its buffer.
constexpr int kConditionChars = 260;

struct ConditionTerm {
    const DescItemNode* node;
    SettingsContext* ctx;
};

// The term test for real files: looks the name up among the value descriptions and answers 1 when
// the rules exclude that value of the condition item.
int conditionTerm(const char* name, void* data) {
    auto* t = static_cast<ConditionTerm*>(data);
    const ValueSymbol* value = ItemFindValueDescByName(name);
    if (!value)
        return -1; // unknown
    return CondIsOptionExcluded(t->node, value->value, t->ctx) ? 1 : 0;
}

} // namespace

int SetFileHasVersion(const WCHAR* file, SettingsContext* ctx) {
    // 0xFFFF doubles as the "absent" answer, so a stored 65535 also counts as no version.
    return SetFileReadInt(SetFileGetPrinterSection(ctx), W("RstVersion"), 0xFFFF, file) != 0xFFFF
               ? 1
               : 0;
}

int SetFileIsEnabled(const WCHAR* file, SettingsContext* ctx) {
    // The driver name is the key inside the "disable" section. A missing key reads as 0 and leaves
    // the file enabled; any other number switches it off.
    return SetFileReadInt(W("disable"), EnvGetDriverName(ctx), 0, file) == 0 ? 1 : 0;
}

// For "!A & B" this yields the name "A", negate 1, andFlag 1 and 4 characters consumed, so the
// next call starts at " B". The name must follow "!" directly, as a blank there gives an empty
// name. nameSize must be at least 1.
int SetFileParseConditionTerm(const char* text, char* name, int nameSize, int* negate,
                              int* andFlag) {
    const char* p = text;
    *negate = 0;
    *andFlag = 0;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '!') {
        *negate = 1;
        ++p;
    }
    int n = 0;
    while (*p && *p != ' ' && *p != '\t' && *p != '|' && *p != '&') {
        // Characters beyond the buffer are dropped but still consumed, so the next term starts in
        // the right place.
        if (n < nameSize - 1)
            name[n++] = *p;
        ++p;
    }
    name[n] = 0;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '|' || *p == '&') {
        *andFlag = *p == '&' ? 1 : 0;
        ++p;
    }
    return static_cast<int>(p - text);
}

// Works from left to right with "|" binding tighter than "&": "A|B&C" means (A|B)&C. An empty text
// gives 0.
int SetFileEvalCondition(const char* text, int (*term)(const char* name, void* data), void* data) {
    char name[kConditionChars] = {};
    int value = 0;
    bool first = true;
    bool orBefore = false;
    const char* p = text;
    for (;;) {
        int negate = 0, andAfter = 0;
        const char* at = p;
        p += SetFileParseConditionTerm(p, name, kConditionChars, &negate, &andAfter);
        // An empty name marks the end of the text, or a stray operator, and the value so far
        // stands.
        if (!name[0])
            break;
        // Whether an operator was consumed after the name (and which).
        const char last = p > at ? p[-1] : 0;
        // A name stops before "|", so this character can only be a consumed operator.
        const bool orAfter = last == '|';
        // Once an "or" group holds, its remaining terms are skipped and the 1 is carried on.
        if (first || !(value == 1 && orBefore)) {
            // An unknown name becomes 0 before negation is applied, so "!Unknown" does not hold
            // either.
            const int v = term(name, data);
            value = v < 0 ? 0 : (negate ? !v : v);
        }
        // A finished group of 0 before "&" settles the whole expression.
        if (value == 0 && andAfter)
            return 0;
        orBefore = orAfter;
        first = false;
    }
    return value;
}

int SetFileTestConditionRows(const WCHAR* file, int (*term)(const char* name, void* data),
                             void* data) {
    // Rows are joined by "and", the columns of a row by "or"; a row without its first key
    // is left out.
    int result = 1;
    // The test for exactly 1 means a term function must answer 1, not just non-zero.
    for (int r = 0; r < 10 && result == 1; ++r) {
        for (int c = 0; c < 10; ++c) {
            WCHAR key[32] = {};
            wsprintfW(key, W("ConditionOption%d_%d"), r, c);
            WCHAR expr[kConditionChars] = {};
            // The first missing or empty column ends the row, hiding later ones. With column 0
            // missing, result is still 1 from before and the next row is tried.
            if (SetFileReadString(W("condition"), key, W(""), expr, kConditionChars, file) == 0)
                break;
            char ansi[kConditionChars] = {};
            StrWideToAnsi(ansi, expr, kConditionChars);
            result = SetFileEvalCondition(ansi, term, data);
            if (result)
                break;
        }
    }
    return result;
}

int SetFileTestConditions(const WCHAR* file, SettingsContext* ctx) {
    const KeySymbol* symbol = ItemFindSymbolByName("KMD_ConditionOption");
    const DescItemNode* node = symbol ? DescFindItemBySymbol(symbol->symbolId, ctx) : nullptr;
    // Without a condition item the rows are not even read.
    if (!node)
        return 1;
    ConditionTerm t{node, ctx};
    return SetFileTestConditionRows(file, conditionTerm, &t);
}

int SetFileCheckWatermark(const WCHAR* file, SettingsContext* ctx) {
    if (ItemGetValue(ctx, Key::rdmFunc2SelectTintBlockUI, nullptr) == 0)
        return 1;
    int length = 0;
    const WCHAR* ext = PathFindExtension(file, &length);
    const WCHAR* section = nullptr;
    // The comparison is case-sensitive. With the switch on, any other extension leaves section
    // null and the answer is 0.
    if (ext && lstrcmpW(ext, W("rsr")) == 0)
        section = ListGetSection(ctx);
    else if (ext && lstrcmpW(ext, W("rsd")) == 0)
        section = SetFileGetDefaultSection(ctx);
    const WCHAR* key = ItemGetKeyName(ctx, Key::rdmFuncSelectWaterMark);
    if (!section || !key)
        return 0;
    return SetFileReadInt(section, key, 0, file) == 0 ? 1 : 0;
}
