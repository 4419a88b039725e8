// Item and header statements of the description: UI blocks with their options, defaults and
// value records, paper, slot and font facts, command groups and command strings, header texts.
#include <cstring>

#include "common/base/str_convert.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_parse_index.h"
#include "common/description/desc_arena.h"
#include "common/description/desc_sys.h"

// Type words of an OpenUI statement. The values are bit patterns: DescParseOpenUI joins a second
// word after a bar to the first with a bitwise OR. As in the other name tables here, the entry
// with a null name ends the search.
const DescNameValue DescUiTypeNames[] = {{"PickOne", DESC_UI_PICKONE},
                                         {"PickMany", DESC_UI_PICKMANY},
                                         {"Boolean", DESC_UI_BOOLEAN},
                                         {"Numeric", DESC_UI_NUMERIC},
                                         {"String", DESC_UI_STRING},
                                         {"PickPage", DESC_UI_PICKPAGE},
                                         {"PickSlot", DESC_UI_PICKSLOT},
                                         {"FontTbl", DESC_UI_FONTTBL},
                                         {"Identity", DESC_UI_IDENTITY},
                                         {"TypeUnknown", DESC_UI_TYPEUNKNOWN},
                                         {nullptr, 0}};
const DescNameValue DescCommandGroupNames[] = {
    {"JobStart", DESC_GROUP_JOBSTART},   {"JobEnd", DESC_GROUP_JOBEND},
    {"PageStart", DESC_GROUP_PAGESTART}, {"PageEnd", DESC_GROUP_PAGEEND},
    {"DocReset", DESC_GROUP_DOCRESET},   {nullptr, 0}};

namespace {
const DescNameValue kTruth[] = {{"True", 1}, {"False", 0}, {nullptr, 0}};
const DescNameValue kCharClass[] = {{"MultiByte", kDescClassAny},  {"ASCII", kDescClassAscii},
                                    {"Numeric", kDescClassDigits}, {"Capital", kDescClassCapitals},
                                    {"Small", kDescClassSmall},    {nullptr, 0}};
const DescNameValue kDisplayFlags[] = {{"Password", kDescShowPassword},
                                       {"ShowCapital", kDescShowCapital},
                                       {"ShowSmall", kDescShowSmall},
                                       {nullptr, 0}};
const DescNameValue kCommandItems[] = {{"Command", 1}, {"Type", 2}, {nullptr, 0}};
const DescNameValue kCommandTypes[] = {
    {"GroupType", 1}, {"StringType", 2}, {"FontType", 4}, {nullptr, 0}};

// Kinds of a node's value data.
enum DataKind : uint8_t { DATA_NONE, DATA_OPTIONS, DATA_BOOL, DATA_NUMERIC, DATA_STRING };
} // namespace

// Exact, case-sensitive search that stops at the null name, so a table without that last entry
// would be read past its end. Comparing the first character spares most calls of strcmp. A null or
// unknown name gives `fallback`.
int32_t DescLookupName(const DescNameValue* table, const char* name, int32_t fallback) {
    if (name)
        for (; table->name; ++table)
            if (table->name[0] == name[0] && std::strcmp(table->name, name) == 0)
                return table->value;
    return fallback;
}

// Only the exact word "True" gives 1; other words and null give 0.
int32_t DescLookupBool(const char* name) {
    return DescLookupName(kTruth, name, 0);
}

DescNode* DescFindNodeBySymbol(uint16_t symbol, const DescParse* parse) {
    // The index is trusted only while it is complete, since a missing entry would look like an
    // unknown key. Otherwise the list is walked and its first match returned.
    if (parse->index && parse->index->nodeBySymbol.complete()) {
        DescNode* const* n = parse->index->nodeBySymbol.Lookup(qorv::NumberKey::Of(symbol));
        return n ? *n : nullptr;
    }
    for (DescNode* n = parse->items; n; n = n->next)
        if (n->symbol == symbol)
            return n;
    return nullptr;
}

// Finds one particular definition of a key. Symbol and variant share a 32-bit index key with the
// symbol in the upper half: symbol 5 with variant 2 is 0x00050002. The symbol is widened before
// the shift so that large symbols do not overflow into the sign bit.
DescNode* DescFindNodeVariant(uint16_t symbol, uint16_t variant, const DescParse* parse) {
    if (parse->index && parse->index->nodeByVariant.complete()) {
        DescNode* const* n = parse->index->nodeByVariant.Lookup(
            qorv::NumberKey::Of((uint32_t{symbol} << 16) | variant));
        return n ? *n : nullptr;
    }
    for (DescNode* n = parse->items; n; n = n->next)
        if (n->symbol == symbol && n->variant == variant)
            return n;
    return nullptr;
}

DescOption* DescFindOption(uint64_t value, DescOption* options) {
    for (; options; options = options->next)
        if (options->value == value)
            return options;
    return nullptr;
}

namespace {
// What a node's value data is, by its type word: an option list for the option-list types,
// else the record of the type's base (the writer of the image follows the same rule).
DataKind KindOfType(uint16_t type) {
    // The option-list bit is tested first and decides alone, whatever the base type says. Only
    // without it are the modifiers removed and the base compared.
    if (type & DESC_UI_OPTION_LIST)
        return DATA_OPTIONS;
    switch (type & ~DESC_UI_MODIFIERS) {
    case DESC_UI_BOOLEAN:
        return DATA_BOOL;
    case DESC_UI_NUMERIC:
        return DATA_NUMERIC;
    case DESC_UI_STRING:
        return DATA_STRING;
    default:
        return DATA_NONE;
    }
}

// Guards the cast: `data` is read as an option list only when the type says it holds one.
// Otherwise the caller sees an empty list.
DescOption* Options(DescNode* n) {
    return n && KindOfType(n->type) == DATA_OPTIONS ? static_cast<DescOption*>(n->data) : nullptr;
}

// The node's record of `kind`, made when missing; null when the node's type keeps another kind
// of data (a Boolean text of a Numeric item would otherwise become its numeric record). Value
// data is never replaced once made, so a variant sharing it sees every change.
template <class T> T* Record(DescParse* p, DescNode* n, DataKind kind) {
    if (!n || KindOfType(n->type) != kind)
        return nullptr;
    // May still be null when the arena cannot supply memory, so callers test the result.
    if (!n->data)
        n->data = DescArenaNew<T>(&p->arena);
    return static_cast<T*>(n->data);
}

DescNode* OpenNode(DescParse* p) {
    // The definition being read, which may be a variant. Its counterpart FirstOpenNode gives the
    // key's first definition, where options and value records are collected for the variants to
    // share.
    return DescFindNodeVariant(p->openSymbol, p->openVariant, p);
}
DescNode* FirstOpenNode(DescParse* p) {
    return p->openKey ? DescFindNodeBySymbol(p->openSymbol, p) : nullptr;
}

// The value of a statement, ready for the lexemes; null when empty.
DescBuffer* Value(DescStatement* s) {
    // In the lexemes' buffers `length` is the read position, not the size of the text, so it is
    // set back to the start here. The text itself ends at its zero byte.
    s->value.length = 0;
    return s->value.bytes && s->value.bytes[0] ? &s->value : nullptr;
}

// Moves past blanks and line ends but leaves the character it returns unread. A result of 0 is the
// end of the text.
char Peek(DescBuffer* b) {
    while (DescIs(b->bytes[b->length], DESC_CC_BLANK | DESC_CC_LINEEND))
        ++b->length;
    return b->bytes[b->length];
}

// Positions the reader after an opening brace: directly after a word that stopped at it, or
// the next one.
bool OpenBrace(DescBuffer* b, char stop) {
    return stop == '{' || DescSkipPast(b, '{');
}

// A growable array of fixed-size elements in the parse's arena.
struct Array {
    void* data;
    int32_t count;
    int32_t capacity;
};
bool Push(DescParse* p, Array* a, const void* element, size_t size) {
    // Grows from 8 to 16 to 32 elements and so on. The old storage stays in the arena, which has
    // no release of single pieces here. An Array must start out zeroed, and on failure its
    // contents remain as they were.
    if (a->count == a->capacity) {
        int32_t capacity = a->capacity ? a->capacity * 2 : 8;
        void* data = DescArenaAlloc(&p->arena, size * static_cast<size_t>(capacity));
        if (!data)
            return false;
        if (a->data)
            std::memcpy(data, a->data, size * static_cast<size_t>(a->count));
        a->data = data;
        a->capacity = capacity;
    }
    std::memcpy(static_cast<char*>(a->data) + size * static_cast<size_t>(a->count), element, size);
    ++a->count;
    return true;
}

// Adds an option to the list of the key's first node unless its value is already there.
void AddOption(DescParse* p, DescNode* first, const char* name, char* command) {
    // The name must be a known value and the key must hold an option list; otherwise nothing is
    // added. The first entry of a value wins, so a later one does not replace its command.
    uint16_t code = 0;
    if (!first || !p->symbols->findValue(name, &code) || KindOfType(first->type) != DATA_OPTIONS)
        return;
    // `link` starts at the node's data pointer itself, so the first option needs no special case.
    // New options go to the end, because a default is stored as a position in this order.
    auto** link = reinterpret_cast<DescOption**>(&first->data);
    while (*link) {
        if ((*link)->value == code)
            return;
        link = &(*link)->next;
    }
    DescOption* o = DescArenaNew<DescOption>(&p->arena);
    if (!o)
        return;
    o->value = code;
    o->command = command;
    *link = o;
}

// The option named by a statement's option word in the open key's option list.
DescOption* NamedOption(DescParse* p, DescStatement* s) {
    // Looks in the key's first definition, where AddOption puts the options. The option must
    // therefore have been declared before a statement that gives facts about it.
    uint16_t code = 0;
    if (!p->symbols->findValue(s->option.bytes, &code))
        return nullptr;
    return DescFindOption(code, Options(FirstOpenNode(p)));
}
} // namespace

// Returns the default of the key's slot: an option's value, or the number kept in the value
// record. A key without a slot, a node without data and a type that allows several choices all
// give 0.
int32_t DescGetBuildDefault(unsigned keyId, const DescParse* parse) {
    int slot = DescSlotIndex(keyId);
    DescNode* n = slot < 0 ? nullptr : parse->slots[slot];
    if (!n || !n->data)
        return 0;
    switch (KindOfType(n->type)) {
    case DATA_OPTIONS: {
        if (!(n->type & DESC_UI_SINGLE_CHOICE))
            return 0;
        DescOption* o = static_cast<DescOption*>(n->data);
        // The default is a list position here, which holds only after DescParseCloseUI has
        // converted it. With a default of 2 the loop takes two steps and lands on the third
        // option; running off the end gives 0.
        for (int i = 0; o && i < n->defaultValue; ++i)
            o = o->next;
        return o ? static_cast<int32_t>(o->value) : 0;
    }
    case DATA_BOOL:
        return static_cast<int32_t>(static_cast<DescBoolValue*>(n->data)->defaultValue);
    case DATA_NUMERIC:
        return static_cast<NumericItemValue*>(n->data)->defaultValue;
    case DATA_STRING:
        return static_cast<StringItemValue*>(n->data)->defaultValue;
    default:
        return 0;
    }
}

// ---- header texts ----

int DescParseFileVersion(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    // Limited to 15 characters, the 30 bytes that the serializer copies to the start of the image.
    StrAnsiToWide(p->fileVersion, s->value.bytes, 15);
    return 1;
}

namespace {
void SetWideName(DescParse* p, WCHAR** slot, DescStatement* s) {
    char stop = 0;
    DescBuffer* b = Value(s);
    if (!b)
        return;
    // The name is replaced only when a quoted text was read; an empty or unquoted value leaves the
    // previous one in place.
    if (WCHAR* wide = DescTakeQuotedWide(b, &stop, &p->arena))
        *slot = wide;
}
} // namespace

int DescParseUIResDLLName(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    SetWideName(p, &p->uiResDllName, s);
    return 1;
}

int DescParseExcDepDLLName(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    SetWideName(p, &p->excDepDllName, s);
    return 1;
}

// ---- UI blocks ----

int DescParseOpenUI(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    // Opens a block by adding a node for its key and recording it as open for the statements that
    // follow. Blocks do not nest. A refusal for the statement's own content explains itself in
    // `why`; a failed allocation returns 0 without a text.
    const char* option = s->option.bytes;
    uint16_t keyId = 0, symbol = 0;
    if (p->openKey || option[0] != '*' || !p->symbols->findKey(option + 1, &keyId, &symbol)) {
        s->why = p->openKey         ? "the block of another setting is still open"
                 : option[0] != '*' ? "its setting must follow an asterisk"
                                    : "it names no setting";
        return 0;
    }
    DescNode* node = DescArenaNew<DescNode>(&p->arena);
    char* name = node ? DescArenaText(&p->arena, option + 1) : nullptr;
    if (!name)
        return 0;
    // A qualifier makes a variant only if the key already has a definition to copy. Otherwise the
    // block is read as a definition in its own right.
    DescNode* base = s->qualifier.length ? DescFindNodeBySymbol(symbol, p) : nullptr;
    if (base) {
        // A variant: a copy of the key's first definition that shares its data and commands.
        *node = *base;
        node->variant = static_cast<uint16_t>(DescParseInt(s->qualifier.bytes, nullptr));
        // The copy carries over the base's list link and Identity mark. Keeping the link would
        // splice the list wrongly at the append below, and keeping the mark would make `variant`
        // read as a mirrored key's symbol.
        node->next = nullptr;
        node->identity = 0;
    } else {
        node->symbol = symbol;
        node->keyId = keyId;
        char stop = 0;
        DescBuffer* b = &s->value;
        b->length = 0;
        const char* word = DescNextWord(b, &stop);
        // A missing or unknown type word counts as PickOne.
        node->type = static_cast<uint16_t>(DescLookupName(DescUiTypeNames, word, DESC_UI_PICKONE));
        if (node->type == DESC_UI_IDENTITY) {
            const char* mirrored = DescNextWord(b, &stop);
            uint16_t mirroredId = 0, mirroredSymbol = 0;
            if (mirrored && p->symbols->findKey(mirrored, &mirroredId, &mirroredSymbol)) {
                // For an Identity item this field holds the mirrored key's symbol rather than a
                // qualifier number, and `identity` tells the two uses apart. The image writer
                // follows the link through it.
                node->variant = mirroredSymbol;
                node->identity = 1;
                // If the mirrored key is already defined, its type bits are added and its data is
                // shared by pointer, not copied. If not, only the link is kept, and the image
                // writer resolves that one by symbol.
                if (DescNode* m = DescFindNodeBySymbol(mirroredSymbol, p)) {
                    node->type |= m->type;
                    node->defaultValue = m->defaultValue;
                    node->data = m->data;
                }
            }
        } else if (word) {
            // Covers a bar separated from the first type word by blanks: the word did not stop at
            // it, so it is consumed here.
            if (stop != '|' && Peek(b) == '|')
                ++b->length, stop = '|';
            if (stop == '|')
                node->type |= static_cast<uint16_t>(
                    DescLookupName(DescUiTypeNames, DescNextWord(b, &stop), 0));
        }
        // Only this branch sets the slot, so a variant never replaces its base there.
        // DescGetBuildDefault reads its node from this table.
        if (int slot = DescSlotIndex(keyId); slot >= 0)
            p->slots[slot] = node;
    }
    // A non-null openKey is what marks a block as open. The name is an arena copy without its
    // asterisk, and symbol and variant below let OpenNode find the node again.
    p->openKey = name;
    p->openKeyLength = static_cast<uint32_t>(std::strlen(name));
    p->openSymbol = node->symbol;
    p->openVariant = node->variant;
    // Appends through the tail pointer in the index, so p->index must exist here, although the
    // finders can do without it.
    DescAppend(&p->items, &p->index->itemTail, node);
    // A failed entry leaves its index incomplete, and the finders then walk the list.
    p->index->nodeBySymbol.Add(qorv::NumberKey::Of(node->symbol), node);
    p->index->nodeByVariant.Add(qorv::NumberKey::Of((uint32_t{node->symbol} << 16) | node->variant),
                                node);
    return 1;
}

int DescParseCloseUI(DescParse* p, DescStatement*, const DescHandlerRow*) {
    DescNode* n = p->openKey ? OpenNode(p) : nullptr;
    // While the block is open, a Default statement stores the option's value code; here it becomes
    // the option's position. With options 40, 41, 42 and a default of 41 the result is 1. This
    // waits until the block closes because options may follow the default.
    if (n && (n->type & DESC_UI_SINGLE_CHOICE)) {
        int index = -1, count = 0;
        for (DescOption* o = Options(n); o; o = o->next, ++count)
            if (index < 0 && o->value == n->defaultValue)
                index = count;
        // With no matching option, a variant may still carry the position copied from its base,
        // and that is kept if it lies within the list. In other cases the first option becomes the
        // default.
        if (index >= 0)
            n->defaultValue = static_cast<uint16_t>(index);
        else if (!(n->variant != 0 && n->defaultValue < count))
            n->defaultValue = 0;
    }
    // Reset even when no node was found, so that the next OpenUI is accepted.
    p->openKey = nullptr;
    p->openKeyLength = 0;
    p->openSymbol = 0;
    p->openVariant = 0;
    p->hint = 0;
    return 1;
}

int DescParseOptionValue(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    DescNode* open = OpenNode(p);
    DescNode* first = FirstOpenNode(p);
    // Option statements outside a block are passed over without an error, as are most malformed
    // values in the handlers below: they return 1 and store nothing.
    if (!open || !first)
        return 1;
    char stop = 0;
    // Two forms are read: a statement that names one option and gives its command as the value,
    // and, further down, one without an option word that lists several after "IDList". Both add to
    // the first definition, so variants share the options.
    if (s->option.length) {
        DescBuffer* b = Value(s);
        if (KindOfType(open->type) == DATA_OPTIONS) {
            AddOption(p, first, s->option.bytes, b ? DescTakeQuoted(b, &stop, &p->arena) : nullptr);
        } else if (auto* rec = Record<DescBoolValue>(p, first, DATA_BOOL)) {
            char* text = b ? DescTakeQuoted(b, &stop, &p->arena) : nullptr;
            // Any option word other than "True" sets the text for false. Without a quoted value
            // the text becomes null.
            char** slot =
                std::strcmp(s->option.bytes, "True") == 0 ? &rec->textTrue : &rec->textFalse;
            *slot = text;
        }
        return 1;
    }
    DescBuffer* b = Value(s);
    const char* word = b ? DescNextWord(b, &stop) : nullptr;
    if (!word || std::strcmp(word, "IDList") != 0 || !(stop == '{' || Peek(b) == '{'))
        return 1;
    // If the word did not stop at the brace itself, Peek has only found it, and it still has to be
    // stepped over.
    if (stop != '{')
        ++b->length;
    for (;;) {
        char c = Peek(b);
        if (c == 0 || c == '}')
            break;
        // A braced entry is a name with an optional quoted command; skipping past its closing
        // brace keeps that brace from ending the whole list. Entries outside braces are bare names
        // and get no command.
        if (c == '{') {
            ++b->length;
            char* name = DescNextWord(b, &stop);
            if (!name)
                break;
            char* command = DescTakeQuoted(b, &stop, &p->arena);
            AddOption(p, first, name, command);
            DescSkipPast(b, '}');
            continue;
        }
        char* name = DescNextWord(b, &stop);
        if (!name)
            break;
        // Empty words carry no option and are ignored; the loop ends on the closing brace or the
        // end of the text.
        if (*name)
            AddOption(p, first, name, nullptr);
        if (stop == '}')
            break;
    }
    return 1;
}

int DescParseDefault(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    DescNode* n = OpenNode(p);
    if (!n)
        return 1;
    char* value = s->value.bytes;
    // Cuts the value at its first blank, in the statement's own buffer, so "A4 extra" is looked up
    // as "A4".
    for (char* c = value; *c; ++c)
        if (DescIs(*c, DESC_CC_BLANK)) {
            *c = 0;
            break;
        }
    uint16_t code = 0;
    // For single-choice types this is the option's value code, which DescParseCloseUI later turns
    // into a position. An unknown name leaves the default as it was. A Numeric item has no branch
    // here, since its default is read by DescParseNumericValue.
    if (n->type & DESC_UI_SINGLE_CHOICE) {
        if (p->symbols->findValue(value, &code))
            n->defaultValue = code;
    } else if (KindOfType(n->type) == DATA_BOOL) {
        if (auto* rec = Record<DescBoolValue>(p, n, DATA_BOOL))
            rec->defaultValue = std::strcmp(value, "True") == 0 ? 1 : 0;
    } else if (KindOfType(n->type) == DATA_STRING) {
        if (p->symbols->findValue(value, &code))
            if (auto* rec = Record<StringItemValue>(p, n, DATA_STRING))
                rec->defaultValue = static_cast<int16_t>(code);
    }
    return 1;
}

// ---- value records of the open key ----

int DescParseStringValue(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    DescNode* n = FirstOpenNode(p);
    DescBuffer* b = Value(s);
    if (!n || !b || KindOfType(n->type) != DATA_STRING)
        return 1;
    auto* rec = Record<StringItemValue>(p, n, DATA_STRING);
    if (!rec)
        return 1;
    // The record's default is deliberately left out of this reset: a Default statement earlier in
    // the block may already have set it.
    rec->length = rec->charClass = rec->displayFlags = 0;
    char stop = 0;
    rec->length = static_cast<int16_t>(DescNextNumber(b, &stop));
    if (Peek(b) == 0)
        return 1;
    // The value reads as length, character class, then an optional display flag after a bar. "8
    // ASCII|Password" gives length 8, the ASCII class and the password flag. An unknown class
    // falls back to 1, an unknown flag to 0.
    rec->charClass = static_cast<int16_t>(DescLookupName(kCharClass, DescNextWord(b, &stop), 1));
    if (stop != '|' && Peek(b) == '|')
        ++b->length, stop = '|';
    if (stop == '|')
        rec->displayFlags =
            static_cast<int16_t>(DescLookupName(kDisplayFlags, DescNextWord(b, &stop), 0));
    return 1;
}

int DescParseNumericValue(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    DescNode* n = FirstOpenNode(p);
    DescBuffer* b = Value(s);
    if (!n || !b || KindOfType(n->type) != DATA_NUMERIC)
        return 1;
    auto* rec = Record<NumericItemValue>(p, n, DATA_NUMERIC);
    if (!rec)
        return 1;
    *rec = NumericItemValue{};
    char stop = 0;
    // The number before the quote is optional; without it `leading` keeps the 0 from the reset
    // above.
    if (Peek(b) != '"')
        rec->leading = static_cast<int16_t>(DescParseInt(DescNextWord(b, &stop), nullptr));
    if (!DescSkipPast(b, '"'))
        return 1;
    // Up to eight numbers inside the quotes, stored by position. The numbers 1, 50, 0 and 100 give
    // first 1, default 50, minimum 0 and maximum 100; the last four positions go to more[0] to
    // more[3]. The end is tested after storing, so the final number counts, and absent ones stay
    // 0.
    for (int i = 0; i < 8; ++i) {
        int32_t v = DescNextNumber(b, &stop);
        switch (i) {
        case 0:
            rec->first = static_cast<int16_t>(v);
            break;
        case 1:
            rec->defaultValue = v;
            break;
        case 2:
            rec->minimum = v;
            break;
        case 3:
            rec->maximum = v;
            break;
        default:
            rec->more[i - 4] = static_cast<int16_t>(v);
            break;
        }
        if (stop == '"' || stop == 0)
            break;
    }
    return 1;
}

int DescParsePageMMValue(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    DescOption* o = NamedOption(p, s);
    DescBuffer* b = Value(s);
    if (!o || !b || !DescSkipPast(b, '"'))
        return 1;
    char stop = 0;
    o->width = DescNextNumber(b, &stop);
    // With a single number before the closing quote, the height keeps its former value.
    if (stop != '"')
        o->height = DescNextNumber(b, &stop);
    return 1;
}

int DescParsePageValue(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    DescOption* o = NamedOption(p, s);
    DescBuffer* b = Value(s);
    if (!o || !b)
        return 1;
    // Gathered in a local record first, so a value that breaks off in its words adds nothing to
    // the option.
    DescPaperArea area{};
    char stop = 0;
    uint16_t code = 0, keyId = 0;
    const char* word = DescNextWord(b, &stop);
    if (!word)
        return 1;
    // The resolution may be a known value name or a plain number. Zero, which is also what
    // unusable text amounts to, drops the statement.
    area.resolution = p->symbols->findValue(word, &code)
                          ? code
                          : static_cast<uint16_t>(DescParseInt(word, nullptr));
    if (area.resolution == 0)
        return 1;
    word = DescNextWord(b, &stop);
    if (!word || !p->symbols->findValue(word, &area.orientation))
        return 1;
    // Anything between the orientation and the quote is a condition: a key that must be known,
    // then one of its values. A word that is no known value is read as True or False.
    if (stop != '"' && Peek(b) != '"') {
        word = DescNextWord(b, &stop);
        if (!word || !p->symbols->findKey(word, &keyId, &area.conditionSymbol))
            return 1;
        word = DescNextWord(b, &stop);
        area.conditionValue = p->symbols->findValue(word ? word : "", &code)
                                  ? code
                                  : static_cast<uint16_t>(DescLookupBool(word));
    }
    // A word that stopped at the quote has already taken it; looking for another would find the
    // closing one and lose the numbers.
    if (stop != '"' && !DescSkipPast(b, '"'))
        return 1;
    int32_t* numbers[6] = {&area.x, &area.y, &area.width, &area.height, &area.extra1, &area.extra2};
    for (int i = 0; i < 6; ++i) {
        *numbers[i] = DescNextNumber(b, &stop);
        if (stop == '"' || stop == 0)
            break;
    }
    DescPaperArea* row = DescArenaNew<DescPaperArea>(&p->arena);
    if (!row)
        return 1;
    *row = area;
    // Appended at the end, so that an option keeps its areas in file order, one for each accepted
    // statement.
    DescPaperArea** tail = &o->areas;
    while (*tail)
        tail = &(*tail)->next;
    *tail = row;
    return 1;
}

int DescParseSlotPaper(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    DescOption* o = NamedOption(p, s);
    DescBuffer* b = Value(s);
    if (!o || !b || !DescSkipPast(b, '{'))
        return 1;
    Array papers{};
    char stop = 0;
    bool ok = true;
    for (;;) {
        char* name = DescNextWord(b, &stop);
        if (!name)
            break;
        if (*name) {
            uint16_t code = 0;
            // One unknown paper name discards the whole list, and the option keeps whatever papers
            // it had. This differs from option lists, where an unknown name is simply skipped.
            if (!p->symbols->findValue(name, &code) || !Push(p, &papers, &code, sizeof code)) {
                ok = false;
                break;
            }
        }
        if (stop == '}')
            break;
    }
    if (!ok)
        return 1;
    // Pointer and count are set together; the image writer copies two bytes for each counted
    // entry.
    o->papers = static_cast<uint16_t*>(papers.data);
    o->count = papers.count;
    return 1;
}

int DescParseTTFS(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    DescOption* o = NamedOption(p, s);
    DescNode* first = FirstOpenNode(p);
    DescBuffer* b = Value(s);
    // `first` may be read here because a named option is only found through the key's first node,
    // so a non-null `o` implies a non-null `first`.
    if (!o || !b || (first->type & ~DESC_UI_MODIFIERS) != DESC_UI_FONTTBL)
        return 1;
    char stop = 0;
    const char* word = DescNextWord(b, &stop);
    if (!word || std::strcmp(word, "IDList") != 0 || !OpenBrace(b, stop))
        return 1;
    Array tt{}, dev{};
    for (;;) {
        char c = Peek(b);
        if (c != '{')
            break;
        ++b->length;
        char* a = DescTakeQuoted(b, &stop, &p->arena);
        char* d = a ? DescTakeQuoted(b, &stop, &p->arena) : nullptr;
        // An entry needs both quoted names and its closing brace. The first incomplete one ends
        // the list, and the pairs read before it are kept.
        if (!a || !d || !DescSkipPast(b, '}') || !Push(p, &tt, &a, sizeof a))
            break;
        if (!Push(p, &dev, &d, sizeof d)) {
            // Takes back the name just added, because one count serves both arrays and they must
            // stay equally long.
            --tt.count;
            break;
        }
    }
    o->trueTypeNames = static_cast<char**>(tt.data);
    o->deviceNames = static_cast<char**>(dev.data);
    o->count = tt.count;
    return 1;
}

int DescParseOptionCommand(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    // Unlike options, the pair belongs to the open definition itself, so a variant can replace the
    // one it copied from its base.
    DescNode* n = p->openKey ? OpenNode(p) : nullptr;
    DescBuffer* b = Value(s);
    if (!n || !b || !DescSkipPast(b, '{'))
        return 1;
    DescPair* pair = DescArenaNew<DescPair>(&p->arena);
    if (!pair)
        return 1;
    char stop = 0;
    pair->first = DescTakeQuoted(b, &stop, &p->arena);
    // The second text is optional; at the closing brace or the end of the value it is not read.
    if (Peek(b) != 0 && Peek(b) != '}')
        pair->second = DescTakeQuoted(b, &stop, &p->arena);
    n->pair = pair;
    return 1;
}

// ---- fonts ----

namespace {
// Reads the entries of one font list, each a quoted name and a number in braces. `which` selects
// the list, 0 for device fonts and 1 for cartridges, and the image writer uses the same numbers.
void ParseFonts(DescParse* p, DescStatement* s, int which) {
    DescBuffer* b = Value(s);
    char stop = 0;
    const char* word = b ? DescNextWord(b, &stop) : nullptr;
    if (!word || std::strcmp(word, "IDList") != 0 || !OpenBrace(b, stop))
        return;
    Array fonts{};
    while (Peek(b) == '{') {
        ++b->length;
        DescFont* font = DescArenaNew<DescFont>(&p->arena);
        if (!font)
            break;
        font->name = DescTakeQuoted(b, &stop, &p->arena);
        font->id = DescNextNumber(b, &stop);
        DescSkipPast(b, '}');
        if (!Push(p, &fonts, &font, sizeof font))
            break;
    }
    // Replaces any earlier list, so the last statement with an IDList counts. The array holds
    // pointers to the fonts, not the records themselves.
    p->fonts[which] = static_cast<DescFont**>(fonts.data);
    p->fontCount[which] = fonts.count;
}
} // namespace

int DescParseDeviceFonts(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    ParseFonts(p, s, 0);
    return 1;
}

int DescParseFontCartridge(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    ParseFonts(p, s, 1);
    return 1;
}

// ---- command groups and strings ----

namespace {
// True when the text at the read position is the word `word` (not a longer name).
bool AtWord(DescBuffer* b, const char* word) {
    Peek(b);
    size_t n = std::strlen(word);
    const char* at = b->bytes + b->length;
    // The character after the match must not continue a name; this is why "Else" is not found at
    // the start of "ElseIf". strncmp stops at the text's end, so at[n] is read only after a full
    // match.
    return std::strncmp(at, word, n) == 0 && !DescIs(at[n], DESC_CC_KEYWORD);
}

DescCmdItem* ParseConditional(DescParse* p, DescBuffer* b, int depth);

// Reads command items up to the closing brace of the block.
DescCmdItem* ParseCmdItems(DescParse* p, DescBuffer* b, int depth) {
    // Each item is introduced by a word and a colon: "Type" for a group, string or font item,
    // "Command" for a conditional one. Items that cannot be used are left out, and reading goes on
    // behind them. `depth` only passes the nesting level on to ParseConditional.
    DescCmdItem *first = nullptr, **tail = &first;
    char stop = 0;
    for (;;) {
        char* word = DescNextWord(b, &stop);
        // An empty word with a closing brace ends this block; an empty word without one is
        // skipped.
        if (!word || (!*word && stop == '}'))
            break;
        if (!*word)
            continue;
        int kind = DescLookupName(kCommandItems, word, 0);
        if (!DescSkipPast(b, ':'))
            break;
        DescCmdItem* item = nullptr;
        bool closed = false;
        if (kind == 2) {
            int type = DescLookupName(kCommandTypes, DescNextWord(b, &stop), 0);
            // Remembers that a word inside the item already took the block's closing brace.
            // Without this the loop would read on into the enclosing block.
            closed = stop == '}';
            if (type == 1 && !closed) {
                uint16_t keyId = 0, symbol = 0;
                const char* key = DescNextWord(b, &stop);
                closed = stop == '}';
                if (key && p->symbols->findKey(key, &keyId, &symbol)) {
                    item = DescArenaNew<DescCmdItem>(&p->arena);
                    if (item) {
                        item->kind = DESC_CMD_GROUP;
                        item->symbol = symbol;
                        if (!closed)
                            item->number = static_cast<int16_t>(DescNextNumber(b, &stop));
                    }
                } else if (!closed) {
                    // With an unknown key the rest of its line is skipped, so that its number is
                    // not taken for the next item's word.
                    DescSkipPast(b, '\n');
                }
            } else if (type == 2 && !closed) {
                const char* number = DescNextWord(b, &stop);
                closed = stop == '}';
                int32_t n = number ? DescParseNumber(number) : 0;
                // Number 0 stands for no string, so no item is made for it.
                if (n != 0 && (item = DescArenaNew<DescCmdItem>(&p->arena)) != nullptr) {
                    item->kind = DESC_CMD_STRING;
                    item->stringNumber = n;
                }
            } else if (type == 4) {
                if ((item = DescArenaNew<DescCmdItem>(&p->arena)) != nullptr)
                    item->kind = DESC_CMD_FONT;
            }
        } else if (kind == 1) {
            item = ParseConditional(p, b, depth + 1);
        }
        if (item) {
            *tail = item;
            tail = &item->next;
        }
        if (closed)
            break;
    }
    return first;
}

// A conditional item: a Judge reference, items in braces, then Else or ElseIf.
DescCmdItem* ParseConditional(DescParse* p, DescBuffer* b, int depth) {
    char stop = 0;
    const char* ref = DescNextWord(b, &stop);
    // Limits recursion in this parser and thereby in the image writer, which walks the same
    // nesting. Deeper conditionals give no item.
    if (!ref || depth > 64)
        return nullptr;
    int32_t judge = DescResolveRef(ref, DESC_REF_JUDGE);
    if (stop != '{') {
        if (Peek(b) != '{')
            return nullptr; // no block follows the Judge: nothing is stored
        ++b->length;
    }
    DescCmdBlock* block = DescArenaNew<DescCmdBlock>(&p->arena);
    DescCmdItem* item = block ? DescArenaNew<DescCmdItem>(&p->arena) : nullptr;
    if (!item)
        return nullptr;
    item->kind = DESC_CMD_CONDITIONAL;
    item->block = block;
    block->judge = judge;
    block->items = ParseCmdItems(p, b, depth);
    // Without a Judge the item is returned at once; an Else after it is not read here.
    if (judge == 0)
        return item;
    // ElseIf is stored as a further conditional item in the else list, one level deeper. For "J1
    // {a} ElseIf: J2 {b} Else {c}", the block of J1 has an else list with a single item, whose
    // block tests J2 and holds c in its own else list.
    if (AtWord(b, "ElseIf")) {
        b->length += 6;
        if (DescSkipPast(b, ':'))
            block->elseItems = ParseConditional(p, b, depth + 1);
    } else if (AtWord(b, "Else")) {
        b->length += 4;
        if (DescSkipPast(b, '{'))
            block->elseItems = ParseCmdItems(p, b, depth);
    }
    return item;
}
} // namespace

int DescParseCommandGroup(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    DescBuffer* b = Value(s);
    char stop = 0;
    const char* word = b ? DescNextWord(b, &stop) : nullptr;
    int group = DescLookupName(DescCommandGroupNames, word, 0);
    // An unknown group name gives 0 and the statement is passed over. This test also covers an
    // empty value, whose null buffer therefore never reaches DescSkipPast.
    if (group == 0 || !DescSkipPast(b, '{'))
        return 1;
    DescCmdBlock* block = DescArenaNew<DescCmdBlock>(&p->arena);
    if (!block)
        return 1;
    block->items = ParseCmdItems(p, b, 0);
    // A later statement for the same group replaces the earlier block as a whole.
    p->groups[group] = block;
    return 1;
}

int DescParseCommandString(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    DescBuffer* b = Value(s);
    char stop = 0;
    char* text = b ? DescTakeQuoted(b, &stop, &p->arena) : nullptr;
    // Unlike most value handlers here, this one refuses the statement and says why.
    if (!text) {
        s->why = "its value holds no quoted text";
        return 0;
    }
    DescCmdString* cs = DescArenaNew<DescCmdString>(&p->arena);
    if (!cs)
        return 0;
    cs->number = DescParseNumber(s->option.bytes);
    // The length counts the terminator, so "abc" has length 4. The image writer stores this number
    // in the string items that refer to the text.
    cs->length = static_cast<int32_t>(std::strlen(text) + 1);
    cs->text = text;
    DescAppend(&p->commandStrings, &p->index->stringTail, cs);
    return 1;
}
