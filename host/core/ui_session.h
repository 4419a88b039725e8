// The printer sessions of the commands that work as the interface library does (presets,
// bundles): the machine root, the printer under the session lock and a context with its
// stored settings and this library's builds of the core.
#pragma once

#include "host/core/settings_file_command.h"

#include "common/base/store_writes.h"

// A session of the printer alone (no settings file); closed with SettingsFileClose.
using UiSession = SettingsFileSession;

// Prints the error and answers false when the root, the printer or its settings cannot be had.
// A session that will `change` the printer's stored settings needs an administrator.
bool UiSessionOpen(const HostContext& host, const char* command, UiSession* s, bool change);
// Stores the context's settings as the printer's; prints the error on failure, which is also a
// write the steps before it made under `watch` that failed.
bool UiSessionStore(UiSession* s, const WriteWatch& watch);
