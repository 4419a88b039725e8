// Stand-in for the maker's job-control plug-in: it keeps each printer's job values in a file of
// its own, C:\QorvStandIn\jobcontrol.ini, one section a printer (the name `open` was given),
// one key a value id, wide texts as they came. The job password, the stored password, the
// authentication password and the network key (ids 3, 8, 10, 11) are kept sealed for the
// current user, never in the clear. The section [Script] makes it answer otherwise:
//   RefuseVersion=CODE  JCGetInterface refuses every version with CODE
//   OpenError=CODE      open fails with CODE
//   Unavailable=3,5     these values are not offered (availability bit 0 clear)
//   ReadError=CODE      reading a value's text breaks off half-way with CODE
//   AuthFlags=N         the 4-byte value 9 of getTypedValue
//   RefuseTransform=1   the transform interface (version 642) is refused
//   TransformSize=N     a transform's size query answers N bytes, whatever it needs
//   TransformProduced=N a transform reports N bytes produced (it writes no more than it may)
// notifyValue forgets a value; notified of the product word (256), which the driver sends only
// when it deletes the printer, it forgets every value of the printer, sealed ones included, so
// that a printer added later under the name starts without them. sendLanguage records the
// language and shows the plug-in's own dialog, where the user types the printer's user code
// (value 1, one to eight digits). A value set as it is kept leaves the file as it is.
// The transform interface decodes (modes 2 and 4) by passing the bytes on (mode 2 only with
// parameter 256 given: the authentication user name and network key) and encodes (mode 1) as
// "E1:" and the bytes in hexadecimal.
// Every call is recorded in C:\QorvStandIn\calls.log ("jc open NAME", "jc setValue 7");
// secret values never appear there.
#include "companions/standin.h"
#include "interfaces/job_control.h"
#include "win/wincrypt.h"
#include "win/winmsgbox.h"
#include "win/winuser.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char16_t kScript[] = u"Script";
// The value the driver notifies first when it deletes a printer (the product word).
constexpr uint32_t kPrinterDeleted = 256;

const std::u16string& Store() {
    static const std::u16string path = standin::Path(u"jobcontrol.ini");
    return path;
}

std::map<uint64_t, std::u16string> opened; // handle -> printer
uint64_t nextHandle = 0x7001;

DWORD Scripted(const char16_t* key) {
    int64_t v = 0;
    return standin::Number(standin::Read(Store(), kScript, key), &v) ? static_cast<DWORD>(v) : 0;
}

bool IsSecret(uint32_t id) {
    return id == 3 || id == 8 || id == 10 || id == 11;
}

std::u16string Key(uint32_t id) {
    return standin::Wide(std::to_string(id));
}

std::u16string Hex(const BYTE* data, DWORD size) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string out;
    for (DWORD i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// The value as kept: secrets sealed and written in hexadecimal.
std::u16string Seal(uint32_t id, const std::u16string& text) {
    if (!IsSecret(id))
        return text;
    DATA_BLOB in{static_cast<DWORD>(text.size() * 2),
                 reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    std::u16string kept = u"sealed:" + Hex(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return kept;
}

bool Unseal(uint32_t id, const std::u16string& kept, std::u16string* text) {
    if (!IsSecret(id)) {
        *text = kept;
        return true;
    }
    if (kept.rfind(u"sealed:", 0) != 0)
        return false;
    std::vector<uint8_t> bytes;
    if (!standin::HexBytes(kept.substr(7), &bytes))
        return false;
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), bytes.data()};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return false;
    text->assign(reinterpret_cast<const char16_t*>(out.pbData), out.cbData / 2);
    LocalFree(out.pbData);
    return true;
}

const std::u16string* PrinterOf(uint64_t handle) {
    auto it = opened.find(handle);
    return it == opened.end() ? nullptr : &it->second;
}

uint32_t Open(const WCHAR* printer, uint64_t* handle) {
    standin::Record("jc open " + standin::Ansi(printer ? printer : u""));
    if (const DWORD error = Scripted(u"OpenError"))
        return error;
    if (!printer || !handle)
        return ERROR_INVALID_PARAMETER;
    *handle = nextHandle++;
    opened[*handle] = printer;
    return 0;
}

uint32_t Close(uint64_t handle) {
    standin::Record("jc close");
    return opened.erase(handle) ? 0u : static_cast<uint32_t>(ERROR_INVALID_HANDLE);
}

uint32_t QueryAvailability(uint64_t handle, uint32_t id, uint32_t* flags) {
    standin::Record("jc queryAvailability " + std::to_string(id));
    if (!PrinterOf(handle))
        return ERROR_INVALID_HANDLE;
    std::vector<uint32_t> unavailable;
    standin::Numbers(standin::Read(Store(), kScript, u"Unavailable"), &unavailable);
    *flags = std::find(unavailable.begin(), unavailable.end(), id) == unavailable.end() ? 1 : 0;
    return 0;
}

uint32_t GetValue(uint64_t handle, uint32_t id, uint32_t kind, void* buffer, uint32_t size,
                  uint32_t* needed) {
    standin::Record("jc getValue " + std::to_string(id) + (buffer ? "" : " size"));
    const std::u16string* printer = PrinterOf(handle);
    if (!printer || !needed)
        return ERROR_INVALID_HANDLE;
    bool found = false;
    const std::u16string kept = standin::Read(Store(), printer->c_str(), Key(id).c_str(), &found);
    std::u16string text;
    if (!found || !Unseal(id, kept, &text)) {
        *needed = 0;
        return kJcNotSupported;
    }
    const auto bytes = static_cast<uint32_t>((text.size() + 1) * 2);
    *needed = bytes;
    if (!buffer)
        return 0;
    if (size < bytes)
        return ERROR_INSUFFICIENT_BUFFER;
    if (const DWORD error = Scripted(u"ReadError")) {
        // A read that breaks off leaves the first half of the text behind.
        std::memcpy(buffer, text.c_str(), text.size() / 2 * 2);
        return error;
    }
    std::memcpy(buffer, text.c_str(), bytes);
    return 0;
}

uint32_t SetValue(uint64_t handle, uint32_t id, uint32_t kind, const void* buffer, uint32_t size) {
    const std::u16string* printer = PrinterOf(handle);
    if (!printer || !buffer)
        return ERROR_INVALID_HANDLE;
    std::u16string text;
    if (kind == kJcKindNumber && size == 4) {
        uint32_t v = 0;
        std::memcpy(&v, buffer, 4);
        text = standin::Wide(std::to_string(v));
    } else {
        const auto* wide = static_cast<const char16_t*>(buffer);
        for (uint32_t i = 0; i < size / 2 && wide[i]; ++i)
            text += wide[i];
    }
    standin::Record("jc setValue " + std::to_string(id) +
                    (IsSecret(id) ? " (secret)" : " " + standin::Ansi(text)));
    // A value kept already as it is leaves the store alone: no rewrite of an unchanged file.
    bool found = false;
    const std::u16string before = standin::Read(Store(), printer->c_str(), Key(id).c_str(), &found);
    std::u16string now;
    if (found && Unseal(id, before, &now) && now == text)
        return 0;
    // A value that could not be kept answers the cause (a full disk says so).
    const std::u16string kept = Seal(id, text);
    if (IsSecret(id) && kept.empty())
        return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_DATA;
    return standin::Write(Store(), printer->c_str(), Key(id).c_str(), kept.c_str())
               ? 0
               : GetLastError();
}

uint32_t SetState(uint64_t handle, uint32_t set, uint32_t clear) {
    standin::Record("jc setState " + std::to_string(set) + " " + std::to_string(clear));
    return PrinterOf(handle) ? 0u : static_cast<uint32_t>(ERROR_INVALID_HANDLE);
}

uint32_t GetTypedValue(uint64_t handle, uint32_t id, uint32_t kind, uint32_t type, void* buffer,
                       uint32_t size, uint32_t* needed) {
    standin::Record("jc getTypedValue " + std::to_string(id));
    if (!PrinterOf(handle) || !buffer || size < 4 || type != kJcKindNumber)
        return ERROR_INVALID_PARAMETER;
    if (id != 9)
        return kJcNotSupported;
    const uint32_t flags = Scripted(u"AuthFlags");
    std::memcpy(buffer, &flags, 4);
    if (needed)
        *needed = 4;
    return 0;
}

// A printer that no longer keeps a value: the value is forgotten; a printer deleted: all of them.
uint32_t NotifyValue(uint64_t handle, uint32_t id) {
    standin::Record("jc notifyValue " + std::to_string(id));
    const std::u16string* printer = PrinterOf(handle);
    if (!printer)
        return ERROR_INVALID_HANDLE;
    return standin::Write(Store(), printer->c_str(),
                          id == kPrinterDeleted ? nullptr : Key(id).c_str(), nullptr)
               ? 0
               : GetLastError();
}

// The user-code dialog: its field, and the printer whose code it keeps.
constexpr WORD kUserCodeField = 100;
constexpr int kUserCodeDigits = 8;

std::vector<BYTE> UserCodeTemplate() {
    std::vector<BYTE> t;
    auto u16 = [&](unsigned v) {
        t.push_back(static_cast<BYTE>(v & 0xFF));
        t.push_back(static_cast<BYTE>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto text = [&](const char16_t* s) {
        for (; *s; ++s)
            u16(*s);
        u16(0);
    };
    struct Item {
        WORD id, atom;
        uint32_t style;
        short x, y, cx, cy;
        const char16_t* text;
    };
    const Item items[] = {{0xFFFF, 0x82, SS_LEFT, 7, 7, 150, 10, u"User code (1 to 8 digits):"},
                          {kUserCodeField, 0x81,
                           WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, 7, 19, 150, 12,
                           u""},
                          {IDOK, 0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, 53, 40, 50, 14, u"OK"},
                          {IDCANCEL, 0x80, BS_PUSHBUTTON | WS_TABSTOP, 107, 40, 50, 14, u"Cancel"}};
    u32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    u32(0);
    u16(static_cast<unsigned>(std::size(items)));
    u16(0), u16(0), u16(164), u16(61);
    u16(0), u16(0); // no menu, the dialog class
    text(u"User Code");
    for (const Item& i : items) {
        while (t.size() % 4)
            t.push_back(0);
        u32(i.style | WS_CHILD | WS_VISIBLE);
        u32(0);
        u16(static_cast<unsigned>(i.x)), u16(static_cast<unsigned>(i.y));
        u16(static_cast<unsigned>(i.cx)), u16(static_cast<unsigned>(i.cy));
        u16(i.id);
        u16(0xFFFF), u16(i.atom);
        text(i.text);
        u16(0); // no creation data
    }
    return t;
}

INT_PTR CALLBACK UserCodeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* printer = reinterpret_cast<const std::u16string*>(lParam);
        const std::u16string code = standin::Read(Store(), printer->c_str(), Key(1).c_str());
        SendDlgItemMessageW(dialog, kUserCodeField, EM_LIMITTEXT, kUserCodeDigits, 0);
        SetDlgItemTextW(dialog, kUserCodeField, code.c_str());
        SetFocus(GetDlgItem(dialog, kUserCodeField));
        return FALSE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    if (LOWORD(wParam) != IDOK)
        return FALSE;
    const auto* printer =
        reinterpret_cast<const std::u16string*>(GetWindowLongPtrW(dialog, DWLP_USER));
    WCHAR typed[kUserCodeDigits + 2] = {};
    GetDlgItemTextW(dialog, kUserCodeField, typed, kUserCodeDigits + 2);
    const std::u16string code = typed;
    if (code.empty() || code.size() > kUserCodeDigits ||
        code.find_first_not_of(u"0123456789") != std::u16string::npos) {
        MessageBoxW(dialog, u"Type a user code of 1 to 8 digits.", u"User Code",
                    MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dialog, kUserCodeField));
        return TRUE;
    }
    if (!standin::Write(Store(), printer->c_str(), Key(1).c_str(), code.c_str())) {
        MessageBoxW(dialog, u"The user code could not be kept.", u"User Code",
                    MB_OK | MB_ICONERROR);
        return TRUE;
    }
    standin::Record("jc user code typed");
    EndDialog(dialog, IDOK);
    return TRUE;
}

uint32_t SendLanguage(uint64_t handle, uint32_t code, const void* record) {
    if (!PrinterOf(handle) || !record)
        return ERROR_INVALID_PARAMETER;
    JcLanguageRecord language{};
    std::memcpy(&language, record, sizeof(language));
    if (language.size != sizeof(language))
        return ERROR_INVALID_PARAMETER;
    standin::Record("jc sendLanguage " + std::to_string(code) + " " +
                    std::to_string(language.primary) + " " + std::to_string(language.sub));
    // The language known, the plug-in asks for the printer's user code in its own dialog.
    const std::u16string printer = *PrinterOf(handle);
    const std::vector<BYTE> form = UserCodeTemplate();
    DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(form.data()),
                            GetActiveWindow(), &UserCodeProc, reinterpret_cast<LPARAM>(&printer));
    return 0;
}

JobControlInterface table = {&Open,     &Close,         &GetValue,
                             &SetValue, &NotifyValue,   &SendLanguage,
                             &SetState, &GetTypedValue, &QueryAvailability};

// ---- The transform interface.

struct Transform {
    uint32_t mode;
    bool userAndKey = false;
};
std::map<uint64_t, Transform> transforms;
uint64_t nextTransform = 0x9001;

struct CredentialParams {
    const char16_t* userName;
    const char16_t* networkKey;
};

uint32_t TransformOpen(uint32_t mode, uint64_t* handle) {
    standin::Record("jc transform open " + std::to_string(mode));
    if ((mode != 1 && mode != 2 && mode != 4) || !handle)
        return ERROR_INVALID_PARAMETER;
    *handle = nextTransform++;
    transforms[*handle] = {mode};
    return 0;
}

uint32_t TransformClose(uint64_t handle) {
    standin::Record("jc transform close");
    return transforms.erase(handle) ? 0u : static_cast<uint32_t>(ERROR_INVALID_HANDLE);
}

uint32_t TransformSetParameter(uint64_t handle, uint32_t id, const void* data, uint32_t bytes) {
    auto it = transforms.find(handle);
    if (it == transforms.end() || id != 256 || !data || bytes != sizeof(CredentialParams))
        return ERROR_INVALID_PARAMETER;
    CredentialParams params{};
    std::memcpy(&params, data, sizeof params);
    if (!params.userName || !params.networkKey || !params.userName[0] || !params.networkKey[0])
        return ERROR_INVALID_PARAMETER;
    standin::Record("jc transform setParameter 256 " + standin::Ansi(params.userName));
    it->second.userAndKey = true;
    return 0;
}

uint32_t TransformRun(uint64_t handle, const void* input, uint32_t inputBytes, void* output,
                      uint32_t outputBytes, uint32_t* produced) {
    auto it = transforms.find(handle);
    if (it == transforms.end() || !input || !produced)
        return ERROR_INVALID_PARAMETER;
    const Transform& t = it->second;
    if (t.mode == 2 && !t.userAndKey)
        return ERROR_ACCESS_DENIED;
    const auto* in = static_cast<const BYTE*>(input);
    std::string result;
    if (t.mode == 1) {
        static const char digits[] = "0123456789ABCDEF";
        result = "E1:";
        for (uint32_t i = 0; i < inputBytes; ++i) {
            result += digits[in[i] >> 4];
            result += digits[in[i] & 15];
        }
    } else {
        result.assign(reinterpret_cast<const char*>(in), inputBytes);
    }
    const DWORD scriptedSize = Scripted(u"TransformSize");
    const DWORD scriptedProduced = Scripted(u"TransformProduced");
    if (!output) {
        standin::Record("jc transform size " + std::to_string(t.mode));
        *produced = scriptedSize ? scriptedSize : static_cast<uint32_t>(result.size());
        return 0;
    }
    standin::Record("jc transform " + std::to_string(t.mode) + " " + std::to_string(inputBytes) +
                    " -> " + std::to_string(result.size()));
    std::memcpy(output, result.data(), std::min<size_t>(result.size(), outputBytes));
    *produced = scriptedProduced ? scriptedProduced : static_cast<uint32_t>(result.size());
    return result.size() <= outputBytes ? 0u : static_cast<uint32_t>(ERROR_INSUFFICIENT_BUFFER);
}

struct TransformTable {
    uint32_t (*open)(uint32_t, uint64_t*);
    uint32_t (*close)(uint64_t);
    uint32_t (*setParameter)(uint64_t, uint32_t, const void*, uint32_t);
    uint32_t (*transform)(uint64_t, const void*, uint32_t, void*, uint32_t, uint32_t*);
};
TransformTable transformTable = {&TransformOpen, &TransformClose, &TransformSetParameter,
                                 &TransformRun};

} // namespace

QORV_EXPORT uint32_t JCGetInterface(uint16_t version, JobControlInterface** iface) {
    standin::Record("jc getInterface " + std::to_string(version));
    if (const DWORD refused = Scripted(u"RefuseVersion"))
        return refused;
    if (version == 642 && iface) {
        if (Scripted(u"RefuseTransform"))
            return ERROR_NOT_SUPPORTED;
        *iface = reinterpret_cast<JobControlInterface*>(&transformTable);
        return 0;
    }
    if (version != kJcVersion || !iface)
        return ERROR_NOT_SUPPORTED;
    *iface = &table;
    return 0;
}

QORV_EXPORT void JCDisposeInterface(JobControlInterface* iface) {
    standin::Record("jc disposeInterface");
}
