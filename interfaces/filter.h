// The binary interface of the output channel: the write call of the output library and of a
// filter, and the function table a filter plug-in hands back ("iQORVFilter" category, version
// 256). Shared by the graphics library and the stand-in of a filter.
#pragma once

#include "win/wintypes.h"

#include <cstddef>
#include <cstdint>

// The write call of an output channel: the output library's and a filter's have this shape.
using ChannelWriteFn = BOOL (*)(HANDLE channel, const void* bytes, DWORD count, DWORD* written);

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
