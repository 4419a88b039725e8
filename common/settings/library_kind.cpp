/*
 * Holds one atomic library kind shared by all callers, Engine until set.
 */
#include "common/settings/library_kind.h"

#include <atomic>

namespace {
std::atomic<CoreLibrary> current{CoreLibrary::Engine};
} // namespace

void CtxSetLibrary(CoreLibrary library) {
    current.store(library);
}

CoreLibrary CtxLibrary() {
    return current.load();
}
