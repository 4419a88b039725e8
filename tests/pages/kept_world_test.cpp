// The sheet tests' worlds after the driver's first set-up are copies of one kept a process: a
// copy is what the set-up itself leaves, files and answer.
#include "tests/pages/sheet_world.h"

#include <filesystem>

namespace {

TEST_F(SheetTest, AKeptWorldIsWhatTheDriversSetUpLeaves) {
    const std::string fresh = KeepRoot();
    ASSERT_FALSE(fresh.empty());
    // Set up by the driver or copied, as the process met this state before or not.
    const std::vector<BYTE> first = Devmode();
    const std::string firstState = RootState(root);
    // The same state again: copied from what the first call left.
    RestoreRoot(fresh);
    const std::vector<BYTE> copied = Devmode();
    const std::string copiedState = RootState(root);
    // And the driver's own set-up from that state.
    RestoreRoot(fresh);
    const std::vector<BYTE> installed = InstallDriverDefault();
    const std::string installedState = RootState(root);
    const std::string freshState = RootState(fresh);
    std::error_code ec;
    std::filesystem::remove_all(fresh, ec);

    EXPECT_EQ(first, installed);
    EXPECT_EQ(copied, installed);
    EXPECT_TRUE(firstState == installedState);
    EXPECT_TRUE(copiedState == installedState);
    EXPECT_FALSE(installedState == freshState) << "the set-up changed nothing";
}

} // namespace
