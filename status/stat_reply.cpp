/*
 * Turns a PJL reply or a device-ID string into entries of a PrnInfoEx record, and tells whether a
 * reply answers a query. For PJL, StatNextToken cuts the text into tokens with a state machine,
 * StatParsePjlReply keeps the current names in a five-level path, and Dispatch runs the handlers
 * whose row equals that path. Handlers read further tokens from the same StatParse, so the main
 * loop goes on from where they stop. StatParseDeviceId needs no tokenizer: it splits key:value;
 * fields itself and fills the same record.
 */
#include "status/stat_reply.h"

#include "common/base/decimal.h"
#include "status/stat_base.h"
#include "status/stat_item.h"

#include <cstdlib>
#include <string>

namespace {

constexpr size_t kTokenSize = 256;

// Carriage returns count as blanks, so "\r\n" is seen as a bare "\n". Line ends, tabs and form
// feeds are left, because they are tokens.
void SkipBlanks(StatTokenizer* t) {
    while (*t->position == ' ' || *t->position == '\r')
        ++t->position;
}

// blanksBelong is set for line names alone, so that "IN TRAYS [3 ENUMERATED]" gives the name "IN
// TRAYS".
bool EndsWord(char c, bool blanksBelong) {
    return c == '\0' || c == '\n' || c == '\r' || c == ':' || c == '=' || c == '[' || c == ']' ||
           (c == ' ' && !blanksBelong);
}

// Bytes of the character at p: 2 for a lead byte of the code page with its trail byte, 1 for any
// other byte, 0 for a lead byte whose trail is missing (a cut character, dropped from words).
// Trail bytes are 0x40 and above, so a pair never takes a line end, a blank, a quote, ":" or
// "=", but does take "[" and "]".
size_t CharBytes(UINT codePage, const char* p) {
    // Code page 0 turns double-byte handling off. A NUL after a lead byte is below 0x40 and so
    // gives 0, which keeps callers from stepping past the end of the text.
    if (codePage == 0 || !IsDBCSLeadByteEx(codePage, static_cast<BYTE>(*p)))
        return 1;
    return static_cast<BYTE>(p[1]) >= 0x40 ? 2 : 0;
}

// Reads one word or one-character token at the position. Returns the kind of a one-character
// token (255, 15, 3, 14) or 0 for a word.
DWORD ReadWord(StatTokenizer* t, char* out, size_t size, bool blanksBelong) {
    // Needs a size of at least 1. At a delimiter such as ":" or "]" the word comes out empty and
    // the position doesn't move, so the caller has to deal with the delimiter.
    out[0] = '\0';
    char c = *t->position;
    DWORD kind = 0;
    if (c == '\0')
        return kTokEnd;
    if (c == '\t' || c == '\n' || c == '\f') {
        ++t->position;
        kind = c == '\t' ? kTokTab : c == '\n' ? kTokLineEnd : kTokFormFeed;
    } else {
        size_t n = 0;
        bool full = false;
        // Takes the character at the position into the word while whole characters fit.
        auto take = [&] {
            size_t bytes = CharBytes(t->codePage, t->position);
            if (bytes == 0) {
                ++t->position;
                return;
            }
            // Leaves room for the NUL. After the first character that doesn't fit, nothing more is
            // stored, so a long word is cut to a clean prefix; the position still passes over all
            // of it.
            if (full || n + bytes >= size) {
                full = true;
            } else {
                std::memcpy(out + n, t->position, bytes);
                n += bytes;
            }
            t->position += bytes;
        };
        // A quoted word runs to the closing quote or the end of the text and may hold delimiters
        // and line ends. The quotes themselves are dropped.
        if (c == '"') {
            ++t->position;
            while (*t->position && *t->position != '"')
                take();
            if (*t->position == '"')
                ++t->position;
        } else {
            while (!EndsWord(*t->position, blanksBelong))
                take();
        }
        // Drops blanks that blanksBelong or quotes let in at the end. Trail bytes start at 0x40,
        // so this can't split a double-byte character.
        while (n > 0 && out[n - 1] == ' ')
            --n;
        out[n] = '\0';
    }
    SkipBlanks(t);
    return kind;
}

// The next "@PJL" at or after the position, stepping whole characters; null when none.
const char* FindPjl(const StatTokenizer* t) {
    // Whole steps matter because "@" is 0x40, a possible trail byte: a character ending in it and
    // followed by "PJL" must not match. A cut character counts as one byte so that the scan still
    // moves on.
    for (const char* p = t->position; *p;) {
        if (std::strncmp(p, "@PJL", 4) == 0)
            return p;
        size_t bytes = CharBytes(t->codePage, p);
        p += bytes == 0 ? 1 : bytes;
    }
    return nullptr;
}

void SkipChar(StatTokenizer* t) {
    ++t->position;
    SkipBlanks(t);
}

// Gives up the current command. The next call searches for "@PJL" from the present position, so a
// caller may keep calling after an error.
DWORD Fail(StatTokenizer* t) {
    t->state = kTokStateSeekPjl;
    return kStatErrSyntax;
}

} // namespace

// Returns one token per call and sets the state that says what may come next. Text that runs out
// is a normal end only while looking for "@PJL"; in the other states it is a syntax error. For
// "@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f" the tokens are @PJL, command, category, line end, line
// name "A4SRT", line end and form feed.
DWORD StatNextToken(StatTokenizer* t, char* text, size_t size, DWORD* kind) {
    char scratch[2];
    // A caller that wants only the kinds may pass no buffer: with a size of 1 each word comes out
    // empty, but the text is consumed as usual.
    if (!text || size == 0) {
        text = scratch;
        size = 1;
    }
    text[0] = '\0';
    *kind = kTokEnd;
    // Kept for the bracket state, which must notice a call that read nothing.
    const char* before = t->position;
    switch (t->state) {
    case kTokStateSeekPjl: {
        const char* found = FindPjl(t);
        if (!found) {
            // Parks the position on the NUL, so further calls keep reporting the end.
            t->position += std::strlen(t->position);
            return 0;
        }
        t->position = found + 4;
        SkipBlanks(t);
        StatCopyField(text, size, "@PJL");
        *kind = kTokPjl;
        t->state = kTokStateCommand;
        return 0;
    }
    case kTokStateCommand:
    case kTokStateCategory:
    case kTokStateEqualsValue: {
        DWORD k = ReadWord(t, text, size, false);
        // A bare "@PJL" line, or a command without a category, ends here and the search for "@PJL"
        // starts again.
        if (k == kTokLineEnd) {
            *kind = kTokLineEnd;
            t->state = kTokStateSeekPjl;
            return 0;
        }
        if (k != 0)
            return Fail(t);
        if (t->state == kTokStateCommand) {
            *kind = kTokCommand;
            t->state = kTokStateCategory;
        } else if (t->state == kTokStateEqualsValue) {
            *kind = kTokEqualsValue;
            t->state = kTokStateCommandEnd;
        } else {
            *kind = kTokCategory;
            // The character after the word decides its kind. "LPARM:PCL COPIES" gives a colon
            // category, a colon value and then, back in the category state, the plain category
            // "COPIES"; "COPIES=2" gives a category and its value.
            if (*t->position == ':') {
                SkipChar(t);
                *kind = kTokCategoryColon;
                t->state = kTokStateColonValue;
            } else if (*t->position == '=') {
                SkipChar(t);
                t->state = kTokStateEqualsValue;
            } else {
                t->state = kTokStateCommandEnd;
            }
        }
        return 0;
    }
    case kTokStateColonValue:
        if (ReadWord(t, text, size, false) != 0)
            return Fail(t);
        *kind = kTokColonValue;
        t->state = kTokStateCategory;
        return 0;
    case kTokStateCommandEnd:
    case kTokStateLineEnd: {
        if (ReadWord(t, text, size, false) != kTokLineEnd)
            return Fail(t);
        *kind = kTokLineEnd;
        // Looks at the next line's first character without consuming it. A tab or form feed is
        // expected only after an answer line, not straight after the command line.
        char next = *t->position;
        if (t->state == kTokStateCommandEnd)
            t->state = next == '@' || next == '\x1b' ? kTokStateSeekPjl : kTokStateLineName;
        else
            t->state = next == '\t' || next == '\f' ? kTokStateTabOrFeed
                       : next == '@'                ? kTokStateSeekPjl
                                                    : kTokStateLineName;
        return 0;
    }
    case kTokStateLineName:
        // The one read in which blanks belong to the word. What follows must be a line end, "[" or
        // "=".
        if (ReadWord(t, text, size, true) != 0)
            return Fail(t);
        *kind = kTokLineName;
        if (*t->position == '\n') {
            t->state = kTokStateLineEnd;
        } else if (*t->position == '[') {
            SkipChar(t);
            t->state = kTokStateFirstBracket;
        } else if (*t->position == '=') {
            SkipChar(t);
            t->state = kTokStateLineValue;
        } else {
            return Fail(t);
        }
        return 0;
    case kTokStateLineValue:
        if (ReadWord(t, text, size, false) != 0)
            return Fail(t);
        *kind = kTokLineValue;
        // A value may be followed by a bracket on the same line; otherwise the line has to end.
        if (*t->position == '[') {
            SkipChar(t);
            t->state = kTokStateFirstBracket;
        } else {
            t->state = kTokStateLineEnd;
        }
        return 0;
    // The first word in brackets has its own kind because handlers read it as a count: 3 in "[3
    // ENUMERATED]".
    case kTokStateFirstBracket:
        if (ReadWord(t, text, size, false) != 0)
            return Fail(t);
        *kind = kTokFirstBracketWord;
        t->state = kTokStateBracket;
        return 0;
    // Stays in this state until "]" has been consumed, as a bracket may hold several words. "[3]"
    // yields one empty bracket word here. A stray ":" or "=" doesn't move the position, and
    // without the check below callers would loop on it for ever.
    case kTokStateBracket:
        if (ReadWord(t, text, size, false) != 0)
            return Fail(t);
        *kind = kTokBracketWord;
        if (*t->position == ']') {
            SkipChar(t);
            t->state = kTokStateLineEnd;
        } else if (t->position == before) {
            return Fail(t); // a character no bracket word can take
        }
        return 0;
    // A tab starts an item that belongs to the line above; a form feed ends the whole answer.
    case kTokStateTabOrFeed: {
        DWORD k = ReadWord(t, text, size, false);
        if (k == kTokTab) {
            *kind = kTokTab;
            t->state = kTokStateItemName;
        } else if (k == kTokFormFeed) {
            *kind = kTokFormFeed;
            t->state = kTokStateSeekPjl;
        } else {
            return Fail(t);
        }
        return 0;
    }
    case kTokStateItemName:
        if (ReadWord(t, text, size, false) != 0)
            return Fail(t);
        *kind = kTokItemName;
        // Name and value may be separated by "=" or by blanks. A name directly before the line end
        // has no value.
        if (*t->position == '=') {
            SkipChar(t);
            t->state = kTokStateItemValue;
        } else {
            t->state = *t->position == '\n' ? kTokStateLineEnd : kTokStateItemValue;
        }
        return 0;
    case kTokStateItemValue:
        // The value has to be the last thing on its line, so a second unquoted word is a syntax
        // error.
        if (ReadWord(t, text, size, false) != 0 || *t->position != '\n')
            return Fail(t);
        *kind = kTokItemValue;
        t->state = kTokStateLineEnd;
        return 0;
    default:
        return Fail(t);
    }
}

// ---- word tables of the handlers ----

namespace {

struct WordValue {
    const char* word;
    LONG value;
};

// Compares exactly, case included. An unknown word gives 0, which some tables also use for a known
// one: an unknown level reads like "END" and an unknown bin state like "READY".
template <size_t N> LONG LookUp(const WordValue (&table)[N], const char* word) {
    for (const WordValue& row : table)
        if (std::strcmp(row.word, word) == 0)
            return row.value;
    return 0;
}

// Several words may share a number: JPOST and JPOSTSRT both give 34.
constexpr WordValue kPaperSizes[] = {
    {"A3", 5},           {"A4SRT", 9},       {"A4LONG", 8},      {"A5SRT", 13},
    {"A5LONG", 12},      {"A6", 17},         {"JISB4", 7},       {"JISB5SRT", 11},
    {"JISB5LONG", 10},   {"JISB6", 15},      {"JPOST", 34},      {"LEDGER", 58},
    {"LEGAL", 21},       {"LETTERSRT", 23},  {"LETTERLONG", 22}, {"HALFLETTERS", 27},
    {"HALFLETTERL", 26}, {"EXECUTIVES", 25}, {"EXECUTIVEL", 24}, {"FGL", 60},
    {"FOOLSCAP", 62},    {"FOLIO", 28},      {"COM10LONG", 79},  {"MONARCHLONG", 80},
    {"C5LONG", 81},      {"C6LONG", 82},     {"DLLONG", 83},     {"K8", 64},
    {"K16SRT", 66},      {"K16LONG", 65},    {"A3WIDE", 69},     {"JPOSTSRT", 34},
    {"JPOSTDLONG", 71},  {"JPOSTDSRT", 70},  {"JPOSTD", 70},     {"CUSTOM", 2},
};

// The fractions become a scale of 0 to 100, so "3/5" is stored as 60.
constexpr WordValue kLevels[] = {
    {"END", 0}, {"1/5", 20}, {"2/5", 40}, {"3/5", 60}, {"4/5", 80}, {"FULL", 100},
};

constexpr WordValue kMedia[] = {
    {"PLAIN", 1},
    {"RECYCLED", 2},
    {"SPECIAL", 5},
    {"THICK", 6},
    {"THICK2", 17},
    {"THIN", 20},
    {"TABSTOCK", 8},
    {"TRANSPARENCY", 3},
    {"COLOR", 9},
    {"LETTERHEAD", 10},
    {"PREPRINTED", 11},
    {"PREPUNCHED", 12},
    {"LABELS", 13},
    {"BOND", 14},
    {"CARDSTOCK", 15},
    {"THICKDUPLEXBACKSIDE", 19},
    {"PLAINDUPLEXBACKSIDE", 18},
    {"USED", 35},
    {"USERCOLOR1", 22},
    {"USERCOLOR2", 23},
    {"JPOST", 24},
    {"JPOSTDUPLEXBACKSIDE", 25},
    {"YELLOW", 26},
    {"GREEN", 27},
    {"BLUE", 28},
    {"PURPLE", 29},
    {"IVORY", 30},
    {"ORANGE", 31},
    {"PINK", 32},
    {"RED", 33},
    {"GRAY", 34},
    {"TRANSLUCENT", 4},
    {"GLOSSY", 21},
    {"FILM", 7},
    {"ENVELOPE", 36},
    {"INKJETJPOST", 37},
    {"HGPLAIN", 38},
    {"THICK3", 39},
    {"SPECIAL2", 40},
    {"SPECIAL3", 41},
    {"MIDDLETHICK", 42},
    {"COATED", 43},
    {"THICKDUPLEXBACKSIDE2", 44},
    {"THICKDUPLEXBACKSIDE3", 45},
};

// The numbers become keys in the Emul list. AddVersion tests for 1 and 2 by value, so those two
// can't be renumbered here alone.
constexpr WordValue kVersionItems[] = {
    {"QORV", 15}, {"PCL", 18}, {"POSTSCRIPT", 2}, {"KXDL", 1},   {"HPGL2", 12}, {"GL2", 12},
    {"Q16", 4},   {"Q55", 7},  {"Q98", 3},        {"QTIFF", 13}, {"PCLXL", 17},
};

constexpr WordValue kBinStates[] = {{"READY", 0}, {"PAPEREXIST", 1}, {"FULL", 2}};
constexpr WordValue kMemoryUsage[] = {{"USER", 2}, {"PAGE", 1}};
constexpr WordValue kImageRotation[] = {{"POSSIBLE", 1}, {"IMPOSSIBLE", 2}};

// The set of punch names that stands for one option. The order of names doesn't matter, and a null
// second name means a set of one.
struct PunchCombination {
    const char* names[2];
    WORD option;
};
constexpr PunchCombination kPunchCombinations[] = {
    {{"JP2", nullptr}, 12},   {{"US2", "US3"}, 132},   {{"JP2", "EU4"}, 133},
    {{"NEU4", nullptr}, 134}, {{"EU4", nullptr}, 142},
};

} // namespace

// State shared by the main loop and the handlers. Reading a token overwrites token and kind, so a
// handler that needs a word later must copy it first.
struct StatParse {
    PrnInfoEx* record;
    StatTokenizer tokenizer;
    char token[kTokenSize];
    DWORD kind;

    // Next token; false at the end of the text or on a grammar break (the tokenizer then looks
    // for the next "@PJL", where the parse goes on).
    bool next() {
        return StatNextToken(&tokenizer, token, sizeof token, &kind) == 0 && kind != kTokEnd;
    }
    // Consumes the token even when it is of another kind, so the main loop won't see that token
    // either.
    bool nextIs(DWORD wanted) { return next() && kind == wanted; }
};

namespace {

// Finds before it appends, so the separate answers on size, level, media and lock of one tray meet
// in one item.
TrayItem* Tray(StatParse& p, LONG id) {
    return StatItemAs<TrayItem>(
        StatListFindOrAppend(p.record, StatListName::Tray, static_cast<WORD>(id)));
}

// The word of an inquiry answer: a line end, then the answer as a line name.
bool InquiryWord(StatParse& p) {
    return p.nextIs(kTokLineEnd) && p.nextIs(kTokLineName);
}

// Creating the item is the whole job; a tray already listed keeps its values.
DWORD OnTrayPresent(StatParse& p, LONG id) {
    return Tray(p, id) ? 0 : kStatErrMemory;
}

// Touches bit 0 of the state and keeps the others. A word other than "LOCKED" clears it. As in the
// other tray handlers, the tray is added before the answer is read, so it stays listed when the
// answer is missing.
DWORD OnTrayLock(StatParse& p, LONG id) {
    TrayItem* tray = Tray(p, id);
    if (!tray)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (!InquiryWord(p))
        return ERROR_INVALID_PARAMETER;
    if (std::strcmp(p.token, "LOCKED") == 0)
        tray->state |= 1;
    else
        tray->state &= ~1u;
    return 0;
}

// For INTRAY1SIZE answered by "A4SRT", tray 3 gets paper size 9.
DWORD OnTraySize(StatParse& p, LONG id) {
    TrayItem* tray = Tray(p, id);
    if (!tray)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (!InquiryWord(p))
        return ERROR_INVALID_PARAMETER;
    tray->paperSize = static_cast<SHORT>(LookUp(kPaperSizes, p.token));
    return 0;
}

DWORD OnTrayLevel(StatParse& p, LONG id) {
    TrayItem* tray = Tray(p, id);
    if (!tray)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (!InquiryWord(p))
        return ERROR_INVALID_PARAMETER;
    tray->level = static_cast<SHORT>(LookUp(kLevels, p.token));
    return 0;
}

DWORD OnTrayMedia(StatParse& p, LONG id) {
    TrayItem* tray = Tray(p, id);
    if (!tray)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (!InquiryWord(p))
        return ERROR_INVALID_PARAMETER;
    tray->media = static_cast<SHORT>(LookUp(kMedia, p.token));
    return 0;
}

// Appends without a search, since OnEmptyBins has emptied the list when the category was read.
// "UPPER=PAPEREXIST" gives bin 1 state 1; a line without a value leaves the state at zero.
DWORD OnBinState(StatParse& p, LONG id) {
    auto* bin =
        StatItemAs<OutBinItem>(StatListAppend(p.record, StatListName::Bin, static_cast<WORD>(id)));
    if (!bin)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (p.next() && p.kind == kTokLineValue)
        bin->state = static_cast<SHORT>(LookUp(kBinStates, p.token));
    return 0;
}

DWORD OnOptionPresent(StatParse& p, LONG option) {
    return StatListAppend(p.record, StatListName::Device, static_cast<WORD>(option))
               ? 0
               : kStatErrMemory;
}

// Runs at the INFO CONFIG category, before its lines are read, so OnOptionPresent can append
// without looking for duplicates. A reply without INFO CONFIG leaves the options alone.
DWORD OnEmptyOptions(StatParse& p, LONG) {
    StatListEmpty(p.record, StatListName::Device);
    return 0;
}

DWORD OnEmptyBins(StatParse& p, LONG) {
    StatListEmpty(p.record, StatListName::Bin);
    p.record->binWord = 255;
    return 0;
}

DWORD OnTrayCount(StatParse& p, LONG) {
    if (!p.nextIs(kTokFirstBracketWord))
        return ERROR_INVALID_PARAMETER;
    // An unchanged count keeps the items, with the sizes, levels and media gathered from earlier
    // inquiries. Otherwise the list starts afresh and the item lines that follow refill it: two
    // trays on record and "[3 ENUMERATED]" clears it.
    if (static_cast<DWORD>(StrToLong32(p.token)) != p.record->cTrayInfo)
        StatListEmpty(p.record, StatListName::Tray);
    return 0;
}

DWORD OnMemory(StatParse& p, LONG) {
    if (!p.nextIs(kTokLineValue))
        return ERROR_INVALID_PARAMETER;
    // The reply counts bytes and the record keeps units of 1024, rounded down: 33554432 becomes
    // 32768. The 64-bit read lets sizes of 4 GB and more through.
    p.record->memoryKB = static_cast<LONG>(std::strtoull(p.token, nullptr, 10) / 1024);
    return 0;
}

// FIRMWARE goes to its own string and not into the Emul list. Other names are listed, unknown ones
// under key 0. Codes 1 and 2 are also copied to a string field of the record.
DWORD AddVersion(StatParse& p, const char* name, const char* value) {
    if (std::strcmp(name, "FIRMWARE") == 0)
        return StatRecordSetString(&p.record->pSYSVersion, value) ? 0 : kStatErrMemory;
    LONG code = LookUp(kVersionItems, name);
    auto* emul = StatItemAs<EmulationItem>(
        StatListAppend(p.record, StatListName::Emul, static_cast<WORD>(code)));
    if (!emul)
        return ERROR_NOT_ENOUGH_MEMORY;
    StatCopyField(emul->version, sizeof emul->version, value);
    if (code == 1)
        StatRecordSetString(&p.record->pMainProgVersion, value);
    else if (code == 2)
        StatRecordSetString(&p.record->pQPSVersion, value);
    return 0;
}

// Reads its item lines itself, so they don't pass through Dispatch. The old list is emptied before
// the count is read, so a malformed line leaves no stale versions.
DWORD OnVersions(StatParse& p, LONG) {
    StatListEmpty(p.record, StatListName::Emul);
    p.record->emulationWord = 0;
    if (!p.nextIs(kTokFirstBracketWord))
        return ERROR_INVALID_PARAMETER;
    const auto wanted = static_cast<uint32_t>(StrToLong32(p.token));
    uint32_t seen = 0;
    char name[kTokenSize] = {};
    bool pending = false;
    // The pending test keeps the loop alive for the last value. With a count of 2, the second name
    // brings seen to 2, and one more round is needed to read its version.
    while ((seen < wanted || pending) && p.next()) {
        if (p.kind == kTokItemName) {
            // Copied because reading the value overwrites the token.
            StatCopyField(name, sizeof name, p.token);
            pending = true;
            ++seen;
        } else if (p.kind == kTokItemValue && pending) {
            AddVersion(p, name, p.token);
            pending = false;
        } else if (p.kind == kTokLineEnd) {
            // A line that ends before a value drops its name, so that a later value can't be
            // paired with it. The name still counts as seen.
            pending = false;
        }
    }
    return 0;
}

DWORD OnPunch(StatParse& p, LONG) {
    if (!p.nextIs(kTokFirstBracketWord))
        return ERROR_INVALID_PARAMETER;
    const auto wanted = static_cast<uint32_t>(StrToLong32(p.token));
    // The names array has 5 rows. A negative count turns into a huge unsigned number and is
    // refused here too.
    if (wanted > 5)
        return ERROR_INVALID_PARAMETER;
    char names[5][33] = {};
    unsigned long seen = 0;
    while (seen < wanted && p.next())
        if (p.kind == kTokItemName)
            StatCopyField(names[seen++], sizeof names[0], p.token);
    auto reported = [&](const char* name) {
        for (unsigned long i = 0; i < seen; ++i)
            if (std::strcmp(names[i], name) == 0)
                return true;
        return false;
    };
    // Looks for the row whose set equals the reported one. JP2 with EU4 fails the JP2 row, because
    // EU4 isn't in it, and matches the pair with option 133. At most one option is added; an
    // unlisted combination adds none.
    for (const PunchCombination& row : kPunchCombinations) {
        bool same = true;
        for (const char* name : row.names) // every name of the row was reported...
            if (name && !reported(name))
                same = false;
        for (unsigned long i = 0; i < seen && same; ++i) { // ...and nothing else
            bool inRow = false;
            for (const char* name : row.names)
                inRow = inRow || (name && std::strcmp(name, names[i]) == 0);
            same = inRow;
        }
        if (same && seen > 0)
            return OnOptionPresent(p, row.option);
    }
    return 0;
}

// Reads up to and including the form feed, so the lines of this answer don't reach the main loop.
// The item is reused if present, and settings the answer doesn't mention keep their values.
DWORD OnEmulUniq(StatParse& p, LONG) {
    auto* info =
        StatItemAs<EmulUniqItem>(StatListFindOrAppend(p.record, StatListName::EmulUniq, 15));
    if (!info)
        return ERROR_NOT_ENOUGH_MEMORY;
    char name[kTokenSize] = {};
    while (p.next() && p.kind != kTokFormFeed) {
        if (p.kind == kTokLineName) {
            StatCopyField(name, sizeof name, p.token);
        } else if (p.kind == kTokLineValue) {
            if (std::strcmp(name, "MEMORYUSAGE") == 0)
                info->memoryUsage = static_cast<DWORD>(LookUp(kMemoryUsage, p.token));
            else if (std::strcmp(name, "OTHER") == 0)
                StatCopyField(info->other, sizeof info->other, p.token);
            else if (std::strcmp(name, "IMAGEROTATION") == 0)
                info->imageRotation = static_cast<DWORD>(LookUp(kImageRotation, p.token));
            // Forgets the name after its value, so that one name can't claim two values.
            name[0] = '\0';
        }
    }
    return 0;
}

// Rows tried after the caller's table, whichever table that is. They hold the resets and the
// handlers that read counts or whole blocks.
constexpr StatDispatchRow kDefaultRows[] = {
    {{"INFO", "QORV", "", "", ""}, OnEmulUniq, 0},
    {{"INFO", "CONFIG", "", "", ""}, OnEmptyOptions, 0},
    {{"INFO", "CONFIG", "VERSION", "", ""}, OnVersions, 0},
    {{"INFO", "CONFIG", "IN TRAYS", "", ""}, OnTrayCount, 0},
    {{"INFO", "CONFIG", "MEMORY", "", ""}, OnMemory, 0},
    {{"INFO", "CONFIG", "PUNCH", "", ""}, OnPunch, 0},
    {{"INFO", "OUTBINSTATUS", "", "", ""}, OnEmptyBins, 0},
};

// The macros differ in the depth of the path they fill in: INQ and OUTBIN name a category or a
// line, INTRAYS and OUTTRAYS an item below a line. The last two letterings without a handler
// argument, OUTTRAYS and OUTBIN, fix the handler themselves.
#define INQ(word, handler, value)                                                                  \
    { {"INQUIRE", word, "", "", ""}, handler, value }
#define INTRAYS(word, handler, value)                                                              \
    { {"INFO", "CONFIG", "IN TRAYS", word, ""}, handler, value }
#define OUTTRAYS(word, value)                                                                      \
    { {"INFO", "CONFIG", "OUT TRAYS", word, ""}, OnOptionPresent, value }
#define OUTBIN(word, value)                                                                        \
    { {"INFO", "OUTBINSTATUS", word, "", ""}, OnBinState, value }
// The value is a tray key, a bin key or an option number, depending on the handler. INTRAY3,
// INTRAY4, INTRAYLCT and INTRAYMANUAL have two INTRAYS rows each, one for the tray and one for the
// option, and both must run. The tray keys have to agree with kTrayQueries in stat_query.cpp.
constexpr StatDispatchRow kReplyRows[] = {
    INQ("INTRAY1", OnTrayLock, 3),
    INQ("INTRAY2", OnTrayLock, 4),
    INQ("INTRAY3", OnTrayLock, 5),
    INQ("INTRAY4", OnTrayLock, 6),
    INQ("INTRAYLCT", OnTrayLock, 11),
    INQ("INTRAYMULTI", OnTrayLock, 1),
    INQ("INTRAY1SIZE", OnTraySize, 3),
    INQ("INTRAY2SIZE", OnTraySize, 4),
    INQ("INTRAY3SIZE", OnTraySize, 5),
    INQ("INTRAY4SIZE", OnTraySize, 6),
    INQ("INTRAYLCTSIZE", OnTraySize, 11),
    INQ("INTRAYMSIZE", OnTraySize, 1),
    INQ("INTRAY1QUANT", OnTrayLevel, 3),
    INQ("INTRAY2QUANT", OnTrayLevel, 4),
    INQ("INTRAY3QUANT", OnTrayLevel, 5),
    INQ("INTRAY4QUANT", OnTrayLevel, 6),
    INQ("INTRAYLCTQUANT", OnTrayLevel, 11),
    INQ("INTRAY1MEDIA", OnTrayMedia, 3),
    INQ("INTRAY2MEDIA", OnTrayMedia, 4),
    INQ("INTRAY3MEDIA", OnTrayMedia, 5),
    INQ("INTRAY4MEDIA", OnTrayMedia, 6),
    INQ("INTRAYLCTMEDIA", OnTrayMedia, 11),
    INQ("INTRAYMMEDIA", OnTrayMedia, 1),
    INTRAYS("INTRAY1", OnTrayPresent, 3),
    INTRAYS("INTRAY2", OnTrayPresent, 4),
    INTRAYS("INTRAY3", OnTrayPresent, 5),
    INTRAYS("INTRAY4", OnTrayPresent, 6),
    INTRAYS("INTRAYLCT", OnTrayPresent, 11),
    INTRAYS("INTRAYMANUAL", OnTrayPresent, 1),
    OUTBIN("UPPER", 1),
    OUTBIN("LOWER", 34),
    OUTBIN("FINISHERPROOF", 5),
    OUTBIN("FINISHERSHIFT", 4),
    OUTBIN("FINISHERBOOKLET", 27),
    OUTBIN("OPTIONALOUTPUTBIN1", 7),
    OUTBIN("OPTIONALOUTPUTBIN2", 8),
    OUTBIN("OPTIONALOUTPUTBIN3", 9),
    OUTBIN("OPTIONALOUTPUTBIN4", 10),
    INTRAYS("INTRAYMANUAL", OnOptionPresent, 16),
    INTRAYS("INTRAY3", OnOptionPresent, 101),
    INTRAYS("INTRAY4", OnOptionPresent, 102),
    INTRAYS("INTRAYLCT", OnOptionPresent, 104),
    OUTTRAYS("OUTTRAYFINISH2250", 33),
    OUTTRAYS("OUTTRAYMAILBOX", 15),
    OUTTRAYS("OUTTRAYBOOKLET", 26),
    {{"INFO", "CONFIG", "DUPLEX", "", ""}, OnOptionPresent, 1},
    {{"INFO", "CONFIG", "DISK", "", ""}, OnOptionPresent, 3},
};
#undef INQ
#undef INTRAYS
#undef OUTTRAYS
#undef OUTBIN

// Runs every matching row, not just the first. Rows that share a path also share the token stream,
// so at most one of them should read tokens. All five levels must be equal; there are no
// wildcards.
void Dispatch(StatParse& p, const char (&path)[5][kTokenSize], StatDispatchTable table) {
    for (size_t i = 0; i < table.count; ++i) {
        const StatDispatchRow& row = table.rows[i];
        bool match = true;
        for (int level = 0; level < 5 && match; ++level)
            match = std::strcmp(row.path[level], path[level]) == 0;
        if (match)
            row.handler(p, row.value); // handlers report nothing the parse acts on
    }
}

} // namespace

StatDispatchTable StatReplyTable() {
    return {kReplyRows, std::size(kReplyRows)};
}

// Fills the record as it goes, so entries made before an error remain. A syntax error met by this
// loop ends the parse, while one met inside a handler just ends that handler's reading, and the
// loop goes on at the next "@PJL".
DWORD StatParsePjlReply(PrnInfoEx* record, StatDispatchTable replyTable, const char* text) {
    StatParse p{record, StatTokenizerStart(text, StatCodePage()), {}, 0};
    char path[5][kTokenSize] = {};
    const StatDispatchTable defaults{kDefaultRows, std::size(kDefaultRows)};
    for (;;) {
        if (DWORD error = StatNextToken(&p.tokenizer, p.token, sizeof p.token, &p.kind))
            return error;
        int level = -1;
        switch (p.kind) {
        case kTokEnd:
            return 0;
        case kTokCommand:
            // A new command starts a new path; names left from the previous answer would otherwise
            // still match.
            for (auto& part : path)
                part[0] = '\0';
            level = 0;
            break;
        case kTokCategory:
            level = 1;
            break;
        case kTokLineName:
            level = 2;
            break;
        case kTokItemName:
            level = 3;
            break;
        case kTokItemValue:
            level = 4;
            break;
        case kTokLineEnd:
            // Items end with their line, but the line name stays because the item lines that
            // follow belong to it. Without this, the next line name would be matched together with
            // an old item.
            path[3][0] = path[4][0] = '\0';
            break;
        default:
            break;
        }
        if (level < 0)
            continue;
        // The path keeps its own copy, so the second Dispatch still compares the right names after
        // a handler of the first has overwritten the token.
        StatCopyField(path[level], kTokenSize, p.token);
        Dispatch(p, path, replyTable);
        Dispatch(p, path, defaults);
    }
}

// Each plain category of the query has to be answered, in whatever order; a query without one
// counts as answered. Asked for INTRAY1SIZE and INTRAY1QUANT, a reply holding the first alone
// gives false.
bool StatReplyAnswers(const char* query, const char* reply) {
    const UINT codePage = StatCodePage();
    StatTokenizer asked = StatTokenizerStart(query, codePage);
    char category[kTokenSize];
    DWORD kind = 0;
    for (;;) {
        if (StatNextToken(&asked, category, sizeof category, &kind) == 0 && kind == kTokEnd)
            return true;
        if (kind != kTokCategory)
            continue;
        // The answer names the category and a form feed ends it somewhere after the name, even
        // where the answer breaks the grammar before its form feed.
        StatTokenizer answer = StatTokenizerStart(reply, codePage);
        char token[kTokenSize];
        bool answered = false;
        while (!answered) {
            DWORD error = StatNextToken(&answer, token, sizeof token, &kind);
            if (error == 0 && kind == kTokEnd)
                break;
            // Errors don't stop the search, because the tokenizer then moves on to the next
            // "@PJL". If no form feed follows this match, the loop goes on to the end of the reply
            // and gives up there.
            if (error == 0 && kind == kTokCategory && std::strcmp(token, category) == 0)
                answered = std::strchr(answer.position, '\f') != nullptr;
        }
        if (!answered)
            return false;
    }
}

// ---- device-ID string ----

namespace {

// Copies the field at *text up to its delimiter (consumed) or the end into out. A field longer
// than out is cut (double-byte characters kept whole) and the rest of it skipped up to its
// delimiter.
void CopyField(const char** text, char delimiter, char* out, size_t size) {
    const char* p = *text;
    // A plain byte search is enough: ":" and ";" lie below 0x40 and so can't be trail bytes. At
    // the end of the text the pointer stays on the NUL, which ends the callers' loops.
    while (*p && *p != delimiter)
        ++p;
    StatCopyField(out, size, *text, static_cast<size_t>(p - *text));
    if (*p == delimiter)
        ++p;
    *text = p;
}

// Codes that raise the record's error flag: 40001 to 49999, except 40342 and 40440.
bool InWarningRange(DWORD code) {
    return code >= 40001 && code <= 49999 && code != 40440 && code != 40342;
}

// Replaces the engine list. From "10003/40021,1,Ready" come two items, the error flag set by
// 40021, status 1 with notReady false, and the text "Ready" in both items.
DWORD ParseStatus(const char** text, PrnInfoEx* record) {
    StatListEmpty(record, StatListName::Engine);
    char field[1024];
    CopyField(text, ';', field, sizeof field);
    // "code/code/...,status[,text]"
    char* rest = std::strchr(field, ',');
    if (rest)
        *rest++ = '\0';
    BYTE error = 0;
    for (const char* c = field; *c;) {
        const char* end = nullptr;
        const long value = StrToLong32(c, &end);
        // A part that doesn't start with a number adds no item; the scan below moves on to the
        // next "/" either way.
        if (end != c) {
            DWORD code = static_cast<DWORD>(value);
            if (!StatRecordAddEngineStatus(record, code))
                return ERROR_NOT_ENOUGH_MEMORY;
            if (InWarningRange(code))
                error = 1;
            c = end;
        }
        while (*c && *c != '/')
            ++c;
        if (*c == '/')
            ++c;
    }
    // A field without a comma has status 0 and therefore counts as not ready.
    const long status = rest ? StrToLong32(rest) : 0;
    record->status = static_cast<BYTE>(status);
    record->notReady = status != 1;
    record->error = error;
    if (const char* comma = rest ? std::strchr(rest, ',') : nullptr) {
        // The text belongs to the status as a whole, so each item gets a copy. With no codes
        // listed there is nowhere to keep it.
        for (StatListItem* item = record->pEngineStatus; item; item = item->next) {
            auto* engine = StatItemAs<EngineStatusItem>(item);
            StatCopyField(engine->text, sizeof engine->text, comma + 1);
        }
    }
    return 0;
}

} // namespace

// Handles fields in the order they come, and a repeated key replaces what the earlier one stored.
// When memory fails it stops at once, leaving the fields already read in the record.
DWORD StatParseDeviceId(const char* text, PrnInfoEx* record) {
    char key[256];
    char value[1024];
    while (*text) {
        CopyField(&text, ':', key, sizeof key);
        if (std::strcmp(key, "MFG") == 0 || std::strcmp(key, "MDL") == 0 ||
            std::strcmp(key, "DES") == 0) {
            CopyField(&text, ';', value, sizeof value);
            char** field = std::strcmp(key, "MFG") == 0   ? &record->pMakerName
                           : std::strcmp(key, "MDL") == 0 ? &record->pModelName
                                                          : &record->pDescription;
            if (!StatRecordSetString(field, value))
                return ERROR_NOT_ENOUGH_MEMORY;
            // The index is derived from the model name, so it is refreshed whenever the name
            // changes.
            if (field == &record->pModelName)
                record->modelIndex = StatModelIndex(value);
        } else if (std::strcmp(key, "STS") == 0) {
            if (DWORD error = ParseStatus(&text, record))
                return error;
        } else if (std::strcmp(key, "TZK") == 0) {
            // Both lists are emptied first, so counters from an earlier string don't pile up.
            // "TZK:1234/5" leaves one counter with key 1 and value 1234.
            StatListEmpty(record, StatListName::Counter);
            StatListEmpty(record, StatListName::Supply);
            CopyField(&text, ';', value, sizeof value);
            char* slash = std::strchr(value, '/');
            if (slash)
                *slash = '\0';
            auto* counter = StatItemAs<ValueItem>(StatListAppend(record, StatListName::Counter, 1));
            if (!counter)
                return ERROR_NOT_ENOUGH_MEMORY;
            counter->value = StrToLong32(value);
            // Supply values follow the "/"; no supply ids are known, so none is kept.
        } else {
            // The value must be consumed even though it isn't used, or its text would be read as
            // the next key.
            CopyField(&text, ';', value, sizeof value); // CMD and unknown keys
        }
    }
    return 0;
}
