// Services the capability and status commands share: whether a setting, option or control
// is offered now, option codes and texts, the flags of the printer's interface INI, device
// mode snapshots, colour-matching profiles and the load-share table.
#pragma once

#include "win/wintypes.h"

#include <cstdint>

struct ApiSession;
struct DescItemNode;
struct SettingsContext;

constexpr unsigned kApiOffered = 0x1; // the exclude condition is false
constexpr unsigned kApiEnabled = 0x2; // the disable condition is false

// The description node that stands for a key: the node of the control the model's key table
// names for it while that control's page is active, else the key's own node.
const DescItemNode* ApiGetEffectiveItemNode(unsigned key, SettingsContext* context);
// 1 when the key is defined and the option of its effective node passes the tests `flags` asks
// (kApiOffered: not excluded, kApiEnabled: not disabled); no test of a page or a control.
int ApiIsOptionAvailable(SettingsContext* context, unsigned key, unsigned option, unsigned flags);
// 1 when the page has the control, it is bound to a setting, and the setting passes the tests
// `flags` asks; the option values are not looked at.
int ApiIsControlAvailable(SettingsContext* context, unsigned groupId, unsigned controlId,
                          unsigned flags);
// 1 when the key's item exists, a control of some page (or of the one page) is bound to it
// and it is not excluded.
int ApiIsItemOffered(SettingsContext* context, unsigned key);
int ApiIsItemOfferedOnPage(SettingsContext* context, unsigned key, unsigned groupId);
// 1 when the description has an item of a known type for the key, whatever the rules say.
int ApiIsItemDefined(SettingsContext* context, unsigned key);

// The option codes (value-symbol numbers) and option texts of a PickOne key, in list order,
// with kApiOffered skipping excluded or disabled options; the count, or -1 when the item has
// no node, is no PickOne, has no options or nothing is counted. Texts are `stride` wide
// characters apart.
int32_t ApiListOptionCodes(SettingsContext* context, uint16_t* out, unsigned key, unsigned flags);
int32_t ApiListOptionTexts(SettingsContext* context, WCHAR* out, int stride, unsigned key,
                           unsigned flags);
// The option value whose value symbol has the number `code`; 0 when none.
uint16_t ApiFindOptionByCode(SettingsContext* context, unsigned key, uint32_t code);

// The integer of the printer's interface INI with default 0.
int ApiReadApiIniInt(HANDLE printer, const WCHAR* section, const WCHAR* name);
// 1 when any bit of mask is set in the INI's "QORVAPIFunc1" (read through the printer open
// for the call).
int ApiFunc1Test(SettingsContext* context, unsigned mask);

// A copy of the whole device mode; null when memory runs out. The restore copies it back
// when asked and always frees it.
BYTE* ApiSnapshotDevmode(SettingsContext* context);
void ApiRestoreDevmode(SettingsContext* context, BYTE* snapshot, int restore);

// 1 when the settings were made for a terminal-server session.
int ApiIsTerminalSession(SettingsContext* context);
// The lower and upper bound of a Numeric key; false when the key is not Numeric.
bool ApiNumericRange(SettingsContext* context, unsigned key, int32_t* minimum, int32_t* maximum);

// Stored colour-matching profiles: their number, and applying one with its name (the text of
// the colour-matching mode control's item, 64 characters).
int ApiGetProfileCount(SettingsContext* context);
int ApiApplyProfile(SettingsContext* context, int index, WCHAR* name, int chars);

// Whether the print-method command takes a method: remote print (6), the stored-print
// variant (4) and methods above 10 carry fields its record has not.
bool ApiPrintMethodSettable(uint32_t method);

// The N-up kind an N-up type belongs to; 0 leaves the kind as it is.
uint32_t ApiNupKindOfType(uint32_t type);

// The load-share table: the value a client sees for each offered setting of rdmLoadShare.
struct ApiLoadShareRow {
    uint32_t apiValue;
    uint32_t loadShare;
};
extern const ApiLoadShareRow kApiLoadShareTable[6];
// Marks in the session which rows' load-share options the rules offer now.
void ApiRefreshLoadShareTable(ApiSession& session);

// Binds the control the model's key table names for a key to the key's description node.
void ApiBindModelKeyControl(unsigned key, SettingsContext* context);

// 1 when the screen lists a TrueType face of exactly this name (ANSI, compared in its wide
// form within a face name's 32 characters); vertical faces ("@...") do not count.
int ApiIsFontInstalled(SettingsContext* context, const char* face);

// 1 when the settings INI holds the interface's own stamp (slot 256). Its section is looked up
// by the stamp's id, which every saved stamp carries; the kind is not a stamp setting and is
// never written there.
bool ApiHasStoredStamp(SettingsContext* context);

// ANSI text of a wide text into `out` of `size` bytes; false when nothing converts.
bool ApiWideToAnsi(const WCHAR* text, char* out, int size);
