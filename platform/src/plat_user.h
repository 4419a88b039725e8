// Internal: the simulated current user, for per-user state (HKEY_CURRENT_USER, per-user
// device modes).
#pragma once

#include <string>

std::u16string PlatCurrentUser();
