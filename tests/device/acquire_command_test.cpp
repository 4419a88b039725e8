// qorvhost acquire: a simulated device put on the printer's port, the settings that follow it
// shown and kept for the next commands; a device that does not answer changes nothing.
#include "tests/support/host_fixture.h"

#include <fstream>

namespace {

class AcquireCommandTest : public HostWorld {};

TEST_F(AcquireCommandTest, SettingsFollowTheDeviceAndStay) {
    const std::string device = TestSourceDir() + "/examples/qk7700-device.ini";
    std::string out;
    ASSERT_EQ(Host("--admin acquire 'ZOPRA QK7700 QORV' '" + device + "'", &out), 0) << out;
    EXPECT_EQ(Line(out, "rdmSourceOptionTypeBank"), "rdmSourceOptionTypeBank: 0 -> 1");
    EXPECT_EQ(Line(out, "rdmPrinterMemory"),
              "rdmPrinterMemory: RDMMEMORY_1024MB -> RDMMEMORY_2048MB");
    EXPECT_EQ(Line(out, "rdmSystemVersion"), "rdmSystemVersion: \"\" -> \"V3.05\"");
    EXPECT_EQ(Line(out, "rdmBiDirect"), "rdmBiDirect: 0 -> 1");
    EXPECT_EQ(Line(out, "rdmTray3Paper"), "rdmTray3Paper: DMPAPER_A4 -> DMPAPER_A3");
    EXPECT_EQ(Line(out, "rdmTray3Media"), "rdmTray3Media: DMMEDIA_PLAIN -> DMMEDIA_THICK1");
    EXPECT_EQ(Line(out, "rdmMPDefTray"), "rdmMPDefTray: 0 -> DMBIN_TRAY2");
    // The default trays without names of their own are named as paper sources, not numbered.
    EXPECT_EQ(Line(out, "rdmChapterDefTray1"), "rdmChapterDefTray1: 0 -> DMBIN_TRAY1");
    EXPECT_EQ(Line(out, "rdmReverseCoverDefTray"), "rdmReverseCoverDefTray: 0 -> DMBIN_TRAY1");

    out.clear();
    ASSERT_EQ(Host("options 'ZOPRA QK7700 QORV'", &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmSourceOptionTypeBank/"),
              "KMD_rdmSourceOptionTypeBank/Boolean: *True False");
    EXPECT_EQ(Line(out, "KMD_rdmTray4Paper/"),
              "KMD_rdmTray4Paper/PickOne: DMPAPER_A3 DMPAPER_A4 DMPAPER_A5 DMPAPER_B4 DMPAPER_B5 "
              "*DMPAPER_LETTER DMPAPER_LEGAL DMPAPER_TABLOID DMPAPER_STATEMENT DMPAPER_EXECUTIVE "
              "DMPAPER_FOLIO DMPAPER_P16K");
    EXPECT_EQ(Line(out, "KMD_rdmPrinterMemory/"),
              "KMD_rdmPrinterMemory/PickOne: RDMMEMORY_512MB RDMMEMORY_1024MB *RDMMEMORY_2048MB");

    // The same device again: the stored settings stay, the default trays among them; only
    // what no store keeps (the state of the device data and the version texts) is new to the
    // context.
    out.clear();
    ASSERT_EQ(Host("--admin acquire 'ZOPRA QK7700 QORV'", &out), 0) << out;
    EXPECT_EQ(Line(out, "acquired"),
              "acquired the configuration of ZOPRA QK7700 QORV from its device: 4 settings "
              "changed");

    // A device reporting another model is refused and the settings stay.
    const std::string other = root + "/other.ini";
    std::ofstream(other) << "[Device]\nModel=ZOPRA QK7600\nOptions=1\nMemory=524288\n";
    EXPECT_EQ(Host("--admin acquire 'ZOPRA QK7700 QORV' '" + other + "'", &out), 1) << out;
    EXPECT_NE(out.find("did not answer, or reported a model this driver does not accept"),
              std::string::npos)
        << out;
    out.clear();
    ASSERT_EQ(Host("options 'ZOPRA QK7700 QORV'", &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmSourceOptionTypeBank/"),
              "KMD_rdmSourceOptionTypeBank/Boolean: *True False");

    EXPECT_EQ(Host("--admin acquire 'ZOPRA QK7700 QORV' /nonexistent.ini", &out), 1);
    EXPECT_EQ(Host("acquire", &out), 2);
}

} // namespace
