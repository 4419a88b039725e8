// Rule statements of the description (Judge, Item, Action, Transact, Alert, AlertAction,
// Exclusive), the rule references between them and the condition compiler.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/description/desc_parse.h"
#include "common/description/desc_parse_index.h"
#include "common/description/desc_arena.h"
#include "common/description/desc_sys.h"

// ---- block-name lists ----

namespace {
struct NameEntry {
    NameEntry* next;
    char* name;
    int32_t number;
};

// One list per rule kind, shared by the process and used by one compilation at a time, with
// its tail and an index of its names (the first entry of a name wins, as in the list). The
// entries live in the arena of the compilation that holds the lists.
std::mutex gNameListLock;
NameEntry* gNameLists[6];
NameEntry** gNameTails[6];
qorv::HashIndex<qorv::NameKey, const NameEntry*> gNameIndex[6];

void ClearNameLists() {
    for (int kind = 0; kind < 6; ++kind) {
        gNameIndex[kind].Clear();
        gNameTails[kind] = nullptr;
        gNameLists[kind] = nullptr;
    }
}

void AddName(DescParse* p, int kind, const char* name, int32_t number) {
    NameEntry* entry = DescArenaNew<NameEntry>(&p->arena);
    if (!entry)
        return;
    entry->name = DescArenaText(&p->arena, name);
    if (!entry->name)
        return;
    entry->number = number;
    DescAppend(&gNameLists[kind], &gNameTails[kind], entry);
    gNameIndex[kind].Add(qorv::NameKey::Of(entry->name), entry);
}

// The name a block of that kind and number was given, or null.
const char* NameOfNumber(int kind, int32_t number) {
    for (NameEntry* e = gNameLists[kind]; e; e = e->next)
        if (e->number == number)
            return e->name;
    return nullptr;
}

int32_t FindName(int kind, const char* name) {
    if (gNameIndex[kind].complete()) {
        const NameEntry* const* e = gNameIndex[kind].Lookup(qorv::NameKey::Of(name));
        return e ? (*e)->number : 0;
    }
    for (NameEntry* e = gNameLists[kind]; e; e = e->next)
        if (std::strcmp(e->name, name) == 0)
            return e->number;
    return 0;
}

int KindIndex(int32_t refKind) {
    switch (refKind) {
    case DESC_REF_JUDGE:
        return DESC_RULE_JUDGE;
    case DESC_REF_ITEM:
        return DESC_RULE_ITEM;
    case DESC_REF_ACTION:
        return DESC_RULE_ACTION;
    case DESC_REF_TRANSACT:
        return DESC_RULE_TRANSACT;
    case DESC_REF_ALERTACTION:
        return DESC_RULE_ALERTACTION;
    case DESC_REF_ALERT:
        return DESC_RULE_ALERT;
    default:
        return -1;
    }
}
} // namespace

void DescBeginNameLists() {
    gNameListLock.lock();
    ClearNameLists();
}

void DescEndNameLists() {
    ClearNameLists();
    gNameListLock.unlock();
}

// ---- value tables and references ----

namespace {
const DescNameValue kAlertIcons[] = {{"MB_ICONSTOP", 0x10},
                                     {"MB_ICONQUESTION", 0x20},
                                     {"MB_ICONEXCLAMATION", 0x30},
                                     {"MB_ICONINFORMATION", 0x40},
                                     {nullptr, 0}};
const DescNameValue kAlertButtons[] = {
    {"MB_OK", 0},          {"MB_OKCANCEL", 1}, {"MB_ABORTRETRYIGNORE", 2},
    {"MB_YESNOCANCEL", 3}, {"MB_YESNO", 4},    {"MB_RETRYCANCEL", 5},
    {nullptr, 0}};
const DescNameValue kAlertTimings[] = {{"AlertAtOnce", 0},
                                       {"AlertProperty", 1},
                                       {"AlertOkApply", 2},
                                       {"AlertDialog", 3},
                                       {nullptr, 0}};
const DescNameValue kOperators[] = {{"==", COND_OP_EQ}, {"!=", COND_OP_NE}, {"&&", COND_OP_AND},
                                    {"||", COND_OP_OR}, {"!", COND_OP_NOT}, {">", COND_OP_GT},
                                    {"<", COND_OP_LT},  {">=", COND_OP_GE}, {"<=", COND_OP_LE},
                                    {nullptr, 0}};
const DescNameValue kRuleRefs[] = {{"Judge", DESC_REF_JUDGE},
                                   {"Item", DESC_REF_ITEM},
                                   {"Action", DESC_REF_ACTION},
                                   {"Transact", DESC_REF_TRANSACT},
                                   {"AlertAction", DESC_REF_ALERTACTION},
                                   {"Alert", DESC_REF_ALERT},
                                   {"NULL", 0},
                                   {nullptr, 0}};
} // namespace

int DescLookupOperator(const char* name) {
    return DescLookupName(kOperators, name, 0);
}

namespace {
const char* OperatorName(int code) {
    for (const DescNameValue* row = kOperators; row->name; ++row)
        if (row->value == code)
            return row->name;
    return "?";
}
} // namespace
int32_t DescLookupAlertIcon(const char* name) {
    return DescLookupName(kAlertIcons, name, -1);
}
int32_t DescLookupAlertButtons(const char* name) {
    return DescLookupName(kAlertButtons, name, -1);
}
int32_t DescLookupAlertTiming(const char* name) {
    return DescLookupName(kAlertTimings, name, -1);
}

namespace {
bool StartsWith(const char* text, const char* prefix) {
    for (; *prefix; ++prefix, ++text)
        if (*text != *prefix)
            return false;
    return true;
}
} // namespace

int32_t DescRuleRef(const char* text) {
    // Every row of the table begins with one of these letters.
    if (*text != 'J' && *text != 'I' && *text != 'A' && *text != 'T' && *text != 'N')
        return DESC_REF_NAME;
    for (const DescNameValue* row = kRuleRefs; row->name; ++row)
        if (StartsWith(text, row->name))
            return row->value ? row->value | (DescParseNumber(text) & 0xFFFF) : 0;
    return DESC_REF_NAME;
}

int32_t DescResolveRef(const char* text, int32_t kind) {
    int32_t ref = DescRuleRef(text);
    int32_t refKind = ref & 0x7FFF0000;
    if (refKind == kind)
        return ref & 0xFFFF;
    int index = KindIndex(kind);
    if (refKind == DESC_REF_NAME && index >= 0)
        return FindName(index, text);
    return 0;
}

const DescJudge* DescFindJudge(const DescParse* parse, int32_t number) {
    if (parse->index && parse->index->judgeByNumber.complete()) {
        DescJudge* const* j =
            parse->index->judgeByNumber.Lookup(qorv::NumberKey::Of(static_cast<uint32_t>(number)));
        return j ? *j : nullptr;
    }
    for (const DescJudge* j = parse->judges; j; j = j->next)
        if (j->number == number)
            return j;
    return nullptr;
}

// ---- condition compiler ----

namespace {
// The cells compiled so far, in a buffer that grows by doubling and is kept for the next
// Judge, and why the condition does not compile once it fails.
struct CellOutput {
    CondCell* cells;
    uint32_t count;
    uint32_t capacity; // cells
    char why[256];     // empty while it compiles, and on running out of memory
    // An operator read right after another one, the first such pair: the likely reason when
    // the code then fails its check.
    char after[8], follower[8];
};

// Keeps the first reason the condition fails for.
__attribute__((format(printf, 2, 3))) void Refuse(CellOutput* out, const char* format, ...) {
    if (out->why[0])
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(out->why, sizeof out->why, format, args);
    va_end(args);
}

// Cells one condition may compile to. Naming earlier Judges copies their code in, so a few
// lines that each name the previous Judge twice would double the code line by line; far above
// any real condition, the cap keeps such a text from exhausting memory.
constexpr uint32_t kMaxJudgeCells = 65536;

bool Emit(CellOutput* out, uint16_t kind, uint16_t value) {
    if (out->count >= kMaxJudgeCells) {
        Refuse(out, "its code grows past %u cells", kMaxJudgeCells);
        return false;
    }
    if (out->count == out->capacity) {
        uint32_t capacity = out->capacity ? out->capacity * 2 : 256;
        auto* cells = static_cast<CondCell*>(DescAllocUncleared(sizeof(CondCell) * capacity));
        if (!cells)
            return false;
        if (out->cells)
            std::memcpy(cells, out->cells, sizeof(CondCell) * out->count);
        DescFree(out->cells);
        out->cells = cells;
        out->capacity = capacity;
    }
    out->cells[out->count++] = CondCell{kind, value};
    return true;
}

enum class SubEnd { Closed, Ended, Failed };

// Compiles tokens left to right with at most one pending operator; a parenthesis compiles its
// content in place and leaves the pending operator waiting.
SubEnd CompileTokens(DescParse* parse, DescBuffer* value, DescBuffer* token, CellOutput* out,
                     int depth) {
    // Nesting deeper than the values the code may stack cannot compile; stop before the
    // recursion grows with the text.
    if (depth > 256) {
        Refuse(out, "its parentheses nest more than 256 deep");
        return SubEnd::Failed;
    }
    int pending = 0;
    auto flush = [&]() {
        bool ok = pending == 0 || Emit(out, COND_OPERATOR, static_cast<uint16_t>(pending));
        pending = 0;
        return ok;
    };
    for (;;) {
        int kind = DescNextToken(value, token);
        if (kind < 0)
            return SubEnd::Failed;
        const char* t = token->bytes;
        if (kind == DESC_TOKEN_NAME) {
            uint16_t keyId = 0, symbol = 0, code = 0;
            if (parse->symbols->findKey(t, &keyId, &symbol)) {
                if (!Emit(out, COND_KEY, keyId))
                    return SubEnd::Failed;
            } else if (parse->symbols->findValue(t, &code)) {
                if (!Emit(out, COND_LITERAL, code))
                    return SubEnd::Failed;
            } else {
                const DescJudge* judge = nullptr;
                if (int32_t n = DescResolveRef(t, DESC_REF_JUDGE))
                    judge = DescFindJudge(parse, n);
                if (!judge) {
                    Refuse(out, "\"%s\" names no settings key, option value or earlier Judge", t);
                    return SubEnd::Failed;
                }
                for (uint32_t i = 0; i + 1 < judge->size / sizeof(CondCell); ++i)
                    if (!Emit(out, judge->code[i].kind, judge->code[i].value))
                        return SubEnd::Failed;
            }
            if (!flush())
                return SubEnd::Failed;
        } else if (kind == DESC_TOKEN_NUMBER) {
            if (!Emit(out, COND_LITERAL, static_cast<uint16_t>(DescParseNumber(t) & 0xFFFF)) ||
                !flush())
                return SubEnd::Failed;
        } else if (kind == DESC_TOKEN_OPERATOR) {
            if (pending && !out->after[0]) {
                std::snprintf(out->after, sizeof out->after, "%s", OperatorName(pending));
                std::snprintf(out->follower, sizeof out->follower, "%s", t);
            }
            if (!flush())
                return SubEnd::Failed;
            pending = DescLookupOperator(t);
            if (pending == 0) {
                Refuse(out, "\"%s\" is not an operator", t);
                return SubEnd::Failed;
            }
        } else if (kind == DESC_TOKEN_BRACKET && t[0] == '(') {
            SubEnd group = CompileTokens(parse, value, token, out, depth + 1);
            if (group == SubEnd::Ended)
                Refuse(out, "a \"(\" is never closed");
            if (group != SubEnd::Closed)
                return SubEnd::Failed;
        } else if (kind == DESC_TOKEN_BRACKET && t[0] == ')') {
            return flush() ? SubEnd::Closed : SubEnd::Failed;
        } else {
            // End of the text, a brace or any other character ends the expression.
            if (!flush() || !Emit(out, COND_OPERATOR, COND_OP_END))
                return SubEnd::Failed;
            return SubEnd::Ended;
        }
    }
}

} // namespace

namespace {
enum class CellsFault { None, TooManyValues, Unpaired, Malformed };

CellsFault CheckCells(const void* code, uint32_t count) {
    int depth = 0;
    for (uint32_t i = 0; i < count; ++i) {
        CondCell c;
        std::memcpy(&c, static_cast<const uint8_t*>(code) + sizeof(CondCell) * i, sizeof c);
        if (c.kind == COND_KEY || c.kind == COND_LITERAL) {
            if (++depth > 127)
                return CellsFault::TooManyValues;
        } else if (c.kind == COND_OPERATOR && c.value == COND_OP_END) {
            return depth == 1 ? CellsFault::None : CellsFault::Unpaired;
        } else if (c.kind == COND_OPERATOR && c.value == COND_OP_NOT) {
            if (depth < 1)
                return CellsFault::Unpaired;
        } else if (c.kind == COND_OPERATOR && c.value >= COND_OP_EQ && c.value <= COND_OP_LE) {
            if (depth < 2)
                return CellsFault::Unpaired;
            --depth;
        } else {
            return CellsFault::Malformed;
        }
    }
    return CellsFault::Malformed;
}

// The cells' count up to their end cell, stopping before an unknown cell kind.
uint32_t CellsBeforeEnd(const CondCell* code) {
    uint32_t count = 0;
    while (!(code[count].kind == COND_OPERATOR && code[count].value == COND_OP_END) &&
           (code[count].kind == COND_KEY || code[count].kind == COND_LITERAL ||
            code[count].kind == COND_OPERATOR))
        ++count;
    return count;
}

// Why compiled code fails its check, in the words of the text it came from.
void RefuseCells(CellOutput* out, CellsFault fault) {
    if (fault == CellsFault::TooManyValues) {
        Refuse(out, "it holds more than 127 values at once");
    } else if (out->after[0] && out->follower[0] == '!' && !out->follower[1]) {
        Refuse(out,
               "\"!\" cannot follow \"%s\"; put the negated operand in parentheses, as in "
               "\"A %s (!B)\"",
               out->after, out->after);
    } else if (out->after[0]) {
        Refuse(out, "\"%s\" cannot follow \"%s\"", out->follower, out->after);
    } else {
        Refuse(out, "its operators and operands do not pair up");
    }
}
} // namespace

int DescCheckJudgeCells(const void* code, uint32_t count) {
    return CheckCells(code, count) == CellsFault::None;
}

int DescCheckJudgeCode(const CondCell* code) {
    // The code ends with its end cell; anything else fails before running past it.
    return DescCheckJudgeCells(code, CellsBeforeEnd(code) + 1);
}

CondCell* DescCompileJudge(DescParse* parse, DescBuffer* value, uint32_t* size, char* why,
                           size_t whyChars) {
    DescBuffer own{};
    DescParseIndex* index = parse->index;
    CellOutput out{index ? index->cells : nullptr, 0, index ? index->cellCapacity : 0, {}, {}, {}};
    SubEnd end = CompileTokens(parse, value, DescTokenBuffer(parse, &own), &out, 0);
    DescBufferRelease(&own);
    CondCell* code = nullptr;
    if (end == SubEnd::Ended) {
        const CellsFault fault = CheckCells(out.cells, CellsBeforeEnd(out.cells) + 1);
        if (fault == CellsFault::None) {
            *size = out.count * static_cast<uint32_t>(sizeof(CondCell));
            code = static_cast<CondCell*>(DescArenaAlloc(&parse->arena, *size));
            if (code)
                std::memcpy(code, out.cells, *size);
        } else {
            RefuseCells(&out, fault);
        }
    }
    if (why && whyChars)
        std::snprintf(why, whyChars, "%s", code ? "" : out.why);
    if (index) {
        index->cells = out.cells;
        index->cellCapacity = out.capacity;
    } else {
        DescFree(out.cells);
    }
    return code;
}

// ---- rule statements ----

namespace {
// The block number of the option word, adding its name after "=" to the kind's name list.
int32_t BlockNumber(DescParse* p, DescStatement* s, int kind) {
    int32_t number = DescParseNumber(s->option.bytes);
    if (const char* name = DescTextAfterEquals(s->option.bytes); name && *name)
        AddName(p, kind, name, number);
    return number;
}

int32_t SymbolOf(DescParse* p, const char* name) {
    uint16_t keyId = 0, symbol = 0;
    return p->symbols->findKey(name, &keyId, &symbol) ? symbol : 0;
}

int32_t ValueOf(DescParse* p, const char* name) {
    uint16_t code = 0;
    return p->symbols->findValue(name, &code) ? code : 0;
}

// Sets field `i` of a row of `kind` (Exclusive: -1) from a token.
void SetField(DescParse* p, int kind, DescRuleRow* row, int i, const char* t) {
    int32_t& f = row->field[i];
    uint16_t id = 0, symbol = 0;
    switch (kind) {
    case DESC_RULE_ITEM:
        f = i == 0 ? ValueOf(p, t) : DescResolveRef(t, DESC_REF_JUDGE);
        break;
    case DESC_RULE_ACTION:
        if (i == 0) {
            if (p->symbols->findGroup(t, &id)) {
                row->field[0] = id;
                row->field[1] = 1;
            } else if (p->symbols->findKey(t, &id, &symbol)) {
                row->field[0] = id;
            }
        } else if (DescIsDecimalString(t)) {
            row->field[2] = DescParseNumber(t);
        } else if (std::strcmp(t, "Default") == 0) {
            row->field[2] = row->field[1] == 0
                                ? DescGetBuildDefault(static_cast<unsigned>(row->field[0]), p)
                                : 0;
        } else {
            row->field[2] = ValueOf(p, t);
        }
        break;
    case DESC_RULE_TRANSACT:
        f = DescResolveRef(t, i == 0 ? DESC_REF_JUDGE : DESC_REF_ACTION);
        break;
    case DESC_RULE_ALERT:
        if (i == 0)
            f = DescResolveRef(t, DESC_REF_JUDGE);
        else if (i == 1)
            f = p->symbols->findMessage(t, &id) ? id : 0;
        else if (i == 2)
            f = DescLookupAlertIcon(t);
        else if (i == 3)
            f = DescLookupAlertButtons(t);
        else if (i == 4)
            f = DescLookupAlertTiming(t);
        else
            f = DescResolveRef(t, DESC_REF_ALERTACTION);
        break;
    case DESC_RULE_ALERTACTION:
        if (i == 0)
            f = SymbolOf(p, t);
        else if (i == 1)
            f = DescResolveRef(t, DESC_REF_TRANSACT);
        else if (i == 2)
            f = p->symbols->findGroup(t, &id) ? id : 0;
        else
            f = p->symbols->findControl(t, &id) ? id : 0;
        break;
    default: { // Exclusive
        static const int32_t refs[8] = {0,
                                        DESC_REF_JUDGE,
                                        DESC_REF_JUDGE,
                                        DESC_REF_ITEM,
                                        DESC_REF_ALERT,
                                        DESC_REF_TRANSACT,
                                        DESC_REF_TRANSACT,
                                        DESC_REF_JUDGE};
        f = i == 0 ? SymbolOf(p, t) : DescResolveRef(t, refs[i]);
        break;
    }
    }
}

int FieldCount(int kind) {
    switch (kind) {
    case DESC_RULE_ITEM:
        return 4;
    case DESC_RULE_ACTION:
        return 2;
    case DESC_RULE_TRANSACT:
        return 2;
    case DESC_RULE_ALERT:
        return 6;
    case DESC_RULE_ALERTACTION:
        return 4;
    default:
        return 8;
    }
}

// Adds a message to the parse's list (nothing when out of memory).
void AddMessage(DescParse* p, const char* text) {
    DescMessage* message = DescArenaNew<DescMessage>(&p->arena);
    if (!message || !(message->text = DescArenaText(&p->arena, text)))
        return;
    DescAppend(&p->messages, &p->index->messageTail, message);
}

// Warns when the action field of a Transact row cannot name an Action: a name must be one an
// Action before it was given, and a reference by number a number other than 0 (whether that
// Action exists is known once the whole description is read, DescCheckRuleRefs). The row is
// kept, its action 0: it runs no action when its condition holds.
void WarnUnnamedAction(DescParse* p, DescStatement* s, const char* t) {
    const int32_t ref = DescRuleRef(t);
    const int32_t kind = ref & 0x7FFF0000;
    if ((kind != DESC_REF_NAME && kind != DESC_REF_ACTION) ||
        DescResolveRef(t, DESC_REF_ACTION) != 0)
        return;
    char text[512];
    std::snprintf(text, sizeof text,
                  "warning: line %u: Transact %s names the action \"%s\", which no Action before "
                  "it defines: the row runs no action",
                  DescSourceLine(p->source, s->start), s->option.bytes, t);
    AddMessage(p, text);
}

// Reads the braced rows of a rule value. Returns the rows (possibly none) and sets `ok`; a
// text that ends before the closing brace of depth 1, or an allocation failure, is not ok.
DescRuleRow* ReadRows(DescParse* p, DescStatement* s, int kind, bool* ok) {
    DescBuffer own{};
    DescBuffer& token = *DescTokenBuffer(p, &own);
    DescRuleRow *first = nullptr, **tail = &first, *row = nullptr;
    int depth = 0, field = 0, count = FieldCount(kind);
    *ok = false;
    DescBuffer* value = &s->value;
    value->length = 0;
    for (;;) {
        int k = DescNextToken(value, &token);
        if (k < 0 || (k == DESC_TOKEN_OTHER && token.length == 0))
            break; // out of memory, or the text ended inside the block
        const char* t = token.bytes;
        if (k == DESC_TOKEN_BRACKET && t[0] == '{') {
            ++depth;
            continue;
        }
        if (k == DESC_TOKEN_BRACKET && t[0] == '}') {
            if (depth > 0 && --depth == 0) {
                *ok = true;
                break;
            }
            continue;
        }
        if (depth == 0)
            continue;
        if (!row || field == count) {
            row = DescArenaNew<DescRuleRow>(&p->arena);
            if (!row)
                break;
            *tail = row;
            tail = &row->next;
            field = 0;
        }
        if (kind == DESC_RULE_TRANSACT && field == 1)
            WarnUnnamedAction(p, s, t);
        SetField(p, kind, row, field++, t);
    }
    DescBufferRelease(&own);
    return *ok ? first : nullptr;
}

int ParseBlock(DescParse* p, DescStatement* s, int kind) {
    int32_t number = BlockNumber(p, s, kind);
    if (number == 0)
        return 0;
    bool ok = false;
    DescRuleRow* rows = ReadRows(p, s, kind, &ok);
    if (!ok)
        return 0;
    DescRuleBlock* block = DescArenaNew<DescRuleBlock>(&p->arena);
    if (!block)
        return 0;
    block->number = number;
    block->rows = rows;
    block->start = s->start;
    DescAppend(&p->blocks[kind], &p->index->blockTail[kind], block);
    return 1;
}
} // namespace

void DescCheckRuleRefs(DescParse* p) {
    // The Action numbers, each one probe (a list walked for every row made a large
    // description's compile grow with the square of its size); walked when memory runs out.
    qorv::HashIndex<qorv::NumberKey> actions;
    for (const DescRuleBlock* b = p->blocks[DESC_RULE_ACTION]; b && actions.complete(); b = b->next)
        actions.Add(qorv::NumberKey::Of(static_cast<uint32_t>(b->number)), 1);
    auto defined = [&](int32_t action) {
        if (actions.complete())
            return actions.Lookup(qorv::NumberKey::Of(static_cast<uint32_t>(action))) != nullptr;
        for (const DescRuleBlock* b = p->blocks[DESC_RULE_ACTION]; b; b = b->next)
            if (b->number == action)
                return true;
        return false;
    };
    for (const DescRuleBlock* transact = p->blocks[DESC_RULE_TRANSACT]; transact;
         transact = transact->next) {
        for (const DescRuleRow* row = transact->rows; row; row = row->next) {
            const int32_t action = row->field[1];
            if (action == 0 || defined(action))
                continue;
            const char* name = NameOfNumber(DESC_RULE_TRANSACT, transact->number);
            char text[512];
            std::snprintf(text, sizeof text,
                          "warning: line %u: Transact %d%s%s names Action %d, which the "
                          "description does not define: the row runs no action",
                          DescSourceLine(p->source, transact->start), transact->number,
                          name ? "=" : "", name ? name : "", action);
            AddMessage(p, text);
        }
    }
}

int DescParseJudge(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    // A second Judge of a number is refused: the rules that name the number mean the first.
    if (const DescJudge* earlier = DescFindJudge(p, DescParseNumber(s->option.bytes))) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "Judge %s on line %u is refused: Judge %d is already defined on line %u",
                      s->option.bytes, DescSourceLine(p->source, s->start), earlier->number,
                      DescSourceLine(p->source, earlier->start));
        AddMessage(p, text);
        return 0;
    }
    int32_t number = BlockNumber(p, s, DESC_RULE_JUDGE);
    if (number == 0)
        return 0;
    s->value.length = 0;
    uint32_t size = 0;
    char why[256];
    CondCell* code = DescCompileJudge(p, &s->value, &size, why, sizeof why);
    if (!code) {
        if (why[0]) {
            char text[512];
            std::snprintf(text, sizeof text, "Judge %s on line %u is refused: %s", s->option.bytes,
                          DescSourceLine(p->source, s->start), why);
            AddMessage(p, text);
        }
        return 0;
    }
    DescJudge* judge = DescArenaNew<DescJudge>(&p->arena);
    if (!judge)
        return 0;
    judge->number = number;
    judge->size = size;
    judge->code = code;
    judge->start = s->start;
    DescAppend(&p->judges, &p->index->judgeTail, judge);
    p->index->judgeByNumber.Add(qorv::NumberKey::Of(static_cast<uint32_t>(number)), judge);
    return 1;
}

int DescParseItem(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    return ParseBlock(p, s, DESC_RULE_ITEM);
}
int DescParseAction(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    return ParseBlock(p, s, DESC_RULE_ACTION);
}
int DescParseTransact(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    return ParseBlock(p, s, DESC_RULE_TRANSACT);
}
int DescParseAlertAction(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    return ParseBlock(p, s, DESC_RULE_ALERTACTION);
}
int DescParseAlert(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    return ParseBlock(p, s, DESC_RULE_ALERT);
}

int DescParseExclusive(DescParse* p, DescStatement* s, const DescHandlerRow*) {
    bool ok = false;
    DescRuleRow* rows = ReadRows(p, s, -1, &ok);
    if (!ok) {
        return 0;
    }
    // The rows join the list through its kept tail, which then moves to their end.
    DescRuleRow**& tail = p->index->constraintTail;
    if (!tail) {
        tail = &p->constraints;
        while (*tail)
            tail = &(*tail)->next;
    }
    *tail = rows;
    while (*tail)
        tail = &(*tail)->next;
    return 1;
}
