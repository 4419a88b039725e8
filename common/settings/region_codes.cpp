// Region codes of the help file and the resource library, with their language ids.
#include "common/settings/units.h"

namespace {

// The rows stand in this order (15 after 18); the end row has numbers 0xFFFF.
constexpr RegionRow kRegions[] = {
    {0, 0x11, 0, 9, W("jp")},  {1, 0x09, 0, 1, W("us")},
    {2, 0x05, 0, 1, W("cz")},  {3, 0x06, 0, 1, W("dn")},
    {4, 0x07, 0, 1, W("gm")},  {5, 0x0A, 0, 1, W("sp")},
    {6, 0x0C, 0, 1, W("fr")},  {7, 0x10, 0, 1, W("it")},
    {8, 0x0E, 0, 1, W("hn")},  {9, 0x13, 0, 1, W("dt")},
    {10, 0x14, 0, 1, W("nw")}, {11, 0x15, 0, 1, W("pl")},
    {12, 0x16, 0, 1, W("pr")}, {13, 0x0B, 0, 1, W("fn")},
    {14, 0x1D, 0, 1, W("sw")}, {16, 0x04, 2, 9, W("cs")},
    {17, 0x04, 1, 9, W("ct")}, {18, 0x12, 0, 9, W("kr")},
    {15, 0x19, 0, 9, W("ru")}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, nullptr},
};

// European regions: ids 2-15.
constexpr WORD kEuropeanRegions[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Folds only A to Z, so any other character, accented letters included, must match exactly.
WCHAR Lower(WCHAR c) {
    return (c >= W('A') && c <= W('Z')) ? static_cast<WCHAR>(c - W('A') + W('a')) : c;
}

// The loop stops at the first difference or at the end of the shorter string. The last comparison
// then holds only if both ended together: "US" equals "us", but "us" against "usa" compares 0 with
// "a" and fails.
bool SameCode(const WCHAR* a, const WCHAR* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (Lower(*a) != Lower(*b)) {
            return false;
        }
    }
    return *a == *b;
}

const RegionRow* FindByCode(const WCHAR* code) {
    if (code == nullptr) {
        return nullptr;
    }
    for (const RegionRow* r = kRegions; r->code != nullptr; ++r) {
        if (SameCode(r->code, code)) {
            return r;
        }
    }
    return nullptr;
}

// The null code pointer ends the walk before the end row's id is compared, so 0xFFFF is not found
// although that row carries it. Id 0 is a real row ("jp"), which is why a miss is reported as null
// and not as a number.
const RegionRow* FindById(unsigned id) {
    for (const RegionRow* r = kRegions; r->code != nullptr; ++r) {
        if (r->id == id) {
            return r;
        }
    }
    return nullptr;
}

const WCHAR* DefaultCode() {
    // Dereferenced without a test: the table must keep a row for kDefaultRegionId.
    return FindById(kDefaultRegionId)->code;
}

// The two characters before the extension's dot, as a code; false when there are fewer.
bool CodeOfFileName(const WCHAR* name, WCHAR code[3]) {
    if (name == nullptr) {
        return false;
    }
    const WCHAR* dot = nullptr;
    for (const WCHAR* p = name; *p != 0; ++p) {
        if (*p == W('.')) {
            dot = p;
        } else if (*p == W('\\') || *p == W('/')) {
            dot = nullptr; // a dot in a folder name is not the extension's
        }
    }
    // Both characters must belong to the file name itself. "help_us.chm" gives "us", while
    // "dir\a.chm" is refused because the second character before the dot is the separator.
    if (dot == nullptr || dot - name < 2 || dot[-1] == W('\\') || dot[-1] == W('/') ||
        dot[-2] == W('\\') || dot[-2] == W('/')) {
        return false;
    }
    code[0] = dot[-2];
    code[1] = dot[-1];
    code[2] = 0;
    return true;
}

} // namespace

const RegionRow* ModelRegionTable() {
    return kRegions;
}

// A null or unknown code gives the default region, so the result alone does not tell a match from
// a miss.
WORD ItemRegionIdOfCode(const WCHAR* code) {
    const RegionRow* r = FindByCode(code);
    return r != nullptr ? r->id : kDefaultRegionId;
}

const WCHAR* ItemRegionCodeOfId(unsigned id) {
    const RegionRow* r = FindById(id);
    return r != nullptr ? r->code : DefaultCode();
}

const WCHAR* ItemRegionCodeOfCode(const WCHAR* code) {
    const RegionRow* r = FindByCode(code);
    return r != nullptr ? r->code : DefaultCode();
}

BOOL ItemIsKnownRegion(unsigned id) {
    return FindById(id) != nullptr;
}

WORD ItemGetRegionLanguage(unsigned id, WORD* sub) {
    if (sub != nullptr) {
        *sub = 0;
    }
    // Only the low byte selects the row: 0x0105 is looked up as 5 and gives language 0x0A. An
    // unknown id returns 0 with the sub-language already cleared.
    const RegionRow* r = FindById(id & 0xFF);
    if (r == nullptr) {
        return 0;
    }
    if (sub != nullptr) {
        *sub = r->subLanguage;
    }
    return r->language;
}

// Compares the whole id, unlike the language lookup, so 0x0102 is not European although its low
// byte is 2.
BOOL ItemIsEuropeanRegionId(unsigned id) {
    for (WORD e : kEuropeanRegions) {
        if (e == id) {
            return TRUE;
        }
    }
    return FALSE;
}

WORD ItemRegionIdFromFileName(const WCHAR* name) {
    WCHAR code[3];
    return CodeOfFileName(name, code) ? ItemRegionIdOfCode(code) : kDefaultRegionId;
}

// The result points into the region table and not into the local buffer, so it stays valid after
// the return and has the table's lower-case spelling.
const WCHAR* ItemRegionCodeFromFileName(const WCHAR* name) {
    WCHAR code[3];
    return CodeOfFileName(name, code) ? ItemRegionCodeOfCode(code) : DefaultCode();
}
