// The option values of the model descriptions by their names (the naming table of the
// catalogue's value symbols), for tables in code that name a description's options.
#pragma once

#include <cstdint>

namespace option_names {
// Whether two texts are equal, at compile time.
constexpr bool Same(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
} // namespace option_names

// The option value named `name`, 0 when no option has that name. Evaluated only while compiling:
// a call at run time would be a chain of thousands of comparisons, which optimising compilers
// take minutes over.
consteval uint16_t OptionValueOf(const char* name) {
#define QORV_OPTION_SYMBOL(itemId, symbolId, value, kind, text, number)                            \
    if (option_names::Same(text, name))                                                            \
        return value;
#define QORV_RESOURCE_SYMBOL(itemId, symbolId, value, kind, text, number)                          \
    if (option_names::Same(text, name))                                                            \
        return value;
#include "common/catalogue/value_symbols.inc"
#undef QORV_OPTION_SYMBOL
#undef QORV_RESOURCE_SYMBOL
    return 0;
}
