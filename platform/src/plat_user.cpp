#include "plat_user.h"

#include "win/wintypes.h"

// The identity services answer the user; until they are linked in, the default user.
extern "C" __attribute__((weak)) BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

std::u16string PlatCurrentUser() {
    if (GetUserNameW) {
        WCHAR name[257] = {};
        DWORD size = 257;
        if (GetUserNameW(name, &size) && name[0])
            return name;
    }
    return u"User";
}
