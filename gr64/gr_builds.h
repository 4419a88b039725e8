// This library's own builds of core operations, plugged into the core's variation points when
// the library is loaded, and the item-node lookups of the job header.
#pragma once

#include <cstdint>

struct SettingsContext;
struct DescItemNode;

// Plugs this library's builds and its module table into the core.
void GrInstallCoreBuilds();

// The stored values of a new context: every storage area and the font lists, then, for a
// printer that is not a connection, the acquired settings of the bidi INI when its flag is
// set. Printer data and the bidi INI are only read. Answers 1, or 0 when the load failed.
int GrLoadStoredSettings(SettingsContext* ctx);
// Whether acquired device data are there, where the core would look for them: the state of
// bidirectional data follows (1 or 0); nothing is acquired. Answers that state.
int GrSyncBidiDataValid(SettingsContext* ctx);

// The first item node of the description whose name symbol is `symbol` and whose variant is
// `variant`, or that mirrors the key (Identity); null when none.
const DescItemNode* GrFindItemBySymbolVariant(uint16_t symbol, uint16_t variant,
                                              const SettingsContext* ctx);
