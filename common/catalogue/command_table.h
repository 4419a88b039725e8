// The command table of the settings interfaces for other programs: the 48 commands of a command
// base ("@PJL SET NAME = VALUE" lines), each with its settings key, value kind, access and the
// value texts it offers, with the conditions under which a value is offered and the settings a
// value writes; beside it the small side tables (required commands, alias key, feed values,
// booklet bindings, watermark rows, the ranges of configured-option keys and the locked-value
// table). Constant data only; the data rows are in command_table.inc.
#pragma once

#include <cstdint>
#include <span>

// One condition term {link; key; value}: holds when the key's current value equals `value`.
// In a dependent-settings list the same record is a write of `value` to `key`.
struct CommandCondTerm {
    uint32_t
        link; // 0 an alternative of the group, 1 the last term of a group, 2 joined to the next
    uint32_t key;
    int32_t value;
};
using CommandTerms = std::span<const CommandCondTerm>;

enum : uint32_t {
    kCmdLinkAlternative = 0,
    kCmdLinkGroupEnd = 1,
    kCmdLinkJoined = 2,
};

// Row flags.
enum : uint64_t {
    kCmdRowSwitchOff = 0x1, // the command's off state: matches any value whose dependents agree
    kCmdRowAlias = 0x10,    // a second value sharing the text of a visible row
    kCmdRowNever = 0x100,   // never available
};

struct CommandValueRow {
    uint64_t flags;
    int32_t value;
    const char* text;
    CommandTerms dependents; // settings written with this value
    CommandTerms condition;  // when the value is available
};
using CommandValueList = std::span<const CommandValueRow>;

// Number record of a number command: maximum, minimum and three words of a default and a
// scale (unused by the table), then the condition under which the number is listed.
struct CommandNumberRecord {
    int32_t words[5];
    CommandTerms condition;
};

// Command flags.
enum : uint64_t {
    kCmdFromTable = 0x1,
    kCmdFromDescription = 0x2,
    kCmdBookletBinding = 0x10800, // with 0x1: a duplex binding adjusted for the booklet kind
    kCmdBooklet = 0x11000,        // with 0x1: the booklet command
    kCmdComputedFeed = 0x10100,
};

// Access bits.
enum : uint64_t {
    kCmdAccessBase = 0x1,    // a command of the command base
    kCmdAccessOption = 0x2,  // a printer option
    kCmdAccessPrinter = 0x4, // printer information
};

// Value kinds.
enum : uint64_t {
    kCmdKindChoice = 1,
    kCmdKindTwoState = 4,
    kCmdKindNumber = 8,
    kCmdKindString = 16,
};

// The booklet kind lives in the interface's handle under this key, never in a context.
constexpr uint32_t kCmdBookletKey = 724;
// Keys up to this one mirror the context's settings; the keys above live in the handle only.
constexpr uint32_t kCmdContextKeyLast = 722;
constexpr uint32_t kCmdTrackedKeys = 724;

struct CommandEntry {
    uint32_t key; // 0 for the computed feed command
    uint32_t variant;
    uint64_t flags;
    uint64_t access;
    uint64_t kind;
    const char* keyword;
    CommandTerms dependents; // settings written whenever the command is applied
    CommandValueList values; // choice commands from the table
    const CommandNumberRecord* number;
    CommandTerms condition; // when the whole command exists
};

// The 48 commands in search order.
std::span<const CommandEntry> CmdGetCommandTable();
// Keys of the four commands every command base must name.
std::span<const uint32_t> CmdGetRequiredKeys();

// An alias key written out through the command of another key.
struct CommandAliasRow {
    int32_t key;
    int32_t commandKey;
};
// The command key for an alias key, else 0.
uint32_t CmdMapAliasKey(uint32_t key);

// The three values of the computed feed command, "SEF", "LEF", "ALL", and its trigger keys.
std::span<const char* const> CmdGetFeedValues();
std::span<const uint32_t> CmdGetFeedTriggerKeys();

// The base duplex binding of each booklet kind.
struct BookletDuplexRow {
    int32_t bookletKind;
    int32_t duplexBase;
};
// The rows of booklet kinds 0 (off), 1 and 2.
std::span<const BookletDuplexRow> CmdGetBookletRows();

// One row of a watermark block: the key written, the kind it serves and how many following
// rows are left out when its option value is 0. Key 0 is the fixed line of the word pair.
enum : uint32_t {
    kWmRowText = 0,
    kWmRowImage = 1,
    kWmRowBoth = 2,
};
struct WatermarkRow {
    uint32_t kind;
    int32_t skip;
    uint32_t valueKind; // a value kind, 0 for the fixed line
    int32_t key;
};
// The rows of the watermark block in the order they are written.
std::span<const WatermarkRow> CmdGetWatermarkRows();
// The two words of the fixed watermark line: 0 "WMKORDER", 1 "PAPER".
const char* CmdWatermarkWord(int index);

// The device's reported-option keys [first, first + 31] read as the configured-option keys
// from mappedFirst.
struct ConditionKeyRange {
    uint16_t first;
    uint16_t mappedFirst;
};
constexpr uint32_t kConditionRangeSpan = 32;
// The configured-option key of a reported-option key; 0 outside every range.
uint32_t CmdMapConditionKey(uint32_t key);

// A locked setting offers only the value of its locked-value key while its lock bit is set.
struct ModelValueLockRow {
    int16_t key; // 0: no setting
    int16_t lockBitKey;
    int16_t lockedValueKey;
    int16_t spare;
};
// The locked-value rows of the settings a lock can hold and their number.
const ModelValueLockRow* CmdGetModelValueTable();
int CmdModelValueTableCount();
