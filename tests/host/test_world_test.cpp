// Every test program works in a temporary machine root of its own, even where a test makes
// none: nothing a test does reaches the user's machine root.
#include "qorv/machine.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(TestWorld, ProgramRunsInATemporaryRootOfItsOwn) {
    const std::string root = qorv::MachineRoot();
    const std::string temp = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(root.rfind(temp + "/qorv-test-", 0), 0u) << root;
    EXPECT_EQ(root.find("/.qorv/"), std::string::npos) << root;
    EXPECT_TRUE(std::filesystem::is_directory(root)) << root;
}

} // namespace
