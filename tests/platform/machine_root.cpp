// Every run of this suite works in its own temporary machine root, removed at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TemporaryRoot : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qorv-platform-XXXXXX").string();
        if (char* dir = ::mkdtemp(pattern.data())) {
            root_ = dir;
            ::setenv("QORV_MACHINE_ROOT", dir, 1);
        }
    }
    void TearDown() override {
        std::error_code ec;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ec);
    }

  private:
    std::string root_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new TemporaryRoot);

} // namespace
