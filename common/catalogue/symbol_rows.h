// The rows of the shared symbol tables as constants. The catalogue's tables are these rows;
// what is computed from them while compiling (the lookup indexes, the description compiler's
// signature of the tables) reads them here.
//
// The rows hold no addresses: every name lies in one pool, kSymbolNames, and a row holds the
// name's offset there. The pool is the names one after another, each ended by a zero;
// SymbolNameLayout has a member of each name's size in the same order, so the offset of a
// row's member is the offset of its name in the pool. A member is named after the row's line
// in its table file, each row being one line.
#pragma once

#include <cstddef>

#include "common/catalogue/item_def.h"

#define QORV_SYMBOL_PIECE2(prefix, line) prefix##line
#define QORV_SYMBOL_PIECE(prefix, line) QORV_SYMBOL_PIECE2(prefix, line)

namespace qorv::catalogue {

inline constexpr char kSymbolNames[] =
#define QORV_KEY_SYMBOL(itemId, symbolId, name) name "\0"
#include "common/catalogue/key_symbols.inc"
#undef QORV_KEY_SYMBOL
#define QORV_OPTION_SYMBOL(itemId, symbolId, value, kind, name, number) name "\0"
#define QORV_RESOURCE_SYMBOL(itemId, symbolId, value, kind, name, number) name "\0"
#include "common/catalogue/value_symbols.inc"
#undef QORV_OPTION_SYMBOL
#undef QORV_RESOURCE_SYMBOL
#define QORV_MESSAGE_SYMBOL(messageId, stringId, name) name "\0"
#include "common/catalogue/message_symbols.inc"
#undef QORV_MESSAGE_SYMBOL
    "";

struct SymbolNameLayout {
#define QORV_KEY_SYMBOL(itemId, symbolId, name) char QORV_SYMBOL_PIECE(k, __LINE__)[sizeof(name)];
#include "common/catalogue/key_symbols.inc"
#undef QORV_KEY_SYMBOL
#define QORV_OPTION_SYMBOL(itemId, symbolId, value, kind, name, number)                            \
    char QORV_SYMBOL_PIECE(v, __LINE__)[sizeof(name)];
#define QORV_RESOURCE_SYMBOL(itemId, symbolId, value, kind, name, number)                          \
    char QORV_SYMBOL_PIECE(v, __LINE__)[sizeof(name)];
#include "common/catalogue/value_symbols.inc"
#undef QORV_OPTION_SYMBOL
#undef QORV_RESOURCE_SYMBOL
#define QORV_MESSAGE_SYMBOL(messageId, stringId, name)                                             \
    char QORV_SYMBOL_PIECE(m, __LINE__)[sizeof(name)];
#include "common/catalogue/message_symbols.inc"
#undef QORV_MESSAGE_SYMBOL
};
// The pool's own final zero follows the last name.
static_assert(sizeof(SymbolNameLayout) + 1 == sizeof(kSymbolNames));

#define QORV_SYMBOL_NAME(prefix)                                                                   \
    CatalogueName {                                                                                \
        offsetof(SymbolNameLayout, QORV_SYMBOL_PIECE(prefix, __LINE__))                            \
    }

inline constexpr KeySymbol kKeySymbols[] = {
#define QORV_KEY_SYMBOL(itemId, symbolId, name) {itemId, symbolId, QORV_SYMBOL_NAME(k)},
#include "common/catalogue/key_symbols.inc"
#undef QORV_KEY_SYMBOL
};

inline constexpr ValueSymbol kOptionSymbols[] = {
#define QORV_OPTION_SYMBOL(itemId, symbolId, value, kind, name, number)                            \
    {itemId, symbolId, value, kind, QORV_SYMBOL_NAME(v), number},
#define QORV_RESOURCE_SYMBOL(itemId, symbolId, value, kind, name, number)
#include "common/catalogue/value_symbols.inc"
#undef QORV_OPTION_SYMBOL
#undef QORV_RESOURCE_SYMBOL
};

inline constexpr ValueSymbol kResourceSymbols[] = {
#define QORV_OPTION_SYMBOL(itemId, symbolId, value, kind, name, number)
#define QORV_RESOURCE_SYMBOL(itemId, symbolId, value, kind, name, number)                          \
    {itemId, symbolId, value, kind, QORV_SYMBOL_NAME(v), number},
#include "common/catalogue/value_symbols.inc"
#undef QORV_OPTION_SYMBOL
#undef QORV_RESOURCE_SYMBOL
};

inline constexpr MessageSymbol kMessageSymbols[] = {
#define QORV_MESSAGE_SYMBOL(messageId, stringId, name)                                             \
    {messageId, stringId, QORV_SYMBOL_NAME(m), 0},
#include "common/catalogue/message_symbols.inc"
#undef QORV_MESSAGE_SYMBOL
};

#undef QORV_SYMBOL_NAME
#undef QORV_SYMBOL_PIECE
#undef QORV_SYMBOL_PIECE2

// A row's name, while compiling as at run time.
constexpr const char* NameOf(CatalogueName name) {
    return kSymbolNames + name.at;
}

} // namespace qorv::catalogue
