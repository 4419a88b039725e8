// The compiled model description: one contiguous block, a 15,952-byte header followed by the
// rule area, the item area and the text and command area.
//
// In the stored form (the BCS file) every reference is an offset from the block start: plain
// offsets (offset, 0 none) in the item and text areas, tagged offsets (offset x 16 + 1, 0 none)
// in the rule area and for the Judge of a command block. After DescRelocateImage every
// reference field holds a pointer and the structures below can be read directly.
//
// Records follow one another without padding (a paper-code array takes exactly 2 bytes a
// code), so they are declared packed: read their fields by value, never through a pointer to
// a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "win/wintypes.h"

#define QORV_PACKED __attribute__((packed))

constexpr uint32_t DESC_HEADER_SIZE = 15952;

// UI type word of an item node.
constexpr uint16_t DESC_UI_PICKONE = 0x0001;
constexpr uint16_t DESC_UI_PICKMANY = 0x0002;
constexpr uint16_t DESC_UI_BOOLEAN = 0x0004;
constexpr uint16_t DESC_UI_NUMERIC = 0x0008;
constexpr uint16_t DESC_UI_STRING = 0x0010;
constexpr uint16_t DESC_UI_PICKPAGE = 0x0101;
constexpr uint16_t DESC_UI_PICKSLOT = 0x0201;
constexpr uint16_t DESC_UI_FONTTBL = 0x0401;
constexpr uint16_t DESC_UI_IDENTITY = 0x1000;
constexpr uint16_t DESC_UI_TYPEUNKNOWN = 0x2000;
constexpr uint16_t DESC_UI_SINGLE_CHOICE = 0x0001; // bit of the single-choice types
constexpr uint16_t DESC_UI_OPTION_LIST = 0x0003;   // bits of the option-list types
constexpr uint16_t DESC_UI_MODIFIERS = 0x3000;     // Identity and TypeUnknown

// Condition cells: {kind, value}.
constexpr uint16_t COND_KEY = 1;      // value: settings key id
constexpr uint16_t COND_LITERAL = 2;  // value: number or option value code
constexpr uint16_t COND_OPERATOR = 3; // value: operator code
constexpr uint16_t COND_OP_EQ = 1;
constexpr uint16_t COND_OP_NE = 2;
constexpr uint16_t COND_OP_AND = 3;
constexpr uint16_t COND_OP_OR = 4;
constexpr uint16_t COND_OP_NOT = 5;
constexpr uint16_t COND_OP_GT = 6;
constexpr uint16_t COND_OP_LT = 7;
constexpr uint16_t COND_OP_GE = 8;
constexpr uint16_t COND_OP_LE = 9;
constexpr uint16_t COND_OP_END = 10; // the end cell {3, 10}

struct CondCell {
    uint16_t kind;
    uint16_t value;
};
static_assert(sizeof(CondCell) == 4);

// Command groups of the job stream (the CommandGroup names).
enum DescCommandGroup : int {
    DESC_GROUP_NONE = 0,
    DESC_GROUP_JOBSTART = 1,
    DESC_GROUP_JOBEND = 2,
    DESC_GROUP_PAGESTART = 3,
    DESC_GROUP_PAGEEND = 4,
    DESC_GROUP_DOCRESET = 5,
};

// Command item kinds.
constexpr uint64_t DESC_CMD_GROUP = 1;       // GroupType: key symbol and number
constexpr uint64_t DESC_CMD_STRING = 2;      // StringType: a numbered command string
constexpr uint64_t DESC_CMD_CONDITIONAL = 3; // Command: a nested block under a Judge
constexpr uint64_t DESC_CMD_FONT = 4;        // FontType

struct QORV_PACKED CommandPair {
    const char* first;
    const char* second;
};
static_assert(sizeof(CommandPair) == 16);

struct QORV_PACKED PaperAreaEntry {
    PaperAreaEntry* next;
    uint16_t resolution;
    uint16_t orientation;
    uint16_t conditionSymbol; // 0 none
    uint16_t conditionValue;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t extra1;
    int32_t extra2;
};
static_assert(sizeof(PaperAreaEntry) == 40);

// Option node; the size depends on the item's type: 24 for plain option lists, 40 for PickPage
// and PickSlot, 48 for FontTbl.
struct QORV_PACKED DescOptionNode {
    DescOptionNode* next;
    uint64_t value; // option value code
    const char* command;
};
static_assert(sizeof(DescOptionNode) == 24);

struct QORV_PACKED DescPaperOption {
    DescOptionNode base;
    int32_t width; // tenths of a millimetre
    int32_t height;
    PaperAreaEntry* areas;
};
static_assert(sizeof(DescPaperOption) == 40);

struct QORV_PACKED DescSlotOption {
    DescOptionNode base;
    int32_t paperCount;
    uint32_t reserved;
    const uint16_t* papers;
};
static_assert(sizeof(DescSlotOption) == 40);

// An element of an array of text offsets (arrays may start at any even address).
struct QORV_PACKED DescTextRef {
    const char* text;
};
static_assert(sizeof(DescTextRef) == 8);

struct QORV_PACKED DescFontOption {
    DescOptionNode base;
    int32_t pairCount;
    uint32_t reserved;
    const DescTextRef* trueTypeNames;
    const DescTextRef* deviceNames;
};
static_assert(sizeof(DescFontOption) == 48);

struct QORV_PACKED BooleanItemValue {
    int64_t defaultValue; // 0 or 1
    const char* textTrue;
    const char* textFalse;
};
static_assert(sizeof(BooleanItemValue) == 24);

struct QORV_PACKED NumericItemValue {
    int16_t leading;
    int16_t first;
    int16_t more[4]; // the fifth to eighth numbers of the statement
    int32_t defaultValue;
    int32_t minimum;
    int32_t maximum;
};
static_assert(sizeof(NumericItemValue) == 24);

struct QORV_PACKED StringItemValue {
    int16_t defaultValue; // option value code
    int16_t length;
    int16_t charClass;
    int16_t displayFlags;
};
static_assert(sizeof(StringItemValue) == 8);

// Character classes of a text (StringItemValue::charClass): any character, or only those of
// the classes set.
constexpr int16_t kDescClassAny = 0x1;
constexpr int16_t kDescClassAscii = 0x2;
constexpr int16_t kDescClassDigits = 0x4;
constexpr int16_t kDescClassCapitals = 0x8;
constexpr int16_t kDescClassSmall = 0x10;
// Display flags of a text (StringItemValue::displayFlags).
constexpr int16_t kDescShowPassword = 0x100;
constexpr int16_t kDescShowCapital = 0x200;
constexpr int16_t kDescShowSmall = 0x400;

struct ConstraintRecord;

struct QORV_PACKED DescItemNode {
    DescItemNode* next;
    CommandPair* commands;
    ConstraintRecord* constraint;
    void* valueData; // by type: option list, BooleanItemValue, NumericItemValue, StringItemValue
    uint16_t keySymbol;
    uint16_t variant; // variant number, or the mirrored key's symbol for an Identity item
    uint16_t keyId;
    uint16_t uiType;
    uint16_t defaultValue; // option index for the single-choice types
    uint8_t reserved[6];
};
static_assert(sizeof(DescItemNode) == 48);

struct QORV_PACKED OptionConstraint {
    OptionConstraint* next;
    const CondCell* exclude;
    const CondCell* disable;
    const CondCell* third;
    uint16_t optionValue;
    uint8_t reserved[6];
};
static_assert(sizeof(OptionConstraint) == 40);

struct QORV_PACKED ActionEntry {
    ActionEntry* next;
    uint16_t id;   // key id or group id
    uint16_t kind; // 0 key, 1 group
    uint32_t reserved;
    int32_t value;
    uint32_t reserved2;
};
static_assert(sizeof(ActionEntry) == 24);

struct QORV_PACKED TransactEntry {
    TransactEntry* next;
    const CondCell* judge;
    ActionEntry* actions;
};
static_assert(sizeof(TransactEntry) == 24);

struct QORV_PACKED AlertActionEntry {
    AlertActionEntry* next;
    uint16_t button; // answer button symbol
    uint8_t reserved[6];
    TransactEntry* transacts;
    uint16_t groupId;
    uint16_t controlId;
    uint32_t reserved2;
};
static_assert(sizeof(AlertActionEntry) == 32);

struct QORV_PACKED AlertEntry {
    AlertEntry* next;
    const CondCell* judge;
    uint16_t messageId;
    uint16_t icon;    // 0xFFFF: unknown name
    uint16_t buttons; // 0xFFFF: unknown name
    uint16_t timing;  // 0xFFFF: unknown name
    AlertActionEntry* actions;
};
static_assert(sizeof(AlertEntry) == 32);

struct QORV_PACKED ConstraintRecord {
    ConstraintRecord* next; // records are consecutive; null after the last
    const CondCell* exclude;
    const CondCell* disable;
    OptionConstraint* items;
    AlertEntry* alerts;
    TransactEntry* transacts;
    TransactEntry* transacts2;
    const CondCell* third;
    uint16_t keySymbol;
    uint8_t reserved[6];
};
static_assert(sizeof(ConstraintRecord) == 72);

struct QORV_PACKED FontEntry {
    int32_t id;
    uint32_t reserved;
    const char* name;
};
static_assert(sizeof(FontEntry) == 16);

// An element of the header's font arrays.
struct QORV_PACKED DescFontRef {
    FontEntry* entry;
};
static_assert(sizeof(DescFontRef) == 8);

struct CommandItem;

struct QORV_PACKED CommandBlock {
    const CondCell* judge; // null: unconditional
    CommandItem* items;
    CommandItem* elseItems;
};
static_assert(sizeof(CommandBlock) == 24);

// Command item: 16 bytes of head, then by kind (see the DESC_CMD_* constants).
struct QORV_PACKED CommandItem {
    CommandItem* next;
    uint64_t kind;
};
struct QORV_PACKED CommandGroupItem {
    CommandItem head;
    uint16_t keySymbol;
    int16_t number;
    uint32_t reserved;
};
struct QORV_PACKED CommandStringItem {
    CommandItem head;
    uint64_t length; // of the command string with its NUL; 0 when no string has the number
    const char* text;
};
struct QORV_PACKED CommandNestedItem {
    CommandItem head;
    CommandBlock* block;
};
static_assert(sizeof(CommandItem) == 16 && sizeof(CommandGroupItem) == 24);
static_assert(sizeof(CommandStringItem) == 32 && sizeof(CommandNestedItem) == 24);

constexpr int DESC_SLOTS_LOW = 696; // key ids 1-696
constexpr int DESC_SLOTS_EXT = 434; // key ids 10001-10434
constexpr int DESC_SLOTS_MID = 847; // key ids 697-1543
constexpr int DESC_SLOT_COUNT = DESC_SLOTS_LOW + DESC_SLOTS_EXT + DESC_SLOTS_MID;

struct DescriptionImage {  // naturally aligned: the block starts 8-aligned
    WCHAR fileVersion[16]; // at most 14 characters and a NUL
    uint32_t totalSize;
    uint32_t reserved;
    DescItemNode* items;
    DescItemNode* slotsLow[DESC_SLOTS_LOW];
    DescItemNode* slotsExt[DESC_SLOTS_EXT];
    DescItemNode* slotsMid[DESC_SLOTS_MID];
    const WCHAR* uiResDllName;
    const WCHAR* excDepDllName;
    CommandBlock* jobStart;
    CommandBlock* jobEnd;
    CommandBlock* docReset;
    CommandBlock* pageStart;
    CommandBlock* pageEnd;
    DescFontRef* deviceFonts;
    DescFontRef* fontCartridges;
    ConstraintRecord* constraints;
    int32_t deviceFontCount;
    int32_t fontCartridgeCount;
};
static_assert(sizeof(DescriptionImage) == DESC_HEADER_SIZE);
static_assert(offsetof(DescriptionImage, totalSize) == 32);
static_assert(offsetof(DescriptionImage, items) == 40);
static_assert(offsetof(DescriptionImage, slotsLow) == 48);
static_assert(offsetof(DescriptionImage, slotsExt) == 5616);
static_assert(offsetof(DescriptionImage, slotsMid) == 9088);
static_assert(offsetof(DescriptionImage, uiResDllName) == 15864);
static_assert(offsetof(DescriptionImage, jobStart) == 15880);
static_assert(offsetof(DescriptionImage, docReset) == 15896);
static_assert(offsetof(DescriptionImage, pageStart) == 15904);
static_assert(offsetof(DescriptionImage, deviceFonts) == 15920);
static_assert(offsetof(DescriptionImage, constraints) == 15936);
static_assert(offsetof(DescriptionImage, deviceFontCount) == 15944);

// Index of a key id's slot in the header's slot area (the three ranges laid end to end), -1
// for an id outside them.
constexpr int DescSlotIndex(unsigned keyId) {
    if (keyId >= 1 && keyId <= 696)
        return static_cast<int>(keyId - 1);
    if (keyId >= 10001 && keyId <= 10434)
        return DESC_SLOTS_LOW + static_cast<int>(keyId - 10001);
    if (keyId >= 697 && keyId <= 1543)
        return DESC_SLOTS_LOW + DESC_SLOTS_EXT + static_cast<int>(keyId - 697);
    return -1;
}
// Byte offset of a key id's slot in the header, 0 for an id outside the ranges.
constexpr uint32_t DescSlotOffset(unsigned keyId) {
    int i = DescSlotIndex(keyId);
    return i < 0 ? 0 : 48 + 8 * static_cast<uint32_t>(i);
}

// The item node filed for a key id in a relocated image; null when none.
inline DescItemNode* DescImageSlot(const DescriptionImage* image, unsigned keyId) {
    int i = DescSlotIndex(keyId);
    if (!image || i < 0)
        return nullptr;
    DescItemNode* node;
    std::memcpy(&node, reinterpret_cast<const char*>(image) + 48 + 8 * i, sizeof node);
    return node;
}

// Turns every offset of a stored image into a pointer; the block is then a DescriptionImage.
void DescRelocateImage(void* block);

// Checks a stored (unrelocated) image of `size` bytes before it is relocated: the header's
// size, and every reference, record, text, array and list reached by relocation inside the
// block, with no list looping and no field relocated twice. 1 when the image is sound. The load
// checks as it relocates (DescCheckRelocateImage, the same check); tests and the fuzzer check
// that both agree and that compiled images are sound.
int DescCheckImage(const void* block, size_t size);
// The same check, each field relocated once it is found sound: 1 with the block relocated as
// DescRelocateImage relocates it, 0 for an unsound image, whose block is then only to be freed.
int DescCheckRelocateImage(void* block, size_t size);
