// Settings read from the model INI and the settings INI.
#include "common/settings/devmode.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/units.h"
#include "common/storage/environment.h"
#include "common/storage/model_ini_values.h"
#include "tests/support/storage_fixture.h"

namespace {

// Checks that loading the driver id from the model INI replaces the value the context already
// holds. The fixture builds a context with a zeroed settings buffer attached, or returns null when
// no context could be made, so a test has to assert the pointer before using it.
class IniValues : public StorageTest {
  protected:
    SettingsContext* ContextWithBuffer() {
        SettingsContext* ctx = Context(4 | kCtxNoMutex);
        if (ctx != nullptr) {
            auto* buffer = static_cast<SettingsBuffer*>(CtxAllocZeroed(sizeof(SettingsBuffer)));
            DmFixPrivateSizes(buffer);
            ctx->devmode = buffer;
        }
        return ctx;
    }
};

TEST_F(IniValues, DriverIdOfTheDriversSection) {
    SettingsContext* ctx = ContextWithBuffer();
    ASSERT_NE(ctx, nullptr);
    // Plants 77 first, so the 1 expected below can't be a leftover: a load that changed nothing
    // would fail.
    ItemSetValue(ctx, Key::rdmDriverID, 77);
    ItemLoadDriverId(ctx);
    // The QK7700's section of the model INI.
    EXPECT_EQ(ItemGetValue(ctx, Key::rdmDriverID, nullptr), 1u);
}

} // namespace
