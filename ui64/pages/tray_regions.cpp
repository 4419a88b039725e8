// The trays of the printer pictures: the regions of the input and output trays, hit by the
// pointer to show the drag cursor and a tray's tip and to choose a tray by a click.
#include "ui64/pages/pages.h"

#include "common/catalogue/option_names.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"

namespace {

constexpr int32_t kRegionTag = 172;

constexpr HitRegionOffset kOffsetDuplexUnit[] = {{Key::rdmSourceOptionTypeDuplex, -6, 1},
                                                 {0, 0, 0}};
constexpr HitRegionOffset kOffsetLargeTray[] = {{Key::rdmSourceOptionTypeBank, 0, 9}, {0, 0, 0}};
constexpr HitRegionOffset kOffsetTwoTrays[] = {{Key::rdmSourceOptionTypeLCT1, 0, 9}, {0, 0, 0}};

// A region's tray is the option of the tray's combo that stands for it (the option value is
// also the string id of the tray's name, the region's tip): the first and second trays, the
// one-step unit's or bank's two drawers, the large-capacity tray, the bypass.
constexpr uint16_t kTray1 = OptionValueOf("DMBIN_TRAY1"), kTray2 = OptionValueOf("DMBIN_TRAY2"),
                   kTray3 = OptionValueOf("DMBIN_TRAY3"), kTray4 = OptionValueOf("DMBIN_TRAY4"),
                   kLargeTray = OptionValueOf("DMBIN_LCT"), kBypass = OptionValueOf("DMBIN_MANUAL");
constexpr HitRegion kInputRegions[] = {
    {kRegionTag, {95, 73, 142, 80}, 0, kTray1, 0, 0, nullptr},
    {kRegionTag, {95, 81, 142, 88}, 0, kTray2, 0, 0, nullptr},
    {kRegionTag, {95, 89, 142, 96}, Key::rdmSourceOptionType1Step, kTray3, 0, 0, nullptr},
    {kRegionTag, {95, 89, 142, 96}, Key::rdmSourceOptionTypeBank, kTray3, 0, 0, nullptr},
    {kRegionTag, {95, 97, 142, 104}, Key::rdmSourceOptionTypeBank, kTray4, 0, 0, nullptr},
    {kRegionTag, {95, 89, 142, 104}, Key::rdmSourceOptionTypeLCT1, kLargeTray, 0, 0, nullptr},
    {kRegionTag, {147, 63, 165, 72}, 0, kBypass, 0, 0, nullptr},
    {kRegionTag, {0, 0, 0, 0}, 0, 0, 0, 0, nullptr},
};

// The output trays: the face-down tray of the body, the face-up tray (moved by the duplex
// unit), the mailbox's four bins from the top, the finisher's upper and lower trays (both
// lower with a paper bank or a large-capacity tray under the body).
constexpr uint16_t kFaceDown = OptionValueOf("RDMOUTTRAY_STANDARD"),
                   kFaceUp = OptionValueOf("RDMOUTTRAY_FACEUP"),
                   kBin1 = OptionValueOf("RDMOUTTRAY_MAILBOX1"),
                   kBin2 = OptionValueOf("RDMOUTTRAY_MAILBOX2"),
                   kBin3 = OptionValueOf("RDMOUTTRAY_MAILBOX3"),
                   kBin4 = OptionValueOf("RDMOUTTRAY_MAILBOX4"),
                   kFinisherUpper = OptionValueOf("RDMOUTTRAY_FINISHER_UPPER"),
                   kFinisherLower = OptionValueOf("RDMOUTTRAY_FINISHER_LOWER");
constexpr HitRegion kOutputRegions[] = {
    {kRegionTag, {106, 36, 147, 45}, 0, kFaceDown, 0, 0, nullptr},
    {kRegionTag, {80, 26, 94, 40}, 0, kFaceUp, 0, 0, kOffsetDuplexUnit},
    {kRegionTag, {106, 7, 131, 14}, Key::rdmOutputOptionTypeMailbox2, kBin1, 0, 0, nullptr},
    {kRegionTag, {106, 14, 131, 21}, Key::rdmOutputOptionTypeMailbox2, kBin2, 0, 0, nullptr},
    {kRegionTag, {106, 21, 131, 28}, Key::rdmOutputOptionTypeMailbox2, kBin3, 0, 0, nullptr},
    {kRegionTag, {106, 28, 131, 35}, Key::rdmOutputOptionTypeMailbox2, kBin4, 0, 0, nullptr},
    {kRegionTag,
     {40, 22, 55, 41},
     Key::rdmOutputOptionTypeFin2000,
     kFinisherUpper,
     0,
     0,
     kOffsetLargeTray},
    {kRegionTag,
     {40, 41, 55, 60},
     Key::rdmOutputOptionTypeFin2000,
     kFinisherLower,
     0,
     0,
     kOffsetLargeTray},
    {kRegionTag,
     {40, 22, 55, 41},
     Key::rdmOutputOptionTypeFin2000,
     kFinisherUpper,
     0,
     0,
     kOffsetTwoTrays},
    {kRegionTag,
     {40, 41, 55, 60},
     Key::rdmOutputOptionTypeFin2000,
     kFinisherLower,
     0,
     0,
     kOffsetTwoTrays},
    {kRegionTag, {0, 0, 0, 0}, 0, 0, 0, 0, nullptr},
};
static_assert(kTray1 != 0 && kTray4 != 0 && kLargeTray != 0 && kBypass != 0 && kFaceUp != 0 &&
              kBin4 != 0 && kFinisherLower != 0);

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
