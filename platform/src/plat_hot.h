// Internal to the platform stand-in: the words that every context creation reads (through the
// level-2 printer question, the user, the version and the tick count), kept in one cache line
// so that a creation served from its cache touches one line of them, not one for each.
#pragma once

#include <atomic>
#include <cstdint>

// The spooler's change count as mapped for one root (never freed while the process runs).
struct PlatCountMapping {
    uint64_t epoch;       // the root's epoch it was mapped under
    const uint64_t* view; // the count
};

struct alignas(64) PlatHotWords {
    // Raised each time the machine root is set or reset (path_map.cpp).
    std::atomic<uint64_t> rootEpoch{0};
    // Raised by every change of an environment setting; starts at 1 (environment.cpp).
    std::atomic<uint64_t> envGeneration{1};
    // The current root's change count, once mapped (spool_store.cpp).
    std::atomic<const PlatCountMapping*> changeCount{nullptr};
    // The mappings of the first roots counted under, beside the words (a process seldom counts
    // under more; later ones are kept apart), each written once before it is published.
    PlatCountMapping firstMappings[2];
};
[[gnu::visibility("hidden")]] extern PlatHotWords platHot;
