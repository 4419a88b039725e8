// Stand-in for the maker's user-code provider: the code of the user who prints, from
// C:\QorvStandIn\usercode.ini:
//   [Script]  Code=TEXT         the code handed out (up to 31 bytes; absent: none)
//             Result=NUMBER     the result of the code query in place of 0 (232: no code)
//             OpenError=NUMBER  makes the open fail with that code
// Every call is recorded in C:\QorvStandIn\calls.log.
#include "companions/standin.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kHandle = 0x7A01;

std::u16string Script(const char16_t* key, bool* found = nullptr) {
    return standin::Read(standin::Path(u"usercode.ini"), u"Script", key, found);
}

uint32_t Number(const char16_t* key) {
    int64_t v = 0;
    return standin::Number(Script(key), &v) ? static_cast<uint32_t>(v) : 0;
}

} // namespace

QORV_EXPORT uint32_t VUCOpenUCDataA(const char*, uint32_t mode, void*, uint64_t* handle) {
    standin::Record("usercode open " + std::to_string(mode));
    if (!handle)
        return ERROR_INVALID_PARAMETER;
    if (const uint32_t error = Number(u"OpenError"))
        return error;
    *handle = kHandle;
    return 0;
}

QORV_EXPORT uint32_t VUCCloseUCDataA(uint64_t handle, uint32_t) {
    standin::Record("usercode close");
    return handle == kHandle ? 0u : static_cast<uint32_t>(ERROR_INVALID_HANDLE);
}

QORV_EXPORT uint32_t VUCGetClientUserCodeA(uint64_t handle, const char*, const char*, uint32_t,
                                           char* buffer, uint32_t* size) {
    standin::Record("usercode get");
    if (handle != kHandle)
        return ERROR_INVALID_HANDLE;
    if (!buffer || !size)
        return ERROR_INVALID_PARAMETER;
    bool found = false;
    const std::string code = standin::Ansi(Script(u"Code", &found));
    // The code fills the caller's buffer as far as it goes, without a terminator when it does
    // not fit: the caller has to cope with what a real provider may hand back.
    std::memset(buffer, 0, *size);
    std::memcpy(buffer, code.data(), std::min<size_t>(code.size(), *size));
    if (const uint32_t result = Number(u"Result"))
        return result;
    return found ? 0 : 232;
}
