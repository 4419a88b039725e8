// The trays of the printer pictures: the regions of the input and output trays, hit by the
// pointer to show the drag cursor and a tray's tip and to choose a tray by a click.
#include "ui64/pages/pages.h"

#include "common/catalogue/option_names.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "ui64/pages/ui_drawing.h"

#include <cstdlib>

namespace {

constexpr int32_t kRegionTag = 172;
// The paper page's printer picture, drawn from the printer's layers, and the extensions picture,
// whose regions are measured from its right edge.
constexpr uint16_t kLayeredPicture = 2067, kMirroredPicture = 3203;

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
// The paper page's printer picture draws the printer's layers (the printer, and over it each
// installed option) at their own size in its middle; its trays are measured in the layers'
// pixels: trays 1 and 2 under the printer, the bank's trays 3 and 4 or the large-capacity tray
// under them, the bypass tray at the right; the inner finisher's upper and shift trays out of
// its left side, the booklet finisher's upper, shift and booklet trays down its side, and the
// printer's own output tray on top.
constexpr uint16_t kPrinterBody = OptionValueOf("IDB_PRINTER_BODY");
constexpr uint16_t kFinisherShift = OptionValueOf("RDMOUTTRAY_FINISHER_SHIFT"),
                   kBooklet = OptionValueOf("RDMOUTTRAY_BOOKLET");
constexpr HitRegion kLayerInputRegions[] = {
    {kRegionTag, {14, 36, 50, 42}, 0, kTray1, 0, 0, nullptr},
    {kRegionTag, {14, 42, 50, 48}, 0, kTray2, 0, 0, nullptr},
    {kRegionTag, {14, 48, 50, 54}, Key::rdmSourceOptionTypeBank, kTray3, 0, 0, nullptr},
    {kRegionTag, {14, 54, 50, 60}, Key::rdmSourceOptionTypeBank, kTray4, 0, 0, nullptr},
    {kRegionTag, {14, 48, 50, 60}, Key::rdmSourceOptionTypeLCT1, kLargeTray, 0, 0, nullptr},
    {kRegionTag, {50, 26, 63, 34}, 0, kBypass, 0, 0, nullptr},
    {kRegionTag, {0, 0, 0, 0}, 0, 0, 0, 0, nullptr},
};
constexpr HitRegion kLayerOutputRegions[] = {
    {kRegionTag, {8, 6, 32, 11}, Key::rdmOutputOptionTypeFin1000, kFinisherUpper, 0, 0, nullptr},
    {kRegionTag, {8, 11, 32, 15}, Key::rdmOutputOptionTypeFin1000, kFinisherShift, 0, 0, nullptr},
    {kRegionTag, {0, 14, 13, 27}, Key::rdmOutputOptionTypeFin2000, kFinisherUpper, 0, 0, nullptr},
    {kRegionTag, {0, 27, 13, 38}, Key::rdmOutputOptionTypeFin2000, kFinisherShift, 0, 0, nullptr},
    {kRegionTag, {0, 44, 13, 60}, Key::rdmOutputOptionTypeFin2000, kBooklet, 0, 0, nullptr},
    {kRegionTag, {16, 6, 47, 12}, 0, kFaceDown, 0, 0, nullptr},
    {kRegionTag, {0, 0, 0, 0}, 0, 0, 0, 0, nullptr},
};
static_assert(kPrinterBody != 0 && kFinisherShift != 0 && kBooklet != 0);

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

const HitRegion* CtlInputTrayRegions(uint16_t picture) {
    return picture == kLayeredPicture ? kLayerInputRegions : kInputRegions;
}

const HitRegion* CtlOutputTrayRegions(uint16_t picture) {
    return picture == kLayeredPicture ? kLayerOutputRegions : kOutputRegions;
}

POINT CtlTrayRegionOrigin(SettingsContext* ctx, HWND window, uint16_t picture) {
    RECT client{};
    if (window)
        GetClientRect(window, &client);
    if (picture == kMirroredPicture)
        return POINT{client.right, 0};
    if (picture != kLayeredPicture)
        return POINT{0, 0};
    // The layers stand in the middle of the picture, as the picture table places them.
    DWORD size = 0;
    const BITMAPINFOHEADER* body = ctx ? GfxLoadBitmapResource(ctx, kPrinterBody, &size) : nullptr;
    const bool read = body && size >= sizeof *body;
    const LONG width = read ? body->biWidth : 0, height = read ? std::labs(body->biHeight) : 0;
    return POINT{client.right / 2 - width / 2, client.bottom / 2 - height / 2};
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
