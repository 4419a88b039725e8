// The trays of the printer pictures: the regions of the input and output trays, hit by the
// pointer to show the drag cursor and a tray's tip and to choose a tray by a click.
#include "ui64/pages/pages.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"

namespace {

constexpr int32_t kRegionTag = 172;

constexpr HitRegionOffset kOffsetDuplexUnit[] = {{10014, -6, 1}, {0, 0, 0}};
constexpr HitRegionOffset kOffsetLargeTray[] = {{10020, 0, 9}, {0, 0, 0}};
constexpr HitRegionOffset kOffsetTwoTrays[] = {{10018, 0, 9}, {0, 0, 0}};

constexpr HitRegion kInputRegions[] = {
    {kRegionTag, {95, 73, 142, 80}, 0, 2, 0, 0, nullptr},
    {kRegionTag, {95, 81, 142, 88}, 0, 3, 0, 0, nullptr},
    {kRegionTag, {95, 89, 142, 96}, 10023, 5, 0, 0, nullptr},
    {kRegionTag, {95, 89, 142, 96}, 10020, 5, 0, 0, nullptr},
    {kRegionTag, {95, 97, 142, 104}, 10020, 6, 0, 0, nullptr},
    {kRegionTag, {95, 89, 142, 104}, 10018, 169, 0, 0, nullptr},
    {kRegionTag, {147, 63, 165, 72}, 0, 4, 0, 0, nullptr},
    {kRegionTag, {0, 0, 0, 0}, 0, 0, 0, 0, nullptr},
};

constexpr HitRegion kOutputRegions[] = {
    {kRegionTag, {106, 36, 147, 45}, 0, 339, 0, 0, nullptr},
    {kRegionTag, {80, 26, 94, 40}, 0, 340, 0, 0, kOffsetDuplexUnit},
    {kRegionTag, {106, 7, 131, 14}, 10057, 32, 0, 0, nullptr},
    {kRegionTag, {106, 14, 131, 21}, 10057, 31, 0, 0, nullptr},
    {kRegionTag, {106, 21, 131, 28}, 10057, 30, 0, 0, nullptr},
    {kRegionTag, {106, 28, 131, 35}, 10057, 29, 0, 0, nullptr},
    {kRegionTag, {40, 22, 55, 41}, 10058, 266, 0, 0, kOffsetLargeTray},
    {kRegionTag, {40, 41, 55, 60}, 10058, 267, 0, 0, kOffsetLargeTray},
    {kRegionTag, {40, 22, 55, 41}, 10058, 266, 0, 0, kOffsetTwoTrays},
    {kRegionTag, {40, 41, 55, 60}, 10058, 267, 0, 0, kOffsetTwoTrays},
    {kRegionTag, {0, 0, 0, 0}, 0, 0, 0, 0, nullptr},
};

uint64_t Option(SettingsContext* ctx, unsigned key) {
    return ItemGetOptionById(ctx, key, nullptr);
}

bool Contains(const RECT& r, POINT p) {
    // A point measured from the right edge (negative x) lies against the mirrored span.
    const bool inX =
        p.x < 0 ? (p.x >= -r.right && p.x < -r.left) : (p.x >= r.left && p.x < r.right);
    return inX && p.y >= r.top && p.y < r.bottom;
}

} // namespace

const HitRegion* CtlInputTrayRegions() {
    return kInputRegions;
}

const HitRegion* CtlOutputTrayRegions() {
    return kOutputRegions;
}

const HitRegion* CtlHitRegion(SettingsContext* ctx, RECT* out, POINT point,
                              const HitRegion* table) {
    for (const HitRegion* row = table; row && row->trayValue != 0; ++row) {
        if (row->conditionKey && Option(ctx, row->conditionKey) != 1)
            continue;
        if (row->secondKey && static_cast<int64_t>(Option(ctx, row->secondKey)) != row->secondValue)
            continue;
        RECT r = row->rect;
        for (const HitRegionOffset* o = row->offsets; o && o->key != 0; ++o)
            if (ItemGetValue(ctx, static_cast<unsigned>(o->key), nullptr) == 1)
                OffsetRect(&r, o->dx, o->dy);
        if (!Contains(r, point))
            continue;
        if (out)
            *out = r;
        return row;
    }
    return nullptr;
}
