// qorvhost set with an orientation: the stored device mode carries the paper as turned, the same
// as a settings file written from those settings does.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class SetOrientation : public HostWorld {
  protected:
    std::string Printer() const { return "'" + qorv::MachineUtf8(printerName) + "'"; }
    // The number after a field name in "name   N" (device mode listing) or "name=N" (file).
    static long Field(const std::string& text, const std::string& name) {
        for (const std::string& start : {name + " ", name + "="}) {
            const std::string line = Line(text, start);
            if (line != "(none)")
                return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
        }
        return -1;
    }
};

TEST_F(SetOrientation, StoredDeviceModeAgreesWithTheSettingsFile) {
    // A4 (210 x 297 mm), in tenths of a millimetre and in 600-dpi dots.
    const struct {
        const char* orientation;
        long length, width, lengthDots, widthDots;
    } cases[] = {
        {"DMORIENT_LANDSCAPE", 2100, 2970, 4961, 7016},
        {"DMORIENT_PORTRAIT", 2970, 2100, 7016, 4961},
    };
    const std::string file = root + "/out.rst";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        std::string out;
        ASSERT_EQ(Host("--admin set " + Printer() + " dmOrientation=" + c.orientation, &out), 0)
            << out;
        std::string shown;
        ASSERT_EQ(Host("devmode " + Printer(), &shown), 0) << shown;
        EXPECT_EQ(Field(shown, "dmPaperSize"), 9) << shown;
        EXPECT_EQ(Field(shown, "dmPaperLength"), c.length) << shown;
        EXPECT_EQ(Field(shown, "dmPaperWidth"), c.width) << shown;
        EXPECT_EQ(Field(shown, "rdmSrcPaperLengthDot"), c.lengthDots) << shown;
        EXPECT_EQ(Field(shown, "rdmSrcPaperWidthDot"), c.widthDots) << shown;

        out.clear();
        ASSERT_EQ(Host("export " + Printer() + " '" + file + "'", &out), 0) << out;
        std::ifstream in(file, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(Field(written, "dmPaperLength"), c.length);
        EXPECT_EQ(Field(written, "dmPaperWidth"), c.width);
        EXPECT_EQ(Field(written, "rdmSrcPaperLengthDot"), c.lengthDots);
        EXPECT_EQ(Field(written, "rdmSrcPaperWidthDot"), c.widthDots);
    }
}

} // namespace
