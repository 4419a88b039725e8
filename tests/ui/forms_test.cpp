// The document check: the job's paper resolved to one of the spooler's forms and written back
// into its device mode, and DevQueryPrintEx as the spooler calls it.
#include "tests/ui/ui_world.h"

#include "ui64/framework/forms.h"
#include "ui64/framework/library.h"

#include <cstring>

namespace {

// Feeds hand-built device modes to FormResolveJobForm and reads back three things: the result
// code, the device mode and the ResolvedForm. Result 0 means a spooler form matched, 1 means the
// paper has a size but no form, and 2 means no paper could be resolved. The last test takes the
// same check through the export of the loaded library, where the answer is only TRUE or FALSE.
// SetUp installs the core builds after the base world is up, and each test opens and closes its
// own printer handle.
class FormsTest : public UiWorld {
  protected:
    void SetUp() override {
        UiWorld::SetUp();
        UiInstallCoreBuilds();
    }
};

// Paper sizes are in tenths of a millimetre, so A4 is 2100 x 2970. The structure starts zeroed, so
// a name shorter than CCHFORMNAME stays terminated; one that fills the field does not.
DEVMODEW Devmode(DWORD fields, SHORT paper, SHORT width, SHORT length, const char16_t* form) {
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = fields;
    dm.dmPaperSize = paper;
    dm.dmPaperWidth = width;
    dm.dmPaperLength = length;
    for (int i = 0; form && form[i] && i < CCHFORMNAME; ++i)
        dm.dmFormName[i] = form[i];
    return dm;
}

TEST_F(FormsTest, JobPaperResolvesToASpoolerForm) {
    constexpr DWORD kSize = DM_PAPERWIDTH | DM_PAPERLENGTH;
    struct Case {
        const char* name;
        DEVMODEW in;
        int result;
        SHORT paper;          // afterwards, when a form matched
        const char16_t* form; // afterwards, when a form matched
    };
    // The size cases bracket the tolerance: 2109 x 2961 is 0.9 mm off on each side and still
    // matches A4, while a width of 2111 is 1.1 mm off and does not.
    const Case cases[] = {
        {"A4 by its size", Devmode(kSize, 0, 2100, 2970, nullptr), 0, DMPAPER_A4, u"A4"},
        {"A4 within a millimetre", Devmode(kSize, 0, 2109, 2961, nullptr), 0, DMPAPER_A4, u"A4"},
        {"a size of no form", Devmode(kSize, 0, 1234, 1234, nullptr), 1, 0, nullptr},
        {"A4 a hundredth too far", Devmode(kSize, 0, 2111, 2970, nullptr), 1, 0, nullptr},
        {"paper number", Devmode(DM_PAPERSIZE, DMPAPER_A4, 0, 0, nullptr), 0, DMPAPER_A4, u"A4"},
        {"paper number 0", Devmode(DM_PAPERSIZE, 0, 0, 0, nullptr), 2, 0, nullptr},
        {"form name", Devmode(DM_FORMNAME, 0, 0, 0, u"Letter"), 0, DMPAPER_LETTER, u"Letter"},
        {"unknown form name", Devmode(DM_FORMNAME, 0, 0, 0, u"Nonesuch"), 2, 0, nullptr},
        {"nothing to resolve", Devmode(DM_ORIENTATION, 0, 0, 0, nullptr), 2, 0, nullptr},
    };
    HANDLE printer = OpenTestPrinter();
    for (const Case& c : cases) {
        DEVMODEW dm = c.in;
        ResolvedForm form{};
        EXPECT_EQ(FormResolveJobForm(printer, &dm, &form), c.result) << c.name;
        if (c.result != 0) {
            // Without a match the job's device mode must stay byte for byte as it came.
            EXPECT_EQ(std::memcmp(&dm, &c.in, sizeof(dm)), 0) << c.name;
            continue;
        }
        EXPECT_EQ(dm.dmPaperSize, c.paper) << c.name;
        EXPECT_EQ(std::u16string(dm.dmFormName), c.form) << c.name;
        EXPECT_EQ(std::u16string(form.form.pName), c.form) << c.name;
        // The form name is flagged as valid even where the job gave only a size or a paper number.
        EXPECT_NE(dm.dmFields & DM_FORMNAME, 0u) << c.name;
    }
    // A custom size without a form is described by the resolved form.
    DEVMODEW dm = Devmode(kSize, 0, 1234, 1000, nullptr);
    ResolvedForm form{};
    ASSERT_EQ(FormResolveJobForm(printer, &dm, &form), 1);
    // Forms measure in thousandths of a millimetre: 1234 tenths become 123400.
    EXPECT_EQ(form.form.Size.cx, 123400);
    EXPECT_EQ(form.form.ImageableArea.bottom, 100000);
    ClosePrinter(printer);
}

TEST_F(FormsTest, FormNameFillingItsFieldIsReadWithinIt) {
    HANDLE printer = OpenTestPrinter();
    DEVMODEW dm = Devmode(DM_FORMNAME, 0, 0, 0, nullptr);
    std::fill(std::begin(dm.dmFormName), std::end(dm.dmFormName), u'A'); // no terminator
    ResolvedForm form{};
    EXPECT_EQ(FormResolveJobForm(printer, &dm, &form), 2);
    // A device mode whose public part ends before the form name is not touched.
    DEVMODEW small = Devmode(DM_PAPERSIZE, DMPAPER_A4, 0, 0, nullptr);
    // 100 bytes still cover dmPaperSize but end before dmFormName, so even a valid A4 number gives
    // 2.
    small.dmSize = 100;
    EXPECT_EQ(FormResolveJobForm(printer, &small, &form), 2);
    EXPECT_EQ(small.dmFormName[0], 0);
    ClosePrinter(printer);
}

TEST_F(FormsTest, DevQueryPrintExThroughTheLibrary) {
    HMODULE module = LoadLibraryW(ConfigFile().c_str());
    ASSERT_NE(module, nullptr);
    auto check = reinterpret_cast<DevQueryPrintExFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DevQueryPrintEx")));
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check(nullptr));
    HANDLE printer = OpenTestPrinter();
    DEVQUERYPRINT_INFO info{sizeof(info), 1, printer, nullptr, nullptr, 0, 0};
    // With no device mode there is nothing to check, and the job may print.
    EXPECT_TRUE(check(&info));
    std::vector<BYTE> job = InstallDriverDefault();
    auto* dm = reinterpret_cast<DEVMODEW*>(job.data());
    dm->dmFields = (dm->dmFields & ~DM_PAPERSIZE) | DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm->dmPaperWidth = 2100;
    dm->dmPaperLength = 2970;
    // Emptied so that the "A4" expected below can only come from the check.
    std::memset(dm->dmFormName, 0, sizeof(dm->dmFormName));
    info.pDevMode = dm;
    EXPECT_TRUE(check(&info));
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(std::u16string(dm->dmFormName), u"A4");
    EXPECT_EQ(info.cchNeeded, 0u);
    ClosePrinter(printer);
    // `check` points into the module, so the library is freed after its last call.
    FreeLibrary(module);
}

} // namespace
