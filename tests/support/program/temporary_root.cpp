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

    const std::string& Root() const { return root_; }

  private:
    std::string root_;
};

// A test that removed the root it moved to leaves the program's root current again, so no
// later test works in (and brings back) a root that is gone. A root that is still there stays:
// a suite may keep one for all its tests.
class BackToProgramRoot : public ::testing::EmptyTestEventListener {
  public:
    explicit BackToProgramRoot(const ProgramRoot* program) : program_(program) {}
    void OnTestEnd(const ::testing::TestInfo&) override {
        const char* current = std::getenv("QORV_MACHINE_ROOT");
        std::error_code ec;
        if (program_->Root().empty() || !current || program_->Root() == current ||
            std::filesystem::is_directory(current, ec))
            return;
        ::setenv("QORV_MACHINE_ROOT", program_->Root().c_str(), 1);
        qorv::MachineResetRoot();
    }

  private:
    const ProgramRoot* program_;
};

ProgramRoot* const programRoot = [] {
    auto* root = new ProgramRoot;
    ::testing::AddGlobalTestEnvironment(root);
    ::testing::UnitTest::GetInstance()->listeners().Append(new BackToProgramRoot(root));
    return root;
}();

} // namespace
