// The statement loop and dispatch of the description compiler.
#include "common/description/desc_parse.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/description/desc_parse_index.h"
#include "common/description/desc_arena.h"
#include "common/description/desc_sys.h"

// Turns description text into a DescParse, one statement at a time. The entry points open a file
// or a memory block and pass it to DescParseSource, which reads each statement and hands it to
// dispatch, where the open key or this table picks the handler. Handlers record their results in
// the shared DescParse, mostly in its arena. A refused statement is counted and explained in a
// message while the loop goes on; a source that does not reach its end of data yields null. The
// null row ends the keyword scan.
const DescHandlerRow DescKeywordTable[24] = {
    {"FileVersion", DescParseFileVersion},
    {"OpenUI", DescParseOpenUI},
    {"CloseUI", DescParseCloseUI},
    {"NumericValue", DescParseNumericValue},
    {"StringValue", DescParseStringValue},
    {"PageValue", DescParsePageValue},
    {"PageMMValue", DescParsePageMMValue},
    {"SlotPaper", DescParseSlotPaper},
    {"OptionCommand", DescParseOptionCommand},
    {"CommandGroup", DescParseCommandGroup},
    {"DeviceFonts", DescParseDeviceFonts},
    {"FontCartridge", DescParseFontCartridge},
    {"TTFS", DescParseTTFS},
    {"CommandString", DescParseCommandString},
    {"Judge", DescParseJudge},
    {"Item", DescParseItem},
    {"Action", DescParseAction},
    {"Transact", DescParseTransact},
    {"AlertAction", DescParseAlertAction},
    {"Alert", DescParseAlert},
    {"Exclusive", DescParseExclusive},
    {"UIResDLLName", DescParseUIResDLLName},
    {"ExcDepDLLName", DescParseExcDepDLLName},
    {nullptr, nullptr},
};

DescParse* DescNewParse(const DescSymbols* symbols) {
    DescParse* parse = DescNew<DescParse>();
    if (!parse)
        return nullptr;
    parse->symbols = symbols ? symbols : DescDefaultSymbols();
    parse->index = new (std::nothrow) DescParseIndex;
    if (!parse->index) {
        // Nothing has been put in the arena yet, so freeing the bare record is enough.
        DescFree(parse);
        return nullptr;
    }
    return parse;
}

void DescFreeParse(DescParse* parse) {
    if (!parse)
        return;
    // The token buffer and the cells are released one by one because deleting the index comes
    // after; the arena sits inside the parse, so it too must go before the final DescFree.
    if (parse->index) {
        DescBufferRelease(&parse->index->token);
        DescFree(parse->index->cells);
    }
    delete parse->index;
    DescArenaRelease(&parse->arena);
    DescFree(parse);
}

void DescAddMessage(DescParse* parse, const char* text) {
    DescMessage* message = DescArenaNew<DescMessage>(&parse->arena);
    // The record is linked only once its text exists, so a listed message never has a null text.
    if (!message || !(message->text = DescArenaText(&parse->arena, text)))
        return;
    DescAppend(&parse->messages, &parse->index->messageTail, message);
}

namespace {

// Names a refused statement, its line and why.
void SayRefused(DescParse* parse, const DescStatement* s) {
    std::string what = s->keyword.length ? s->keyword.bytes : "a statement";
    if (s->option.length)
        what += std::string(" ") + s->option.bytes;
    char text[512];
    // The name is cut at 200 characters; with a ten-digit line number that leaves 279 of the 511
    // for the reason. A null `why` reads as out of memory, so a handler refusing for another cause
    // has to set it.
    std::snprintf(text, sizeof text, "%.200s on line %u is refused: %s", what.c_str(),
                  DescSourceLine(parse->source, s->start), s->why ? s->why : "out of memory");
    DescAddMessage(parse, text);
}

} // namespace

int DescDispatchStatement(DescParse* parse, DescStatement* statement) {
    const char* keyword = statement->keyword.bytes;
    // Checked before the table, so an open key takes precedence over a table keyword of the same
    // name. With "PageSize" open (length 8), "DefaultPageSize" has length 15 = 8 + 7 and goes to
    // DescParseDefault.
    if (const char* open = parse->openKey) {
        // The open key's own statements: its name, or "Default" and its name.
        const uint32_t length = statement->keyword.length;
        const uint32_t openLength = parse->openKeyLength;
        if (length == openLength && std::memcmp(keyword, open, length) == 0)
            return DescParseOptionValue(parse, statement, DescKeywordTable) == 1 ? 0 : 3;
        if (length == openLength + 7 && std::memcmp(keyword, "Default", 7) == 0 &&
            std::memcmp(keyword + 7, open, openLength) == 0)
            return DescParseDefault(parse, statement, DescKeywordTable) == 1 ? 0 : 3;
    }
    const DescHandlerRow* row = nullptr;
    // `hint` is the matched row's index plus one, 0 for none: after a Judge (index 14) it is 15,
    // and a run of Judge statements skips the scan. The limit of 23 keeps the null row out of
    // strcmp.
    if (parse->hint > 0 && parse->hint <= 23 &&
        std::strcmp(DescKeywordTable[parse->hint - 1].keyword, keyword) == 0) {
        row = &DescKeywordTable[parse->hint - 1];
    } else {
        parse->hint = 0;
        for (int i = 0; DescKeywordTable[i].keyword; ++i) {
            if (DescKeywordTable[i].keyword[0] == keyword[0] &&
                std::strcmp(DescKeywordTable[i].keyword, keyword) == 0) {
                row = &DescKeywordTable[i];
                parse->hint = i + 1;
                break;
            }
        }
    }
    if (!row) {
        statement->why = "no statement has that keyword";
        return 3;
    }
    return row->handler(parse, statement, DescKeywordTable) == 1 ? 0 : 3;
}

DescParse* DescParseSource(DescSource* source, const DescSymbols* symbols) {
    DescStatement* statement = DescNewStatement();
    DescParse* parse = statement ? DescNewParse(symbols) : nullptr;
    int last = -1;
    if (parse && source) {
        DescBeginNameLists();
        parse->source = source;
        last = DESC_READ_OK;
        while (last == DESC_READ_OK || last == DESC_READ_SYNTAX) {
            last = DescReadStatement(statement, source);
            if (last == DESC_READ_OK) {
                ++parse->statements;
                // The handler's result replaces the read status, so the test below catches
                // refusals from both the reader and a handler.
                last = DescDispatchStatement(parse, statement);
            } else if (last == DESC_READ_SYNTAX) {
                ++parse->statements;
            }
            if (last == DESC_READ_SYNTAX) {
                ++parse->rejected;
                SayRefused(parse, statement);
            }
        }
        // Runs before the source pointer is cleared and the name lists are given back, and only
        // for a source read to its end.
        if (last == DESC_READ_END)
            DescCheckRuleRefs(parse);
        parse->source = nullptr;
        DescEndNameLists();
    }
    DescFreeStatement(statement);
    // `last` is still -1 when an allocation failed or the source was null, so those cases also end
    // here; DescFreeParse accepts a null parse.
    if (last != DESC_READ_END) {
        DescFreeParse(parse);
        return nullptr;
    }
    return parse;
}

DescParse* DescParseFile(const WCHAR* path) {
    DescSource* source = DescOpenSource(path);
    if (!source)
        return nullptr;
    DescParse* parse = DescParseSource(source, nullptr);
    // The source can be closed while the parse lives on, since DescParseSource has already cleared
    // its pointer to it.
    DescCloseSource(source);
    return parse;
}

DescParse* DescParseBuffer(const void* bytes, size_t size, const DescSymbols* symbols) {
    DescSource* source = DescOpenMemorySource(bytes, size);
    if (!source)
        return nullptr;
    DescParse* parse = DescParseSource(source, symbols);
    DescCloseSource(source);
    return parse;
}
