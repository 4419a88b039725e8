// The print method given for one job reaches the job's header, for every method the QK7700
// offers, and the printer's stored settings keep their own.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"

#include <string>

namespace {

class PrintMethod : public HostWorld {
  protected:
    std::string Printer() const { return "'" + qorv::MachineUtf8(printerName) + "'"; }
};

TEST_F(PrintMethod, EachMethodGivenForAJobReachesItsHeader) {
    struct Case {
        const char* method;
        const char* jobType;
    } const cases[] = {
        {"IDS_PRINTTYPE_NORMAL", "NORMAL"}, {"IDS_PRINTTYPE_SECURITY", "LOCKED"},
        {"IDS_PRINTTYPE_PROOF", "SAMPLE"},  {"IDS_PRINTTYPE_HOLD", "HOLD"},
        {"IDS_PRINTTYPE_STORED", "STORED"},
    };
    const std::string job = root + "/job.qorv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        std::string out;
        ASSERT_EQ(Host("print " + Printer() + " --blank 1 -o '" + job + "' --set rdmPrnMethod=" +
                           c.method,
                       &out),
                  0)
            << out;
        out.clear();
        ASSERT_EQ(Host("decode '" + job + "'", &out), 0) << out;
        EXPECT_NE(out.find(std::string("@PJL SET JOBTYPE = ") + c.jobType + " "),
                  std::string::npos)
            << out;
    }
    // The job's method was the job's only.
    std::string out;
    ASSERT_EQ(Host("options " + Printer(), &out), 0) << out;
    EXPECT_NE(Line(out, "KMD_rdmPrnMethod").find("*IDS_PRINTTYPE_NORMAL"), std::string::npos)
        << out;
}

} // namespace
