// Every command that reads a printer's stored settings, changes them and writes them back holds
// the one settings lock for the whole of it, so that a change another process stores meanwhile
// is never undone.
#include "common/settings/process_services.h"
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"
#include "win/windows.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace {

class SettingsLock : public HostWorld {
  protected:
    std::string Printer() const { return "'" + qorv::MachineUtf8(printerName) + "'"; }
};

// Holds the settings lock from another thread while it lives, as a command of another process
// in the middle of its change does.
class LockHolder {
  public:
    LockHolder() {
        thread_ = std::thread([this] {
            HANDLE m = CreateMutexW(nullptr, TRUE, kSessionMutexName);
            held_.set_value();
            done_.get_future().wait();
            ReleaseMutex(m);
            CloseHandle(m);
        });
        held_.get_future().wait();
    }
    ~LockHolder() {
        done_.set_value();
        thread_.join();
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

  private:
    std::promise<void> held_, done_;
    std::thread thread_;
};

TEST_F(SettingsLock, EveryWriterWaitsForTheLockAndChangesNothingWithoutIt) {
    std::string out;
    const std::string file = "'" + root + "/mine.rst'";
    ASSERT_EQ(Host("export " + Printer() + " " + file, &out), 0) << out;
    ASSERT_EQ(Host("--admin set " + Printer() + " dmCopies=55", &out), 0) << out;
    // The sheets' script: OK, which stores what the sheet shows.
    std::ofstream(root + "/ok.txt") << "ok\n";
    auto before = Stored();
    {
        LockHolder holder;
        ::setenv("QORV_HOST_LOCK_WAIT", "0", 1);
        for (const std::string& args : {
                 "set " + Printer() + " dmCopies=9",
                 "lock " + Printer() + " rdmMediaType=DMMEDIA_THICK1",
                 "import " + Printer() + " " + file,
                 "acquire " + Printer(),
                 "presets " + Printer() + " load 0",
                 "presets " + Printer() + " save Mine",
                 "bundle " + Printer() + " import 'C:\\mine.rst'",
                 "upgrade " + Printer(),
                 "properties " + Printer() + " --defaults --script '" + root + "/ok.txt'",
                 "properties " + Printer() + " --device --script '" + root + "/ok.txt'",
                 "docprops " + Printer(),
             }) {
            SCOPED_TRACE(args);
            out.clear();
            EXPECT_EQ(Host("--admin " + args, &out), 1) << out;
            EXPECT_NE(out.find("held by another program"), std::string::npos) << out;
        }
        ::unsetenv("QORV_HOST_LOCK_WAIT");
    }
    // What the holder's own mutex leaves in the state folder aside, nothing changed.
    auto after = Stored();
    std::erase_if(after,
                  [](const auto& e) { return e.first.find("/state/mutex/") != e.first.npos; });
    std::erase_if(before,
                  [](const auto& e) { return e.first.find("/state/mutex/") != e.first.npos; });
    EXPECT_TRUE(after == before) << "a command changed the settings without the lock";
    // Once the lock is free the upgrade converts the stored settings and keeps their values.
    out.clear();
    ASSERT_EQ(Host("--admin upgrade " + Printer(), &out), 0) << out;
    EXPECT_NE(out.find("DrvConvertDevMode 1: done"), std::string::npos) << out;
    out.clear();
    ASSERT_EQ(Host("devmode " + Printer(), &out), 0) << out;
    EXPECT_NE(Line(out, "dmCopies").find(" 55"), std::string::npos) << out;
}

} // namespace
