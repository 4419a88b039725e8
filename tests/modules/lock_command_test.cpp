// qorvhost lock: only an administrator locks, a locked setting is marked by `options` and
// refused by `set`, and --clear lifts the locks.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"

namespace {

class LockCommand : public HostWorld {
  protected:
    int Run(const std::string& args, std::string* out) {
        return Host(args + " '" + qorv::MachineUtf8(printerName) + "'", out);
    }
    int Run(const std::string& command, const std::string& rest, std::string* out) {
        return Host(command + " '" + qorv::MachineUtf8(printerName) + "' " + rest, out);
    }
};

TEST_F(LockCommand, APlainUserIsRefusedAndNothingIsLocked) {
    std::string out;
    EXPECT_EQ(Run("lock", "rdmMediaType=DMMEDIA_THICK1", &out), 1);
    EXPECT_NE(out.find("only an administrator can lock"), std::string::npos) << out;
    ASSERT_EQ(Run("options", &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmMediaType/").find("[locked]"), std::string::npos) << out;
}

TEST_F(LockCommand, ALockedSettingIsShownAndCannotBeSetUntilTheLockIsLifted) {
    std::string out;
    ASSERT_EQ(Run("--admin lock", "rdmMediaType=DMMEDIA_THICK1", &out), 0) << out;
    ASSERT_EQ(Run("options", &out), 0) << out;
    const std::string media = Line(out, "KMD_rdmMediaType/");
    EXPECT_NE(media.find("[locked]"), std::string::npos) << media;
    EXPECT_NE(media.find("*DMMEDIA_THICK1"), std::string::npos) << media;

    // Neither a stored change nor one job's change passes the lock.
    for (const std::string& change :
         {std::string("--admin set '%p' rdmMediaType=DMMEDIA_THIN"),
          "print '%p' --blank 1 -o '" + root + "/job.qorv' --set rdmMediaType=DMMEDIA_THIN"}) {
        SCOPED_TRACE(change);
        std::string args = change;
        args.replace(args.find("'%p'"), 4, "'" + qorv::MachineUtf8(printerName) + "'");
        EXPECT_EQ(Host(args, &out), 2);
        EXPECT_NE(out.find("rdmMediaType is locked by the administrator; nothing changed"),
                  std::string::npos)
            << out;
    }
    EXPECT_EQ(Run("lock", "--clear", &out), 1) << out; // a plain user lifts nothing

    ASSERT_EQ(Run("--admin lock", "--clear", &out), 0) << out;
    EXPECT_EQ(Run("--admin set", "rdmMediaType=DMMEDIA_THIN", &out), 0) << out;
    // Only lockable settings are taken.
    EXPECT_EQ(Run("--admin lock", "dmCopies=3", &out), 2);
    EXPECT_NE(out.find("dmCopies cannot be locked"), std::string::npos) << out;
}

// A colour lock only where the sheets offer one: the monochrome model's limitation dialog has no
// colour box, yet `lock` locked its colour (exit 0, the lock bit stored).
TEST_F(LockCommand, OnlyAModelWhoseSheetsOfferAColourLockTakesOne) {
    std::string out;
    ASSERT_EQ(Host("--admin install QK7600 Mono", &out), 0) << out;
    const struct {
        std::string printer;
        int code;
    } cases[] = {{"'" + qorv::MachineUtf8(printerName) + "'", 0}, {"Mono", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        const auto before = Stored();
        out.clear();
        EXPECT_EQ(Host("--admin lock " + c.printer + " dmColor=DMCOLOR_MONOCHROME", &out), c.code)
            << out;
        if (c.code == 0)
            continue;
        EXPECT_EQ(out, "qorvhost lock: dmColor cannot be locked on this model (its limitation "
                       "dialog offers no such lock); nothing changed\n");
        EXPECT_TRUE(Stored() == before);
    }
}

} // namespace
