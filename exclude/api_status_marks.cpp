// The status commands that draw on the page: the interface's own stamp, header and footer,
// the anti-copy pattern; and the driver operations by sub-code.
#include "exclude/api_status_util.h"
#include "exclude/api_support.h"
#include "interfaces/qorvdrv.h"

#include "common/base/str_convert.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/device/job_control.h"
#include "common/rules/command_values.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/settings/context_state.h"
#include "common/settings/process_services.h"
#include "common/storage/paths.h"
#include "common/storage/resource_strings.h"
#include "common/storage/store_printer.h"
#include "common/storage/user_lists.h"
#include "win/windows.h"

#include <cstring>

namespace api_status {

namespace {

// Serves four status commands, for the stamp, the header and footer, the driver operations and the
// anti-copy pattern, as functions over one shared Call. A set function reads the request record at
// fixed byte offsets with In and Text, checks the values and writes settings keys with Set and
// SetText. A get function fills the same offsets with Out and OutText, and answers just the record
// size when no record is given. Three of the commands also have a verify function that compares a
// record with the settings held. Refusals return kRefused, in many cases after Fail has set an
// error code.
constexpr int32_t kNoFont = 8;
constexpr int32_t kBadPath = 10;
constexpr int32_t kBadText = 11;

// The empty name is ruled out first, so ApiIsFontInstalled is asked only about a real name.
bool FontInstalled(const Call& c, const std::string& face) {
    return !face.empty() && ApiIsFontInstalled(c.context, face.c_str()) != 0;
}
// SetStamp uses this model rule for fields with a set of choices, while plain numeric ranges such
// as the angle are written out there as comparisons.
bool Legal(unsigned key, uint32_t value) {
    return ModelKeyAllowsValue(static_cast<WORD>(key), static_cast<LONG>(value)) != 0;
}
// On failure the error is already set to kBadText, so a caller just returns kRefused. The callers
// chain these calls with ||, so reading stops at the first bad field.
bool Text(Call& c, size_t at, size_t size, std::string* text) {
    if (Field(c, at, size, text))
        return true;
    Fail(c, kBadText);
    return false;
}
// The buffer starts zeroed and is one unit longer than the limit passed on, so the text of a
// 260-byte record field, at most 259 characters and a terminator, fits with its ending null.
WString Wide(const std::string& t) {
    WCHAR wide[261] = {};
    StrAnsiToWide(wide, t.c_str(), 260);
    return wide;
}
// Compares without regard to case by setting bit 0x20 in the path's characters, so ext must be
// given as three lower-case letters. For C:\f\a.RPO the length is 10 and the dot is at 6, which
// leaves 10 - 6 - 1 = 3 characters, and R, P, O match r, p, o. A path without a dot, or with an
// ending of another length, gives false.
bool HasExtension(const WString& path, const WCHAR* ext) {
    const size_t dot = path.rfind(W('.'));
    if (dot == WString::npos || path.size() - dot - 1 != 3)
        return false;
    for (size_t i = 0; i < 3; ++i)
        if ((path[dot + 1 + i] | 0x20) != ext[i])
            return false;
    return true;
}
// A bitmap file for kind 2 (its info header is 40 bytes), an overlay file for kind 3.
bool StampFileUsable(int kind, const std::string& path) {
    // A relative path is refused before the disk is touched. Kinds other than 2 and 3 give false,
    // so a caller must ask only about kinds that name a file.
    const WString wide = Wide(path);
    if (!PathIsAbsolute(wide.c_str()))
        return false;
    if (kind == 3)
        return PathFileExists(wide.c_str()) && HasExtension(wide, W("rpo"));
    if (kind != 2)
        return false;
    HFILE file = 0;
    if (!ResOpenBitmapFile(wide.c_str(), &file))
        return false;
    // The bitmap is opened just to prove that it can be read as one; the handle has no further use
    // and has to be closed here.
    _lclose(file);
    return true;
}

// The colour table: index and its red, green and blue.
struct Colour {
    uint8_t index, red, green, blue;
};
constexpr Colour kColours[] = {{0, 0, 0, 0},     {1, 255, 0, 0},   {2, 0, 255, 0},  {3, 0, 0, 255},
                               {4, 0, 255, 255}, {5, 255, 0, 255}, {6, 255, 255, 0}};
// Stores the index and its three colour channels together, so that both forms agree. The green and
// blue keys must directly follow the red one: index 5 writes 255 to red, 0 to red + 1 and 255 to
// red + 2. Only the low byte of the index is looked up, and an index outside the table leaves the
// channels as they were.
void SetColour(Call& c, unsigned key, unsigned red, uint32_t index) {
    Set(c, key, index);
    for (const Colour& row : kColours)
        if (row.index == (index & 0xFF)) {
            Set(c, red, row.red);
            Set(c, red + 1, row.green);
            Set(c, red + 2, row.blue);
        }
}

// Which stamp kinds print in two planes (capability 77): bit 0 text, bit 1 bitmap.
bool TwoPlaneKinds(Call& c, unsigned* kinds) {
    // False means that the capability list could not be read, and then *kinds is left untouched. A
    // list holding 1 and 2 gives 1 | 2 = 3; other entries add nothing.
    std::vector<uint32_t> list;
    if (!CapList(c, 77, &list))
        return false;
    *kinds = 0;
    for (uint32_t k : list)
        *kinds |= k == 1 ? 1u : k == 2 ? 2u : 0u;
    return true;
}

} // namespace

// ---- The interface's own stamp (16).

int32_t SetStamp(Call& c) {
    // All checks come before CtxPushUndo. The stamp is then built in the ordinary settings keys,
    // saved to list entry 256 and taken out of the settings again, so the request changes the
    // stored stamp and not the stamp chosen for the job.
    SettingsContext* ctx = c.context;
    if (!LayoutAllowed(c))
        return kRefused;
    const uint32_t kind = In(c, 4);
    unsigned twoPlane = 0;
    // The capability is asked for only when the record has a two-plane field and the kind can use
    // it. In other cases twoPlane stays 0, which makes appliesTwoPlane false below.
    if (c.version >= 3 && (kind == 1 || kind == 2) && !TwoPlaneKinds(c, &twoPlane)) {
        Fail(c, QORVDRV_ERROR_FAILED);
        return 0;
    }
    const bool appliesTwoPlane = (kind == 1 && (twoPlane & 1)) || (kind == 2 && (twoPlane & 2));
    if (!Legal(Key::rdmWmKind, kind))
        return kRefused;
    // Kind 128 reads fields from offset 372 on, which a version 1 record does not have, so it
    // needs record version 2 as well as an interface version of at least 3.
    if (kind == 128 && (c.session.version < 3 || c.version < 2 || !ApiFunc1Test(ctx, 1)))
        return kRefused;
    std::string text, face, file;
    // The three texts lie back to back: 44 + 33 = 77, 77 + 32 = 109, and 109 + 260 = 369, after
    // which the next number starts at the 4-byte boundary 372.
    if (!Text(c, 44, 33, &text) || !Text(c, 77, 32, &face) || !Text(c, 109, 260, &file))
        return kRefused;
    // Kind 128 may come with or without a text. With one it needs the font, position and angle
    // fields just as kind 1 does, and the tile fields too; without one those are neither checked
    // nor stored.
    const bool textLike = kind == 1 || (kind == 128 && !text.empty());
    const bool patternText = kind == 128 && !text.empty();
    SetText(c, Key::wdmWmChar, "");
    SetText(c, Key::wdmWmImage, "");
    const uint32_t position = In(c, 8), opaque = In(c, 12), pages = In(c, 16), style = In(c, 20),
                   effect = In(c, 24), density = In(c, 32), size = In(c, 36), angle = In(c, 40);
    uint32_t colour = In(c, 28);
    // A text stamp printed in two planes takes colour 0, black in the table above, whatever the
    // record asks for. This comes before the colour check, so the caller's value cannot cause a
    // refusal.
    if (c.version >= 3 && kind == 1 && appliesTwoPlane)
        colour = 0;
    // Fields are tested only for the kinds that use them, so a leftover position in a kind 3
    // record does no harm. The page choice applies to each kind and must be 0 or 1.
    if (((kind == 1 || kind == 2 || textLike) && !Legal(Key::wdmWmPosi, position)) ||
        ((kind <= 3 || textLike) && opaque > 1) || pages > 1)
        return kRefused;
    // Density runs from 0 to 100, size from 6 to 999 and angle from 0 to 359. With kind 128 the
    // colour is limited to 0, 4 and 5, which are black, cyan and magenta in kColours.
    if (textLike) {
        if (!Legal(Key::wdmWmFontStyle, style) || !Legal(Key::wdmWmEffect, effect) ||
            (kind == 1 && !Legal(Key::wdmWmColor, colour)) ||
            (kind == 128 && colour != 0 && colour != 4 && colour != 5) || density > 100 ||
            size < 6 || size > 999 || angle > 359 || (kind == 1 && text.empty()))
            return kRefused;
        // The face the settings already hold passes as it stands (a GET's record sent back
        // must apply on a machine without that face); a new face must be installed.
        if (face.empty() || (face != GetText(c, Key::rdmHFFontName) && !FontInstalled(c, face))) {
            Fail(c, kNoFont);
            return kRefused;
        }
        // Only positions 0 and 64 take an angle: 45 degrees at position 64 passes, while 45
        // degrees at position 1 is refused rather than quietly set to 0.
        if (position != 0 && position != 64 && angle != 0)
            return kRefused;
    }
    // Offset 36 has two uses. For a text it is the point size, checked above from 6, and for a
    // bitmap it is the scale, which starts at 30.
    if (kind == 2 && (size < 30 || size > 999))
        return kRefused;
    if ((kind == 2 || kind == 3) &&
        (file.empty() || !StampFileUsable(static_cast<int>(kind), file))) {
        Fail(c, kBadPath);
        return kRefused;
    }
    // For kind 128 the file field is held to 32 characters, and it is stored without the test that
    // kinds 2 and 3 go through.
    if (kind == 128 && file.size() > 32)
        return kRefused;
    if (patternText &&
        (In(c, 372) >= 1000 || !Legal(Key::wdmWmTextPattern, In(c, 376)) ||
         !Legal(Key::wdmWmTilePattern, In(c, 380)) || !Legal(Key::wdmWmTileColor, In(c, 384)) ||
         In(c, 388) > 100 || !Legal(Key::wdmWmTileMask, In(c, 392))))
        return kRefused;
    if (kind == 128 && !Legal(Key::wdmWmSecretPattern, In(c, 400)))
        return kRefused;
    // The order field at 416 counts only where capability 78 is on. The flag is worked out once,
    // so that the check and the later write cannot disagree.
    const bool order = c.version >= 3 && (kind == 1 || kind == 2) && CapOn(c, 78);
    if (c.version >= 3 && ((appliesTwoPlane && In(c, 412) > 1) || (order && In(c, 416) > 1)))
        return kRefused;
    // From here to CtxPopUndo there must be no early return, or the temporary stamp values would
    // stay in the settings.
    CtxPushUndo(ctx);
    Set(c, Key::rdmWmKind, kind);
    if (textLike)
        Set(c, Key::wdmWmUnit, 0);
    if (kind == 1 || kind == 2 || textLike)
        Set(c, Key::wdmWmPosi, position);
    Set(c, Key::wdmWmOpaque, opaque);
    Set(c, Key::wdmWmPage, pages);
    // The record has no fields for the page range, so both ends get a fixed value.
    Set(c, Key::wdmWmStartPage, 1);
    Set(c, Key::wdmWmEndPage, 1);
    if (textLike) {
        Set(c, Key::wdmWmFontStyle, style);
        Set(c, Key::wdmWmEffect, effect);
        SetColour(c, Key::wdmWmColor, Key::wdmWmColorR, colour);
        Set(c, Key::wdmWmDensity, density);
        Set(c, Key::wdmWmFontPoint, size);
        Set(c, Key::wdmWmAngle, angle);
        SetText(c, Key::wdmWmChar, text);
        SetText(c, Key::wdmWmFontName, face);
    }
    if (kind == 2)
        Set(c, Key::wdmWmFontScale, size);
    if (kind == 2 || kind == 3 || kind == 128)
        SetText(c, Key::wdmWmImage, file);
    if (patternText) {
        Set(c, Key::wdmWmLinePitch, In(c, 372));
        Set(c, Key::wdmWmTextPattern, In(c, 376));
        Set(c, Key::wdmWmTilePattern, In(c, 380));
        SetColour(c, Key::wdmWmTileColor, Key::wdmWmTileColorR, In(c, 384));
        Set(c, Key::wdmWmTileDensity, In(c, 388));
        Set(c, Key::wdmWmTileMask, In(c, 392));
        // Only bit 0 of the record's value counts, and it is held as 2 or 0. A 1 is stored as 2,
        // and GetStamp turns that 2 back into 1.
        Set(c, Key::wdmWmTileRotate, (In(c, 396) & 1) ? 2 : 0);
    }
    if (kind == 128) {
        // The block for text stamps has written a non-empty text already; this line also covers
        // kind 128 without one, for which that block is skipped.
        SetText(c, Key::wdmWmChar, text);
        Set(c, Key::wdmWmSecretPattern, In(c, 400));
    }
    if (c.version >= 3 && appliesTwoPlane)
        Set(c, Key::wdmWMPrinterStamp2PlanePrint, In(c, 412));
    if (order)
        Set(c, Key::wdmWMFuncSelectOrder, In(c, 416));
    // The save has to come before the undo, since it takes the values that the undo removes. Its
    // result is kept and tested afterwards, so the undo also happens when saving fails.
    const int saved = ListSaveStamp(ctx, 256);
    CtxPopUndo(ctx, 1);
    if (!saved) {
        Fail(c, QORVDRV_ERROR_FAILED);
        return kRefused;
    }
    return 1;
}

int32_t GetStamp(Call& c) {
    // Loads list entry 256 into the settings under an undo step, copies it out to the record and
    // undoes the load, so that asking for the stamp does not change the job's own.
    SettingsContext* ctx = c.context;
    if (!GetLayoutAllowed(c))
        return kRefused;
    const int32_t size = LayoutOf(c).size;
    // A caller without a record learns the size here, before the test for a stored stamp, so the
    // size is available even when no stamp has been saved.
    if (c.record == nullptr)
        return size;
    if (!ApiHasStoredStamp(c.context)) {
        Fail(c, 9);
        return kRefused;
    }
    CtxPushUndo(ctx);
    // Cleared before loading so that the text and image read below cannot be those of the stamp
    // the settings held before.
    SetText(c, Key::wdmWmChar, "");
    SetText(c, Key::wdmWmImage, "");
    ListLoadStamp(ctx, 256);
    const auto kind = static_cast<uint32_t>(Get(c, Key::rdmWmKind));
    // A version 1 record has no room for the fields of kind 128. The undo must come first, because
    // the stored stamp has already been loaded over the settings.
    if (kind == 128 && c.version < 2) {
        CtxPopUndo(ctx, 1);
        Fail(c, QORVDRV_ERROR_RECORD_VERSION);
        return kRefused;
    }
    const std::string text = GetText(c, Key::wdmWmChar);
    const bool custom = kind == 128 && !text.empty();
    const bool textLike = kind == 1 || custom;
    Out(c, 4, kind);
    // A field that the kind does not use is answered as 0 instead of the value that happens to be
    // held, in line with what SetStamp checks and stores for that kind.
    Out(c, 8, kind == 1 || kind == 2 || custom ? Get(c, Key::wdmWmPosi) : 0);
    Out(c, 12, kind <= 3 || custom ? Get(c, Key::wdmWmOpaque) : 0);
    Out(c, 16, Get(c, Key::wdmWmPage));
    Out(c, 20, textLike ? Get(c, Key::wdmWmFontStyle) : 0);
    Out(c, 24, textLike ? Get(c, Key::wdmWmEffect) : 0);
    Out(c, 28, textLike ? Get(c, Key::wdmWmColor) : 0);
    Out(c, 32, textLike ? Get(c, Key::wdmWmDensity) : 0);
    Out(c, 36,
        textLike    ? Get(c, Key::wdmWmFontPoint)
        : kind == 2 ? Get(c, Key::wdmWmFontScale)
                    : 0);
    Out(c, 40, textLike ? Get(c, Key::wdmWmAngle) : 0);
    OutText(c, 44, 33, textLike ? text : "", 0);
    OutText(c, 77, 32, textLike ? GetText(c, Key::wdmWmFontName) : "", 0);
    const std::string image = GetText(c, Key::wdmWmImage);
    OutText(c, 109, 260, kind == 2 || kind == 3 || kind == 128 ? image : "", 0);
    if (c.version >= 2) {
        // Clears offsets 372 to 411, ten fields of four bytes, so that for a plain text, bitmap or
        // overlay stamp the caller does not get back what its buffer held.
        std::memset(c.record + 372, 0, 40);
        if (custom) {
            Out(c, 372, Get(c, Key::wdmWmLinePitch));
            Out(c, 376, Get(c, Key::wdmWmTextPattern));
            Out(c, 380, Get(c, Key::wdmWmTilePattern));
            Out(c, 384, Get(c, Key::wdmWmTileColor));
            Out(c, 388, Get(c, Key::wdmWmTileDensity));
            Out(c, 392, Get(c, Key::wdmWmTileMask));
            Out(c, 396, Get(c, Key::wdmWmTileRotate) == 2 ? 1 : 0);
        }
        if (kind == 128)
            Out(c, 400, Get(c, Key::wdmWmSecretPattern));
    }
    if (c.version >= 3) {
        // Both fields start at 0 and are filled only where the kind and the capabilities allow. A
        // capability list that cannot be read leaves them at 0 here, while SetStamp fails the
        // request in that case.
        Out(c, 412, 0);
        Out(c, 416, 0);
        unsigned twoPlane = 0;
        if ((kind == 1 || kind == 2) && TwoPlaneKinds(c, &twoPlane)) {
            if ((kind == 1 && (twoPlane & 1)) || (kind == 2 && (twoPlane & 2)))
                Out(c, 412, Get(c, Key::wdmWMPrinterStamp2PlanePrint));
            if (CapOn(c, 78))
                Out(c, 416, Get(c, Key::wdmWMFuncSelectOrder));
        }
    }
    CtxPopUndo(ctx, 1);
    return size;
}

// ---- Header and footer (47).

namespace {

// One row for each part of the header and footer. The bit selects the part in the record's field
// at 4, the keys hold its switch, position and form, and the position lies at offset at with the
// form four bytes later. For the string part that puts the form at 60 + 4 = 64, the offset tested
// directly in the functions below.
struct HeaderPart {
    uint32_t bit;
    unsigned on, position, form;
    size_t at;
};
constexpr HeaderPart kParts[] = {
    {0x1, Key::rdmHFFuncSelectDate, Key::rdmHFDatePosi, Key::rdmHFDateForm, 44},
    {0x2, Key::rdmHFFuncSelectPage, Key::rdmHFPagePosi, Key::rdmHFPageForm, 52},
    {0x4, Key::rdmHFFuncSelectString, Key::rdmHFStrPosi, Key::rdmHFStrForm, 60},
};

} // namespace

int32_t SetHeaderFooter(Call& c) {
    SettingsContext* ctx = c.context;
    if (!LayoutAllowed(c))
        return kRefused;
    // The request is refused while this switch is disabled by the current settings. When there is
    // no such key, or no item for it, the test is passed over.
    if (const unsigned margin = ApiFindSwitchKey(18, nullptr); margin != 0) {
        const DescItemNode* node = ApiGetEffectiveItemNode(margin, ctx);
        if (node != nullptr && CondIsOptionDisabled(node, 0, ctx) != 0)
            return kRefused;
    }
    const uint32_t parts = In(c, 4) & 7;
    // Unknown bits are dropped and the result is written back into the caller's record, so 0xB
    // becomes 3 there too.
    Out(c, 4, parts);
    std::string text, face;
    if (!Text(c, 68, 36, &text) || !Text(c, 8, 32, &face))
        return kRefused;
    // Position and form are checked only for the parts that are asked for; what the record holds
    // for the others is ignored.
    for (const HeaderPart& p : kParts)
        if ((parts & p.bit) &&
            (!Valid(c, p.position, In(c, p.at)) || !Valid(c, p.form, In(c, p.at + 4))))
            return kRefused;
    // Form 2 of the string part is the one that takes its text from the record, so the text may be
    // empty with any other form.
    if ((parts & 0x4) && In(c, 64) == 2 && text.empty())
        return kRefused;
    const bool order = c.version >= 2 && CapOn(c, 79);
    // With no part selected the font fields are ignored, so a request that turns everything off
    // needs no valid face.
    if (parts != 0) {
        // The face the settings already hold passes as it stands (a GET's record sent back
        // must apply on a machine without that face); a new face must be installed.
        if (face.empty() || (face != GetText(c, Key::rdmHFFontName) && !FontInstalled(c, face))) {
            Fail(c, kNoFont);
            return kRefused;
        }
        if (!Valid(c, Key::rdmHFFontPoint, In(c, 40)) ||
            (order && !Valid(c, Key::rdmHFFuncSelectOrder, In(c, 104))))
            return kRefused;
    }
    // Each switch is written both ways, so a part missing from the request is turned off. Its
    // position and form stay held.
    for (const HeaderPart& p : kParts) {
        Set(c, p.on, (parts & p.bit) ? 1 : 0);
        if (parts & p.bit) {
            Set(c, p.position, In(c, p.at));
            Set(c, p.form, In(c, p.at + 4));
        }
    }
    if ((parts & 0x4) && In(c, 64) == 2)
        SetText(c, Key::rdmHFString, text);
    if (parts == 0)
        return 1;
    // Using a header or footer also turns this function on. The return above keeps a request
    // without parts from touching it or the font.
    Set(c, Key::rdmFuncSelectMargin, 1);
    SetText(c, Key::rdmHFFontName, face);
    Set(c, Key::rdmHFFontPoint, In(c, 40));
    if (order)
        Set(c, Key::rdmHFFuncSelectOrder, In(c, 104));
    return 1;
}

int32_t VerifyHeaderFooter(Call& c) {
    const uint32_t parts = In(c, 4);
    // A part that is on when it was not asked for fails just as a missing one does. Positions and
    // forms are compared only for parts that are on, since SetHeaderFooter writes them only then.
    for (const HeaderPart& p : kParts) {
        const bool on = (parts & p.bit) != 0;
        if (on != (Get(c, p.on) != 0))
            return kRefused;
        if (on && (!Is(c, p.at, p.position) || !Is(c, p.at + 4, p.form)))
            return kRefused;
    }
    std::string text;
    if ((parts & 0x4) && In(c, 64) == 2 &&
        (!Field(c, 68, 36, &text) || text != GetText(c, Key::rdmHFString)))
        return kRefused;
    // The font is not compared when no part is on, because SetHeaderFooter left it alone in that
    // case.
    if ((parts & 7) == 0)
        return 1;
    std::string face;
    if (!Field(c, 8, 32, &face) || face != GetText(c, Key::rdmHFFontName) ||
        !Is(c, 40, Key::rdmHFFontPoint))
        return kRefused;
    if (c.version < 2 || !CapOn(c, 79))
        return 1;
    return Is(c, 104, Key::rdmHFFuncSelectOrder) ? 1 : kRefused;
}

int32_t GetHeaderFooter(Call& c) {
    if (!GetLayoutAllowed(c))
        return kRefused;
    const int32_t size = LayoutOf(c).size;
    if (c.record == nullptr)
        return size;
    uint32_t parts = 0;
    // The bits are rebuilt from the switches: date and string on without page gives 1 | 4 = 5.
    // Positions and forms are answered below for parts that are off as well, so a caller must look
    // at the bits.
    for (const HeaderPart& p : kParts)
        if (Get(c, p.on) != 0)
            parts |= p.bit;
    Out(c, 4, parts);
    OutText(c, 8, 32, GetText(c, Key::rdmHFFontName), 0);
    Out(c, 40, Get(c, Key::rdmHFFontPoint));
    for (const HeaderPart& p : kParts) {
        Out(c, p.at, Get(c, p.position));
        Out(c, p.at + 4, Get(c, p.form));
    }
    OutText(c, 68, 36, GetText(c, Key::rdmHFString), 0);
    if (c.version >= 2)
        Out(c, 104, CapOn(c, 79) ? Get(c, Key::rdmHFFuncSelectOrder) : 0);
    return size;
}

// ---- Driver operations (50).

int32_t SetOperation(Call& c) {
    // Each operation needs a least interface version. A sub-code that no branch takes, for
    // instance 246 with version 12, runs to the end and answers 1 without changing anything.
    SettingsContext* ctx = c.context;
    const uint32_t sub = In(c, 4);
    const int32_t api = c.session.version;
    if (sub == 246 && api >= 13) {
        if (!ApiIsControlAvailable(ctx, 1010, Ctl::INIT_BUTTON_USERCODE, kApiEnabled))
            return kRefused;
        if (!EnvIsCallerAdmin()) {
            Fail(c, 14);
            return kRefused;
        }
        std::string code;
        if (!Text(c, 40, 260, &code))
            return kRefused;
        // A character other than a digit sets error 11, while the length, 1 to 8 digits, is tested
        // after it and sets no code of its own.
        for (char ch : code)
            if (ch < '0' || ch > '9') {
                Fail(c, kBadText);
                return kRefused;
            }
        if (code.empty() || code.size() > 8)
            return kRefused;
        SetText(c, Key::rdmUserCode, code);
        // The write to the printer waits until the commits run. The code is captured by value
        // because the local string is gone by then, and c by reference, so the Call must outlive
        // its commits.
        c.commits.emplace_back([&c, code] {
            WCHAR held[64] = {};
            if (!PluginJcQueryPrinterValue(c.printer, 1, 0, held)) {
                PluginJcPushValuesIfEnabled(c.context, 0x1);
                return true;
            }
            // The byte count includes the ending null: 6 digits give (6 + 1) * 2 = 14 bytes. This
            // way is taken only when the query above succeeds; otherwise the value goes through
            // the plug-in.
            const WString wide = Wide(code);
            return StoreSetPrinterData(c.printer, wide.c_str(),
                                       static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR)),
                                       REG_SZ, W("JCUserCode")) != 0;
        });
        return 1;
    }
    if (sub == 247 && api >= 12) {
        const uint32_t stamp = In(c, 24);
        std::vector<uint32_t> stamps;
        if (!CapList(c, 32, &stamps)) {
            Fail(c, QORVDRV_ERROR_FAILED);
            return kRefused;
        }
        // Entry 256 is refused as a source because it is the interface's own stamp, the target of
        // this copy.
        if (stamp == 256 || std::find(stamps.begin(), stamps.end(), stamp) == stamps.end())
            return kRefused;
        CtxPushUndo(ctx);
        SetText(c, Key::wdmWmChar, "");
        SetText(c, Key::wdmWmImage, "");
        // Stamp numbers in the record are one higher than list positions, so stamp 3 is loaded
        // from position 2. The undo step around load and save keeps the job's own stamp settings.
        ListLoadStamp(ctx, static_cast<int>(stamp) - 1);
        const int saved = ListSaveStamp(ctx, 256);
        CtxPopUndo(ctx, 1);
        return saved ? 1 : kRefused;
    }
    // These sub-codes can only be read, through GetOperation, so setting them gives error 12.
    // Sub-code 247 is the reverse: it can be set, and reading it gives error 13.
    if (sub >= 248 && sub <= 253 && api >= 12) {
        Fail(c, 12);
        return kRefused;
    }
    if (sub == 254 && api >= 12) {
        if (!Valid(c, Key::rdmKolator, In(c, 24)))
            return kRefused;
        Set(c, Key::rdmKolator, In(c, 24));
        return 1;
    }
    if (sub == 256 && api >= 10) {
        std::string id;
        if (!Text(c, 40, 260, &id))
            return kRefused;
        SetText(c, Key::rdmtrkid, id.substr(0, 20));
    }
    return 1;
}

int32_t VerifyOperation(Call& c) {
    // Sub-code 254 is the one operation whose value is compared with the settings; the others
    // pass.
    if (In(c, 4) == 254 && c.session.version >= 12 && !Is(c, 24, Key::rdmKolator))
        return kRefused;
    return 1;
}

int32_t GetOperation(Call& c) {
    if (c.record == nullptr)
        return 300;
    SettingsContext* ctx = c.context;
    // The sub-code is an input here too, so the caller must fill offset 4 before asking.
    const uint32_t sub = In(c, 4);
    const int32_t api = c.session.version;
    if (sub == 0) {
        char version[32] = {};
        if (ctx->model != nullptr)
            if (const WCHAR* text = ModelSlotText(ctx->model, kModelDriverVersionText))
                ApiWideToAnsi(text, version, sizeof version);
        OutText(c, 8, 32, version, 0);
        OutText(c, 40, 260, "6.654", 0);
    } else if (sub == 246 && api >= 13) {
        Out(c, 24, ApiIsControlAvailable(ctx, 1010, Ctl::INIT_BUTTON_USERCODE, kApiEnabled));
        // The value is fetched from the plug-in before it is read, so that the answer is not an
        // older one from the settings.
        PluginJcPullValuesIfEnabled(ctx, 0x1);
        OutText(c, 40, 260, GetText(c, Key::rdmUserCode), 1, 8);
    } else if (sub == 247 && api >= 12) {
        Fail(c, 13);
        return kRefused;
    } else if (sub == 248 && api >= 12) {
        // The punch texts: mode 0 answers their size, mode 1 writes them into the record's
        // own text field (never to an address taken from the record).
        const uint32_t mode = In(c, 24);
        if (mode > 1 || (mode == 1 && In(c, 28) == 0)) {
            Fail(c, QORVDRV_ERROR_REFUSED);
            return kRefused;
        }
        char texts[1024] = {};
        int size = 0;
        if (CmdListSupportedTexts(ctx, Key::rdmFuncSelectPunch, sizeof texts, texts, &size) != 0 ||
            size == 0)
            return kRefused;
        if (mode == 0) {
            Out(c, 28, static_cast<uint32_t>(size));
        } else {
            // The texts are gathered in a buffer of 1024 bytes, but the record's field holds 260.
            // A longer list is refused rather than cut.
            if (size > 260) {
                Fail(c, QORVDRV_ERROR_REFUSED);
                return kRefused;
            }
            std::memset(c.record + 40, 0, 260);
            std::memcpy(c.record + 40, texts, static_cast<size_t>(size));
        }
    } else if (sub >= 249 && sub <= 253 && api >= 12) {
        static constexpr unsigned kKeys[] = {Key::rdmExtOutputIndexRotation,
                                             Key::rdmFuncSelectReverseCover, Key::rdmScaleCentering,
                                             Key::rdmFuncSelectChapter, Key::rdmFuncSelectBack};
        // Sub-codes 249 to 253 index the table in order, so 251 takes row 2, rdmScaleCentering.
        // The range in the branch and the table's length have to change together.
        const unsigned key = kKeys[sub - 249];
        Out(c, 24, ApiIsOptionAvailable(ctx, key, 0, kApiOffered | kApiEnabled) ? Get(c, key) : 0);
    } else if (sub == 254 && api >= 12) {
        Out(c, 24, Get(c, Key::rdmKolator));
    } else if (sub == 256 && api >= 10) {
        OutText(c, 40, 21, GetText(c, Key::rdmtrkid).substr(0, 20), 0);
    }
    return 300;
}

// ---- Anti-copy pattern (55).

int32_t SetCopyProtect(Call& c) {
    SettingsContext* ctx = c.context;
    const uint32_t mode = In(c, 4);
    const unsigned switchKey = ApiFindSwitchKey(55, nullptr);
    // Turning the pattern off writes just its switch key; the text, font and colours stay held for
    // the next time.
    if (switchKey != 0 && mode == 0) {
        Set(c, switchKey, 0);
        return 1;
    }
    Set(c, Key::rdmFuncSelectCopyProtect, 1);
    if (mode == 1) {
        // Mode 1 is the guard without a text. Clearing the text matters, because GetCopyProtect
        // tells the modes apart by the guard flag and by whether a text is held.
        Set(c, Key::rdmCopyProtectFuncSelectCopyGuard, 1);
        SetText(c, Key::rdmCopyProtectChar, "");
        return 1;
    }
    if (mode != 2 && mode != 3)
        return kRefused;
    const uint32_t mask = In(c, 16);
    // Colour, density, mask and pattern switch are used by mode 2 alone, so a mode 3 record is not
    // refused for them. A mask of 0 stands for no mask pattern and skips the mask's own check.
    if (mode == 2 && (!Valid(c, Key::rdmCopyProtectColor, In(c, 8)) ||
                      !Valid(c, Key::rdmCopyProtectDensity, In(c, 12)) ||
                      (mask != 0 && !Valid(c, Key::rdmCopyProtectTileMask, mask)) || In(c, 20) > 1))
        return kRefused;
    std::string text, face;
    if (!Text(c, 24, 65, &text) || !Text(c, 89, 32, &face))
        return kRefused;
    if (face.empty() || !FontInstalled(c, face)) {
        Fail(c, kNoFont);
        return kRefused;
    }
    // A key without a numeric range refuses any value. The comparison is signed, so 0xFFFFFFFF is
    // read as -1 and fails wherever the least value is 0 or more.
    auto inRange = [&](unsigned key, uint32_t value) {
        int32_t least = 0, most = 0;
        return ApiNumericRange(ctx, key, &least, &most) && static_cast<int32_t>(value) >= least &&
               static_cast<int32_t>(value) <= most;
    };
    const uint32_t position = In(c, 136), edge = In(c, 148);
    // Position 64 is not checked as a position: it stands for the repeated pattern, which has a
    // line pitch and a reverse flag instead. The angle counts for the repeated pattern and for
    // position 0.
    const bool repeated = position == 64;
    if (!inRange(Key::rdmCopyProtectFontPoint, In(c, 124)) ||
        !Valid(c, Key::rdmCopyProtectFontStyle, In(c, 128)) ||
        (!repeated && !Valid(c, Key::rdmCopyProtectPosi, position)) ||
        (repeated && (!inRange(Key::rdmCopyProtectLinePitch, In(c, 140)) || In(c, 144) > 1)) ||
        ((repeated || position == 0) && !inRange(Key::rdmCopyProtectAngle, In(c, 132))) ||
        (edge != 0 && edge != 3 && edge != 255))
        return kRefused;
    Set(c, Key::rdmCopyProtectFuncSelectCopyGuard, mode == 3 ? 1 : 0);
    SetText(c, Key::rdmCopyProtectChar, text);
    if (mode == 2) {
        Set(c, Key::rdmCopyProtectColor, In(c, 8));
        Set(c, Key::rdmCopyProtectDensity, In(c, 12));
        Set(c, Key::rdmCopyProtectFuncSelectMaskPattern, mask != 0 ? 1 : 0);
        if (mask != 0)
            Set(c, Key::rdmCopyProtectTileMask, mask);
        Set(c, Key::rdmCopyProtectFuncSelectSwitchPattern, In(c, 20));
        if (edge == 255) {
            Set(c, Key::rdmCopyProtectFuncSelectWhiteBackground, 1);
            Set(c, Key::rdmCopyProtectFuncSelectOutline, 0);
        }
    }
    // The 64 itself is never stored as a position. It is held as the repeat flag, and
    // GetCopyProtect answers 64 when that flag is on.
    if (repeated) {
        Set(c, Key::rdmCopyProtectFuncSelectRepeat, 1);
        Set(c, Key::rdmCopyProtectFuncSelectReverse, In(c, 144));
        Set(c, Key::rdmCopyProtectLinePitch, In(c, 140));
    } else {
        Set(c, Key::rdmCopyProtectPosi, position);
        Set(c, Key::rdmCopyProtectFuncSelectRepeat, 0);
    }
    // At a position that takes no angle the held one is set to 0, so an earlier angle does not
    // stay in force.
    Set(c, Key::rdmCopyProtectAngle, repeated || position == 0 ? In(c, 132) : 0);
    if (edge == 3 || edge == 0) {
        Set(c, Key::rdmCopyProtectFuncSelectOutline, edge == 3 ? 1 : 0);
        Set(c, Key::rdmCopyProtectFuncSelectWhiteBackground, 0);
    }
    SetText(c, Key::rdmCopyProtectFontName, face);
    Set(c, Key::rdmCopyProtectFontPoint, In(c, 124));
    Set(c, Key::rdmCopyProtectFontStyle, In(c, 128));
    return 1;
}

int32_t VerifyCopyProtect(Call& c) {
    const uint32_t mode = In(c, 4);
    if (ApiFindSwitchKey(55, nullptr) == 0)
        return kRefused;
    if (mode == 0)
        return 1;
    if (Get(c, Key::rdmFuncSelectCopyProtect) == 0)
        return kRefused;
    const std::string t = GetText(c, Key::rdmCopyProtectChar);
    const bool guard = Get(c, Key::rdmCopyProtectFuncSelectCopyGuard) != 0;
    if (mode == 1)
        return guard && t.empty() ? 1 : kRefused;
    if ((mode == 3 && !guard) || t.empty())
        return kRefused;
    if (mode != 3) {
        // A record without a mask is held to mean that the mask pattern is off; the tile mask
        // still held from before is then not compared.
        if (!Is(c, 8, Key::rdmCopyProtectColor) || !Is(c, 12, Key::rdmCopyProtectDensity) ||
            (In(c, 16) != 0 ? !Is(c, 16, Key::rdmCopyProtectTileMask)
                            : Get(c, Key::rdmCopyProtectFuncSelectMaskPattern) != 0) ||
            !Is(c, 20, Key::rdmCopyProtectFuncSelectSwitchPattern) ||
            (In(c, 148) == 255 && Get(c, Key::rdmCopyProtectFuncSelectWhiteBackground) == 0))
            return kRefused;
    }
    const uint32_t position = In(c, 136);
    if (position == 64) {
        // The reverse flags are compared as on or off, not by their numbers.
        if (Get(c, Key::rdmCopyProtectFuncSelectRepeat) == 0 ||
            (Get(c, Key::rdmCopyProtectFuncSelectReverse) != 0) != (In(c, 144) != 0) ||
            !Is(c, 140, Key::rdmCopyProtectLinePitch))
            return kRefused;
    } else if (!Is(c, 136, Key::rdmCopyProtectPosi)) {
        return kRefused;
    }
    if ((position == 64 || position == 0) && !Is(c, 132, Key::rdmCopyProtectAngle))
        return kRefused;
    const bool outline = Get(c, Key::rdmCopyProtectFuncSelectOutline) != 0;
    const bool white = Get(c, Key::rdmCopyProtectFuncSelectWhiteBackground) != 0;
    // Edge 3 asks for the outline without the white background, and edge 0 for neither of the two.
    if ((In(c, 148) == 3 && (!outline || white)) || (In(c, 148) == 0 && (outline || white)))
        return kRefused;
    std::string text, face;
    if (!Field(c, 24, 65, &text) || !Field(c, 89, 32, &face) || text != t ||
        face != GetText(c, Key::rdmCopyProtectFontName) ||
        !Is(c, 124, Key::rdmCopyProtectFontPoint) || !Is(c, 128, Key::rdmCopyProtectFontStyle))
        return kRefused;
    return 1;
}

int32_t GetCopyProtect(Call& c) {
    if (!CapOn(c, 84))
        return kRefused;
    if (c.record == nullptr)
        return 172;
    const std::string t = GetText(c, Key::rdmCopyProtectChar);
    const bool guard = Get(c, Key::rdmCopyProtectFuncSelectCopyGuard) != 0;
    uint32_t mode = 0;
    // The mode is worked out from two facts: guard and text give 3, a text alone 2, the guard
    // alone 1 and neither 0. It is also 0 while the function's switch is off.
    if (Get(c, Key::rdmFuncSelectCopyProtect) != 0)
        mode = guard && !t.empty() ? 3 : !t.empty() ? 2 : guard ? 1 : 0;
    Out(c, 4, mode);
    Out(c, 8, Get(c, Key::rdmCopyProtectColor));
    Out(c, 12, Get(c, Key::rdmCopyProtectDensity));
    Out(c, 16,
        Get(c, Key::rdmCopyProtectFuncSelectMaskPattern) != 0 ? Get(c, Key::rdmCopyProtectTileMask)
                                                              : 0);
    Out(c, 20, Get(c, Key::rdmCopyProtectFuncSelectSwitchPattern));
    Out(c, 136,
        Get(c, Key::rdmCopyProtectFuncSelectRepeat) != 0 ? 64 : Get(c, Key::rdmCopyProtectPosi));
    Out(c, 144, Get(c, Key::rdmCopyProtectFuncSelectReverse));
    Out(c, 140, Get(c, Key::rdmCopyProtectLinePitch));
    // The two flags fold back into one number, and the outline is asked first, so it wins if both
    // are on.
    Out(c, 148,
        Get(c, Key::rdmCopyProtectFuncSelectOutline) != 0           ? 3
        : Get(c, Key::rdmCopyProtectFuncSelectWhiteBackground) != 0 ? 255
                                                                    : 0);
    OutText(c, 24, 65, t, 0);
    OutText(c, 89, 32, GetText(c, Key::rdmCopyProtectFontName), 0);
    Out(c, 124, Get(c, Key::rdmCopyProtectFontPoint));
    Out(c, 128, Get(c, Key::rdmCopyProtectFontStyle));
    Out(c, 132, Get(c, Key::rdmCopyProtectAngle));
    return 172;
}

} // namespace api_status
