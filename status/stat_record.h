// The printer-information record the status monitor owns and passes in, its keyed lists and
// the operations every parser uses on it.
#pragma once

#include "win/wintypes.h"

#include <cstddef>

constexpr DWORD kPrnInfoMinVersion = 404;

// Head shared by every list item: {next; own byte size; key}.
struct StatListItem {
    StatListItem* next;
    DWORD size;
    WORD key;
};

struct EngineStatusItem {
    StatListItem* next;
    DWORD size;
    WORD key;
    WORD pad;
    DWORD code;
    char text[260];
};
static_assert(sizeof(EngineStatusItem) == 280 && offsetof(EngineStatusItem, text) == 20);

struct EmulationItem {
    StatListItem* next;
    DWORD size;
    WORD key;
    char version[16];
};
static_assert(sizeof(EmulationItem) == 32 && offsetof(EmulationItem, version) == 14);

struct TrayItem {
    StatListItem* next;
    DWORD size;
    WORD key;
    SHORT paperSize;
    SHORT level;
    SHORT media;
    DWORD state; // bit 0 locked
};
static_assert(sizeof(TrayItem) == 24 && offsetof(TrayItem, paperSize) == 14 &&
              offsetof(TrayItem, level) == 16 && offsetof(TrayItem, media) == 18 &&
              offsetof(TrayItem, state) == 20);

struct OutBinItem {
    StatListItem* next;
    DWORD size;
    WORD key;
    SHORT state; // 0 ready, 1 paper present, 2 full
};
static_assert(sizeof(OutBinItem) == 16 && offsetof(OutBinItem, state) == 14);

// Fonts and installed options carry only their key.
struct KeyItem {
    StatListItem* next;
    DWORD size;
    WORD key;
};
static_assert(sizeof(KeyItem) == 16);

struct EmulUniqItem {
    StatListItem* next;
    DWORD size;
    WORD key;
    WORD pad;
    DWORD memoryUsage; // 1 PAGE, 2 USER
    char other[33];
    DWORD imageRotation; // 1 possible, 2 impossible
};
static_assert(sizeof(EmulUniqItem) == 64 && offsetof(EmulUniqItem, memoryUsage) == 16 &&
              offsetof(EmulUniqItem, other) == 20 && offsetof(EmulUniqItem, imageRotation) == 56);

// Counters and supplies: a value at 16.
struct ValueItem {
    StatListItem* next;
    DWORD size;
    WORD key;
    WORD pad;
    LONG value;
};
static_assert(sizeof(ValueItem) == 24 && offsetof(ValueItem, value) == 16);

struct PrnInfoEx {
    DWORD dwVersion;
    DWORD reserved0;
    DWORD cEngineStatus;
    StatListItem* pEngineStatus;
    char* pModelName;
    char* pMakerName;
    char* pDescription;
    char* pSYSVersion;
    char* pMainProgVersion;
    char* pQPSVersion;
    LONG memoryKB;
    BYTE status; // 1 = ready
    BYTE modelIndex;
    BYTE notReady;
    BYTE error;
    BYTE printing;
    BYTE noResponse;
    WORD reserved1;
    DWORD emulationWord;
    DWORD cLoadedEmul;
    StatListItem* pLoadedEmul;
    DWORD cLoadedFont;
    StatListItem* pLoadedFont;
    DWORD trayWord;
    DWORD cTrayInfo;
    StatListItem* pTrayInfo;
    DWORD binWord;
    DWORD cOutBinInfo;
    StatListItem* pOutBinInfo;
    DWORD cDeviceInfo;
    StatListItem* pDeviceInfo;
    DWORD cEmulUniqInfo;
    StatListItem* pEmulUniqInfo;
    BYTE reserved2[36];
    DWORD cCounterInfo;
    StatListItem* pCounterInfo;
    DWORD cSupplyInfo;
    StatListItem* pSupplyInfo;
    DWORD cColorCorrection;
    StatListItem* pColorCorrection;
};
static_assert(sizeof(PrnInfoEx) == 264);
static_assert(offsetof(PrnInfoEx, cEngineStatus) == 8 && offsetof(PrnInfoEx, pEngineStatus) == 16);
static_assert(offsetof(PrnInfoEx, pModelName) == 24 && offsetof(PrnInfoEx, pQPSVersion) == 64);
static_assert(offsetof(PrnInfoEx, memoryKB) == 72 && offsetof(PrnInfoEx, status) == 76);
static_assert(offsetof(PrnInfoEx, noResponse) == 81 && offsetof(PrnInfoEx, emulationWord) == 84);
static_assert(offsetof(PrnInfoEx, cLoadedEmul) == 88 && offsetof(PrnInfoEx, pLoadedEmul) == 96);
static_assert(offsetof(PrnInfoEx, cLoadedFont) == 104 && offsetof(PrnInfoEx, pLoadedFont) == 112);
static_assert(offsetof(PrnInfoEx, trayWord) == 120 && offsetof(PrnInfoEx, pTrayInfo) == 128);
static_assert(offsetof(PrnInfoEx, binWord) == 136 && offsetof(PrnInfoEx, pOutBinInfo) == 144);
static_assert(offsetof(PrnInfoEx, cDeviceInfo) == 152 && offsetof(PrnInfoEx, pDeviceInfo) == 160);
static_assert(offsetof(PrnInfoEx, cEmulUniqInfo) == 168 &&
              offsetof(PrnInfoEx, pEmulUniqInfo) == 176);
static_assert(offsetof(PrnInfoEx, cCounterInfo) == 220 && offsetof(PrnInfoEx, pCounterInfo) == 224);
static_assert(offsetof(PrnInfoEx, cSupplyInfo) == 232 && offsetof(PrnInfoEx, pSupplyInfo) == 240);
static_assert(offsetof(PrnInfoEx, cColorCorrection) == 248);

// A named list of the record: its count and its head.
struct StatList {
    DWORD* count;
    StatListItem** head;
};
enum class StatListName { Engine, Emul, Font, Tray, Bin, Device, EmulUniq, Counter, Supply };
StatList StatRecordList(PrnInfoEx* record, StatListName name);
size_t StatListItemSize(StatListName name);

// Appends a zero-filled item with `key`; null when memory fails.
StatListItem* StatListAppend(PrnInfoEx* record, StatListName name, WORD key);
// The first item with `key`, or null.
StatListItem* StatListFind(const PrnInfoEx* record, StatListName name, WORD key);
// The item with `key`, appended when missing; null when memory fails.
StatListItem* StatListFindOrAppend(PrnInfoEx* record, StatListName name, WORD key);
// Removes and frees the first item with `key`.
void StatListRemove(PrnInfoEx* record, StatListName name, WORD key);
// Frees every item and zeroes list and count.
void StatListEmpty(PrnInfoEx* record, StatListName name);

// Replaces a named string of the record with a copy of text; false when memory fails.
bool StatRecordSetString(char** field, const char* text);
// Adds an engine status with `code` (key: its low 16 bits); null when memory fails.
struct EngineStatusItem* StatRecordAddEngineStatus(PrnInfoEx* record, DWORD code);
inline bool StatRecordHasOption(const PrnInfoEx* record, WORD option) {
    return StatListFind(record, StatListName::Device, option) != nullptr;
}
// The model index of a model name (255 when the name is not in the model-name table).
BYTE StatModelIndex(const char* modelName);

// Installed option rule shared by the parsers: option 1 (duplex feed unit) without option 135
// (duplex unit) is dropped.
void StatRecordDropLoneDuplexFeed(PrnInfoEx* record);

template <typename Item> Item* StatItemAs(StatListItem* item) {
    return reinterpret_cast<Item*>(item);
}
template <typename Item> const Item* StatItemAs(const StatListItem* item) {
    return reinterpret_cast<const Item*>(item);
}
