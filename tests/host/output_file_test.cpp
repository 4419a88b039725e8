// The host's output files: a regular file is replaced whole; a device or pipe named as the
// output is written to, never replaced by a file.
#include "tests/support/host_run.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// Runs the host's compile command against three kinds of output path and checks what stands there
// afterwards. Each test gets its own scratch folder, puts a FIFO or an old file in it or names the
// folder itself, and passes that path to Compile, which hands back the exit code and the printed
// text.
class OutputFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id plus test name keeps tests running at the same time out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("qorv-out-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a failed cleanup cannot fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // The text in more follows the path directly, so it must begin with a space, as " --force"
    // does.
    std::string Compile(const std::filesystem::path& output, int* exit,
                        const std::string& more = "") {
        std::string out;
        *exit = RunHost("compile " + TestSourceDir() + "/models/QK7700ZP.QDF -o " +
                            output.string() + more,
                        &out);
        return out;
    }
    std::filesystem::path dir_;
};

TEST_F(OutputFileTest, APipeStaysAPipe) {
    const auto fifo = dir_ / "image.pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader comes before the compile because opening a FIFO for writing normally blocks until
    // someone opens it for reading.
    PipeReader reader(fifo.string());
    int exit = 0;
    const std::string out = Compile(fifo, &exit);
    const std::string received = reader.Bytes();
    EXPECT_EQ(exit, 0) << out;
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_GT(received.size(), 15952u); // at least the image header
}

TEST_F(OutputFileTest, ARegularFileIsReplacedAndNothingIsLeftBeside) {
    const auto file = dir_ / "image.bcs";
    std::ofstream(file) << "old";
    int exit = 0;
    const std::string out = Compile(file, &exit, " --force"); // "old" is no image
    ASSERT_EQ(exit, 0) << out;
    EXPECT_GT(std::filesystem::file_size(file), 15952u);
    // One entry means only image.bcs remains; a leftover temporary file would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(OutputFileTest, AFolderIsRefused) {
    int exit = 0;
    const std::string out = Compile(dir_, &exit);
    EXPECT_EQ(exit, 1) << out;
    EXPECT_TRUE(std::filesystem::is_directory(dir_));
}

} // namespace
