// The rows of the shared symbol tables as constants. The catalogue's tables are these rows;
// what is computed from them while compiling (the lookup indexes, the description compiler's
// signature of the tables) reads them here.
#pragma once

#include "common/catalogue/item_def.h"

namespace qorv::catalogue {

inline constexpr KeySymbol kKeySymbols[] = {
#define QORV_KEY_SYMBOL(itemId, symbolId, name) {itemId, symbolId, name},
#include "common/catalogue/key_symbols.inc"
#undef QORV_KEY_SYMBOL
};

inline constexpr ValueSymbol kOptionSymbols[] = {
#define QORV_OPTION_SYMBOL(itemId, symbolId, value, kind, name, number)                            \
    {itemId, symbolId, value, kind, name, number},
#define QORV_RESOURCE_SYMBOL(itemId, symbolId, value, kind, name, number)
#include "common/catalogue/value_symbols.inc"
#undef QORV_OPTION_SYMBOL
#undef QORV_RESOURCE_SYMBOL
};

inline constexpr ValueSymbol kResourceSymbols[] = {
#define QORV_OPTION_SYMBOL(itemId, symbolId, value, kind, name, number)
#define QORV_RESOURCE_SYMBOL(itemId, symbolId, value, kind, name, number)                          \
    {itemId, symbolId, value, kind, name, number},
#include "common/catalogue/value_symbols.inc"
#undef QORV_OPTION_SYMBOL
#undef QORV_RESOURCE_SYMBOL
};

inline constexpr MessageSymbol kMessageSymbols[] = {
#define QORV_MESSAGE_SYMBOL(messageId, stringId, name) {messageId, stringId, name, 0},
#include "common/catalogue/message_symbols.inc"
#undef QORV_MESSAGE_SYMBOL
};

} // namespace qorv::catalogue
