// The model database "tolvadb.ini" of the system folder, through which the maker's tools find
// the libraries of an installed model: registration at set-up and the check that rewrites an
// out-of-date entry.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// Writes the model's entry (every model of "Models%d" when the model INI lists them); 1, 0
// without a model name.
int SetupRegisterModel(SettingsContext* ctx);
// One entry per "Models%d" model; 0 when there is no "Models1" entry.
int SetupRegisterAllModels(SettingsContext* ctx);
// Rewrites the entry when it differs (without regard to case) from the installer's values; 1,
// 0 without a model name.
int SetupCheckModelDatabase(SettingsContext* ctx);
int SetupCheckAllModels(SettingsContext* ctx);
// "LoadDll32" and "Version32" of the model's section of the installer INI.
int SetupReadInstallerModelInfo(WCHAR* loadDll, DWORD loadDllSize, WCHAR* version,
                                DWORD versionSize, SettingsContext* ctx);
// "LoadDll", "ResDll" and "Version" of the model's section of the database.
int SetupReadModelDatabaseEntry(WCHAR* loadDll, DWORD loadDllSize, WCHAR* resDll, DWORD resDllSize,
                                WCHAR* version, DWORD versionSize, const WCHAR* database,
                                SettingsContext* ctx);
// The text after its leading spaces; null for null.
const WCHAR* StrSkipBlanks(const WCHAR* text);
