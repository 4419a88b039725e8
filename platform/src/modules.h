// Internal to the platform stand-in: the loaded modules (an HMODULE is the address of its
// record) for the loader and the resource functions.
#pragma once

#include "win/resource_table.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A string block made for FindResource(RT_STRING, block): 16 entries of a 16-bit length and
// that many UTF-16 units.
struct StringBlock {
    std::vector<WCHAR> units;
    QorvResource entry{};
};

// The file a module was loaded from, as the system knows it (links followed).
struct ModuleFileId {
    uint64_t device = 0, inode = 0;
    bool operator==(const ModuleFileId&) const = default;
};

struct ModuleRecord {
    void* dl = nullptr;
    // The module's file as the door opened it, held while the module is loaded: the loader knows
    // the module by it, and its resources are read from it.
    int fd = -1;
    ModuleFileId file; // zero for the program and the platform's own names
    std::u16string windowsPath;
    std::string mappedPath; // where windowsPath led in the machine root when it was loaded
    int refs = 0;
    bool attached = false;      // DllMain(DLL_PROCESS_ATTACH) has run
    bool platformAlias = false; // a platform library name served by the stand-in itself
    bool program = false;       // the program (GetModuleHandle(NULL))
    // The resource directory, read from the file at the first question (PlatModuleResources).
    const QorvResourceDirectory* resources = nullptr;
    std::once_flag resourcesRead;
    std::mutex blocksLock;
    std::map<std::pair<WORD, WORD>, std::unique_ptr<StringBlock>> blocks; // (block, language)
};

// The module's resource directory, or null when it has none.
const QorvResourceDirectory* PlatModuleResources(ModuleRecord* m);
// The record of a module handle (null: the program), or null when it is none.
ModuleRecord* PlatModuleFromHandle(HMODULE module);
ModuleRecord* PlatProgramModule();
HMODULE PlatLoadModule(LPCWSTR fileName, DWORD flags, const void* caller);

// Names compared as the loader and the resources compare them: ASCII letters without case.
char16_t PlatFoldAscii(char16_t c);
bool PlatEqualAsciiNoCase(const std::u16string& a, const std::u16string& b);
