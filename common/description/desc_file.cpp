// Data-file access of the description reader: the data file's name from the spooler and the
// file's bytes. A file is read whole into one block: on the machines measured, mapping and
// unmapping a view of a data file costs about a hundred times reading its bytes.
#include <cstring>

#include "common/description/desc_parse.h"
#include "common/description/desc_reader.h"
#include "common/description/desc_sys.h"
#include "common/base/wide_path.h"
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
            const size_t n = WideLength(name);
            copy = static_cast<WCHAR*>(DescAlloc((n + 1) * sizeof(WCHAR)));
            if (copy)
                std::memcpy(copy, name, n * sizeof(WCHAR));
        }
    }
    DescFree(info);
    return copy;
}

int DescReadOpenFile(HANDLE file, uint8_t** bytes, uint32_t* size) {
    *bytes = nullptr;
    *size = GetFileSize(file, nullptr);
    if (*size == INVALID_FILE_SIZE || *size == 0)
        return 0;
    // Not cleared: the read fills every byte, or the block goes.
    auto* block = static_cast<uint8_t*>(DescAllocUncleared(*size));
    DWORD read = 0;
    if (!block || !ReadFile(file, block, *size, &read, nullptr) || read != *size) {
        DescFree(block);
        return 0;
    }
    *bytes = block;
    return 1;
}

int DescReadWholeFile(const WCHAR* path, uint8_t** bytes, uint32_t* size) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    int ok = DescReadOpenFile(file, bytes, size);
    CloseHandle(file);
    return ok;
}

DescSource* DescOpenSource(const WCHAR* path) {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!DescReadWholeFile(path, &bytes, &size))
        return nullptr;
    DescSource* source = DescNew<DescSource>();
    if (!source) {
        DescFree(bytes);
        return nullptr;
    }
    source->view = bytes;
    source->cursor = bytes;
    source->remaining = size;
    source->owned = 1;
    return source;
}

void DescCloseSource(DescSource* source) {
    if (!source)
        return;
    if (source->owned)
        DescFree(const_cast<uint8_t*>(source->view));
    DescFree(source);
}

namespace {
// The statement stands near the head of a description: the file is read from its start in
// growing pieces, and the search stops at the first piece that holds the statement whole. A
// statement found in a piece was read up to its line end, so the piece gives the answer the
// whole file gives; one cut off by the piece's end is not found there, and the next piece
// reads it again. False when the file could not be read to the end of the search.
bool FindFileVersionInPieces(HANDLE file, WCHAR* version) {
    const DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE)
        return false;
    constexpr DWORD kFirstPiece = 4096;
    uint8_t* bytes = nullptr;
    DWORD have = 0;
    bool read = true;
    while (read && have < size) {
        const DWORD want = size - have <= have + kFirstPiece ? size : have * 2 + kFirstPiece;
        auto* grown = static_cast<uint8_t*>(DescAlloc(want));
        DWORD got = 0;
        if (grown && have > 0)
            std::memcpy(grown, bytes, have);
        DescFree(bytes);
        bytes = grown;
        DescSource* source = nullptr;
        read = bytes && ReadFile(file, bytes + have, want - have, &got, nullptr) &&
               got == want - have && (source = DescOpenMemorySource(bytes, want)) != nullptr;
        have = want;
        const int found = source ? DescFindFileVersion(source, version) : 0;
        DescCloseSource(source);
        if (found)
            break;
    }
    DescFree(bytes);
    return read;
}
} // namespace

int DescReadFileVersion(const WCHAR* path, WCHAR* version) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const bool read = FindFileVersionInPieces(file, version);
    CloseHandle(file);
    return read ? 1 : 0;
}
