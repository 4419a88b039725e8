// What a plain user may do with qorvhost and what only an administrator (--admin) may: a command
// that changes a printer for every user is refused with one message and changes nothing; what
// only reads the printer or keeps the user's own settings stays open.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"
#include "win/winini.h"

#include <string>

namespace {

class AdministratorCommands : public HostWorld {
  protected:
    std::string Printer() const { return "'" + qorv::MachineUtf8(printerName) + "'"; }
};

TEST_F(AdministratorCommands, APlainUserIsRefusedWhatChangesThePrinterForEveryUser) {
    std::string out;
    const std::string file = "'" + root + "/mine.rst'";
    ASSERT_EQ(Host("export " + Printer() + " " + file, &out), 0) << out;
    const std::string changes = "change printer " + qorv::MachineUtf8(printerName) + " for every";
    struct Case {
        std::string args;
        std::string refused;
    } const cases[] = {
        {"install QK7600 Second", "install a printer"},
        {"remove " + Printer(), "remove printer " + qorv::MachineUtf8(printerName)},
        {"set " + Printer() + " dmCopies=3", changes},
        {"import " + Printer() + " " + file, changes},
        {"acquire " + Printer(), changes},
        {"sync " + Printer(), changes},
        {"presets " + Printer() + " load 0", changes},
        {"bundle " + Printer() + " import 'C:\\mine.rst'", changes},
        {"upgrade " + Printer(), "upgrade the driver of printer"},
        {"lock " + Printer() + " rdmMediaType=DMMEDIA_THICK1", "lock or unlock the settings"},
    };
    const auto before = Stored();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        out.clear();
        EXPECT_EQ(Host(c.args, &out), 1);
        EXPECT_NE(out.find("only an administrator can " + c.refused), std::string::npos) << out;
        EXPECT_NE(out.find("nothing changed"), std::string::npos) << out;
    }
    EXPECT_TRUE(Stored() == before) << "a refused command changed the stored state";
}

// A connection installs its server's driver when this computer lacks it, which only an
// administrator may (as Windows asks since 2021); a plain user then connects to printers it
// serves. A plain user's connection installed the driver into the driver folder.
TEST_F(AdministratorCommands, OnlyAnAdministratorInstallsAConnectionsDriver) {
    const std::string driver = HostPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
    const std::string folder = TreeSnapshot(driver);
    const auto before = Stored();
    std::string out;
    EXPECT_EQ(Host("connect '\\\\srv\\q' QK7600", &out), 1);
    EXPECT_EQ(out, "qorvhost connect: only an administrator can install the driver 'ZOPRA QK7600 "
                   "QORV' that \\\\srv\\q needs (run qorvhost --admin); nothing changed\n");
    EXPECT_TRUE(Stored() == before) << "a refused connection changed the stored state";
    EXPECT_EQ(TreeSnapshot(driver), folder);
    out.clear();
    ASSERT_EQ(Host("--admin connect '\\\\srv\\q' QK7600", &out), 0) << out;
    out.clear();
    EXPECT_EQ(Host("connect '\\\\srv\\r' QK7600", &out), 0) << out;
    EXPECT_EQ(out, "connected to \\\\srv\\r (driver 'ZOPRA QK7600 QORV')\n");
}

// Installing a printer registers its model with the maker's tools in the system folder's model
// database, from the installer INI the drivers ship.
TEST_F(AdministratorCommands, InstallRegistersTheModelForTheMakersTools) {
    std::string out;
    ASSERT_EQ(Host("--admin install QK7600 Second", &out), 0) << out;
    ASSERT_EQ(Host("--admin install QK7700 Third", &out), 0) << out;
    auto value = [&](const char16_t* model, const char16_t* key) {
        WCHAR text[64] = {};
        GetPrivateProfileStringW(model, key, u"<none>", text, 64,
                                 u"C:\\Windows\\System32\\tolvadb.ini");
        return qorv::MachineUtf8(text);
    };
    for (const char16_t* model : {u"ZOPRA QK7700", u"ZOPRA QK7600"}) {
        SCOPED_TRACE(qorv::MachineUtf8(model));
        EXPECT_EQ(value(model, u"LoadDll"), "qorvexc.dll");
        EXPECT_EQ(value(model, u"ResDll"), "QK770d64.dll");
        EXPECT_EQ(value(model, u"Version"), "9.00");
    }
}

TEST_F(AdministratorCommands, APlainUserReadsAndKeepsOwnSettingsAnAdministratorChanges) {
    std::string out;
    for (const std::string& args :
         {"options " + Printer(), "devmode " + Printer(),
          "export " + Printer() + " '" + root + "/mine.rst'", "presets " + Printer() + " save Mine",
          "print " + Printer() + " --blank 1 -o '" + root + "/job.qorv'"}) {
        SCOPED_TRACE(args);
        out.clear();
        EXPECT_EQ(Host(args, &out), 0) << out;
    }
    out.clear();
    ASSERT_EQ(Host("--admin set " + Printer() + " dmCopies=3", &out), 0) << out;
    out.clear();
    ASSERT_EQ(Host("devmode " + Printer(), &out), 0) << out;
    EXPECT_NE(Line(out, "dmCopies").find(" 3"), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(Host("--admin remove " + Printer(), &out), 0) << out;
    out.clear();
    ASSERT_EQ(Host("printers", &out), 0) << out;
    EXPECT_EQ(out.find(qorv::MachineUtf8(printerName)), std::string::npos) << out;
}

// A printer removed takes its job values with it: one added later under its name started with
// the user ID and the sealed job password the job-control plug-in still kept for the name.
TEST_F(AdministratorCommands, APrinterAddedUnderARemovedOnesNameStartsWithoutItsJobValues) {
    const char* const keys[] = {"KMD_rdmUserID/", "KMD_rdmJOBPassword/"};
    std::string fresh, out;
    ASSERT_EQ(Host("--admin install QK7700 Again", &out), 0) << out;
    ASSERT_EQ(Host("options Again", &fresh), 0) << fresh;
    ASSERT_EQ(Host("--admin set Again rdmUserID=ann rdmJOBPassword=1234", &out), 0) << out;
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "removed and added again" : "set");
        if (again) {
            ASSERT_EQ(Host("--admin remove Again", &out), 0) << out;
            ASSERT_EQ(Host("--admin install QK7700 Again", &out), 0) << out;
        }
        out.clear();
        ASSERT_EQ(Host("options Again", &out), 0) << out;
        for (const char* key : keys)
            EXPECT_EQ(Line(out, key) == Line(fresh, key), again) << Line(out, key);
    }
}

} // namespace
