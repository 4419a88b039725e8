// N-up types of the QK7700's description: the stored values its options stand for are those
// the settings code reads as kinds, in both orientations.
#include "tests/devmode/devmode_world.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/devmode_validate.h"

#include <gtest/gtest.h>

namespace {

using NupTypes = DevmodeWorld;

// With N-up off the rule leaves the keys alone: only the model's option lists decide.
TEST_F(NupTypes, TheModelOffersItsTypesInBothOrientations) {
    struct Case {
        uint64_t stored;
        int valid;
    };
    const Case cases[] = {
        {0, 1},  {1, 1},  {2, 1},   {3, 1},  {33, 1}, {34, 1},    {65, 1},
        {97, 1}, {37, 0}, {161, 0}, {21, 0}, {41, 0}, {32769, 0},
    };
    ItemSetValue(ctx, Key::rdmFuncSelectNup, 0);
    for (SHORT orientation : {1, 2}) {
        ItemSetValue(ctx, Key::dmOrientation, static_cast<uint64_t>(orientation));
        for (const Case& c : cases) {
            EXPECT_EQ(DmIsKeyValueValid(Key::rdmNUPType, c.stored, ctx), c.valid)
                << orientation << " " << c.stored;
        }
    }
}

// A 2-up type while another kind is current sets the kind; in landscape the type becomes the
// top-to-bottom 2-up, which the model offers there, so it stands.
TEST_F(NupTypes, TwoUpTakesItsKindAndTheOrientationsType) {
    struct Case {
        SHORT orientation;
        uint64_t after;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 3}}) {
        SCOPED_TRACE(c.orientation);
        ItemSetValue(ctx, Key::dmOrientation, static_cast<uint64_t>(c.orientation));
        ItemSetValue(ctx, Key::rdmFuncSelectNup, 1);
        ItemSetValue(ctx, Key::rdmNUPPOSTKind, 2); // 4-up
        ItemSetValue(ctx, Key::rdmNUPType, 1);
        EXPECT_EQ(DmCheckValue(ItemFind(ctx, Key::rdmNUPType), Key::rdmNUPType, 1, ctx), 1);
        EXPECT_EQ(Value(Key::rdmNUPPOSTKind), 1u);
        EXPECT_EQ(Value(Key::rdmNUPType), c.after);
        EXPECT_EQ(DmIsKeyValueValid(Key::rdmNUPType, Value(Key::rdmNUPType), ctx), 1);
        EXPECT_EQ(Value(Key::rdmNUPType), c.after);
    }
}

} // namespace
