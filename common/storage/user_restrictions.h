// The user function restrictions an administrator grants per user, driver or printer in the
// user information file that the model INI names.
#pragma once

struct SettingsContext;

// Keys 1169-1184 (wdmSpecial1-16): the grant of each special function whose feature bit is
// set, from the user information file; 0 for the others and when the file says nothing.
void StoreLoadUserRestrictions(SettingsContext* ctx);
