// Stand-in for a user-interface control plug-in. One build serves as several plug-ins: each
// copy answers under its own file name from C:\QorvStandIn\uicontrol.ini:
//   [ctlA.dll]  CopyGuard=1, Watermark=1  the capabilities it takes over
//               OpenFails=1               its `open` fails
// Every call is recorded in C:\QorvStandIn\calls.log ("uictl ctlA.dll open").
#include "companions/standin.h"
#include "interfaces/ui_control.h"

namespace {

HINSTANCE self = nullptr;

std::u16string Name() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(self, path, MAX_PATH);
    std::u16string name(path);
    const size_t slash = name.find_last_of(u'\\');
    return slash == std::u16string::npos ? name : name.substr(slash + 1);
}

bool Setting(const char16_t* key) {
    return standin::Read(standin::Path(u"uicontrol.ini"), Name().c_str(), key) == u"1";
}

void Record(const std::string& call) {
    standin::Record("uictl " + standin::Ansi(Name()) + " " + call);
}

int32_t Open(HANDLE printer, uint64_t* handle) {
    Record("open");
    if (Setting(u"OpenFails") || !handle)
        return 0;
    *handle = 0x1C01;
    return 1;
}

void Close(uint64_t handle) {
    Record("close");
}

int32_t QueryCapability(uint64_t handle, uint32_t capability, uint32_t* supported) {
    Record("queryCapability " + std::to_string(capability));
    if (handle != 0x1C01 || !supported)
        return 0;
    *supported = capability == kUiCapCopyGuard   ? Setting(u"CopyGuard")
                 : capability == kUiCapWatermark ? Setting(u"Watermark")
                                                 : 0;
    return 1;
}

UiControlInterface table = {nullptr, nullptr, &Open, &Close, &QueryCapability};

} // namespace

QORV_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        self = instance;
    return TRUE;
}

QORV_EXPORT int32_t UICTRLGetInterface(uint32_t version, UiControlInterface** iface) {
    if (version != 256 || !iface)
        return 0;
    *iface = &table;
    return 1;
}

QORV_EXPORT void UICTRLDisposeInterface(UiControlInterface* iface) {
    Record("dispose");
}
