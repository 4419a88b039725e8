// The character-set table and the characters a user text may hold.
#include "common/settings/units.h"

namespace {

// Maps Windows character sets to small codes by a linear table search, and filters typed
// characters for user texts. Codes start at 1, which leaves 0 for a miss; charsets 129 and 130
// share code 13, so a code cannot always be turned back.
struct CharsetRow {
    int32_t charset;
    int32_t code;
};
constexpr CharsetRow kCharsets[] = {
    {128, 1}, {0, 2},   {238, 3},  {161, 4},  {204, 5},  {162, 6},  {186, 7},
    {134, 8}, {136, 9}, {177, 10}, {178, 11}, {222, 12}, {130, 13}, {129, 13},
};

} // namespace

int ItemCharsetCodeOf(int charset) {
    for (const CharsetRow& r : kCharsets) {
        if (r.charset == charset) {
            return r.code;
        }
    }
    return 0;
}

BOOL ItemIsValidTextCharIn(WCHAR ch, int type, bool wideRange) {
    // The wide range also takes in 0x7F.
    const WCHAR last = wideRange ? 0xFF : 0x7E;
    const bool printable = ch >= 0x20 && ch <= last;
    const bool backspace = ch == 8;
    switch (type) {
    case 1:
        return backspace || (printable && ch != W('"') && (wideRange || ch != W(':')));
    case 2:
        return backspace || printable;
    default:
        return FALSE;
    }
}
