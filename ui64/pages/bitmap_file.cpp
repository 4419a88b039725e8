// Bitmap files chosen by the user (image stamps, pictures of the pages), read as a bitmap of
// the screen. The file is outside input: its header is believed only as far as the file
// bears it out.
#include "ui64/pages/ui_drawing.h"

#include "common/storage/resource_strings.h"

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kFileHeaderBytes = 14;
constexpr DWORD kPieceBytes = 16384;

DWORD U32(const BYTE* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24;
}

// Closes the file when the reading ends (named apart from the platform's OpenFile).
struct FileCloser {
    HFILE file = HFILE_ERROR;
    ~FileCloser() {
        if (file != HFILE_ERROR)
            _lclose(file);
    }
};

bool ReadAt(HFILE file, LONG offset, void* out, UINT bytes) {
    return _llseek(file, offset, 0) == offset && _lread(file, out, bytes) == bytes;
}

} // namespace

bool GfxReadFileToMemory(HFILE file, BYTE* block, DWORD count) {
    while (count > 0) {
        const UINT piece = count < kPieceBytes ? count : kPieceBytes;
        if (_lread(file, block, piece) != piece)
            return false;
        block += piece;
        count -= piece;
    }
    return true;
}

HBITMAP GfxLoadBitmapFile(const WCHAR* path, LONG* width, LONG* height) {
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    FileCloser opened;
    if (!ResOpenBitmapFile(path, &opened.file))
        return nullptr;
    const LONG fileSize = _llseek(opened.file, 0, 2);
    BYTE fileHeader[kFileHeaderBytes] = {};
    BITMAPINFOHEADER header{};
    if (fileSize <= 0 || !ReadAt(opened.file, 0, fileHeader, kFileHeaderBytes) ||
        !ReadAt(opened.file, kFileHeaderBytes, &header, sizeof header))
        return nullptr;
    // The bit counts of uncompressed bits; every compression is refused, since none is decoded.
    const WORD bits = header.biBitCount;
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
        header.biCompression != BI_RGB || header.biPlanes != 1 || header.biWidth <= 0 ||
        header.biHeight == 0 || header.biHeight == INT32_MIN)
        return nullptr;
    // The colour table holds biClrUsed entries, all that the bit count reaches when it is 0.
    const uint64_t colours = header.biClrUsed ? header.biClrUsed : (bits <= 8 ? 1u << bits : 0);
    if (bits <= 8 && colours > (uint64_t{1} << bits))
        return nullptr;
    const uint64_t rows = static_cast<uint64_t>(
        header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight);
    const uint64_t image = ((static_cast<uint64_t>(header.biWidth) * bits + 31) / 32) * 4 * rows;
    // The bits start where the file header says, after the table, and end inside the file.
    const uint64_t tableEnd = kFileHeaderBytes + uint64_t{sizeof header} + colours * 4;
    const uint64_t offBits = U32(fileHeader + 10);
    if (tableEnd > offBits || offBits + image > static_cast<uint64_t>(fileSize) ||
        image > 0xFFFFFFFFu)
        return nullptr;
    // Deeper bits need no table: one the file carries there is passed over.
    const uint64_t table = bits <= 8 ? colours : 0;
    header.biSizeImage = static_cast<DWORD>(image);
    header.biClrUsed = static_cast<DWORD>(table);
    std::vector<BYTE> info(sizeof header + static_cast<size_t>(table) * 4 + 4);
    std::memcpy(info.data(), &header, sizeof header);
    if (table && !ReadAt(opened.file, kFileHeaderBytes + sizeof header, info.data() + sizeof header,
                         static_cast<UINT>(table * 4)))
        return nullptr;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(image));
    if (!memory)
        return nullptr;
    HBITMAP bitmap = nullptr;
    if (auto* block = static_cast<BYTE*>(GlobalLock(memory))) {
        if (_llseek(opened.file, static_cast<LONG>(offBits), 0) == static_cast<LONG>(offBits) &&
            GfxReadFileToMemory(opened.file, block, static_cast<DWORD>(image))) {
            if (HDC screen = CreateDCW(W("DISPLAY"), nullptr, nullptr, nullptr)) {
                bitmap = CreateDIBitmap(screen, &header, CBM_INIT, block,
                                        reinterpret_cast<const BITMAPINFO*>(info.data()),
                                        DIB_RGB_COLORS);
                DeleteDC(screen);
            }
        }
        GlobalUnlock(memory);
    }
    GlobalFree(memory);
    if (bitmap) {
        if (width)
            *width = header.biWidth;
        if (height)
            *height = static_cast<LONG>(rows);
    }
    return bitmap;
}
