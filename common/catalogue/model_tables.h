// The model's constant data tables and the small lookups over them: build features, legal
// values per key, fixed key and value sets, device codes of trays, papers, media and options.
#pragma once

#include "win/wintypes.h"

#include <cstdint>

struct SettingsContext;

// Build features 0-5 are built in; the context is not consulted.
BOOL ModelTestFeature(const SettingsContext* context, int feature);

// Custom media: entry n (1-16) with option value 13707 + n and its keys.
struct CustomMediaRow {
    WORD entry;
    WORD optionValue; // 0 in the end row
    WORD baseMediaKey;
    WORD nameKey;
    WORD nameCharsetKey;
};
// The 16 custom-media rows and the end row.
const CustomMediaRow* ModelCustomMediaKeys();

// Lock-restore map: ids 10000-11976 (without 11922), each paired with one settings key.
struct LockRestoreRow {
    WORD id; // 0 in the end row
    WORD key;
};
constexpr int kLockRestoreRows = 1976;
// The map's rows in ascending id order, then the end row.
const LockRestoreRow* ModelLockRestoreMap();
// The key paired with an id; 0 when there is none.
WORD ModelLockRestoreKey(WORD id);

// Installed-option codes the device reports, by settings key.
struct OptionCodeRow {
    DWORD key; // 0 in the end row
    DWORD code;
};
// The table's rows, then the end row.
const OptionCodeRow* ModelOptionCodeTable();

// Default custom-size limits in 1,200-dpi dots, ended by a row with tray 0.
struct FreeSizeLimitRow {
    SHORT platform; // 1 Windows 9x only, 2 NT only, 3 both
    SHORT tray;
    SHORT orientation;
    LONG limits[8];
};
// The default limits table.
const FreeSizeLimitRow* ModelDefaultSizeLimits();
// Limits tables of particular models: a model at position i (i >= 1) of the served models uses
// the first table whose mask has bit i - 1. Ended by a null table; empty here.
struct SizeLimitsOverride {
    uint32_t modelMask;
    const FreeSizeLimitRow* table;
};
// The models' limits tables.
const SizeLimitsOverride* ModelSizeLimitsOverride();

// Value overrides for tray keys {option value, replacement, condition key}; empty here.
struct ValueOverrideRow {
    WORD optionValue; // 0 in the end row
    WORD replacement;
    WORD conditionKey;
};
// The override rows, then the end row.
const ValueOverrideRow* ModelValueOverrideTable();

// Device-code tables: {key or value; 0; device code}, ended by a zero row.
struct DeviceCodeRow {
    WORD value;
    WORD reserved;
    DWORD code;
};
// The tray tables, each with an override head that wins when it is not empty.
enum class TrayTable { FieldKeys, OrientKeys, PaperKeys, MediaKeys, LockKeys, SourceValues };
// A tray table's default rows and its override head.
const DeviceCodeRow* ModelTrayTableDefault(TrayTable table);
const DeviceCodeRow* ModelTrayTableOverride(TrayTable table);
// The tray table in force: the override head when it holds a row, else the default rows.
const DeviceCodeRow* ModelTrayTable(TrayTable table);
// Paper values by device paper code, for trays of orientation 0 and of orientation 1.
const DeviceCodeRow* ModelPaperCodesOrient0();
const DeviceCodeRow* ModelPaperCodesOrient1();
// Media values by device media code.
const DeviceCodeRow* ModelMediaCodeValues();
// The first row of a table with that device code; null when none.
const DeviceCodeRow* ModelFindDeviceCode(const DeviceCodeRow* table, DWORD code);
// Paper-size value of a device paper code and the tray orientation its table means (0 or 1);
// 0 when neither table has the code.
WORD ModelPaperValueOfCode(DWORD code, int* orientation);

// Output-paper list: paper sizes in two parts separated by 1027, ended by 0 (empty here).
const LONG* ModelOutPaperList();
// 1 when the paper is in the part of the output-paper list that the default paper selects
// (the first part for Letter or A4, the part after 1027 otherwise).
BOOL ModelIsOutPaperListedFor(const LONG* list, LONG defaultPaper, LONG paper);

// Model key table: the page and control that stand for a key.
struct ModelKeyRow {
    SHORT key;
    SHORT pageId;
    SHORT controlId;
};
constexpr int kModelKeyTripleTableCount = 11;
// The table's kModelKeyTripleTableCount rows and their count.
const ModelKeyRow* ModelGetKeyTripleTable();
int ModelKeyTripleTableCount();
// The row of a key; null when the table has none.
const ModelKeyRow* ItemFindModelKeyRow(unsigned key);

// Fixed value and key sets 0-12 (13 is the empty end row).
struct FixedSet {
    WORD marker; // 0xFFFF
    DWORD count;
    const INT* values;
};
// Set n (0-12); null for any other n.
const FixedSet* ModelFixedSetAt(unsigned n);
// Whether set n holds the value.
BOOL ModelFixedSetHas(unsigned n, LONG value);

// Legal values per key (the static lists), ended by key 0.
struct KeyValueRow {
    WORD key;
    DWORD count;
    const INT* values;
};
// The table's rows, then the end row.
const KeyValueRow* ModelKeyValueTable();
// Whether the key's list holds the value; FALSE for a key without a list.
BOOL ModelKeyAllowsValue(WORD key, LONG value);

// The colour settings adjusted per kind of object keep a copy for each kind: object 0 is the
// key for all objects, 1 its copy for text, 2 for line art, 3 for images.
// The key of `object` in the row of `all`; `all` itself when it has no copies.
WORD ModelObjectKey(WORD all, unsigned object);
// The key for all objects of which `key` is a copy; `key` itself when it is none.
WORD ModelAllObjectsKey(WORD key);
// The key the colour dialogs bind the control of `all` to while colours are adjusted for the whole
// page (`eachObject` false) or for one kind of object, `object` (0 text, 1 line art, 2 images),
// under the colour matching type `icmType` (0 none, 1 the driver's, 2 the host's): the kind's
// copy, but an intent's copy only while a matching type is chosen. 0 for another object or type.
WORD ModelShownObjectKey(WORD all, bool eachObject, uint64_t object, uint64_t icmType);
