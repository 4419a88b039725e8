/*
 * Shares one atomic pointer to a borrowed table, which must stay alive while plugged; CtxBuilds
 * replaces null with an all-default table.
 */
#include "common/settings/library_builds.h"

#include <atomic>

namespace {
std::atomic<const LibraryBuilds*> plugged{nullptr};
const LibraryBuilds coreBuilds{};
} // namespace

void CtxSetLibraryBuilds(const LibraryBuilds* builds) {
    plugged.store(builds);
}

const LibraryBuilds* CtxLibraryBuilds() {
    return plugged.load();
}

const LibraryBuilds& CtxBuilds() {
    const LibraryBuilds* builds = plugged.load();
    return builds ? *builds : coreBuilds;
}
