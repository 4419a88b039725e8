// Internal to the platform stand-in: the security of a named kernel object and the access
// check of its opens, as the caller's token sees it.
#pragma once

#include "win/winsec.h"

#include <string>
#include <vector>

struct PlatObjectSecurity {
    bool everyone = false;  // no DACL (or a NULL DACL): every access is granted
    std::vector<BYTE> dacl; // the ACL's bytes otherwise
};

// The security a creation gives its object: the descriptor's DACL, or the caller's default
// DACL (full access for the caller, the system and, for an administrator, the
// Administrators) when the attributes carry no descriptor. False with
// ERROR_INVALID_SECURITY_DESCR for a malformed descriptor.
bool PlatObjectSecurityFrom(const SECURITY_ATTRIBUTES* attributes, PlatObjectSecurity* out);
// The rights of `desired` (generic rights mapped, MAXIMUM_ALLOWED answering all that is
// allowed) the caller's token is granted; 0 when any asked right is not granted.
DWORD PlatObjectAccessGranted(const PlatObjectSecurity& security, DWORD desired,
                              const GENERIC_MAPPING& mapping);
// Byte form kept beside a named object for the other processes of the machine root.
std::string PlatObjectSecurityEncode(const PlatObjectSecurity& security);
bool PlatObjectSecurityDecode(const std::string& bytes, PlatObjectSecurity* out);
