// The status library as a monitor sees it: loaded through the platform's loader from a
// temporary machine root, its exports bound by name, and the records and item trees a
// monitor builds and frees.
#pragma once

#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace status_test {

constexpr DWORD kErrLanguage = 0x20000001;
constexpr DWORD kErrIncomplete = 0x20000002;
constexpr DWORD kErrNoPalette = 0x20000003;
constexpr DWORD kErrNoText = 0x2000FFFF;

// One item of the container: 48-byte header, then the data.
struct Item {
    DWORD tag;
    DWORD reserved;
    Item* parent;
    Item* firstChild;
    Item* nextSibling;
    Item* lastChild;
    DWORD length;
    DWORD reserved2;
    const BYTE* data() const { return reinterpret_cast<const BYTE*>(this + 1); }
    std::string text() const { return std::string(reinterpret_cast<const char*>(data()), length); }
};
static_assert(sizeof(Item) == 48);

struct ListItem {
    ListItem* next;
    DWORD size;
    WORD key;
};

// The printer-information record (264 bytes).
struct Record {
    DWORD dwVersion;
    DWORD reserved0;
    DWORD cEngineStatus;
    ListItem* pEngineStatus;
    char* pModelName;
    char* pMakerName;
    char* pDescription;
    char* pSYSVersion;
    char* pMainProgVersion;
    char* pQPSVersion;
    LONG memoryKB;
    BYTE status, modelIndex, notReady, error, printing, noResponse;
    WORD reserved1;
    DWORD emulationWord;
    DWORD cLoadedEmul;
    ListItem* pLoadedEmul;
    DWORD cLoadedFont;
    ListItem* pLoadedFont;
    DWORD trayWord;
    DWORD cTrayInfo;
    ListItem* pTrayInfo;
    DWORD binWord;
    DWORD cOutBinInfo;
    ListItem* pOutBinInfo;
    DWORD cDeviceInfo;
    ListItem* pDeviceInfo;
    DWORD cEmulUniqInfo;
    ListItem* pEmulUniqInfo;
    BYTE reserved2[36];
    DWORD cCounterInfo;
    ListItem* pCounterInfo;
    DWORD cSupplyInfo;
    ListItem* pSupplyInfo;
    DWORD cColorCorrection;
    ListItem* pColorCorrection;
};
static_assert(sizeof(Record) == 264);

// Field readers of list items by their documented offsets.
inline DWORD U32(const void* p, size_t offset) {
    DWORD v;
    std::memcpy(&v, static_cast<const BYTE*>(p) + offset, 4);
    return v;
}
inline SHORT I16(const void* p, size_t offset) {
    SHORT v;
    std::memcpy(&v, static_cast<const BYTE*>(p) + offset, 2);
    return v;
}
inline std::string Text(const void* p, size_t offset) {
    return reinterpret_cast<const char*>(p) + offset;
}
std::vector<WORD> Keys(const ListItem* list);

// A record owned by the test, freed as a monitor frees it (GlobalFree item by item).
class OwnedRecord {
  public:
    OwnedRecord();
    ~OwnedRecord();
    OwnedRecord(const OwnedRecord&) = delete;
    OwnedRecord& operator=(const OwnedRecord&) = delete;
    Record* operator->() { return &r_; }
    Record* get() { return &r_; }
    // Appends a list item the way the library lays them out.
    ListItem* append(ListItem** list, DWORD* count, WORD key, DWORD size);
    void addEngineCode(DWORD code, const char* text = "");
    void addOption(WORD code) { append(&r_.pDeviceInfo, &r_.cDeviceInfo, code, 16); }

  private:
    Record r_{};
};

// Item trees built as the monitor builds them (GlobalAlloc), freed with FreeTree.
Item* NewItem(DWORD tag, const void* data = nullptr, DWORD length = 0);
Item* NewText(DWORD tag, const std::string& text); // with its NUL
Item* AddChild(Item* parent, Item* child);         // returns child
void FreeTree(Item* item);

// The exports, bound by name.
struct Exports {
    void*(WINAPI* PatCreateBitmapInfo)(DWORD, const Item*, BYTE);
    BOOL(WINAPI* PatDisposeBitmapInfo)(void*);
    HBITMAP(WINAPI* PatLoadBitmap)(const char*);
    BOOL(WINAPI* PatGetStatusString)(DWORD, const Item*, BYTE, DWORD, char*, DWORD*);
    BOOL(WINAPI* PatGetDeviceName)(DWORD, const void*, BYTE, char*, DWORD*);
    BOOL(WINAPI* PatPMInfoToPrnInfoEx)(DWORD, const void*, BYTE, DWORD, Record*);
    BOOL(WINAPI* PatPrnInfoExToPrnInfo)(const Record*, void*, DWORD);
    Item*(WINAPI* PatCreateQueryInfo)(const Record*, BYTE, DWORD);
    Item*(WINAPI* PatCreateEmulUniqQueryInfo)(const void*, BYTE, WORD, DWORD);
    BOOL(WINAPI* PatSetCentroDataTo)(const Item*, DWORD, Record*, BYTE);
    BOOL(WINAPI* PatGetDllVersion)(void*);
    BOOL(WINAPI* PatGetPeripheralProfile)(DWORD, void*, DWORD*);
    BOOL(WINAPI* PatSetLocale)(const char*);
    BOOL(WINAPI* PatGetStatusHelpFileName)(DWORD, const Record*, void*, char*, DWORD*);
    HGLOBAL(WINAPI* PatLoadDIBitmap)(const char*);
    BOOL(WINAPI* PatGetPalette)(LOGPALETTE*, DWORD*);
};

// The library, loaded once per test program.
const Exports& Lib();
HMODULE LibModule();
// Empty when the library was loaded and every export bound; else what went wrong.
const std::string& LibError();

// Tests of the library: stop when it cannot be loaded; English texts unless a test chooses.
class StatusTest : public ::testing::Test {
  protected:
    void SetUp() override;
    const Exports& lib() const { return Lib(); }
};

// A reply bundle (root tag 2) with the query as sent and the printer's answers.
struct Bundle {
    Item* root;
    ~Bundle() { FreeTree(root); }
};
// query: the PJL text sent (empty: none); askedDeviceId: the query asked for the device ID;
// reply / deviceId: the answers (empty: missing).
Item* ReplyBundle(const std::string& query, bool askedDeviceId, const std::string& reply,
                  const std::string& deviceId, DWORD rootTag = 2);

} // namespace status_test
