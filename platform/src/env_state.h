// Internal to the platform stand-in: the simulated machine's settings as the services read
// them (qorv/environment.h sets them).
#pragma once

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

// The same as the calling thread last read them, read again only after a change: the user's
// name (false when it is too long for the copy), the version's numbers and service-pack text
// (127 characters at most, with its length). These and the generation are asked at every
// context creation: called inside the library directly, not through its symbol table.
[[gnu::visibility("hidden")]] bool PlatUserNameSeen(std::u16string_view* name);
struct PlatVersionNumbers {
    DWORD major, minor, build, platformId;
    WORD servicePackMajor, servicePackMinor, suiteMask;
    BYTE productType;
};
[[gnu::visibility("hidden")]] const PlatVersionNumbers&
PlatOsVersionSeen(const char16_t** servicePack, size_t* length);
// Raised by every change of a setting (the user, the version, the clock, ...).
[[gnu::visibility("hidden")]] uint64_t PlatEnvGeneration();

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
