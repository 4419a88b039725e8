// A locked print keeps what it needs: the checks the sheet's OK runs on the print type (a user
// ID, a password of four digits or more, a stored print's owner) refuse `set`, `print --set`
// and a loaded file alike, whatever order the values come in; a bundle export and import keeps
// the printer's password, which is never shown.
#include "tests/support/host_fixture.h"

#include <string>

namespace {

class LockedPrint : public HostWorld {
  protected:
    void SetUp() override {
        HostWorld::SetUp();
        std::string out;
        ASSERT_EQ(Host("--admin install QK7700 P", &out), 0) << out;
    }
    std::string Run(const std::string& args, int* exit) {
        std::string out;
        *exit = Host(args, &out);
        return out;
    }
    std::string JobRecords() {
        int exit = 0;
        const std::string out = Run("print P --blank 1 -o '" + root + "/job.qorv'", &exit);
        EXPECT_EQ(exit, 0) << out;
        const std::string records = Run("decode '" + root + "/job.qorv'", &exit);
        EXPECT_EQ(exit, 0) << records;
        return records;
    }
};

TEST_F(LockedPrint, WhatTheSheetsOkRefusesIsRefusedEverywhere) {
    const std::string noUser = "Enter a user ID for the locked print (the sheet's OK refuses "
                               "these settings)";
    const std::string shortPassword = "Enter a password of four to eight digits for the locked "
                                      "print (the sheet's OK refuses these settings)";
    const struct {
        const char* settings;
        std::string why;
    } cases[] = {
        {"rdmPrnMethod=IDS_PRINTTYPE_SECURITY", noUser},
        {"rdmPrnMethod=IDS_PRINTTYPE_SECURITY rdmJOBPassword=1234", noUser},
        {"rdmPrnMethod=IDS_PRINTTYPE_SECURITY rdmUserID=bob", shortPassword},
        {"rdmUserID=bob rdmJOBPassword=12 rdmPrnMethod=IDS_PRINTTYPE_SECURITY", shortPassword},
        {"rdmPrnMethod=IDS_PRINTTYPE_STORED",
         "Enter the owner of the stored document (the sheet's OK refuses these settings)"},
    };
    const auto stored = Stored();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        int exit = 0;
        std::string out = Run(std::string("--admin set P ") + c.settings, &exit);
        EXPECT_EQ(exit, 2) << out;
        EXPECT_NE(out.find("qorvhost set: " + c.why + "; nothing changed\n"), std::string::npos)
            << out;
        // The same values for one job: each KEY=VALUE after its own --set.
        std::string job = std::string(" --set ") + c.settings;
        for (size_t at = 0; (at = job.find(' ', at + 7)) != std::string::npos;)
            job.replace(at, 1, " --set ");
        out = Run("print P --blank 1 -o '" + root + "/job.qorv'" + job, &exit);
        EXPECT_EQ(exit, 2) << out;
        EXPECT_NE(out.find("qorvhost print: " + c.why + "; nothing was printed\n"),
                  std::string::npos)
            << out;
    }
    EXPECT_EQ(Stored(), stored);
}

TEST_F(LockedPrint, APasswordStoredOnceStaysThroughOtherChangesAndABundle) {
    int exit = 0;
    std::string out = Run("--admin set P rdmPrnMethod=IDS_PRINTTYPE_SECURITY rdmUserID=bob "
                          "rdmJOBPassword=4711",
                          &exit);
    ASSERT_EQ(exit, 0) << out;
    EXPECT_EQ(out.find("4711"), std::string::npos) << out;
    // Checked once: later changes of other settings need not give it again.
    out = Run("--admin set P dmCopies=2", &exit);
    ASSERT_EQ(exit, 0) << out;
    out = Run("bundle P export 'C:\\exp'", &exit);
    ASSERT_EQ(exit, 0) << out;
    out = Run("--admin bundle P import 'C:\\exp\\settings.rst'", &exit);
    ASSERT_EQ(exit, 0) << out;
    out = Run("options P", &exit);
    EXPECT_EQ(Line(out, "KMD_rdmJOBPassword/"), "KMD_rdmJOBPassword/String: ********");
    EXPECT_EQ(out.find("4711"), std::string::npos);
    const std::string records = JobRecords();
    EXPECT_NE(records.find("@PJL SET JOBTYPE = LOCKED "), std::string::npos) << records;
    EXPECT_NE(records.find("@PJL SET JOBPASSWORD = ******** "), std::string::npos) << records;
    // The job's header carries the password itself.
    EXPECT_NE(FileBytes(root + "/job.qorv").find("JOBPASSWORD = 4711 \r\n"), std::string::npos);
}

} // namespace
