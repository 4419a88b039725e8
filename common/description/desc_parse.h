// The state of one compilation of a model description: the records the statement handlers
// build, before the serializer lays them out in a DescriptionImage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/description/desc_image.h"
#include "common/description/desc_reader.h"
#include "common/description/desc_arena.h"
#include "common/description/desc_sys.h"

struct GroupTable;
struct SymbolTable;

// Name lookups of the description language. The default set resolves against the shared
// symbol tables of the settings model; each returns 1 and fills its outputs when found.
struct DescSymbols {
    int (*findKey)(const char* name, uint16_t* keyId, uint16_t* symbol);
    int (*findValue)(const char* name, uint16_t* value);
    int (*findMessage)(const char* name, uint16_t* messageId);
    int (*findGroup)(const char* name, uint16_t* groupId);
    int (*findControl)(const char* name, uint16_t* controlId);
};
// The default set.
const DescSymbols* DescDefaultSymbols();

// The tables a compile reads beside the description: key, value, resource and message symbols
// and the page groups with their member lists.
struct DescSymbolTables {
    const SymbolTable* keys;
    const SymbolTable* values;
    const SymbolTable* resources;
    const SymbolTable* messages;
    const GroupTable* groups;
};
// A 32-bit signature of the tables and of the compiler's own revision: two compiles of one
// description give the same image only where their signatures agree. A BCS file carries the
// signature of the compile that wrote it. Tests check the default signature against it.
uint32_t DescSignTables(const DescSymbolTables& tables);
// The signature of the tables DescDefaultSymbols() reads, computed once.
uint32_t DescDefaultSignature();

struct DescPaperArea {
    DescPaperArea* next;
    uint16_t resolution;
    uint16_t orientation;
    uint16_t conditionSymbol;
    uint16_t conditionValue;
    int32_t x, y, width, height, extra1, extra2;
};

// One option of an option-list item; the paper, slot and font fields serve their types only.
struct DescOption {
    DescOption* next;
    uint64_t value;
    char* command;
    int32_t width, height; // PickPage
    DescPaperArea* areas;  // PickPage
    int32_t count;         // PickSlot paper count, FontTbl pair count
    uint16_t* papers;      // PickSlot
    char** trueTypeNames;  // FontTbl
    char** deviceNames;    // FontTbl
};

struct DescBoolValue {
    int64_t defaultValue;
    char* textTrue;
    char* textFalse;
};

// A command pair; a variant shares the pair of the node it copies until it gets its own.
struct DescPair {
    char* first;
    char* second;
};

struct DescNode {
    DescNode* next;
    DescPair* pair;
    void* data; // DescOption list, DescBoolValue, NumericItemValue or StringItemValue
    uint16_t symbol;
    uint16_t variant;
    uint16_t keyId;
    uint16_t type;
    uint16_t defaultValue;
    uint8_t identity; // an Identity item: `variant` holds the mirrored key's symbol
};

struct DescCmdString {
    DescCmdString* next;
    int32_t number;
    int32_t length; // with the NUL
    char* text;
};

struct DescCmdItem;
struct DescCmdBlock {
    int32_t judge; // Judge number, 0 none
    DescCmdItem* items;
    DescCmdItem* elseItems;
};

struct DescCmdItem {
    DescCmdItem* next;
    uint64_t kind;
    uint16_t symbol;      // kind 1
    int16_t number;       // kind 1
    int64_t stringNumber; // kind 2
    DescCmdBlock* block;  // kind 3
};

struct DescFont {
    int32_t id;
    char* name;
};

struct DescJudge {
    DescJudge* next;
    int32_t number;
    uint32_t size; // bytes, end cell included
    CondCell* code;
    uint32_t start; // offset of its statement in the source
};

// Rule block kinds; also the index of their name lists.
enum DescRuleKind : int {
    DESC_RULE_JUDGE = 0,
    DESC_RULE_ITEM = 1,
    DESC_RULE_ACTION = 2,
    DESC_RULE_TRANSACT = 3,
    DESC_RULE_ALERTACTION = 4,
    DESC_RULE_ALERT = 5,
};

// A row of a rule block or of Exclusive: its fields in statement order (Item: option value,
// three Judges; Action: id, kind, value; Transact: Judge, Action; Alert: Judge, message, icon,
// buttons, timing, AlertAction; AlertAction: button, Transact, group, control; Exclusive: key
// symbol, exclude, disable, Item, Alert, Transact, second Transact, third Judge).
struct DescRuleRow {
    DescRuleRow* next;
    int32_t field[8];
};

struct DescRuleBlock {
    DescRuleBlock* next;
    int32_t number;
    DescRuleRow* rows;
    uint32_t start; // the statement's offset in the source (its line is counted when needed)
};

// What the compiler says about a statement (why it was refused, or a warning about a statement
// it kept), in words naming the statement and its line: one line of text.
struct DescMessage {
    DescMessage* next;
    char* text;
};

struct DescParse {
    const DescSymbols* symbols;
    WCHAR fileVersion[16];
    DescNode* items;
    DescNode* slots[DESC_SLOT_COUNT];
    WCHAR* uiResDllName;
    WCHAR* excDepDllName;
    DescCmdBlock* groups[6]; // by DescCommandGroup
    DescFont** fonts[2];     // DeviceFonts, FontCartridge
    int32_t fontCount[2];
    char* openKey;
    uint32_t openKeyLength;
    uint16_t openSymbol;
    uint16_t openVariant;
    int32_t hint;
    DescCmdString* commandStrings;
    DescJudge* judges;
    DescRuleBlock* blocks[6]; // by DescRuleKind (Judge unused)
    DescRuleRow* constraints;
    uint32_t statements;          // statements read
    uint32_t rejected;            // statements the reader or a handler refused
    DescMessage* messages;        // refusals explained and warnings, in file order
    const DescSource* source;     // the bytes being read, while the statement loop runs
    struct DescParseIndex* index; // list tails and lookups (desc_parse_index.h)
    DescArena arena;              // every record above, and the texts they hold
};

struct DescHandlerRow;
using DescStatementHandler = int (*)(DescParse* parse, DescStatement* statement,
                                     const DescHandlerRow* table);
struct DescHandlerRow {
    const char* keyword;
    DescStatementHandler handler;
};
extern const DescHandlerRow DescKeywordTable[24];

// An empty compilation state with its name lookups (null: the default set); null when out of
// memory.
DescParse* DescNewParse(const DescSymbols* symbols = nullptr);
// Frees a compilation state with every record it holds (the records live in its arena);
// nothing for null.
void DescFreeParse(DescParse* parse);

// The statement loop over a source: null when the source ends other than at its end of data.
DescParse* DescParseSource(DescSource* source, const DescSymbols* symbols = nullptr);
// The statement loop over a data file by its Windows path.
DescParse* DescParseFile(const WCHAR* path);
// The statement loop over a caller's bytes (tests, tools).
DescParse* DescParseBuffer(const void* bytes, size_t size, const DescSymbols* symbols = nullptr);
// Adds what the compiler says about a statement to the parse's messages (nothing when out of
// memory).
void DescAddMessage(DescParse* parse, const char* text);
// Hands a statement to its keyword's handler; 0 taken, another value to stop the loop.
int DescDispatchStatement(DescParse* parse, DescStatement* statement);

// Statement handlers: 1 taken, 0 refused.
int DescParseFileVersion(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseOpenUI(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseCloseUI(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseNumericValue(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseStringValue(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParsePageValue(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParsePageMMValue(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseSlotPaper(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseOptionCommand(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseCommandGroup(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseDeviceFonts(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseFontCartridge(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseTTFS(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseCommandString(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseUIResDLLName(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseExcDepDLLName(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseOptionValue(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseDefault(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseJudge(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseItem(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseAction(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseTransact(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseAlertAction(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseAlert(DescParse*, DescStatement*, const DescHandlerRow*);
int DescParseExclusive(DescParse*, DescStatement*, const DescHandlerRow*);

// Name tables of the item statements.
struct DescNameValue {
    const char* name;
    int32_t value;
};
// The value of a name in a table closed by a null name; `fallback` when not listed.
int32_t DescLookupName(const DescNameValue* table, const char* name, int32_t fallback);
// 1 for a true word of the language, else 0.
int32_t DescLookupBool(const char* name);
extern const DescNameValue DescUiTypeNames[];
extern const DescNameValue DescCommandGroupNames[];

// The item record of a key symbol, or of a symbol with that variant; null when none.
DescNode* DescFindNodeBySymbol(uint16_t symbol, const DescParse* parse);
DescNode* DescFindNodeVariant(uint16_t symbol, uint16_t variant, const DescParse* parse);
// The option of that value in an option list; null when none.
DescOption* DescFindOption(uint64_t value, DescOption* options);
// The default the description gives the key so far (a choice's value, a number); 0 without.
int32_t DescGetBuildDefault(unsigned keyId, const DescParse* parse);

// Rule references and the condition compiler.
constexpr int32_t DESC_REF_JUDGE = 0x10000;
constexpr int32_t DESC_REF_ITEM = 0x20000;
constexpr int32_t DESC_REF_ACTION = 0x30000;
constexpr int32_t DESC_REF_TRANSACT = 0x40000;
constexpr int32_t DESC_REF_ALERT = 0x50000;
constexpr int32_t DESC_REF_ALERTACTION = 0x60000;
constexpr int32_t DESC_REF_NAME = 0x70000;
// A rule reference's kind (DESC_REF_*) or'ed with its number; DESC_REF_NAME for a name, 0
// for a reference to nothing.
int32_t DescRuleRef(const char* text);
// The number of the rule of kind `kind` a reference or a rule name names; 0 when none.
int32_t DescResolveRef(const char* text, int32_t kind);
// The code of an operator name (0 unknown) and of the alert icon, buttons and timing names
// (-1 unknown).
int DescLookupOperator(const char* name);
int32_t DescLookupAlertIcon(const char* name);
int32_t DescLookupAlertButtons(const char* name);
int32_t DescLookupAlertTiming(const char* name);
// Compiles the condition text of `value` from its read position into code held by the parse's
// arena; `size` gets the code's size in bytes. Null when the text does not compile or check;
// `why` (when given) then gets the reason, empty when memory ran out.
CondCell* DescCompileJudge(DescParse* parse, DescBuffer* value, uint32_t* size, char* why = nullptr,
                           size_t whyChars = 0);
// Whether compiled condition code is sound: only known cells up to its end cell, each operator
// with its operands; 1 or 0.
int DescCheckJudgeCode(const CondCell* code);
// The same check over `count` cells that must end with the end cell.
int DescCheckJudgeCells(const void* code, uint32_t count);
// The judge rule of that number; null when none.
const DescJudge* DescFindJudge(const DescParse* parse, int32_t number);

// The last check of a compilation, while the block-name lists are still held: a Transact row
// that names an Action by a number no Action block has is kept (its reference becomes 0 in the
// image, as for every block number that names no block) with a warning naming it and its line.
// Names are checked as the Transact is read.
void DescCheckRuleRefs(DescParse* parse);

// The process-wide block-name lists, held for one compilation at a time: taking them (emptied)
// and giving them back.
void DescBeginNameLists();
void DescEndNameLists();

// Image sizes and the serializer; DescSerializeImage frees the parse.
// The bytes the item, rule and text areas of the parse's image take.
size_t DescItemAreaSize(const DescParse* parse);
size_t DescRuleAreaSize(const DescParse* parse);
size_t DescTextAreaSize(const DescParse* parse);
// Writes the three areas and the header into `block` (zero-filled, 15,952 bytes + the three
// area sizes) and frees the parse; 0 when scratch memory ran out (the block is then unusable).
int DescSerializeImage(void* block, DescParse* parse);
// Parses nothing: compiles a parse into a new unrelocated image block of `*size` bytes (freed
// with DescFree); the parse is freed in every case. Null when out of memory.
void* DescBuildImage(DescParse* parse, size_t* size);
