// Printer-data and registry wrappers and the companion application tests.
#include "common/storage/store_printer.h"

#include "common/base/printer_data.h"
#include "common/base/store_writes.h"
#include "common/catalogue/settings_context.h"

#include <cstring>
#include <vector>

namespace {

constexpr WCHAR kDriverKey[] = W("SOFTWARE\\TOLVA\\QorvDrv");
constexpr WCHAR kJobBindingKey[] = W("Software\\TOLVA\\Zelmora\\Kolator");
constexpr WCHAR kPreviewKey[] = W("Software\\TOLVA\\Zelmora\\Preview");

} // namespace

// The value's type is read and dropped, so the caller must already know what the bytes mean.
int StoreGetPrinterData(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName) {
    if (!printer || !buffer || size == 0 || !valueName)
        return 0;
    DWORD type = 0, needed = 0;
    return PrinterDataGet(printer, valueName, &type, static_cast<BYTE*>(buffer), size, &needed) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

int StoreSetPrinterData(HANDLE printer, const void* data, DWORD size, DWORD type,
                        const WCHAR* valueName) {
    if (!printer || !data || !valueName)
        return 0;
    // Every write rewrites the printer's whole data: a value that is already stored as it
    // stands is left alone.
    std::vector<BYTE> stored(size + 1);
    DWORD storedType = 0, needed = 0;
    // Type, length and bytes must agree before the write is skipped. For a size of 4 the buffer
    // holds 5 bytes, so a stored value of 5 bytes can be read but then differs in its length. A
    // size of 0 matches without a comparison, and a failed read leads on to the write.
    if (PrinterDataGet(printer, valueName, &storedType, stored.data(),
                       static_cast<DWORD>(stored.size()), &needed) == ERROR_SUCCESS &&
        storedType == type && needed == size &&
        (size == 0 || std::memcmp(stored.data(), data, size) == 0))
        return 1;
    const DWORD error =
        PrinterDataSet(printer, valueName, type, static_cast<const BYTE*>(data), size);
    if (error == ERROR_SUCCESS)
        return 1;
    // The error arrives as a return value, so it is put into the last error here for a caller that
    // asks after getting 0.
    SetLastError(error);
    WriteNoteFailure(error);
    return 0;
}

int StoreSetPrinterDataBinary(HANDLE printer, const void* data, DWORD size,
                              const WCHAR* valueName) {
    return StoreSetPrinterData(printer, data, size, REG_BINARY, valueName);
}

int StoreGetHelpFileName(WCHAR* buffer, DWORD sizeBytes, SettingsContext* ctx) {
    if (!buffer || sizeBytes == 0 || !ctx)
        return 0;
    // The size is passed on in bytes: a buffer of 260 characters counts as 520.
    return StoreGetPrinterData(ctx->printer, buffer, sizeBytes, W("HelpFileName"));
}

int EnvReadHklmValue(const WCHAR* subKey, const WCHAR* valueName, void* buffer, DWORD sizeBytes) {
    if (!subKey || !buffer)
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    // The count goes in as the room in the buffer and comes back as the stored size, so a copy is
    // used. A value larger than the buffer fails the query and the answer is 0.
    DWORD type = 0, bytes = sizeBytes;
    const LONG rc =
        RegQueryValueExW(key, valueName, nullptr, &type, static_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 1 : 0;
}

int EnvReadDriverRegValue(const WCHAR* valueName, void* buffer, DWORD sizeBytes) {
    return EnvReadHklmValue(kDriverKey, valueName, buffer, sizeBytes);
}

int EnvIsCompanionAppInstalled(int kind, SettingsContext*) {
    const WCHAR* subKey = nullptr;
    const WCHAR* value = nullptr;
    if (kind == kCompanionJobBinding) {
        subKey = kJobBindingKey;
        value = W("INSTALL_COUNT");
    } else if (kind == kCompanionPreview) {
        subKey = kPreviewKey;
        value = W("VERSION");
    } else {
        // An unknown kind is answered before the registry is touched.
        return 0;
    }
    HKEY key = nullptr;
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, subKey, &key) != ERROR_SUCCESS)
        return 0;
    // Four bytes are offered, so a longer value fails the query and counts as not installed. A
    // stored 0 counts the same, which is why both the result and the word are tested.
    DWORD word = 0, type = 0, bytes = sizeof(word);
    const LONG rc =
        RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&word), &bytes);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && word != 0 ? 1 : 0;
}
