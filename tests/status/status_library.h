// The status library as a monitor sees it: loaded through the platform's loader from a
// temporary machine root, its exports bound by name, and the records and item trees a
// monitor builds and frees.
#pragma once

#include "interfaces/qk770d64.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace status_test {

// The data of an item as text, exactly its length.
inline std::string ItemText(const StatItem* item) {
    return std::string(reinterpret_cast<const char*>(item + 1), item->length);
}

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
std::vector<WORD> Keys(const StatListItem* list);

// A record owned by the test, freed as a monitor frees it (GlobalFree item by item).
class OwnedRecord {
  public:
    OwnedRecord();
    ~OwnedRecord();
    OwnedRecord(const OwnedRecord&) = delete;
    OwnedRecord& operator=(const OwnedRecord&) = delete;
    PrnInfoEx* operator->() { return &r_; }
    PrnInfoEx* get() { return &r_; }
    // Appends a list item the way the library lays them out.
    StatListItem* append(StatListItem** list, DWORD* count, WORD key, DWORD size);
    void addEngineCode(DWORD code, const char* text = "");
    void addOption(WORD code) { append(&r_.pDeviceInfo, &r_.cDeviceInfo, code, 16); }

  private:
    PrnInfoEx r_{};
};

// Item trees built as the monitor builds them (GlobalAlloc), freed with FreeTree.
StatItem* NewItem(DWORD tag, const void* data = nullptr, DWORD length = 0);
StatItem* NewText(DWORD tag, const std::string& text); // with its NUL
StatItem* AddChild(StatItem* parent, StatItem* child); // returns child
void FreeTree(StatItem* item);

// The library, loaded once per test program.
const PatExports& Lib();
HMODULE LibModule();
// Empty when the library was loaded and every export bound; else what went wrong.
const std::string& LibError();

// Tests of the library: stop when it cannot be loaded; English texts unless a test chooses.
class StatusTest : public ::testing::Test {
  protected:
    void SetUp() override;
    const PatExports& lib() const { return Lib(); }
};

// A reply bundle (root tag 2) with the query as sent and the printer's answers.
struct Bundle {
    StatItem* root;
    ~Bundle() { FreeTree(root); }
};
// query: the PJL text sent (empty: none); askedDeviceId: the query asked for the device ID;
// reply / deviceId: the answers (empty: missing).
StatItem* ReplyBundle(const std::string& query, bool askedDeviceId, const std::string& reply,
                      const std::string& deviceId, DWORD rootTag = 2);

} // namespace status_test
