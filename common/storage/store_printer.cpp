// Printer-data and registry wrappers, the companion application tests, adoption of the
// printer's default device mode and folders named by printer data.
#include "common/base/printer_data.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/devmode.h"
#include "common/storage/printer_info.h"
#include "common/storage/paths.h"
#include "common/storage/store_helpers.h"
#include "common/base/wide_path.h"

#include <cstring>
#include <vector>

namespace {

constexpr WCHAR kDriverKey[] = W("SOFTWARE\\TOLVA\\QorvDrv");
constexpr WCHAR kJobBindingKey[] = W("Software\\TOLVA\\Zelmora\\Kolator");
constexpr WCHAR kPreviewKey[] = W("Software\\TOLVA\\Zelmora\\Preview");
constexpr WCHAR kLeaf[] = W("_qorv");
// Room a folder must leave for the names built on it.
constexpr int kFolderReserve = 47;
constexpr int kUserFolderReserve = 41;

bool folderExists(const WCHAR* path) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// Canonical path of an existing folder with "\_qorv" appended; false when it is neither a
// plain drive path nor a share of the printer's own server, escapes with "..", is too long or
// does not exist.
bool finishFolder(WCHAR* dir, HANDLE printer, const PRINTER_INFO_2W* info) {
    if (lstrlenW(dir) >= MAX_PATH - kFolderReserve)
        return false;
    void* queried = nullptr;
    if (!info && dir[0] == W('\\')) {
        queried = EnvGetPrinterInfo(printer, 2);
        info = static_cast<const PRINTER_INFO_2W*>(queried);
    }
    const bool canonical = PathCanonicalFolder(dir, MAX_PATH, info ? info->pServerName : nullptr);
    EnvFree(queried);
    if (!canonical || !folderExists(dir))
        return false;
    const int len = lstrlenW(dir);
    if (len > 0 && dir[len - 1] != W('\\') && !WideAppend(dir, MAX_PATH, W("\\")))
        return false;
    return WideAppend(dir, MAX_PATH, kLeaf) != FALSE;
}

} // namespace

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
    if (PrinterDataGet(printer, valueName, &storedType, stored.data(),
                       static_cast<DWORD>(stored.size()), &needed) == ERROR_SUCCESS &&
        storedType == type && needed == size &&
        (size == 0 || std::memcmp(stored.data(), data, size) == 0))
        return 1;
    return PrinterDataSet(printer, valueName, type, static_cast<const BYTE*>(data), size) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

int StoreSetPrinterDataBinary(HANDLE printer, const void* data, DWORD size,
                              const WCHAR* valueName) {
    return StoreSetPrinterData(printer, data, size, REG_BINARY, valueName);
}

int StoreGetHelpFileName(WCHAR* buffer, DWORD sizeBytes, SettingsContext* ctx) {
    if (!buffer || sizeBytes == 0 || !ctx)
        return 0;
    return StoreGetPrinterData(ctx->printer, buffer, sizeBytes, W("HelpFileName"));
}

int EnvReadHklmValue(const WCHAR* subKey, const WCHAR* valueName, void* buffer, DWORD sizeBytes) {
    if (!subKey || !buffer)
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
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
        return 0;
    }
    HKEY key = nullptr;
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, subKey, &key) != ERROR_SUCCESS)
        return 0;
    DWORD word = 0, type = 0, bytes = sizeof(word);
    const LONG rc =
        RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&word), &bytes);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && word != 0 ? 1 : 0;
}

int StoreAdoptPrinterDevmode(SettingsContext* ctx) {
    if (!ctx || !ctx->devmode)
        return 0;
    DWORD size = 0;
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(ctx->printer, 2, &size));
    if (!info)
        return 0;
    int result = 0;
    // A stored device mode shorter than its own sizes say is damaged: the default stands.
    const DEVMODEW* stored = EnvAnswerDevmode(info, size, info->pDevMode);
    const auto* dm = reinterpret_cast<const BYTE*>(stored);
    if (dm && DmGetSpecVersion(dm) != 0 && stored->dmSize == ModelPublicDevmodeSize() &&
        stored->dmDriverExtra == ModelPrivateDevmodeSize()) {
        std::memcpy(ctx->devmode, dm, ModelDevmodeSize());
        result = DmIsSameModelAndSize(ctx->devmode) ? 1 : 0;
    }
    EnvFree(info);
    return result;
}

int PathGetDirFromPrinterDataEx(HANDLE printer, const WCHAR* valueName, WCHAR* dst, DWORD size,
                                const PRINTER_INFO_2W* info) {
    WCHAR raw[MAX_PATH + 1] = {};
    WCHAR dir[MAX_PATH] = {};
    if (!StoreGetPrinterData(printer, raw, MAX_PATH * sizeof(WCHAR), valueName) || !raw[0])
        return 0;
    if (WideHasPrefixI(raw, W("%USERPROFILE%"))) {
        // The printer's per-user folder stands for the whole value; it already ends in _qorv.
        const int got = info ? PathGetUserDirForPrinterEx(dir, MAX_PATH, printer, info)
                             : PathGetUserDirForPrinter(dir, MAX_PATH, printer);
        if (!got)
            return -1;
        if (lstrlenW(dir) >= MAX_PATH - kUserFolderReserve)
            return 0;
    } else {
        if (WideHasPrefixI(raw, W("%SYSTEMROOT%"))) {
            if (!GetWindowsDirectoryW(dir, MAX_PATH))
                return 0;
            if (!WideAppend(dir, MAX_PATH, raw + lstrlenW(W("%SYSTEMROOT%"))))
                return 0;
        } else if (!WideCopy(dir, MAX_PATH, raw)) {
            return 0;
        }
        if (!finishFolder(dir, printer, info))
            return 0;
    }
    if (dst && static_cast<DWORD>(lstrlenW(dir)) < size)
        WideCopy(dst, size, dir);
    return 1;
}

int PathGetDirFromPrinterData(HANDLE printer, const WCHAR* valueName, WCHAR* dst, DWORD size) {
    return PathGetDirFromPrinterDataEx(printer, valueName, dst, size, nullptr);
}
