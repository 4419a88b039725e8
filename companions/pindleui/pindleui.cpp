// Stand-in for the maker's toolbar plug-in: it adds one page to the printer-properties sheet
// and records the request it was asked with. C:\QorvStandIn\toolbar.ini scripts it:
//   [Script]  OpenFails=1 (open gives no handle), PageFails=1 (no page is made)
// Every call is recorded in C:\QorvStandIn\calls.log; the page request as
//   "toolbar page size=40 reserved=0 printer=NAME permission=P colour=C auth=A
//    model=PAGE,MODE,FLAGS kind=17 version=1 tail=0"
#include "companions/standin.h"
#include "interfaces/toolbar.h"
#include "win/winuser.h"

#include <cstring>

namespace {

constexpr uint64_t kHandle = 0x7B01;

bool Scripted(const char16_t* key) {
    return standin::Read(standin::Path(u"toolbar.ini"), u"Script", key) == u"1";
}

template <typename T> T At(const BYTE* bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// The page: an empty dialog of its own, titled "Toolbar".
struct PageTemplate {
    DLGTEMPLATE dialog;
    WORD menu;
    WORD windowClass;
    WCHAR title[8];
};
alignas(4) const PageTemplate kTemplate = {
    {WS_CHILD | WS_CAPTION, 0, 0, 0, 0, 200, 120}, 0, 0, u"Toolbar"};

INT_PTR PageProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

uint32_t Open(uint64_t* handle) {
    standin::Record("toolbar open");
    if (!handle)
        return ERROR_INVALID_PARAMETER;
    *handle = Scripted(u"OpenFails") ? 0 : kHandle;
    return 0;
}

uint32_t Close(uint64_t handle) {
    standin::Record("toolbar close");
    return handle == kHandle ? 0u : static_cast<uint32_t>(ERROR_INVALID_HANDLE);
}

uint32_t CreatePage(const void* request, HPROPSHEETPAGE* page, uint64_t handle) {
    const auto* r = static_cast<const BYTE*>(request);
    if (!r || !page || handle != kHandle)
        return ERROR_INVALID_PARAMETER;
    const auto* name = At<const WCHAR*>(r, 8);
    standin::Record(
        "toolbar page size=" + std::to_string(At<uint32_t>(r, 0)) +
        " reserved=" + std::to_string(At<uint32_t>(r, 4)) +
        " printer=" + (name ? standin::Ansi(name) : std::string("(null)")) + " permission=" +
        std::to_string(At<uint32_t>(r, 16)) + " colour=" + std::to_string(At<uint32_t>(r, 20)) +
        " auth=" + std::to_string(At<uint32_t>(r, 24)) + " model=" +
        std::to_string(At<uint16_t>(r, 28)) + "," + std::to_string(At<uint16_t>(r, 30)) + "," +
        std::to_string(At<uint16_t>(r, 32)) + " kind=" + std::to_string(At<uint16_t>(r, 34)) +
        " version=" + std::to_string(At<uint16_t>(r, 36)) +
        " tail=" + std::to_string(At<uint16_t>(r, 38)));
    if (Scripted(u"PageFails"))
        return ERROR_NOT_SUPPORTED;
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.dwFlags = PSP_DLGINDIRECT;
    psp.pszTemplate = reinterpret_cast<LPCWSTR>(&kTemplate);
    psp.pfnDlgProc = &PageProc;
    *page = CreatePropertySheetPageW(&psp);
    return *page ? 0u : static_cast<uint32_t>(GetLastError());
}

ToolbarUiInterface kInterface = {nullptr, &Open, &Close, &CreatePage};

} // namespace

QORV_EXPORT uint32_t TBUIGetInterface(uint32_t version, ToolbarUiInterface** iface) {
    standin::Record("toolbar interface " + std::to_string(version));
    if (!iface || version != 256)
        return ERROR_INVALID_PARAMETER;
    *iface = &kInterface;
    return 0;
}

QORV_EXPORT uint32_t TBUIDisposeInterface(ToolbarUiInterface* iface) {
    standin::Record("toolbar dispose");
    return iface == &kInterface ? 0u : static_cast<uint32_t>(ERROR_INVALID_PARAMETER);
}
