// Data-file access of the description reader: the data file's name from the spooler and the
// read-only mapping of the file.
#include <cstring>

#include "common/description/desc_parse.h"
#include "common/description/desc_reader.h"
#include "common/description/desc_sys.h"
#include "win/winfile.h"
#include "win/winspool.h"
#include "win/winsync.h"

WCHAR* DescGetDataFileName(HANDLE printer) {
    DWORD needed = 0;
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return nullptr;
    auto* info = static_cast<BYTE*>(DescAlloc(needed));
    if (!info)
        return nullptr;
    WCHAR* copy = nullptr;
    if (GetPrinterDriverW(printer, nullptr, 2, info, needed, &needed)) {
        const WCHAR* name = reinterpret_cast<DRIVER_INFO_2W*>(info)->pDataFile;
        if (name) {
            size_t n = 0;
            while (name[n])
                ++n;
            copy = static_cast<WCHAR*>(DescAlloc((n + 1) * sizeof(WCHAR)));
            if (copy)
                std::memcpy(copy, name, n * sizeof(WCHAR));
        }
    }
    DescFree(info);
    return copy;
}

int DescMapFile(const WCHAR* path, const uint8_t** view, const uint8_t** cursor, uint32_t* size) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    if (size) {
        *size = GetFileSize(file, nullptr);
        if (*size == INVALID_FILE_SIZE) {
            CloseHandle(file);
            return 0;
        }
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    void* base = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (mapping)
        CloseHandle(mapping);
    CloseHandle(file);
    if (!base)
        return 0;
    *view = static_cast<const uint8_t*>(base);
    *cursor = *view;
    return 1;
}

DescSource* DescOpenSource(const WCHAR* path) {
    const uint8_t *view = nullptr, *cursor = nullptr;
    uint32_t size = 0;
    if (!DescMapFile(path, &view, &cursor, &size))
        return nullptr;
    DescSource* source = DescNew<DescSource>();
    if (!source) {
        UnmapViewOfFile(view);
        return nullptr;
    }
    source->view = view;
    source->cursor = cursor;
    source->remaining = size;
    source->mapped = 1;
    return source;
}

void DescCloseSource(DescSource* source) {
    if (!source)
        return;
    if (source->mapped)
        UnmapViewOfFile(source->view);
    DescFree(source);
}
