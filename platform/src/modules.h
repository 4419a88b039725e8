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

struct ModuleRecord {
    void* dl = nullptr;
    std::string hostPath;
    std::string realPath;
    std::u16string windowsPath;
    int refs = 0;
    bool attached = false;      // DllMain(DLL_PROCESS_ATTACH) has run
    bool platformAlias = false; // a platform library name served by the stand-in itself
    bool program = false;       // the program (GetModuleHandle(NULL))
    const QorvResourceDirectory* resources = nullptr;
    std::mutex blocksLock;
    std::map<std::pair<WORD, WORD>, std::unique_ptr<StringBlock>> blocks; // (block, language)
};

// The record of a module handle (null: the program), or null when it is none.
ModuleRecord* PlatModuleFromHandle(HMODULE module);
ModuleRecord* PlatProgramModule();
HMODULE PlatLoadModule(LPCWSTR fileName, DWORD flags, const void* caller);

// Names compared as the loader and the resources compare them: ASCII letters without case.
char16_t PlatFoldAscii(char16_t c);
bool PlatEqualAsciiNoCase(const std::u16string& a, const std::u16string& b);
