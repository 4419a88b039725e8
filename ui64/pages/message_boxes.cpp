// Message boxes whose texts are strings of the user-interface resource library, and the wait
// window of a slow device query.
#include "ui64/pages/pages.h"

#include "common/base/wide_path.h"
#include "common/catalogue/ctl_ids.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Builds message box texts from resource strings and shows them. The MsgWarn variants and MsgBox
// fill a MessageBoxRequest for MsgShowRequest, which loads the string, has MsgFormat insert the
// arguments and adds the prefix and suffix. MsgShowNotStored takes the same path with a system
// error text, while MsgShowSystemError shows such a text directly. The wait window is separate:
// the window MsgShowWaitWindow returns stays up until it is passed to MsgCloseWaitWindow.
constexpr int kFormatChars = 1024;
constexpr int kCaptionChars = 261;
constexpr uint16_t kStringNotStored = 7011; // the settings could not be stored: the cause

// Cuts the text off at the buffer's end and keeps the last place for the terminator. It needs a
// size of at least 1, which MsgFormat checks first.
void Append(WCHAR* out, size_t size, size_t* n, const WString& text) {
    for (WCHAR c : text) {
        if (*n + 1 >= size)
            break;
        out[(*n)++] = c;
    }
    out[*n] = 0;
}

} // namespace

// Returns the number of characters written, without the terminator. For example "%d of %d, 100%%"
// with 3 and 12 gives "3 of 12, 100%". A placeholder without an argument left is copied as it
// stands, so a wrong resource string cannot read past the arguments.
size_t MsgFormat(WCHAR* out, size_t size, const WCHAR* format, const WCHAR* text,
                 const int64_t* numbers, size_t count) {
    if (!out || size == 0)
        return 0;
    size_t n = 0, next = 0;
    bool textUsed = false;
    out[0] = 0;
    for (const WCHAR* p = format; p && *p; ++p) {
        if (p[0] == W('%') && (p[1] == W('s') || p[1] == W('d') || p[1] == W('u'))) {
            // There is one text argument, used by the first %s; a null text counts as empty. A
            // later %s stays in the output.
            if (p[1] == W('s') && !textUsed) {
                Append(out, size, &n, text ? WString(text) : WString());
                textUsed = true;
                ++p;
                continue;
            }
            if (p[1] != W('s') && numbers && next < count) {
                const int64_t v = numbers[next++];
                // Only the low 32 bits count: a value of -1 prints as -1 for %d and as 4294967295
                // for %u.
                const std::string digits = p[1] == W('u') ? std::to_string(static_cast<uint32_t>(v))
                                                          : std::to_string(static_cast<int32_t>(v));
                Append(out, size, &n, WString(digits.begin(), digits.end()));
                ++p;
                continue;
            }
        }
        if (p[0] == W('%') && p[1] == W('%')) {
            Append(out, size, &n, W("%"));
            ++p;
            continue;
        }
        Append(out, size, &n, WString(1, *p));
    }
    return n;
}

// Returns the button MessageBoxW reports, or 0 without a box when the request is refused.
int MsgShowRequest(SettingsContext* ctx, const MessageBoxRequest* request, HWND owner) {
    // An argument without a kind, or numbers without a count, cannot be formatted, so such a
    // request is turned down before anything is loaded.
    if (!request || (request->argument && request->argKind == 0) ||
        (request->argKind == 2 && request->argCount == 0))
        return 0;
    WCHAR caption[kCaptionChars] = {};
    // Without a caption string the printer's name is the title. The copy stops at 260 characters,
    // so the zero-filled buffer stays terminated.
    if (request->captionStringId)
        ResLoadString(ctx, request->captionStringId, caption, kCaptionChars, 1);
    else if (const WCHAR* name = EnvGetPrinterName(ctx))
        WString(name).copy(caption, kCaptionChars - 1);
    WString message;
    if (request->prefixText)
        message = WString(request->prefixText) + W("\r\n\r\n");
    WCHAR format[kFormatChars + 1] = {};
    ResLoadString(ctx, request->textStringId, format, kFormatChars + 1, 1);
    // Texts of the resources are never run as printf formats: the one formatter fills %s,
    // %d and %u from the request's arguments and copies everything else.
    // A text without arguments is taken as it stands, without a block for the formatted one.
    if ((request->argKind != 1 && request->argKind != 2) || !request->argument) {
        message += format;
    } else {
        // Zero-filled as a block (a text's fill runs a character at a time).
        constexpr size_t kFormattedChars = static_cast<size_t>(kFormatChars) * 2 + 2048;
        const std::unique_ptr<WCHAR[]> formatted(new WCHAR[kFormattedChars]());
        if (request->argKind == 1) {
            MsgFormat(formatted.get(), kFormattedChars, format,
                      static_cast<const WCHAR*>(request->argument), nullptr, 0);
        } else {
            // Numbers are stored as 16-bit values and widened for MsgFormat. A count above 8 falls
            // back to 1, which keeps wide from overflowing.
            const auto* values = static_cast<const uint16_t*>(request->argument);
            const size_t count =
                request->argCount >= 1 && request->argCount <= 8 ? request->argCount : 1;
            int64_t wide[8] = {};
            for (size_t i = 0; i < count; ++i)
                wide[i] = values[i];
            MsgFormat(formatted.get(), kFormattedChars, format, nullptr, wide, count);
        }
        message += formatted.get();
    }
    if (request->suffixText)
        message += W("\r\n\r\n") + WString(request->suffixText) + W("\r\n\r\n");
    return MessageBoxW(owner, message.c_str(), caption,
                       static_cast<UINT>(request->buttonFlags | request->iconFlags));
}

// Without an owner the calling thread's active window is used, so that the box stays modal to the
// dialog in front.
int MsgWarnBox(SettingsContext* ctx, HWND owner, uint16_t stringId, uint16_t buttons) {
    MessageBoxRequest r{stringId, 0, MB_ICONWARNING, buttons, nullptr, 1, 0, nullptr, nullptr};
    return MsgShowRequest(ctx, &r, owner ? owner : GetActiveWindow());
}

int MsgWarn(SettingsContext* ctx, HWND owner, uint16_t stringId) {
    return MsgWarnBox(ctx, owner, stringId, MB_OK);
}

int MsgWarnOkCancel(SettingsContext* ctx, HWND owner, uint16_t stringId) {
    return MsgWarnBox(ctx, owner, stringId, MB_OKCANCEL);
}

int MsgWarnWithText(SettingsContext* ctx, HWND owner, uint16_t stringId, const WCHAR* text) {
    MessageBoxRequest r{stringId, 0, MB_ICONWARNING, MB_OK, nullptr, 1, 0, text, nullptr};
    return MsgShowRequest(ctx, &r, owner ? owner : GetActiveWindow());
}

int MsgBox(SettingsContext* ctx, HWND owner, uint16_t stringId, uint16_t icon, uint16_t buttons) {
    MessageBoxRequest r{stringId, 0, icon, buttons, nullptr, 0, 0, nullptr, nullptr};
    return MsgShowRequest(ctx, &r, owner ? owner : GetActiveWindow());
}

// An error code without a system text shows nothing; the result is 1 either way.
int MsgShowSystemError(SettingsContext* ctx, DWORD error, HWND owner) {
    WCHAR text[kFormatChars] = {};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0x400, text, kFormatChars, nullptr) == 0)
        return 1;
    const WCHAR* name = EnvGetPrinterName(ctx);
    MessageBoxW(owner, text, name ? name : W(""), MB_ICONWARNING);
    return 1;
}

int MsgShowNotStored(SettingsContext* ctx, HWND owner, DWORD error) {
    WCHAR cause[kFormatChars] = {};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0x400, cause, kFormatChars, nullptr) == 0)
        wsprintfW(cause, W("error %lu"), static_cast<unsigned long>(error));
    // System texts usually end in a line break, which would leave a gap in the composed message.
    for (size_t n = WideLength(cause);
         n > 0 && (cause[n - 1] == W('\r') || cause[n - 1] == W('\n'));)
        cause[--n] = 0;
    return MsgWarnWithText(ctx, owner, kStringNotStored, cause);
}

// Creates a modeless dialog that the caller must hand to MsgCloseWaitWindow. Null means it could
// not be created.
HWND MsgShowWaitWindow(SettingsContext* ctx, HWND, uint16_t stringId) {
    HWND window = CreateDialogParamW(ResLoadUiDll(ctx), MAKEINTRESOURCEW(4006), GetActiveWindow(),
                                     nullptr, 0);
    if (!window)
        return nullptr;
    if (const WCHAR* name = EnvGetPrinterName(ctx))
        SetWindowTextW(window, name);
    // The context's work buffer is shared, so its earlier content is lost here.
    WCHAR* text = ctx->work->textBuffer;
    ResLoadString(ctx, stringId, text, kTextBufferChars, 1);
    SetDlgItemTextW(window, Ctl::STATUS_MESSAGE, text);
    ShowWindow(window, SW_SHOW);
    return window;
}

// Accepts null, so a failed MsgShowWaitWindow needs no check by the caller.
void MsgCloseWaitWindow(HWND, HWND window) {
    if (window)
        DestroyWindow(window);
}
