// The statement loop and dispatch of the description compiler.
#include "common/description/desc_parse.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/description/desc_parse_index.h"
#include "common/description/desc_sys.h"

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
        DescFree(parse);
        return nullptr;
    }
    return parse;
}

namespace {
// Blocks of an arena: the first is small enough for a short description, each next one twice
// the last up to a size the heap still serves from its own pool (larger blocks would be mapped
// and their pages touched afresh by every compile).
constexpr size_t kArenaFirstBlock = 8192;
constexpr size_t kArenaLargestBlock = 65536;
constexpr size_t kArenaLink = 16; // the link word, keeping pieces 16-aligned
} // namespace

void* DescArenaAlloc(DescArena* arena, size_t size) {
    if (size > (size_t{1} << 40))
        return nullptr;
    size = size ? (size + 7) & ~size_t{7} : 8;
    if (size > arena->left) {
        const size_t grow = arena->grow ? arena->grow : kArenaFirstBlock;
        // A piece larger than a quarter block gets a block of its own; the newest one stays.
        const size_t block = size > grow / 4 ? kArenaLink + size : grow;
        auto* bytes = static_cast<uint8_t*>(DescAllocUncleared(block));
        if (!bytes)
            return nullptr;
        *reinterpret_cast<void**>(bytes) = arena->blocks;
        arena->blocks = bytes;
        if (block != grow) {
            std::memset(bytes + kArenaLink, 0, size);
            return bytes + kArenaLink;
        }
        arena->free = bytes + kArenaLink;
        arena->left = block - kArenaLink;
        arena->grow = grow < kArenaLargestBlock ? grow * 2 : grow;
    }
    uint8_t* piece = arena->free;
    arena->free += size;
    arena->left -= size;
    std::memset(piece, 0, size);
    return piece;
}

void DescArenaRelease(DescArena* arena) {
    for (void* block = arena->blocks; block;) {
        void* next = *static_cast<void**>(block);
        DescFree(block);
        block = next;
    }
    *arena = DescArena{};
}

char* DescArenaText(DescArena* arena, const char* text) {
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(DescArenaAlloc(arena, n + 1));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

void DescFreeParse(DescParse* parse) {
    if (!parse)
        return;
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
    std::snprintf(text, sizeof text, "%.200s on line %u is refused: %s", what.c_str(),
                  DescSourceLine(parse->source, s->start), s->why ? s->why : "out of memory");
    DescAddMessage(parse, text);
}

} // namespace

int DescDispatchStatement(DescParse* parse, DescStatement* statement) {
    const char* keyword = statement->keyword.bytes;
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
                last = DescDispatchStatement(parse, statement);
            } else if (last == DESC_READ_SYNTAX) {
                ++parse->statements;
            }
            if (last == DESC_READ_SYNTAX) {
                ++parse->rejected;
                SayRefused(parse, statement);
            }
        }
        if (last == DESC_READ_END)
            DescCheckRuleRefs(parse);
        parse->source = nullptr;
        DescEndNameLists();
    }
    DescFreeStatement(statement);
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
