// A settings file the interface library refuses is named to the user in a warning box.
#include "tests/ui/context_world.h"

#include "ui64/framework/settings_load.h"

#include "common/settings/item_values.h"
#include "qorv/machine.h"
#include "qorv/message_box.h"
#include "win/winmsgbox.h"

#include <fstream>

namespace {

// Writes a settings file with an old version header, loads it with different flags and checks that
// the load result stays the same while the warning box depends on the flags.
class LoadWarningTest : public UiContextWorld {};

TEST_F(LoadWarningTest, ARefusedHeaderIsNamedUnlessTheCallerAsksForQuiet) {
    ASSERT_NE(Context(), nullptr);
    const std::u16string file = DataDir() + u"\\old.rst";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the first load.
    std::ofstream(HostPath(file), std::ios::binary)
        << "[" << qorv::MachineUtf8(printerName) << "]\r\nRstVersion=1\r\n";
    struct Case {
        DWORD flags;
        size_t boxes;
    };
    // Either flag alone silences the box; with neither, exactly one is shown.
    for (const Case& k : {Case{0, 1}, Case{0x8000, 0}, Case{0x10, 0}}) {
        SCOPED_TRACE(k.flags);
        qorv::msgbox::Clear();
        PresetLoadRstFile(printer_, file.c_str(), k.flags, ctx_);
        EXPECT_EQ(ItemGetLoadResult(ctx_), 1);
        const std::vector<qorv::msgbox::Shown> shown = qorv::msgbox::Log();
        ASSERT_EQ(shown.size(), k.boxes);
        if (k.boxes) {
            EXPECT_NE(shown[0].text.find(file), std::u16string::npos);
            EXPECT_NE(shown[0].text.find(u"another model or version"), std::u16string::npos);
            EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
        }
    }
    qorv::msgbox::Clear();
}

} // namespace
