// `options` names every value it can: a control that mirrors a setting lists that setting's
// values by their names, not as bare numbers.
#include "tests/support/host_fixture.h"

#include <string>

namespace {

class OptionsNames : public HostWorld {};

TEST_F(OptionsNames, AMirroringControlListsTheSettingsValueNames) {
    std::string out;
    ASSERT_EQ(Host("--admin install QK7700 P", &out), 0) << out;
    out.clear();
    ASSERT_EQ(Host("options P", &out), 0) << out;
    const std::string media = Line(out, "KMD_IDC_OPTION_CHOICE_PAPERMEDIA/");
    EXPECT_EQ(media.rfind("KMD_IDC_OPTION_CHOICE_PAPERMEDIA/PickOne: *DMMEDIA_PLAIN "
                          "DMMEDIA_RECYCLED ",
                          0),
              0u)
        << media;
    EXPECT_EQ(Line(out, "KMD_rdmTray1Media/").substr(std::string("KMD_rdmTray1Media").size()),
              media.substr(std::string("KMD_IDC_OPTION_CHOICE_PAPERMEDIA").size()));
}

} // namespace
