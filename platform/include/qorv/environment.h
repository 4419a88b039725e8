// Host-side settings of the simulated machine (not Windows surface): what the environment
// decides and tests and the host set. Every setting holds for the whole process; Reset()
// returns all of them to the defaults, which describe a current 64-bit Windows: version
// 10.0.19045 workstation, code page 1252, locale en-US (0x0409), user "User" who is not an
// administrator, no terminal-server mode, the host's clock and time zone.
#pragma once

#include "win/wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qorv::env {

void Reset();

// Clock. The tick counter and the wall clock run on from what they are set to, unless
// frozen; AdvanceTime moves both forward (also when frozen).
void SetTicks(uint64_t milliseconds);
void SetLocalTime(const SYSTEMTIME& local);
void SetTimeZoneBias(LONG minutes); // UTC = local time + bias, as the platform counts it
void FreezeTime(bool frozen);
void AdvanceTime(uint64_t milliseconds);

// The current user, and whether the user's token holds the Administrators group.
void SetUser(const std::u16string& name, bool administrator);
void SetAdministrator(bool administrator);
bool IsAdministrator();
void SetComputerName(const std::u16string& name);

// Terminal-server mode: VER_SUITE_TERMINAL in the version's suite mask.
void SetTerminalServer(bool on);

struct OsVersion {
    DWORD major = 10;
    DWORD minor = 0;
    DWORD build = 19045;
    DWORD platformId = 2; // VER_PLATFORM_WIN32_NT
    WORD servicePackMajor = 0;
    WORD servicePackMinor = 0;
    WORD suiteMask = 0x0100; // VER_SUITE_SINGLEUSERTS
    BYTE productType = 1;    // VER_NT_WORKSTATION
    std::u16string servicePack;
};
void SetOsVersion(const OsVersion& version); // the terminal-server bit is added on top
OsVersion GetOsVersion();

// The ANSI code page (1252, 1250, 932 or 936; also 65001), false for others.
bool SetCodePage(UINT codePage);
// User and system locale and the user interface language (0: the user locale's language).
void SetLocale(LCID user, LCID system = 0, LANGID uiLanguage = 0);

// Impersonation calls of the spooler pair as they happened, oldest first:
// "RevertToPrinterSelf" and "ImpersonatePrinterClient".
std::vector<std::string> ImpersonationLog();
void ClearImpersonationLog();

} // namespace qorv::env
