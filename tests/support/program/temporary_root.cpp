// Linked into every test program: the whole run works in its own temporary machine root, so a
// test that makes no root of its own never reads or changes the user's machine.
#include "qorv/machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ProgramRoot : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qorv-test-XXXXXX").string();
        char* dir = ::mkdtemp(pattern.data());
        ASSERT_NE(dir, nullptr) << "cannot make a temporary machine root";
        root_ = dir;
        ::setenv("QORV_MACHINE_ROOT", dir, 1);
        qorv::MachineResetRoot();
    }
    void TearDown() override {
        std::error_code ec;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ec);
    }

  private:
    std::string root_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new ProgramRoot);

} // namespace
