// ExcGetDriverDevmode: the driver's device mode of a printer, reloaded on a context made for
// the one call and handed out in its ANSI form.
#include "exclude/api_session.h"
#include "interfaces/qorvdrv.h"
#include "interfaces/qorvexc.h"

#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/work_area.h"
#include "win/winmem.h"
#include "win/winspool.h"
#include "win/wintext.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr size_t kWideToAnsi = 64; // the two 32-character names shrink by 32 bytes each
constexpr size_t kAnsiNameBytes = 32;
constexpr size_t kWideSizeAt = offsetof(DEVMODEW, dmSize);
constexpr size_t kWideExtraAt = offsetof(DEVMODEW, dmDriverExtra);
constexpr size_t kWideFixedAt = offsetof(DEVMODEW, dmSpecVersion);    // 64
constexpr size_t kWideFormAt = offsetof(DEVMODEW, dmFormName);        // 102
constexpr size_t kWideAfterFormAt = kWideFormAt + 32 * sizeof(WCHAR); // 166
// Only the device name lies in front of the form name, so this offset moves down by 32 bytes,
// while the fields behind both names move by 64 (166 becomes 102).
constexpr size_t kAnsiFormAt = kWideFormAt - kAnsiNameBytes;          // 70

// The ANSI record of a wide device mode of `wideSize` bytes, into `out` of wideSize - 64.
void ToAnsi(BYTE* wide, size_t wideSize, BYTE* out, const char* printerName) {
    WORD size = 0, extra = 0;
    std::memcpy(&size, wide + kWideSizeAt, sizeof size);
    std::memcpy(&extra, wide + kWideExtraAt, sizeof extra);
    // The reduced dmSize goes back into the wide record first, because the block copied next
    // carries that field along; a size of 220 becomes 156.
    size = static_cast<WORD>(size - kWideToAnsi);
    std::memcpy(wide + kWideSizeAt, &size, sizeof size);
    std::memcpy(out + kAnsiNameBytes, wide + kWideFixedAt, kWideFormAt - kWideFixedAt);
    // The public fields after the form name and the private part, never past either record.
    const size_t end = std::min(size_t{size} + extra, wideSize - kWideToAnsi);
    // kWideFormAt doubles here as the ANSI offset just past the form name (70 + 32 = 102). The
    // read ends at `end` + 64, which the cap above keeps within wideSize.
    if (end > kWideFormAt)
        std::memcpy(out + kWideFormAt, wide + kWideAfterFormAt, end - kWideFormAt);
    WCHAR form[32];
    std::memcpy(form, wide + kWideFormAt, sizeof form);
    // The explicit count of 32 converts the whole field, so a form name that fills it without a
    // NUL is not read past its end.
    WideCharToMultiByte(GetACP(), 0, form, 32, reinterpret_cast<char*>(out + kAnsiFormAt), 32,
                        nullptr, nullptr);
    // The device name is taken from the caller's string, not from the wide record. At most 31
    // bytes are kept, so the zeroed last byte still ends a longer name.
    std::memset(out, 0, kAnsiNameBytes);
    for (size_t i = 0; i + 1 < kAnsiNameBytes && printerName[i] != 0; ++i)
        out[i] = static_cast<BYTE>(printerName[i]);
}

} // namespace

QORV_EXPORT int ExcGetDriverDevmode(const char* printerName, int flags, int bufferSize,
                                    void* buffer, int* size) {
    const size_t wideSize = ModelDevmodeSize();
    const size_t ansiSize = wideSize - kWideToAnsi;
    if (size != nullptr)
        *size = static_cast<int>(ansiSize);
    // This test comes before those of the flags and the name, so a call with a null buffer gets 1
    // and the needed size whatever else it passes.
    if (bufferSize < static_cast<int>(ansiSize) || buffer == nullptr)
        return 1;
    if (flags != 1 || printerName == nullptr)
        return -1;
    WCHAR name[kPrinterNameChars] = {};
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, printerName, -1, name, kPrinterNameChars) <= 0)
        return -1;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name, &printer, nullptr))
        return -1;
    auto* wide = static_cast<BYTE*>(GlobalAlloc(GMEM_ZEROINIT, wideSize));
    auto* session = static_cast<ApiSession*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(ApiSession)));
    // The result stays -1 until the conversion is done, so a step that fails falls through to the
    // shared cleanup below and leaves the caller's buffer unwritten.
    int result = -1;
    if (wide != nullptr && session != nullptr) {
        session->version = ApiGetState().currentVersion;
        session->context = CtxCreate(printer, printer, nullptr, kClientExc);
        SettingsContext* context = session->context;
        if (context != nullptr && context->work != nullptr && context->devmode != nullptr) {
            std::memcpy(context->work->printerName, name, sizeof name);
            // The call opens the printer again by name.
            context->printer = context->infoPrinter = nullptr;
            if (ApiGetDevmode(session, QORVDRV_DM_RELOAD, wide) != -1) {
                ToAnsi(wide, wideSize, static_cast<BYTE*>(buffer), printerName);
                result = 0;
            }
        }
    }
    ApiDestroySession(session);
    if (wide != nullptr)
        GlobalFree(wide);
    ClosePrinter(printer);
    return result;
}
