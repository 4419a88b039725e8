/*
 * Loads the status library once per test program and builds the records and item trees that tests
 * hand to it. The first call to Lib, LibModule or LibError copies the library into a temporary
 * machine root, loads it and binds its exports; later calls share that result, even a failure.
 * StatusTest checks LibError before it uses an export, since the function pointers may be null
 * after a failed load. Records and trees come from GlobalAlloc and go back through GlobalFree.
 */
#include "tests/status/status_library.h"

#include "qorv/machine.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace status_test {

std::vector<WORD> Keys(const StatListItem* list) {
    std::vector<WORD> keys;
    for (; list; list = list->next)
        keys.push_back(list->key);
    return keys;
}

OwnedRecord::OwnedRecord() {
    r_.dwVersion = 404;
}

// Each next pointer is read before its item is freed. Whatever a test hangs on the record must
// come from GlobalAlloc, because it is released here with GlobalFree.
OwnedRecord::~OwnedRecord() {
    for (StatListItem* list :
         {r_.pEngineStatus, r_.pLoadedEmul, r_.pLoadedFont, r_.pTrayInfo, r_.pOutBinInfo,
          r_.pDeviceInfo, r_.pEmulUniqInfo, r_.pCounterInfo, r_.pSupplyInfo, r_.pColorCorrection}) {
        while (list) {
            StatListItem* next = list->next;
            GlobalFree(list);
            list = next;
        }
    }
    for (char* text : {r_.pModelName, r_.pMakerName, r_.pDescription, r_.pSYSVersion,
                       r_.pMainProgVersion, r_.pQPSVersion})
        if (text)
            GlobalFree(text);
}

// GPTR zeroes the block, so the new item's next is null and ends the list. The size includes the
// header, and count must belong to the same list.
StatListItem* OwnedRecord::append(StatListItem** list, DWORD* count, WORD key, DWORD size) {
    auto* item = static_cast<StatListItem*>(GlobalAlloc(GPTR, size));
    item->size = size;
    item->key = key;
    while (*list)
        list = &(*list)->next;
    *list = item;
    ++*count;
    return item;
}

// The key holds just the low 16 bits, so 99999 gets key 34463, while the full code stands at
// offset 16. At most 259 of the 260 text bytes are written, and the zeroed last one ends the text.
void OwnedRecord::addEngineCode(DWORD code, const char* text) {
    StatListItem* item = append(&r_.pEngineStatus, &r_.cEngineStatus, LOWORD(code), 280);
    std::memcpy(reinterpret_cast<BYTE*>(item) + 16, &code, 4);
    std::strncpy(reinterpret_cast<char*>(item) + 20, text, 259);
}

StatItem* NewItem(DWORD tag, const void* data, DWORD length) {
    auto* item = static_cast<StatItem*>(GlobalAlloc(GPTR, sizeof(StatItem) + length));
    item->tag = tag;
    item->length = length;
    if (length)
        std::memcpy(item + 1, data, length);
    return item;
}

StatItem* NewText(DWORD tag, const std::string& text) {
    return NewItem(tag, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

StatItem* AddChild(StatItem* parent, StatItem* child) {
    child->parent = parent;
    if (parent->lastChild)
        parent->lastChild->nextSibling = child;
    else
        parent->firstChild = child;
    parent->lastChild = child;
    return child;
}

// Frees the following siblings as well, so call it on a root: the parent of a freed child would
// keep dangling links.
void FreeTree(StatItem* item) {
    while (item) {
        FreeTree(item->firstChild);
        StatItem* next = item->nextSibling;
        GlobalFree(item);
        item = next;
    }
}

StatItem* ReplyBundle(const std::string& query, bool askedDeviceId, const std::string& reply,
                      const std::string& deviceId, DWORD rootTag) {
    StatItem* root = rootTag == 3 ? NewItem(3, "\x0f\0\0\0", 4) : NewItem(rootTag);
    StatItem* sent = AddChild(root, NewItem(1));
    if (askedDeviceId)
        AddChild(sent, NewItem(1002));
    // An empty text means no item at all, not an item with empty data.
    if (!query.empty())
        AddChild(sent, NewText(1000, query));
    if (!reply.empty())
        AddChild(root, NewText(1000, reply));
    if (!deviceId.empty())
        AddChild(root, NewText(1002, deviceId));
    return root;
}

namespace {

struct Loaded {
    HMODULE module = nullptr;
    PatExports exports{};
    std::string error;
};

// The temporary machine root, removed when the test program ends.
struct TempRoot {
    std::string folder;
    ~TempRoot() {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
};

Loaded LoadOnce() {
    Loaded l;
    std::string error;
    static TempRoot root;
    // Stored at once, so the folder is removed at exit even when a later step fails.
    root.folder = qorv::MachineMakeTempRoot(&error);
    if (root.folder.empty()) {
        l.error = "no machine root: " + error;
        return l;
    }
    const std::u16string windowsPath = u"C:\\Windows\\System32\\QK770d64.dll";
    std::filesystem::path host = qorv::MachineHostPath(windowsPath);
    std::error_code ec;
    std::filesystem::create_directories(host.parent_path(), ec);
    // This call sets ec afresh, so a failed create_directories shows up here as a failed copy.
    std::filesystem::copy_file(TestBinDir() + "/QK770d64.so", host,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        l.error = "cannot place the library: " + ec.message();
        return l;
    }
    l.module = LoadLibraryW(windowsPath.c_str());
    if (!l.module) {
        l.error = "LoadLibraryW failed with " + std::to_string(GetLastError());
        return l;
    }
    if (const char* missing = PatBindExports(l.module, &l.exports))
        l.error = std::string("missing export ") + missing;
    return l;
}

const Loaded& Library() {
    static const Loaded loaded = LoadOnce();
    return loaded;
}

} // namespace

const PatExports& Lib() {
    return Library().exports;
}
const std::string& LibError() {
    return Library().error;
}

void StatusTest::SetUp() {
    ASSERT_EQ(LibError(), "") << "the status library did not load";
    // The language is state of the library and outlives a test, so each test starts from English
    // again.
    ASSERT_TRUE(Lib().PatSetLocale("EN"));
}

HMODULE LibModule() {
    return Library().module;
}

} // namespace status_test
