// The door to the machine root: while a folder of the root, or the folder that holds the root, is
// swapped for a link out of it again and again, every write goes beneath the root or fails, and
// no module is loaded from outside it.
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "tests/support/test_world.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Swaps `folder` for a link to `outside` and back until stopped, each way for a moment: long
// enough for calls to pass in either state, short enough for a swap in the middle of many.
class Swapper {
  public:
    Swapper(fs::path folder, fs::path outside)
        : folder_(std::move(folder)), outside_(std::move(outside)), thread_([this] {
              const fs::path kept = folder_.string() + ".kept";
              while (!stop_) {
                  if (::rename(folder_.c_str(), kept.c_str()) != 0)
                      continue;
                  ::symlink(outside_.c_str(), folder_.c_str());
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
                  ::unlink(folder_.c_str());
                  ::rename(kept.c_str(), folder_.c_str());
                  ++swaps_;
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          }) {}
    ~Swapper() { Stop(); }
    int Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return swaps_;
    }

  private:
    fs::path folder_, outside_;
    std::atomic<bool> stop_{false};
    std::atomic<int> swaps_{0};
    std::thread thread_;
};

// Whether the process maps a file of `dir` (a module loaded from it).
bool Maps(const std::string& dir) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(dir) != std::string::npos)
            return true;
    return false;
}

// Runs `step` again and again for half a second.
template <class Step> void RunFor(Step step) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end)
        step();
}

class DoorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qorv::env::Reset();
        SetEnvironmentVariableW(u"TESTMOD_ATTACH", u"0");
        root = std::getenv("QORV_MACHINE_ROOT");
        outside = root.string() + "-outside";
        fs::remove_all(outside);
        fs::create_directories(outside);
    }
    void TearDown() override {
        fs::remove_all(outside);
        qorv::env::Reset();
    }
    fs::path root, outside;
};

TEST_F(DoorTest, AFolderSwappedForALinkLeadsNoWriteAndNoLoadOut) {
    // The folder and its copy outside, a module in each.
    const fs::path folder = root / "c/Swapped";
    fs::create_directories(folder);
    const fs::path module = fs::path(TestBinDir()) / "testmod.so";
    fs::copy_file(module, folder / "TestMod.dll");
    fs::copy_file(module, outside / "TestMod.dll");
    std::ofstream(outside / "x.ini") << "[s]\nk=outside\n";
    std::ofstream(root / "c/source.txt") << "source";
    const std::string before = TreeSnapshot(outside.string());

    Swapper swapper(folder, outside);
    bool loadedOutside = false;
    int written = 0, loaded = 0;
    RunFor([&] {
        written += WritePrivateProfileStringW(u"s", u"k", u"inside", u"C:\\Swapped\\x.ini") ? 1 : 0;
        CopyFileW(u"C:\\source.txt", u"C:\\Swapped\\copy.txt", FALSE);
        HANDLE file = CreateFileW(u"C:\\Swapped\\new.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, "inside", 6, &written, nullptr);
            CloseHandle(file);
        }
        if (HMODULE m = LoadLibraryW(u"C:\\Swapped\\TestMod.dll")) {
            loadedOutside = loadedOutside || Maps(outside.string());
            FreeLibrary(m);
            ++loaded;
        }
    });
    EXPECT_GT(swapper.Stop(), 0);
    EXPECT_GT(written, 0);
    EXPECT_GT(loaded, 0);
    EXPECT_FALSE(loadedOutside) << "a module was loaded from outside the root";
    EXPECT_EQ(TreeSnapshot(outside.string()), before) << "a write went outside the root";
}

// The root is held open from the moment it is set: the folder that holds it swapped for a link
// to a copy of the machine leads no write there.
TEST_F(DoorTest, TheFolderOfTheRootSwappedForALinkLeadsNoWriteOut) {
    const fs::path holder = outside / "holder";
    const fs::path decoy = outside / "decoy";
    std::string error;
    ASSERT_TRUE(qorv::MachineUseRoot((holder / "root").string(), &error)) << error;
    fs::create_directories(decoy / "root");
    fs::copy(holder / "root", decoy / "root", fs::copy_options::recursive);
    const std::string before = TreeSnapshot(decoy.string());

    Swapper swapper(holder, decoy);
    int written = 0;
    RunFor([&] {
        written +=
            WritePrivateProfileStringW(u"s", u"k", u"inside", u"C:\\Users\\User\\x.ini") ? 1 : 0;
        CopyFileW(u"C:\\Users\\User\\x.ini", u"C:\\Users\\User\\y.ini", FALSE);
    });
    swapper.Stop();
    EXPECT_GT(written, 0);
    EXPECT_EQ(TreeSnapshot(decoy.string()), before) << "a write went to the swapped-in folder";
    WCHAR value[16] = {};
    GetPrivateProfileStringW(u"s", u"k", u"", value, 16, u"C:\\Users\\User\\x.ini");
    EXPECT_EQ(std::u16string(value), u"inside");
    ASSERT_TRUE(qorv::MachineUseRoot(root.string(), &error)) << error;
}

} // namespace
