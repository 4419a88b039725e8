// The filter plug-ins of the output channel: the chain of paths handed to the first filter and
// the function table a filter hands back.
#pragma once

#include "gr64/gr_pdev.h"

#include <cstddef>

struct PluginEntryList;
struct PluginIdList;

// The table of a filter plug-in, packed: the channel calls at fixed offsets.
#pragma pack(push, 1)
struct FilterInterface {
    uint32_t reserved;
    BOOL (*open)(HANDLE* channel, char** chain);
    void (*close)(HANDLE channel);
    BOOL (*startDoc)(HANDLE channel, HANDLE printer, DWORD jobId);
    void (*endDoc)(HANDLE channel);
    void (*startPage)(HANDLE channel);
    BOOL (*endPage)(HANDLE channel);
    BOOL (*write)(HANDLE channel, const void* bytes, DWORD count, DWORD* written);
};
#pragma pack(pop)
static_assert(offsetof(FilterInterface, open) == 4 && offsetof(FilterInterface, close) == 12 &&
              offsetof(FilterInterface, startDoc) == 20 &&
              offsetof(FilterInterface, endDoc) == 28 &&
              offsetof(FilterInterface, startPage) == 36 &&
              offsetof(FilterInterface, endPage) == 44 && offsetof(FilterInterface, write) == 52);

constexpr char kFilterCategory[] = "iQORVFilter";
constexpr uint32_t kFilterInterfaceVersion = 256;
using FilterGetInterfaceFn = BOOL (*)(uint32_t version, FilterInterface** table);
using FilterDisposeInterfaceFn = void (*)(FilterInterface* table);

// The install paths of the listed filters that have one, in list order, then the output
// library's path and a null entry (counted); null when no filter has a path, the output path
// is null or memory is short (nothing is left allocated).
PluginIdList* GrBuildFilterChain(const PluginEntryList* filters, const char* outputLibraryPath);
// Frees a chain of GrBuildFilterChain.
void GrFreeFilterChain(PluginIdList* chain);
// Binds the filter table of the loaded first filter (`outputModule`); 1 when bound.
int GrBindFilterInterface(Pdev* pdev);
// Frees the record's filter list and chain and turns the chain off.
void GrDropFilters(Pdev* pdev);
