// The print method given for one job reaches the job's header, for every method the QK7700
// offers, on a printer installed as a user installs it (whose settings INI keeps the stored
// method), and the printer's stored settings keep their own.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class PrintMethod : public HostWorld {
  protected:
    const std::string printer = "'Installed QK7700'";
    std::string job;

    void SetUp() override {
        HostWorld::SetUp();
        job = root + "/job.qorv";
        std::string out;
        ASSERT_EQ(Host("--admin install QK7700 " + printer, &out), 0) << out;
    }
    // Prints a blank page with the given settings: the host's output, then the job's records.
    std::string Print(const std::string& settings, std::string* records) {
        std::string out;
        EXPECT_EQ(Host("print " + printer + " --blank 1 -o '" + job + "' --set " + settings, &out),
                  0)
            << out;
        records->clear();
        EXPECT_EQ(Host("decode '" + job + "'", records), 0) << *records;
        return out;
    }
    static bool HasJobType(const std::string& records, const std::string& type) {
        return records.find("@PJL SET JOBTYPE = " + type + " ") != std::string::npos;
    }
    std::string StoredMethod() {
        std::string out;
        EXPECT_EQ(Host("options " + printer, &out), 0) << out;
        return Line(out, "KMD_rdmPrnMethod");
    }
};

TEST_F(PrintMethod, EachMethodGivenForAJobReachesItsHeader) {
    struct Case {
        const char* method;
        const char* jobType;
        const char* needs; // what the print type dialog asks of the method
    } const cases[] = {
        {"IDS_PRINTTYPE_NORMAL", "NORMAL", ""},
        {"IDS_PRINTTYPE_SECURITY", "LOCKED", " --set rdmUserID=bob --set rdmJOBPassword=1234"},
        {"IDS_PRINTTYPE_PROOF", "SAMPLE", ""},
        {"IDS_PRINTTYPE_HOLD", "HOLD", ""},
        {"IDS_PRINTTYPE_STORED", "STORED", " --set rdmOwnerName=ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        std::string records;
        Print(std::string("rdmPrnMethod=") + c.method + c.needs, &records);
        EXPECT_TRUE(HasJobType(records, c.jobType)) << records;
    }
    // The job's method was the job's only, and its copy of the settings went with it: the
    // shared folder holds the settings INI files and the copies of the built-in favourites.
    EXPECT_NE(StoredMethod().find("*IDS_PRINTTYPE_NORMAL"), std::string::npos);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(root + "/c/_qorv"))
        if (e.path().extension() != ".rsr")
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"qorvdrv.ini", "qorvuser.ini"}));
}

TEST_F(PrintMethod, AJobsMethodOverridesTheStoredOne) {
    std::string out;
    ASSERT_EQ(Host("--admin set " + printer +
                       " rdmUserID=bob rdmJOBPassword=1234 rdmPrnMethod=IDS_PRINTTYPE_SECURITY",
                   &out),
              0)
        << out;
    std::string records;
    Print("rdmPrnMethod=IDS_PRINTTYPE_PROOF", &records);
    EXPECT_TRUE(HasJobType(records, "SAMPLE")) << records;
    EXPECT_EQ(records.find("JOBPASSWORD"), std::string::npos) << records;
    // The stored method prints when the job gives none of its own.
    Print("dmCopies=2", &records);
    EXPECT_TRUE(HasJobType(records, "LOCKED")) << records;
    EXPECT_NE(records.find("@PJL SET USERNAME = \"bob\""), std::string::npos) << records;
    EXPECT_NE(StoredMethod().find("*IDS_PRINTTYPE_SECURITY"), std::string::npos);
}

// The listing of a job shows the passwords its header hands the printer as stars.
TEST_F(PrintMethod, TheListingHidesThePasswordsOfTheHeader) {
    const struct {
        const char* settings;
        const char* line;
    } cases[] = {
        {"rdmPrnMethod=IDS_PRINTTYPE_SECURITY --set rdmUserID=bob --set rdmJOBPassword=1234",
         "@PJL SET JOBPASSWORD = ******** \n"},
        {"rdmPrnMethod=IDS_PRINTTYPE_STORED --set rdmOwnerName=ann --set rdmStoredPassword=1234",
         "@PJL SET STOREDJOBPASSWORD = ******** \n"},
    };
    for (const auto& c : cases) {
        std::string records;
        Print(c.settings, &records);
        EXPECT_NE(records.find(c.line), std::string::npos) << records;
        EXPECT_EQ(records.find("= 1234"), std::string::npos) << records;
    }
}

// A password set with the printer's settings is held by the job-control plug-in, as the print
// type dialog's OK leaves it, and every later job of the printer hands it to the device.
TEST_F(PrintMethod, APasswordSetForThePrinterReachesEachJob) {
    const struct {
        const char* settings;
        const char* header; // the job's bytes, from the method's line to the password's
    } cases[] = {
        {"rdmPrnMethod=IDS_PRINTTYPE_SECURITY rdmUserID=bob rdmJOBPassword=4711",
         "@PJL SET JOBTYPE = LOCKED \r\n@PJL SET JOBPASSWORD = 4711 \r\n@PJL SET QTY = 1 \r\n"},
        {"rdmPrnMethod=IDS_PRINTTYPE_STORED rdmOwnerName=ann rdmDocumentName=plan "
         "rdmStoredPassword=20261215",
         "@PJL SET JOBTYPE = STORED \r\n@PJL SET JOBOWNER = \"ann\" \r\n"
         "@PJL SET JOBFILENAME = \"plan\" \r\n@PJL SET STOREDJOBPASSWORD = 20261215 \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        std::string out;
        ASSERT_EQ(Host("--admin set " + printer + " " + c.settings, &out), 0) << out;
        EXPECT_EQ(out.find("give it with each job"), std::string::npos) << out;
        ASSERT_EQ(Host("print " + printer + " --blank 1 -o '" + job + "'", &out), 0) << out;
        std::ifstream in(job, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NE(bytes.find(c.header), std::string::npos) << bytes.substr(0, 1200);
    }
}

TEST_F(PrintMethod, ALockedJobWithoutAUserSaysWhatIsMissing) {
    // Refused as the sheet's OK refuses it: a locked job without its user reaches no printer.
    std::string out;
    EXPECT_EQ(Host("print " + printer + " --blank 1 -o '" + job +
                       "' --set rdmPrnMethod=IDS_PRINTTYPE_SECURITY",
                   &out),
              2)
        << out;
    EXPECT_NE(out.find("alert: Enter a user ID for the locked print. "
                       "(KMD_SecurityUserIDNullMessage, string id 10004)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("qorvhost print: Enter a user ID for the locked print (the sheet's OK "
                       "refuses these settings); nothing was printed\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(std::filesystem::exists(job));
}

} // namespace
