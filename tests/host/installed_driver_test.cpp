// A machine root set up by install outlives the build that installed it: the driver's modules
// are copied into the root's driver folder, as an installer copies them. A command that meets
// a driver file that is gone names it and tells how to repair it.
#include "tests/support/host_fixture.h"

#include <filesystem>
#include <string>
#include <strings.h>

namespace {

class InstalledDriver : public HostWorld {
  protected:
    void SetUp() override {
        HostWorld::SetUp();
        std::string out;
        ASSERT_EQ(Host("--admin install QK7700 P", &out), 0) << out;
        driverDir = root + "/c/Windows/System32/spool/drivers/x64/3";
    }
    std::string Module(const char* name) const {
        for (const auto& e : std::filesystem::directory_iterator(driverDir))
            if (strcasecmp(e.path().filename().c_str(), name) == 0)
                return e.path().string();
        return driverDir + "/" + name;
    }
    std::string driverDir;
};

TEST_F(InstalledDriver, ModulesAreCopiesOfTheBuiltOnes) {
    for (const char* module : {"qorvgr.dll", "qorvui.dll", "qorvexc.dll"}) {
        SCOPED_TRACE(module);
        const std::filesystem::path path = Module(module);
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        ASSERT_TRUE(std::filesystem::is_regular_file(path));
        std::string built = module;
        built.replace(built.size() - 4, 4, ".so");
        EXPECT_EQ(FileBytes(path), FileBytes(TestBinDir() + "/" + built));
    }
}

TEST_F(InstalledDriver, AModuleThatIsGoneIsNamedWithItsRepair) {
    // The root of an earlier host, whose modules were links into a build folder since removed.
    const std::string gone = root + "/removed-build/qorvgr.so";
    std::filesystem::remove(Module("qorvgr.dll"));
    std::filesystem::create_symlink(gone, driverDir + "/qorvgr.dll");
    const std::string named =
        "the driver file C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qorvgr.dll of printer "
        "'P' is missing or leads to a file that is gone (No such file or directory); install "
        "the driver again: qorvhost --admin install QK7700 'P'\n";
    std::string out;
    EXPECT_EQ(Host("print P --blank 1 -o '" + root + "/job.qorv'", &out), 1) << out;
    EXPECT_EQ(out, "qorvhost print: " + named);
    out.clear();
    EXPECT_FALSE(std::filesystem::exists(root + "/job.qorv"));
    EXPECT_EQ(Host("caps P", &out), 1) << out;
    EXPECT_EQ(out, "qorvhost caps: " + named);
    // The repair it names works.
    ASSERT_EQ(Host("--admin install QK7700 P", &out), 0) << out;
    EXPECT_EQ(Host("print P --blank 1 -o '" + root + "/job.qorv'", &out), 0) << out;
    EXPECT_EQ(Host("caps P", &out), 0) << out;
}

TEST_F(InstalledDriver, CapsWithNoPapersIsAnError) {
    // An interface library that loads but is no driver answers nothing.
    std::filesystem::remove(Module("qorvui.dll"));
    std::filesystem::copy_file(Module("QK770d64.dll"), driverDir + "/qorvui.dll");
    std::string out;
    EXPECT_EQ(Host("caps P", &out), 1) << out;
    EXPECT_NE(out.find("qorvhost caps: printer 'P' answers no papers"), std::string::npos) << out;
}

} // namespace
