/*
 * Answers the name from GetUserNameW, or "User" when that fails or is empty.
 */
#include "plat_user.h"

#include "win/winsec.h"

std::u16string PlatCurrentUser() {
    WCHAR name[257] = {};
    DWORD size = 257;
    if (GetUserNameW(name, &size) && name[0])
        return name;
    return u"User";
}
