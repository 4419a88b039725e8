// The printer's PJL replies and device-ID string, parsed into the printer-information record.
#pragma once

#include "status/stat_record.h"

// Tokens of a PJL reply.
constexpr DWORD kTokPjl = 1;
constexpr DWORD kTokCommand = 2;
constexpr DWORD kTokLineEnd = 3;
constexpr DWORD kTokCategory = 4;
constexpr DWORD kTokCategoryColon = 5;
constexpr DWORD kTokColonValue = 6;
constexpr DWORD kTokEqualsValue = 7;
constexpr DWORD kTokLineName = 8;
constexpr DWORD kTokLineValue = 9;
constexpr DWORD kTokFirstBracketWord = 10;
constexpr DWORD kTokBracketWord = 11;
constexpr DWORD kTokItemName = 12;
constexpr DWORD kTokItemValue = 13;
constexpr DWORD kTokFormFeed = 14;
constexpr DWORD kTokTab = 15;
constexpr DWORD kTokEnd = 255;

// Where the tokenizer stands in a reply: what it reads next.
enum StatTokState : DWORD {
    kTokStateSeekPjl = 1,      // the next "@PJL"
    kTokStateCommand = 2,      // the command word, or the line's end
    kTokStateCategory = 3,     // a category word, or the line's end
    kTokStateColonValue = 4,   // the value after "category:"
    kTokStateEqualsValue = 5,  // the value after "category=", or the line's end
    kTokStateCommandEnd = 6,   // the end of the "@PJL" line
    kTokStateLineName = 7,     // a line's name
    kTokStateLineValue = 8,    // the value after "name="
    kTokStateFirstBracket = 9, // the first word inside "[...]"
    kTokStateBracket = 10,     // a further word inside "[...]", up to "]"
    kTokStateLineEnd = 11,     // the end of a line
    kTokStateTabOrFeed = 12,   // an item's tab or the reply's form feed
    kTokStateItemName = 13,    // an item's name
    kTokStateItemValue = 14,   // the value after "name="
};

struct StatTokenizer {
    const char* position; // NUL-terminated text
    DWORD state;          // a StatTokState
    UINT codePage;        // the text's: a lead byte and its trail byte are one character
};

// A tokenizer at the start of a text in that code page.
inline StatTokenizer StatTokenizerStart(const char* text, UINT codePage) {
    return {text, kTokStateSeekPjl, codePage};
}

// Reads the next token into text (cut to size, trailing blanks removed). Returns 0, or 13 when
// the reply breaks the grammar (the tokenizer then looks for the next "@PJL").
DWORD StatNextToken(StatTokenizer* tokenizer, char* text, size_t size, DWORD* kind);

struct StatParse;
using StatReplyHandler = DWORD (*)(StatParse& parse, LONG value);
struct StatDispatchRow {
    const char* path[5]; // command, category, line name, item name, item value
    StatReplyHandler handler;
    LONG value;
};
struct StatDispatchTable {
    const StatDispatchRow* rows;
    size_t count;
};
// The reply table PatSetCentroDataTo parses with.
StatDispatchTable StatReplyTable();

// Parses a NUL-terminated PJL reply into record; 0 or the tokenizer's error.
DWORD StatParsePjlReply(PrnInfoEx* record, StatDispatchTable replyTable, const char* text);
// Whether reply answers every category the query asked for (each with its form feed).
bool StatReplyAnswers(const char* query, const char* reply);
// Parses a NUL-terminated device-ID string into record; 0 or 8.
DWORD StatParseDeviceId(const char* text, PrnInfoEx* record);
