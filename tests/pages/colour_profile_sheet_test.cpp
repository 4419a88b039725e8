// The user's colour profiles as a user meets them on a freshly installed printer: the colour
// matching page of the user's own quality set, its Add button and the profile dialog, the
// profile listed and chosen, and what OK stores; the list refuses a profile past its limit.
#include "tests/pages/sheet_world.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kColourMatchingMode = 561; // rdmColorMatchingMode in the device mode
constexpr char16_t kSettingsIni[] = u"C:\\_qorv\\qorvdrv.ini";

// Opens the colour matching page of the user's first quality set and adds a profile there.
std::string AddProfile(const std::string& name, const std::string& path) {
    return "click 2827\ntype 2823 " + name + "\ntype 2825 " + path + "\nok\n";
}
const char kToColourMatching[] = "page 1006\ncheck 2133 on\nclick 2136\npage 4010\n";

// Writes the file C:\\icc\\NAME of the machine root: the header bytes a colour profile of the
// printer has, or, for a damaged one, the same with another maker.
void WriteProfile(const std::string& root, const std::string& name, bool damaged = false) {
    std::string bytes(128, '\0');
    bytes.replace(4, 4, "QCMS");
    bytes.replace(12, 4, "prtr");
    bytes.replace(20, 4, "RGB ");
    bytes.replace(36, 4, "acsp");
    bytes.replace(48, 4, damaged ? "TOLW" : "TOLV");
    std::filesystem::create_directories(root + "/c/icc");
    std::ofstream(root + "/c/icc/" + name, std::ios::binary) << bytes;
}

std::u16string Stored(const char16_t* section, const char16_t* key) {
    WCHAR text[300] = {};
    GetPrivateProfileStringW(section, key, u"", text, 300, kSettingsIni);
    return text;
}

TEST_F(SheetTest, AProfileAddedThroughItsDialogIsListedChosenAndStored) {
    WriteProfile(root, "photo.qcm");
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    const std::string script = std::string(kToColourMatching) +
                               AddProfile("Photo", "C:\\icc\\photo.qcm") +
                               "assert 2256 Photo\nok\nok\nok\n";
    EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDOK);
    EXPECT_EQ(out[kColourMatchingMode], 204); // the first of the user's, after the built-in four
    EXPECT_EQ(Stored(u"us", u"CmmCount"), u"5");
    EXPECT_EQ(Stored(u"ColorMatching4us", u"rdmColorMatchingMode"), u"Photo");
    EXPECT_EQ(Stored(u"ColorMatching4us", u"wdmColorProfilePath"), u"C:\\icc\\photo.qcm");
}

// The Add button opens the profile dialog empty, not with the last profile the list read; its OK
// is offered only while the file named is a colour profile of the printer and the profile has a
// name, so no profile is kept without a usable file nor listed as a blank entry. Editing a
// profile keeps the same rule.
TEST_F(SheetTest, AProfileIsTakenOnlyWithAUsableFileAndAName) {
    WriteProfile(root, "proof.qcm");
    WriteProfile(root, "other.qcm", true);
    const std::string script =
        std::string(kToColourMatching) +
        "click 2827\nassert 2823 \nassert 2825 \nassert 1 disabled\n"
        "type 2823 Proof\nassert 1 disabled\n"
        "type 2825 C:\\icc\\missing.qcm\nassert 1 disabled\n"
        "type 2825 C:\\icc\\other.qcm\nassert 1 disabled\n"
        "type 2825 C:\\icc\\proof.qcm\nassert 1 enabled\n"
        "type 2823 \nassert 1 disabled\ntype 2823 Proof\nassert 1 enabled\nok\n"
        "assert 2256 Proof\nclick 2829\ntype 2825 C:\\icc\\other.qcm\nassert 1 disabled\n"
        "type 2825 C:\\icc\\proof.qcm\ntype 2823 \nassert 1 disabled\n"
        "cancel\ncancel\ncancel\n";
    RunCancelledDocumentSheet(script);
}

// A new printer lists the driver's four built-in profiles by name after the modes; a built-in
// one can be neither changed nor deleted. The user's own profile opens in the editor with its
// name and file, and Delete takes it out of the list again.
TEST_F(SheetTest, TheBuiltInProfilesAreNamedAndKeptAndTheUsersOwnAreEdited) {
    WriteProfile(root, "proof.qcm");
    const std::string script =
        std::string(kToColourMatching) +
        "select 2256 Photographs\nassert 2829 disabled\nassert 2828 disabled\n"
        "select 2256 Standard\nassert 2829 disabled\nassert 2828 disabled\n" +
        AddProfile("Proof", "C:\\icc\\proof.qcm") +
        "assert 2256 Proof\nassert 2829 enabled\nassert 2828 enabled\n"
        "click 2829\nassert 2823 Proof\nassert 2825 C:\\icc\\proof.qcm\ncancel\n"
        "click 2828\ncancel\ncancel\n";
    RunCancelledDocumentSheet(script);
    EXPECT_EQ(Stored(u"us", u"CmmCount"), u"4");
    const struct {
        const char16_t* section;
        const char16_t* name;
        const char16_t* file;
    } builtIn[] = {{u"ColorMatching0us", u"Office documents", u"crd901.qcm"},
                   {u"ColorMatching1us", u"Photographs", u"crd902.qcm"},
                   {u"ColorMatching2us", u"Text and line art", u"crd903.qcm"},
                   {u"ColorMatching3us", u"Vivid colours", u"crd90H.qcm"}};
    for (const auto& b : builtIn) {
        EXPECT_EQ(Stored(b.section, u"rdmColorMatchingMode"), b.name);
        EXPECT_EQ(Stored(b.section, u"wdmColorProfilePath"), b.file);
    }
}

// The matching list of the quality dialog offers the colour modes and the profiles the list
// holds, not every slot a profile could take.
TEST_F(SheetTest, TheQualityDialogListsTheStoredProfilesOnly) {
    RunCancelledDocumentSheet("cancel\n"); // sets up the settings INI
    const std::string show = "page 1006\ncheck 2133 on\nclick 2136\npage 1021\n"
                             "assert 2256 enabled\ncancel\ncancel\n";
    const struct {
        const char16_t* count;
        const char* entries;
    } cases[] = {{u"4", "(8 entries)"}, {u"0", "(4 entries)"}, {u"6", "(10 entries)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(qorv::MachineUtf8(c.count));
        WritePrivateProfileStringW(u"us", u"CmmCount", c.count, kSettingsIni);
        RunCancelledDocumentSheet(show);
        EXPECT_NE(output.find(std::string("[2256] ComboBox: ")), std::string::npos) << output;
        EXPECT_NE(output.find(c.entries), std::string::npos) << output;
    }
}

TEST_F(SheetTest, TheProfileListIsFullAtItsLimit) {
    // Fifteen profiles of the user's already: the sixteenth is the last one taken.
    WriteProfile(root, "last.qcm");
    WriteProfile(root, "beyond.qcm");
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    RunDocumentSheet("cancel\n", reinterpret_cast<DEVMODEW*>(out.data()),
                     reinterpret_cast<DEVMODEW*>(in.data()));
    for (int n = 0; n < 15; ++n) {
        const std::u16string section =
            u"ColorMatching" + qorv::MachineUtf16(std::to_string(n)) + u"us";
        WritePrivateProfileStringW(section.c_str(), u"rdmColorMatchingMode", u"Earlier",
                                   kSettingsIni);
    }
    WritePrivateProfileStringW(u"us", u"CmmCount", u"15", kSettingsIni);
    const std::string script = std::string(kToColourMatching) +
                               AddProfile("Last", "C:\\icc\\last.qcm") + "assert 2256 Last\n" +
                               AddProfile("Beyond", "C:\\icc\\beyond.qcm") +
                               "expect box 10079 -> ok\nok\nok\nok\n";
    EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDOK);
    EXPECT_EQ(Stored(u"us", u"CmmCount"), u"16");
    EXPECT_EQ(Stored(u"ColorMatching15us", u"rdmColorMatchingMode"), u"Last");
    EXPECT_EQ(Stored(u"ColorMatching16us", u"rdmColorMatchingMode"), u"");
}

} // namespace
