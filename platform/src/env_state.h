// Internal to the platform stand-in: the simulated machine's settings as the services read
// them (qorv/environment.h sets them).
#pragma once

#include "plat_hot.h"
#include "qorv/environment.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

UINT PlatAnsiCodePage();
LCID PlatUserLcid();
LCID PlatSystemLcid();
LANGID PlatUiLanguage();
std::u16string PlatUserName();
bool PlatUserIsAdmin();
std::u16string PlatComputerName();
qorv::env::OsVersion PlatOsVersion(); // with the terminal-server bit applied

// Each thread's copy of the values asked most (a context creation asks the user, the version
// and the tick count): read without the lock while the settings' generation stays. What a
// creation reads (the numbers, the lengths and the user's first characters) begins the copy,
// within one cache line; the service-pack text, which most systems lack, comes last.
struct PlatVersionNumbers {
    DWORD major, minor, build, platformId;
    WORD servicePackMajor, servicePackMinor, suiteMask;
    BYTE productType;
};
constexpr size_t kSeenUserChars = 257; // a Windows user name has at most 256
struct alignas(64) PlatSeen {
    uint64_t generation; // 0: never made
    int64_t refSteadyMs;
    uint64_t ticksAtRef;
    PlatVersionNumbers version;
    uint32_t servicePackLength; // 127 at most
    uint32_t userLength;        // kSeenUserChars: too long for the copy, asked under the lock
    bool frozen;
    bool admin;
    char16_t user[kSeenUserChars];
    char16_t servicePack[128]; // zero after the text
};
// Zero until made (no initialisation at a thread's start to wait for).
[[gnu::visibility("hidden")]] extern thread_local constinit PlatSeen platSeen;
// Makes the thread's copy again (the settings changed since it was made).
[[gnu::visibility("hidden")]] const PlatSeen& PlatSeenRefresh();
// The thread's copy, current. These are asked at every context creation: read in line.
inline const PlatSeen& PlatSeenNow() {
    if (platSeen.generation == platHot.envGeneration.load(std::memory_order_acquire)) [[likely]]
        return platSeen;
    return PlatSeenRefresh();
}
// The user's name as the thread last read it; false when it is too long for the copy.
inline bool PlatUserNameSeen(std::u16string_view* name) {
    const PlatSeen& now = PlatSeenNow();
    if (now.userLength >= kSeenUserChars)
        return false;
    *name = std::u16string_view(now.user, now.userLength);
    return true;
}
// The version's numbers and service-pack text (with its length) as the thread last read them.
inline const PlatVersionNumbers& PlatOsVersionSeen(const char16_t** servicePack, size_t* length) {
    const PlatSeen& now = PlatSeenNow();
    *servicePack = now.servicePack;
    *length = now.servicePackLength;
    return now.version;
}
// Raised by every change of a setting (the user, the version, the clock, ...).
inline uint64_t PlatEnvGeneration() {
    return platHot.envGeneration.load(std::memory_order_acquire);
}

[[gnu::visibility("hidden")]] uint64_t PlatTicks(); // milliseconds
int64_t PlatSystemTime100ns();                      // UTC, 100 ns units since 1601
LONG PlatTimeZoneBias();                            // minutes; UTC = local + bias

void PlatRecordImpersonation(const char* call);
// True between RevertToPrinterSelf and ImpersonatePrinterClient on this thread.
bool PlatThreadIsSpooler();

// Environment variables set in the process (a null value deletes), names compared without
// regard to case. Unset names fall back to the defaults of the simulated user.
std::optional<std::u16string> PlatEnvVarOverride(const std::u16string& upperName, bool* deleted);
void PlatEnvVarSet(const std::u16string& upperName, const char16_t* value);
