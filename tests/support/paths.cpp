/*
 * Answers the build's folders; a non-empty QORV_BIN_DIR variable overrides the bin folder.
 */
#include "tests/support/paths.h"

#include <cstdlib>

std::string TestBinDir() {
    if (const char* env = std::getenv("QORV_BIN_DIR"); env && *env)
        return env;
    return QORV_BIN_DIR;
}

std::string TestSourceDir() {
    return QORV_SOURCE_DIR;
}
