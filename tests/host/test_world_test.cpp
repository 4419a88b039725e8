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

namespace {

// A test that moves to a root of its own, removes it and leaves without going back...
TEST(TestWorld, ATestMayLeaveItsRemovedRootCurrent) {
    std::string error;
    const std::string own = qorv::MachineMakeTempRoot(&error);
    ASSERT_FALSE(own.empty()) << error;
    EXPECT_EQ(qorv::MachineRoot(), own);
    std::error_code ec;
    std::filesystem::remove_all(own, ec);
}

// ...and the next test is back in the program's root all the same.
TEST(TestWorld, TheNextTestIsBackInTheProgramRoot) {
    const std::string root = qorv::MachineRoot();
    EXPECT_EQ(root.rfind(std::filesystem::temp_directory_path().string() + "/qorv-test-", 0), 0u)
        << root;
}

} // namespace
