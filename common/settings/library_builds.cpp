#include "common/settings/library_builds.h"

#include <atomic>

namespace {
std::atomic<const LibraryBuilds*> plugged{nullptr};
} // namespace

void CtxSetLibraryBuilds(const LibraryBuilds* builds) {
    plugged.store(builds);
}

const LibraryBuilds* CtxLibraryBuilds() {
    return plugged.load();
}
