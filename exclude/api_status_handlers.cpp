// The SET, VERIFY and GET handlers of the status commands with the 32-byte value and quality
// records, and the dispatch by command id to every handler.
#include "exclude/api_status_util.h"
#include "exclude/api_support.h"
#include "interfaces/qorvdrv.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/admin_locks.h"
#include "common/settings/devmode.h"
#include "common/settings/units.h"
#include "common/storage/devmode_public.h"
#include "common/storage/environment.h"
#include "common/storage/paper_geometry.h"
#include "common/storage/paper_queries.h"
#include "common/storage/persistence.h"
#include "common/storage/store_printer.h"
#include "common/storage/user_lists.h"
#include "win/winspool.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace api_status;

namespace {

// Paper value that sends SetPaper down its free-size path, where the sides come from the record's
// second and third values. GetPaper and VerifyPaper branch on the same value.
constexpr uint32_t kUserPaper = 256;
// Output paper with its own sides. It needs a version 2 record, because SetOutPaper and
// GetOutPaper both refuse it for version 1 and below.
constexpr uint32_t kCustomOutPaper = 448;
// Output paper equal to the document paper. SetOutPaper skips the description check for it, and
// GetOutPaper reports the document paper's sides.
constexpr uint32_t kSameAsSource = 1024;
constexpr int32_t kConflict = QORVDRV_ERROR_CONFLICT;
// Bits of the public DEVMODE's dmFields, with the values of the Windows DM_ constants. A public
// member counts as set only while its bit is on, so handlers that change such a member must keep
// its bit in step.
constexpr DWORD kDmOrientation = 0x1, kDmPaperSize = 0x2, kDmPaperLength = 0x4, kDmPaperWidth = 0x8,
                kDmCopies = 0x100, kDmDefaultSource = 0x200, kDmColor = 0x800;

unsigned Main(const Call& c) {
    return static_cast<unsigned>(c.row.mainKey);
}
// Slot 0 is the switch, slot 1 the value and slot 2 the tray where GetValue reads the cover and
// mark paper commands. SetInsertMedia instead uses slots 0 to 4 as five equal media keys.
unsigned Member(const Call& c, int slot) {
    return static_cast<unsigned>(c.row.memberKeys[slot]);
}
// Works on a copy of the public structure and writes back just that many bytes, so private
// settings behind it stay as they are. Bits are set before others are cleared, so a bit in both
// masks ends up off. With fields 0x0D, set 0x2 and clear 0xC the result is 0x03.
void AddFields(Call& c, DWORD set, DWORD clear) {
    DEVMODEW pub;
    std::memcpy(&pub, c.context->devmode, sizeof pub);
    pub.dmFields = (pub.dmFields | set) & ~clear;
    std::memcpy(c.context->devmode, &pub, sizeof pub);
}
// Must use the same unit and resolution arguments as DotsToUser. SET stores dots through this one
// while GET and VERIFY convert back through the other, so changing one alone would make stored
// margins read back as different numbers.
DWORD UserToDots(uint32_t value) {
    return ItemUserToDots(1, value, 1200);
}
DWORD DotsToUser(uint64_t dots) {
    return ItemDotsToUser(1, static_cast<DWORD>(dots), 1200);
}
// A size key (its option, in dots) as a record's length.
DWORD KeyLength(const Call& c, unsigned key) {
    // A negative option counts as 0, since the cast to an unsigned type would otherwise turn it
    // into a huge length.
    const auto dots = static_cast<LONG>(ItemGetOptionById(c.context, key, nullptr));
    return MmToLength(c.context, DotsToMm(dots < 0 ? 0 : static_cast<DWORD>(dots)));
}
DWORD FromDisplay(Call& c, unsigned key, uint32_t value) {
    return ItemDisplayUnitToDots(c.context, key, static_cast<LONG>(value));
}
// Option 0 asks about the key as a whole; OptionOfCodeAvailable passes a particular option for the
// narrower question.
bool OfferedEnabled(const Call& c, unsigned key) {
    return ApiIsOptionAvailable(c.context, key, 0, kApiOffered | kApiEnabled) != 0;
}
// 160 is the user macro that SetMacros treats as the user's own quality, entry 160 - 32 = 128.
// Toner save in mode 2 depends on this state.
bool UserMacroPrint(const Call& c) {
    return Get(c, Key::rdmUseUserMacro) != 0 && Get(c, Key::rdmUserPrintMacro) == 160;
}
// Whether the image-shift function's switch is present and usable now.
bool MarginUsable(const Call& c) {
    const unsigned key = ApiFindSwitchKey(18, nullptr);
    // Without a switch key there is nothing that could disable the shift, so the answer is yes. A
    // key that exists but has no effective item answers no.
    if (key == 0)
        return true;
    const DescItemNode* node = ApiGetEffectiveItemNode(key, c.context);
    return node != nullptr && CondIsOptionDisabled(node, 0, c.context) == 0;
}
// A switchable command: a request with its switch off turns the function off and holds;
// otherwise `apply` checks and sets the function's values (false refuses) and the switch takes
// the record's value. `settled` runs once the request holds, told whether it turned it on.
template <typename Apply, typename Settled>
int32_t Switchable(Call& c, Apply apply, Settled settled) {
    // SwitchedOff fills in the switch key even when the request goes on, and both apply and the
    // final Set rely on it. On refusal settled does not run, so work that must follow success
    // belongs there and not in apply.
    unsigned switchKey = 0;
    if (SwitchedOff(c, &switchKey)) {
        settled(false);
        return 1;
    }
    if (!apply(switchKey))
        return kRefused;
    // The switch is stored after apply has accepted and written the values. It takes the record's
    // number as given, not reduced to 0 or 1.
    Set(c, switchKey, In(c, kOnOff));
    settled(true);
    return 1;
}
// For functions that have nothing left to do once the switch is stored.
template <typename Apply> int32_t Switchable(Call& c, Apply apply) {
    return Switchable(c, apply, [](bool) {});
}

// ---- SET.

int32_t SetValue(Call& c) {
    // The record carries the printer's own numbering, so the value is mapped to the stored form
    // before it is checked or written. The default GET maps it back with Shown.
    const uint64_t value = Stored(Main(c), In(c, kValue));
    if (!Valid(c, Main(c), value))
        return kRefused;
    Set(c, Main(c), value);
    const uint32_t id = c.row.id;
    // These four commands also have a member in the public DEVMODE. Their dmFields bit is raised
    // with the value, or programs that read the public part could ignore it. Other ids leave the
    // fields alone.
    const DWORD field = id == 2   ? kDmDefaultSource
                        : id == 5 ? kDmColor
                        : id == 6 ? kDmOrientation
                        : id == 9 ? kDmCopies
                                  : 0;
    if (field != 0)
        AddFields(c, field, 0);
    return 1;
}

// A value command behind a capability that must answer neither -1 nor 0.
int32_t SetValueIf(Call& c, uint32_t capability) {
    return CapOn(c, capability) ? SetValue(c) : kRefused;
}

int32_t SetAction(Call& c) {
    // Action 29 works through the companion application, so it is refused before anything is
    // stored when that application is not installed.
    if (c.row.id == 29 && EnvIsCompanionAppInstalled(kCompanionJobBinding, c.context) == 0)
        return kRefused;
    if (SetValue(c) != 1)
        return kRefused;
    // The actions are one stored word, saved at once: the apply step reloads it, and a
    // refused request puts the settings INI back.
    if (StoreSaveActionWord(c.printer, c.context) == 0) {
        Fail(c, QORVDRV_ERROR_FAILED);
        return kRefused;
    }
    return 1;
}

// Staple, punch and fold: one kind key behind the switch.
int32_t SetSwitched(Call& c) {
    // The value is checked first and TrySwitchOn runs only for a valid one. The kind key is
    // written last, so a refusal by either leaves it as it was.
    return Switchable(c, [&c](unsigned switchKey) {
        const unsigned key = Member(c, 1);
        const uint32_t value = In(c, kValue);
        if (!Valid(c, key, value) || !TrySwitchOn(c, switchKey, key, value))
            return false;
        Set(c, key, value);
        return true;
    });
}

int32_t SetTonerSave(Call& c) {
    // Capability 274 gives the mode: 0 or -1 refuses the command, and 2 allows it only while the
    // user's own quality is in force. This comes before the switch is looked at, so even turning
    // toner save off is refused in those states.
    const int32_t mode = ApiGetCapsCore(&c.session, 274, nullptr);
    if (mode == 0 || mode == -1)
        return kRefused;
    if (mode == 2 && !UserMacroPrint(c)) {
        Fail(c, QORVDRV_ERROR_USER_QUALITY);
        return kRefused;
    }
    return Switchable(c, [&c](unsigned) {
        const uint32_t value = In(c, kValue);
        // When capability 275 answers 1 the level cannot be changed, and a request must name the
        // stored level. With level 3 stored, 3 holds and 2 is refused; nothing is written for the
        // level in either case.
        const bool fixed = ApiGetCapsCore(&c.session, 275, nullptr) == 1;
        if (fixed ? value != static_cast<uint32_t>(Get(c, Key::rdmTonerSave))
                  : !Valid(c, Key::rdmTonerSave, value))
            return false;
        if (!fixed)
            Set(c, Key::rdmTonerSave, value);
        return true;
    });
}

// Checks the lock, then the type and margins, then stores. Margins matter for types 1 to 3 alone;
// for other types the record's two margin fields are neither checked nor stored.
int32_t SetDuplex(Call& c) {
    SettingsContext* ctx = c.context;
    const uint32_t type = In(c, kValue);
    // On a model with feature 2 and a locked duplex setting, the type must be in the list of
    // capability 104. The test stands outside Switchable, so a request that turns duplex off must
    // name a listed type as well.
    if (ModelTestFeature(ctx, 2) && StoreIsDuplexLocked(ctx)) {
        std::vector<uint32_t> types;
        if (!CapList(c, 104, &types)) {
            Fail(c, QORVDRV_ERROR_FAILED);
            return kRefused;
        }
        if (std::find(types.begin(), types.end(), type) == types.end())
            return kRefused;
    }
    const bool margins = type >= 1 && type <= 3;
    const DWORD odd = UserToDots(In(c, kValue2)), even = UserToDots(In(c, kValue3));
    const auto apply = [&](unsigned switchKey) {
        if (!Valid(c, Key::rdmDuplexType, type) ||
            !TrySwitchOn(c, switchKey, Key::rdmDuplexType, type))
            return false;
        if (margins && (!Valid(c, Key::rdmMarginOdd, odd) || !Valid(c, Key::rdmMarginEven, even)))
            return false;
        Set(c, Key::rdmDuplexType, type);
        return true;
    };
    return Switchable(c, apply, [&](bool on) {
        // Called for on and off alike and after the switch is stored, because it works from the
        // device mode as it then stands. Calling it inside apply would show it the old switch.
        DmSetDuplexField(ctx->devmode, ctx);
        // Margins are written only once the duplex request has held. They also turn the margin
        // function on, as GetDuplex reports both margins as 0 while that function is off.
        if (on && margins) {
            Set(c, Key::rdmFuncSelectMargin, 1);
            Set(c, Key::rdmMarginOdd, odd);
            Set(c, Key::rdmMarginEven, even);
        }
    });
}

// The type implies a post kind that is stored in a key of its own. The kind has to be in place
// before the switch is tried, so the old one is remembered and put back if a later check refuses.
int32_t SetNup(Call& c) {
    SettingsContext* ctx = c.context;
    if (!LayoutAllowed(c))
        return kRefused;
    const uint32_t type = In(c, kValue);
    // With the kind locked, type 0 is refused before the switch is read, so the refusal applies to
    // switching off too.
    if (ModelTestFeature(ctx, 2) && StoreIsNupKindLocked(ctx) && type == 0)
        return kRefused;
    return Switchable(c, [&](unsigned switchKey) {
        if (!Valid(c, Key::rdmNUPType, type))
            return false;
        const uint64_t kind = Get(c, Key::rdmNUPPOSTKind);
        const uint32_t newKind = ApiNupKindOfType(type);
        // A kind of 0 means the type has none, and the stored kind then stays. Kinds 10 and 11
        // need a session of version 15 or later.
        if (newKind != 0) {
            if ((newKind == 10 || newKind == 11) && c.session.version < 15)
                return false;
            // A description without the post-kind (no item, no options) has nothing to refuse.
            const int kindCheck = DmIsKeyValueValid(Key::rdmNUPPOSTKind, newKind, ctx);
            if (kindCheck != 1 && kindCheck != 2 && kindCheck != 3)
                return false;
            Set(c, Key::rdmNUPPOSTKind, newKind);
        }
        // The line value exists from record version 2 and applies to types up to 32768. Type 32768
        // takes it and 32769 does not; VerifyValue uses the same limit for command 14, written as
        // 0x8000.
        const bool withLine = c.version >= 2 && type < 32769;
        if (!TrySwitchOn(c, switchKey, Key::rdmNUPType, type) ||
            (withLine && !Valid(c, Key::rdmNUPLine, In(c, kValue2)))) {
            // The new kind may already be stored here. Without this the refused request would
            // leave the kind of the new type beside the old type.
            Set(c, Key::rdmNUPPOSTKind, kind);
            return false;
        }
        Set(c, Key::rdmNUPType, type);
        if (withLine)
            Set(c, Key::rdmNUPLine, In(c, kValue2));
        return true;
    });
}

// A custom size within the bounds the capabilities give: 16-bit below version 16, where a
// side above 0xFFFF is refused rather than cut. The bounds are tenths of a millimetre, compared
// with the sides as the device mode will hold them.
bool UserSizeInRange(Call& c, uint32_t width, uint32_t length) {
    if (width == 0 || length == 0)
        return false;
    int32_t most[2] = {}, least[2] = {};
    // Below version 16 the capabilities fill pairs of 16-bit numbers, and from 16 on pairs of
    // 32-bit ones. Each needs a buffer of its own width, so the short pairs are read apart and
    // then copied. The bounds start at 0, so an upper bound that is not filled in admits no side
    // above 0.
    if (c.session.version < 16) {
        if (width > 0xFFFF || length > 0xFFFF)
            return false;
        uint16_t most16[2] = {}, least16[2] = {};
        ApiGetCapsCore(&c.session, 13, most16);
        ApiGetCapsCore(&c.session, 14, least16);
        std::copy(most16, most16 + 2, most);
        std::copy(least16, least16 + 2, least);
    } else {
        ApiGetCapsCore(&c.session, 124, most);
        ApiGetCapsCore(&c.session, 125, least);
    }
    // The 64-bit type keeps a large side positive when it is compared with the signed bounds. As a
    // 32-bit signed number, 3000000000 would become negative and slip under the upper bound.
    const auto w = static_cast<int64_t>(LengthToMm(c.context, width));
    const auto l = static_cast<int64_t>(LengthToMm(c.context, length));
    return w >= least[0] && w <= most[0] && l >= least[1] && l <= most[1];
}

// A listed paper needs just its number; a free size is range-checked, put in portrait order and
// stored three ways: in dots, in the public sides and in the over flag. All checks come before the
// first Set, so a refusal changes no setting.
int32_t SetPaper(Call& c) {
    SettingsContext* ctx = c.context;
    const uint32_t paper = In(c, kValue);
    if (!LayoutAllowed(c) || !Valid(c, Key::dmPaperSize, paper))
        return kRefused;
    if (paper != kUserPaper) {
        Set(c, Key::dmPaperSize, paper);
        // The public length and width override the paper size when their bits are on. They are
        // cleared here, or the sides of an earlier free size would go on applying to the listed
        // paper.
        AddFields(c, kDmPaperSize, kDmPaperLength | kDmPaperWidth);
        ApiDeriveSizeKeys(ctx);
        DmNameFormAfterPaper(ctx);
        return 1;
    }
    uint32_t width = In(c, kValue2), length = In(c, kValue3);
    if (!UserSizeInRange(c, width, length))
        return kRefused;
    if (c.version >= 2 && !Valid(c, Key::rdmPaperFreeSizeOrient, In(c, kValue4)))
        return kRefused;
    // The stored size has its short side as the width. The swapped sides are also written back to
    // the record, because VerifyPaper compares the record with the settings: 3000 by 2000 becomes
    // 2000 by 3000 in both places.
    if (length < width) {
        std::swap(width, length);
        Out(c, kValue2, width);
        Out(c, kValue3, length);
    }
    Set(c, Key::dmPaperSize, paper);
    // Dots are made from the already rounded metric value and not from the record's length.
    // VerifyPaper repeats these two steps in the same order, so both round alike and compare
    // equal.
    const DWORD wMm = LengthToMm(ctx, width), lMm = LengthToMm(ctx, length);
    const DWORD w = MmToDots(wMm), l = MmToDots(lMm);
    Set(c, Key::rdmPaperFreeSizeWidth, w);
    Set(c, Key::rdmPaperFreeSizeLength, l);
    // One side above 32760 dots marks the whole size as over. The public sides then become 0, the
    // paper-size bit replaces the length and width bits, and the real size is kept in the dot
    // keys, where PaperSides finds it. A side of exactly 32760 still uses the public members.
    const bool over = w > 32760 || l > 32760;
    Set(c, Key::rdmFuncSelectFreeShortOver, over ? 1 : 0);
    DEVMODEW pub;
    // The copy is taken after the paper number is stored. It is later written back whole, so a
    // change to a public member between the two copies would be lost.
    std::memcpy(&pub, ctx->devmode, sizeof pub);
    pub.dmPaperWidth = over ? 0 : static_cast<short>(wMm);
    pub.dmPaperLength = over ? 0 : static_cast<short>(lMm);
    pub.dmFields = over ? (pub.dmFields | kDmPaperSize) & ~(kDmPaperLength | kDmPaperWidth)
                        : (pub.dmFields | kDmPaperLength | kDmPaperWidth) & ~kDmPaperSize;
    std::memcpy(ctx->devmode, &pub, sizeof pub);
    ApiSyncPaperAndResolution(ctx);
    if (c.version >= 2)
        Set(c, Key::rdmPaperFreeSizeOrient, In(c, kValue4));
    // The derived sizes and the form name come last, when paper, sides and orientation have all
    // been stored.
    ApiDeriveSizeKeys(ctx);
    DmNameFormAfterPaper(ctx);
    return 1;
}

// Same as source skips the stricter description check, and the custom paper adds checks of its two
// sides and, from version 3, of its orientation. Nothing is stored until every check that applies
// has passed.
int32_t SetOutPaper(Call& c) {
    SettingsContext* ctx = c.context;
    const uint32_t paper = In(c, kValue);
    if (!LayoutAllowed(c) || !Valid(c, Key::rdmOutPaperSize, paper))
        return kRefused;
    if (paper != kSameAsSource &&
        DmCheckValue(ItemFind(ctx, Key::rdmOutPaperSize), Key::rdmOutPaperSize, paper, ctx) != 1)
        return kRefused;
    const bool custom = paper == kCustomOutPaper;
    // Both sides are converted whatever the paper is, but used for the custom paper alone. For
    // other papers the fields may hold anything.
    const DWORD w = FromDisplay(c, Key::rdmPrintFreeSizeWidth, In(c, kValue2));
    const DWORD l = FromDisplay(c, Key::rdmPrintFreeSizeLength, In(c, kValue3));
    if (custom) {
        if (c.version < 2 ||
            DmCheckValue(ItemFind(ctx, Key::rdmPrintFreeSizeWidth), Key::rdmPrintFreeSizeWidth, w,
                         ctx) != 1 ||
            DmCheckValue(ItemFind(ctx, Key::rdmPrintFreeSizeLength), Key::rdmPrintFreeSizeLength, l,
                         ctx) != 1)
            return kRefused;
        if (c.version >= 3 && !Valid(c, Key::rdmPrintFreeSizeOrient, In(c, kValue4)))
            return kRefused;
    }
    Set(c, Key::rdmOutPaperSize, paper);
    if (custom) {
        Set(c, Key::rdmPrintFreeSizeWidth, w);
        Set(c, Key::rdmPrintFreeSizeLength, l);
        ApiSyncPaperAndResolution(ctx);
        if (c.version >= 3)
            Set(c, Key::rdmPrintFreeSizeOrient, In(c, kValue4));
    }
    ApiDeriveSizeKeys(ctx);
    return 1;
}

// The type decides which fields count: 1 takes the horizontal scale, 3 takes both scales, and the
// others take neither. Centering is read for types 1 and 3 from record version 2. A type 1 record
// may therefore hold any vertical scale.
int32_t SetScale(Call& c) {
    if (!LayoutAllowed(c))
        return kRefused;
    const uint32_t type = In(c, kValue);
    const auto apply = [&](unsigned) {
        const bool horizontal = type == 1 || type == 3;
        const bool centering = horizontal && c.version >= 2;
        if (!Valid(c, Key::rdmScaleType, type) ||
            (horizontal && !Valid(c, Key::rdmScaleH, In(c, kValue2))) ||
            (type == 3 && !Valid(c, Key::rdmScaleV, In(c, kValue3))) ||
            (centering && !Valid(c, Key::rdmScaleCentering, In(c, kValue4))))
            return false;
        Set(c, Key::rdmScaleType, type);
        if (horizontal)
            Set(c, Key::rdmScaleH, In(c, kValue2));
        if (type == 3)
            Set(c, Key::rdmScaleV, In(c, kValue3));
        if (centering)
            Set(c, Key::rdmScaleCentering, In(c, kValue4));
        return true;
    };
    return Switchable(c, apply, [&](bool on) {
        // Type 2 has its scale worked out from the paper sizes. This waits until the type and the
        // switch are stored, since the derivation reads the settings and not the record.
        if (on && type == 2)
            ApiDeriveSizeKeys(c.context);
    });
}

// The option of a paper-type key whose value symbol is the code, offered and enabled now.
bool OptionOfCodeAvailable(Call& c, unsigned key, uint32_t code) {
    const uint16_t option = ApiFindOptionByCode(c.context, key, code);
    // Option 0 means the code was not found. It must be stopped here, because passing 0 on would
    // ask about the key as a whole and could answer yes for an unknown code.
    return option != 0 &&
           ApiIsOptionAvailable(c.context, key, option, kApiOffered | kApiEnabled) != 0;
}

int32_t SetCover(Call& c) {
    SettingsContext* ctx = c.context;
    // Type and tray depend on each other, so the tray is first stored on trial, the type is
    // checked against that state, and the settings are put back. Only an accepted pair is then
    // stored for good.
    return Switchable(c, [&](unsigned) {
        const uint32_t type = In(c, kValue), tray = In(c, kValue2);
        if (!Valid(c, Key::rdmCoverType, type) || !Valid(c, Key::rdmCoverInputTray, tray))
            return false;
        // The checks below see the tray.
        BYTE* snapshot = ApiSnapshotDevmode(ctx);
        // Without a snapshot the trial could not be undone, so the request fails before the tray
        // is touched.
        if (snapshot == nullptr) {
            Fail(c, QORVDRV_ERROR_FAILED);
            return false;
        }
        Set(c, Key::rdmCoverInputTray, tray);
        // For cover type 3 a check result of 5 refuses; other results are let through. The answer
        // can depend on the tray just stored.
        bool ok = !(type == 3 && DmCheckValue(ItemFind(ctx, Key::rdmCoverType), Key::rdmCoverType,
                                              type, ctx) == 5);
        const uint64_t duplex = Get(c, Key::rdmDuplexType);
        // With duplex on and its type between 17 and 19, the cover type must also be offered and
        // enabled at this moment. Duplex types outside that range skip this test.
        if (ok && Get(c, Key::rdmFuncSelectDuplex) != 0 && duplex >= 17 && duplex <= 19)
            ok = OptionOfCodeAvailable(c, Key::rdmCoverType, type);
        // Runs for accepted and refused requests alike, so every path after the snapshot gives it
        // back and a refusal leaves no trial tray behind.
        ApiRestoreDevmode(ctx, snapshot, 1);
        if (!ok)
            return false;
        Set(c, Key::rdmCoverType, type);
        Set(c, Key::rdmCoverInputTray, tray);
        return true;
    });
}

int32_t SetMark(Call& c) {
    return Switchable(c, [&c](unsigned) {
        const uint32_t type = In(c, kValue), tray = In(c, kValue2);
        // The third check is needed because a type can be a valid value and still be disabled
        // under the present settings.
        if (!Valid(c, Key::rdmMarkPaperType, type) || !Valid(c, Key::rdmMPInputTray, tray) ||
            !OptionOfCodeAvailable(c, Key::rdmMarkPaperType, type))
            return false;
        Set(c, Key::rdmMarkPaperType, type);
        Set(c, Key::rdmMPInputTray, tray);
        return true;
    });
}

int32_t SetWatermark(Call& c) {
    return Switchable(c, [&c](unsigned) {
        const uint32_t stamp = In(c, kValue);
        // 256 stands for the stored stamp, which must exist. Any other number must be in the list
        // of capability 32, and that is tested before the subtraction below.
        if (stamp == 256) {
            if (!ApiHasStoredStamp(c.context))
                return false;
        } else {
            std::vector<uint32_t> stamps;
            if (!CapList(c, 32, &stamps)) {
                Fail(c, QORVDRV_ERROR_FAILED);
                return false;
            }
            if (std::find(stamps.begin(), stamps.end(), stamp) == stamps.end())
                return false;
        }
        // Record numbers start at 1 and stored ones at 0, so record 5 is stored as 4. 256 is kept
        // unchanged, and GetValue reverses both cases.
        Set(c, Key::rdmWmID, stamp == 256 ? 256 : stamp - 1);
        return true;
    });
}

// The record's switch is not read here: a valid shift turns the margin function on. All three
// values are checked before any is stored, so the direction never changes without its distances.
int32_t SetShift(Call& c) {
    const DWORD x = UserToDots(In(c, kValue2)), y = UserToDots(In(c, kValue3));
    if (!Valid(c, Key::rdmShiftDir, In(c, kValue)) || !Valid(c, Key::rdmShiftMarginX, x) ||
        !Valid(c, Key::rdmShiftMarginY, y))
        return kRefused;
    Set(c, Key::rdmShiftDir, In(c, kValue));
    Set(c, Key::rdmShiftMarginX, x);
    Set(c, Key::rdmShiftMarginY, y);
    Set(c, Key::rdmFuncSelectMargin, 1);
    return 1;
}

int32_t SetSort(Call& c) {
    if (!LayoutAllowed(c))
        return kRefused;
    return Switchable(c, [&c](unsigned) {
        // Separation sheets need record version 2 and capability 76. Older records or printers
        // leave both sheet keys as they are, and the cycle counts only when the sheet value is 1.
        const bool sheets = c.version >= 2 && CapOn(c, 76);
        const uint32_t sheet = In(c, kValue2);
        if (!Valid(c, Key::rdmSortType, In(c, kValue)) ||
            (sheets && !Valid(c, Key::rdmExtOutput2SeparationSheet, sheet)) ||
            (sheets && sheet == 1 && !Valid(c, Key::rdmSeparationSheetCycle, In(c, kValue3))))
            return false;
        Set(c, Key::rdmSortType, In(c, kValue));
        if (sheets) {
            Set(c, Key::rdmExtOutput2SeparationSheet, sheet);
            if (sheet == 1)
                Set(c, Key::rdmSeparationSheetCycle, In(c, kValue3));
        }
        return true;
    });
}

bool LayoutOffered(Call& c, unsigned key) {
    // The same test as OfferedEnabled, which VerifyRotation uses. They must stay alike, or VERIFY
    // would compare a layout that SET had left out.
    return ApiIsOptionAvailable(c.context, key, 0, kApiOffered | kApiEnabled) != 0;
}

// Up to version 1 the record holds a rotation alone. From version 2 the mode decides what is used:
// mode 2 takes the rotation, and mode 1 in a version 3 record takes the layouts that are
// available. A rotation sent with mode 1 is not checked or stored.
int32_t SetRotation(Call& c) {
    if (!LayoutAllowed(c))
        return kRefused;
    const uint32_t rotation = In(c, kValue), mode = In(c, kValue2);
    if (c.version <= 1) {
        if (!Valid(c, Key::rdmExtOutputPaperRotation, rotation))
            return kRefused;
        Set(c, Key::rdmExtOutputPaperRotation, rotation);
        return 1;
    }
    if (!Valid(c, Key::rdmRotationMode, mode) ||
        (mode == 2 && !Valid(c, Key::rdmExtOutputPaperRotation, rotation)))
        return kRefused;
    const bool layouts = c.version >= 3 && mode == 1;
    // Availability is worked out once, before the first Set. Asking again after the mode is stored
    // could give another answer, and a layout might then be stored that was never checked.
    const bool nup = layouts && LayoutOffered(c, Key::rdmNupLayout);
    const bool book = layouts && LayoutOffered(c, Key::rdmBookLayout);
    if ((nup && !Valid(c, Key::rdmNupLayout, In(c, kValue3))) ||
        (book && !Valid(c, Key::rdmBookLayout, In(c, kValue4))))
        return kRefused;
    if (mode == 2)
        Set(c, Key::rdmExtOutputPaperRotation, rotation);
    Set(c, Key::rdmRotationMode, mode);
    if (nup)
        Set(c, Key::rdmNupLayout, In(c, kValue3));
    if (book)
        Set(c, Key::rdmBookLayout, In(c, kValue4));
    return 1;
}

void RunResolutionRules(Call& c) {
    // The prompt flag is raised just while the item's rules run and is lowered again even when the
    // description has no such item. A return between the two would leave it raised.
    Set(c, Key::wdmCtrlWorkPrompt, 1);
    if (const DescItemNode* node = DescGetItem(Key::rdmDstResolutionBoth, c.context))
        CondRunItemTransact(node, c.context);
    Set(c, Key::wdmCtrlWorkPrompt, 0);
}

// ApiResolutionKind chooses the path: 1 stores the record's number as the resolution, and 0 looks
// it up as a code in the resolution table. Both end by bringing the device mode's resolution in
// line with the stored key.
int32_t SetResolution(Call& c) {
    SettingsContext* ctx = c.context;
    const int kind = ApiResolutionKind(ctx);
    if (kind == 1) {
        if (!Valid(c, Key::rdmDstResolutionBoth, In(c, kValue)))
            return kRefused;
        Set(c, Key::rdmDstResolutionBoth, In(c, kValue));
        RunResolutionRules(c);
        // Comes after the rules, so that it picks up the resolution as the rules leave it.
        DmSyncResolutionFromKey(ctx->devmode, ctx);
        return 1;
    }
    const ResolutionEntry* row =
        kind == 0 ? DescFindResolution(static_cast<int16_t>(In(c, kValue) & 0xFFFF)) : nullptr;
    if (row == nullptr) {
        Fail(c, QORVDRV_ERROR_FAILED);
        return kRefused;
    }
    if (!Valid(c, Key::rdmDstResolutionW, row->xDpi))
        return kRefused;
    Set(c, Key::rdmDstResolutionW, row->xDpi);
    DmSyncResolutionFromKey(ctx->devmode, ctx);
    return 1;
}

// The order is that of the record, which has four 32-bit values starting at kValue. SET, VERIFY
// and GET all index this table, so reordering it changes the meaning of the record.
constexpr unsigned kPlanes[] = {Key::rdmPlaneUseCMYKCyan, Key::rdmPlaneUseCMYKMagenta,
                                Key::rdmPlaneUseCMYKYellow, Key::rdmPlaneUseCMYKBlack};

int32_t SetPlanes(Call& c) {
    // At least one plane has to be on: 0, 0, 0, 1 is accepted and four zeros are refused. All four
    // are checked before the second loop stores any.
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        any = any || In(c, kValue + 4 * i) != 0;
        if (!Valid(c, kPlanes[i], In(c, kValue + 4 * i)))
            return kRefused;
    }
    if (!any)
        return kRefused;
    for (int i = 0; i < 4; ++i)
        Set(c, kPlanes[i], In(c, kValue + 4 * i));
    return 1;
}

// The value is a 16-bit field at offset 8. It is checked against the command's main key but stored
// under the key that ResolveQualityKey picks for the present settings, which is also where VERIFY
// looks.
int32_t SetQuality(Call& c) {
    const uint32_t id = c.row.id;
    const unsigned key = Main(c);
    const uint64_t value = In16(c, 8);
    // Commands 267 and 269 exclude each other through colour matching: the first needs it on and
    // the second needs it off, each with a capability of its own.
    if (id == 267 && (!CapOn(c, 278) || Get(c, Key::rdmColorMatching) == 0))
        return kRefused;
    if (id == 269 && (!CapOn(c, 281) || Get(c, Key::rdmColorMatching) != 0))
        return kRefused;
    if (!Valid(c, key, value))
        return kRefused;
    // Value 255 of command 39 needs more than a valid key value. It must be in the list of
    // capability 61, and while the adjust mode is 1 the adjust object has to be 2.
    if (id == 39 && static_cast<int16_t>(value) == 255) {
        std::vector<uint32_t> modes;
        if (!CapList(c, 61, &modes) || std::find(modes.begin(), modes.end(), 255u) == modes.end())
            return kRefused;
        if (Get(c, Key::rdmAdjustMode) == 1 && Get(c, Key::rdmAdjustObject) != 2)
            return kRefused;
    }
    // Values from 200 up number the profiles that exist now. With three profiles 202 is the last
    // one accepted and 203 is refused.
    if (id == 269 && static_cast<int64_t>(value) >= 200 + ApiGetProfileCount(c.context))
        return kRefused;
    Set(c, ResolveQualityKey(c.context, key), value);
    return 1;
}

// In record order, three 16-bit values from offset 8. GetQuality and VerifyValue walk the same
// table.
constexpr unsigned kBalance[] = {Key::rdmColorBalanceR, Key::rdmColorBalanceG,
                                 Key::rdmColorBalanceB};

int32_t SetBalance(Call& c) {
    // A separate checking pass, so that a bad third value cannot leave the first two already
    // changed.
    for (int i = 0; i < 3; ++i)
        if (!Valid(c, kBalance[i], In16(c, 8 + 2 * i)))
            return kRefused;
    for (int i = 0; i < 3; ++i)
        Set(c, ResolveQualityKey(c.context, kBalance[i]), In16(c, 8 + 2 * i));
    return 1;
}

int32_t SetPreview(Call& c) {
    if (!CapOn(c, 87) || SetValue(c) != 1)
        return kRefused;
    // The setting is also queued for storage, because the GET of command 57 loads it from the
    // settings INI before it answers.
    StoreLater(c, Key::rdmPreviewPrint);
    return 1;
}

int32_t SetManualTray(Call& c) {
    const unsigned switchKey = ApiFindSwitchKey(58, nullptr);
    // Zero turns the function off when it has a switch, and the two orientations then stay as they
    // were. Without a switch, 0 is checked and stored like any other value.
    if (switchKey != 0 && In(c, kValue) == 0) {
        Set(c, switchKey, 0);
        return 1;
    }
    if (!Valid(c, Key::rdmExtOutput2OrientationManualTray, In(c, kValue)) ||
        !Valid(c, Key::rdmOrientationManualTray, In(c, kValue2)))
        return kRefused;
    Set(c, Key::rdmExtOutput2OrientationManualTray, In(c, kValue));
    Set(c, Key::rdmOrientationManualTray, In(c, kValue2));
    return 1;
}

// Takes the first offered row with the requested value; a later row with the same value is not
// tried, even if this one conflicts. No matching row refuses without setting an error.
int32_t SetLoadShare(Call& c) {
    for (int i = 0; i < kApiLoadShareRows; ++i) {
        if (kApiLoadShareTable[i].apiValue != In(c, kValue) || c.session.loadShareOffered[i] == 0)
            continue;
        const uint64_t old = Get(c, Key::rdmLoadShare);
        Set(c, Key::rdmLoadShare, kApiLoadShareTable[i].loadShare);
        // A result other than 0 means the new load share does not fit the paper or resolution. The
        // old value is put back so that the refused request leaves the key unchanged.
        if (ApiSyncPaperAndResolution(c.context) != 0) {
            Set(c, Key::rdmLoadShare, old);
            Fail(c, kConflict);
            return kRefused;
        }
        return 1;
    }
    return kRefused;
}

// Two on/off keys as one value: 0 both off, 1 the first on, 2 both on.
void SetPair(Call& c, unsigned first, unsigned second, uint32_t value) {
    Set(c, first, value >= 1 ? 1 : 0);
    Set(c, second, value == 2 ? 1 : 0);
}
uint32_t GetPair(const Call& c, unsigned first, unsigned second) {
    // The first key decides. With it off the answer is 0 even if the second is on, a state that
    // SetPair does not produce.
    if (Get(c, first) == 0)
        return 0;
    return Get(c, second) != 0 ? 2 : 1;
}
bool VerifyPair(const Call& c, unsigned first, unsigned second) {
    const uint32_t v = In(c, kValue);
    const bool a = Get(c, first) != 0, b = Get(c, second) != 0;
    switch (v) {
    case 0:
        return !a && !b;
    case 1:
        return a && !b;
    case 2:
        return a && b;
    default:
        return true;
    }
}

// Index paper turns only on tab stock: the printer's media value 272, not the type stored under
// 272 (labels). Turning it off conflicts with no media.
constexpr uint64_t kTabStock = 272;

int32_t SetIndexRotation(Call& c) {
    if (In(c, kValue) > 2)
        return kRefused;
    // Uses the value as the printer numbers it, since the constant is in that numbering. The media
    // is tested only when turning the function on.
    if (In(c, kValue) != 0 && Shown(c, Key::rdmMediaType) != kTabStock) {
        Fail(c, kConflict);
        return kRefused;
    }
    SetPair(c, Key::rdmExtOutputIndexRotation, Key::rdmExtOutputShiftPrint, In(c, kValue));
    return 1;
}

// Back cover (64) and reverse cover (65): the value picks the cover type, 0 turns it off.
struct CoverKeys {
    // The keys of one cover function: its switch, its type and its tray. The two tables below let
    // one SET, one VERIFY and one GET serve both commands.
    unsigned on, type, tray;
    uint32_t types[4]; // the type of each value; 0xFF none
};
// A back cover's value is its type: blank 1, printed on the front 2, on both sides 3.
constexpr CoverKeys kBack{
    Key::rdmFuncSelectBack, Key::rdmBackCoverType, Key::rdmBackCoverInputTray, {0xFF, 1, 2, 3}};
// The reverse cover has no type for value 3, so that request is refused where the back cover
// accepts it.
constexpr CoverKeys kReverse{Key::rdmFuncSelectReverseCover,
                             Key::rdmReverseCoverType,
                             Key::rdmReverseCoverInputTray,
                             {0xFF, 1, 2, 0xFF}};
const CoverKeys& CoverOf(const Call& c) {
    return c.row.id == 64 ? kBack : kReverse;
}

// Value 0 just clears the switch and keeps type and tray. Other values are tried on the live
// settings, put back, and stored again only when everything fits, as in SetCover.
int32_t SetBackCover(Call& c) {
    SettingsContext* ctx = c.context;
    const CoverKeys& k = CoverOf(c);
    const uint32_t value = In(c, kValue);
    if (value == 0) {
        Set(c, k.on, 0);
        return 1;
    }
    // The bound is tested first so that the table of four is not read past its end.
    if (value > 3 || k.types[value] == 0xFF)
        return kRefused;
    // A back cover printed on both sides needs duplex. This is reported as a conflict, because the
    // value itself is valid and only the present settings stand against it.
    if (c.row.id == 64 && value == 3 && Get(c, Key::rdmFuncSelectDuplex) == 0) {
        Fail(c, kConflict);
        return kRefused;
    }
    if (!Valid(c, k.tray, In(c, kValue2)))
        return kRefused;
    BYTE* snapshot = ApiSnapshotDevmode(ctx);
    if (snapshot == nullptr) {
        Fail(c, QORVDRV_ERROR_FAILED);
        return kRefused;
    }
    // The switch and tray go in first, because the type check and the outside option below are
    // judged with the cover turned on.
    Set(c, k.on, 1);
    Set(c, k.tray, In(c, kValue2));
    bool ok = true;
    if (c.row.id == 64 && value == 3 && DmCheckValue(ItemFind(ctx, k.type), k.type, 3, ctx) == 5) {
        Fail(c, kConflict);
        ok = false;
    }
    if (ok)
        Set(c, k.type, k.types[value]);
    // Asked while the trial settings are in place and kept in a variable, since after the restore
    // the same question could have another answer. It decides both the check here and the final
    // store.
    const bool outside = OfferedEnabled(c, Key::rdmExtOutput2ReverseCoverOutside);
    if (ok && outside && !Valid(c, Key::rdmExtOutput2ReverseCoverOutside, In(c, kValue3)))
        ok = false;
    ApiRestoreDevmode(ctx, snapshot, 1);
    if (!ok)
        return kRefused;
    // The restore has undone the trial, so the accepted values are all written again.
    Set(c, k.on, 1);
    Set(c, k.type, k.types[value]);
    Set(c, k.tray, In(c, kValue2));
    if (outside)
        Set(c, Key::rdmExtOutput2ReverseCoverOutside, In(c, kValue3));
    return 1;
}

int32_t SetInsertMedia(Call& c) {
    // One check against the cover media key stands for all five member keys, which receive the
    // same stored value.
    const uint64_t media = Stored(Key::rdmCoverMediaType, In(c, kValue));
    if (!Valid(c, Key::rdmCoverMediaType, media))
        return kRefused;
    for (int j = 0; j < 5; ++j)
        Set(c, Member(c, j), media);
    return 1;
}

int32_t SetEdgeCorner(Call& c) {
    if (!MarginUsable(c))
        return kRefused;
    const uint32_t on = In(c, kOnOff);
    // Off clears only the edge-corner switch. The margin function stays on, because shift,
    // overlap, crops and creep use it as well.
    if (on == 0) {
        Set(c, Key::rdmFunc2SelectEdgeCorner, 0);
        return 1;
    }
    if (!Valid(c, Key::rdmCornerPosi, In(c, kValue)))
        return kRefused;
    Set(c, Key::rdmFuncSelectMargin, 1);
    Set(c, Key::rdmFunc2SelectEdgeCorner, on);
    Set(c, Key::rdmCornerPosi, In(c, kValue));
    return 1;
}

// Like the crop and creep handlers, it refuses when the margin function is unusable and turns that
// function on when it stores its own value, even when that value is 0.
int32_t SetMarginOverlap(Call& c) {
    if (!MarginUsable(c) || !Valid(c, Key::rdmFuncSelectMarginOverlap, In(c, kValue)))
        return kRefused;
    Set(c, Key::rdmFuncSelectMargin, 1);
    Set(c, Key::rdmFuncSelectMarginOverlap, In(c, kValue));
    return 1;
}

int32_t SetCrops(Call& c) {
    // The second field belongs to value 1 alone. For other values it is neither checked nor
    // stored, and VERIFY leaves it out too.
    const bool first = In(c, kValue) == 1;
    if (!MarginUsable(c) || !Valid(c, Key::rdmFuncSelectCrops, In(c, kValue)) ||
        (first && !Valid(c, Key::rdmFuncSelectCropsFirst, In(c, kValue2))))
        return kRefused;
    Set(c, Key::rdmFuncSelectCrops, In(c, kValue));
    if (first)
        Set(c, Key::rdmFuncSelectCropsFirst, In(c, kValue2));
    Set(c, Key::rdmFuncSelectMargin, 1);
    return 1;
}

int32_t SetCreep(Call& c) {
    // The record gives user units and the keys hold dots, so the limits are checked on the
    // converted numbers.
    const DWORD inside = UserToDots(In(c, kValue)), outside = UserToDots(In(c, kValue2));
    if (!MarginUsable(c) || !Valid(c, Key::rdmCreepMarginInside, inside) ||
        !Valid(c, Key::rdmCreepMarginOutside, outside))
        return kRefused;
    Set(c, Key::rdmCreepMarginInside, inside);
    Set(c, Key::rdmCreepMarginOutside, outside);
    Set(c, Key::rdmFuncSelectMargin, 1);
    return 1;
}

int32_t SetPageSeparation(Call& c) {
    // Accepts only 0 and 1. GetValue puts the same function test in front of command 73, so both
    // directions refuse under the same condition.
    if (ApiFunc1Test(c.context, 512) == 0 || In(c, kValue) > 1)
        return kRefused;
    Set(c, Key::rdmFunc2SelectPageSeparation, In(c, kValue));
    return 1;
}

// The sub-type key of a folding type (5, 6, 7); 0 for the others.
unsigned FoldingSubKey(uint32_t type) {
    switch (type) {
    case 5:
        return Key::rdmFoldingLongFanType;
    case 6:
        return Key::rdmFoldingCustomType;
    case 7:
        return Key::rdmFoldingProgramType;
    default:
        return 0;
    }
}

// Type 255 means no folding. The third value holds two flags, bit 0 for punch and bit 1 for
// corner, so 2 asks for corner without punch. Types 5 to 7 also take a sub-type from the second
// value; type 6 stores it under the custom type key.
int32_t SetFolding(Call& c) {
    const uint32_t type = In(c, kValue), bits = In(c, kValue3);
    const unsigned switchKey = ApiFindSwitchKey(79, nullptr);
    // With a switch key, off is a single write and the rest of the record is ignored. Without one,
    // 255 has to pass the checks below and the folding key is then stored as 0.
    if (type == 255 && switchKey != 0) {
        Set(c, switchKey, 0);
        return 1;
    }
    const unsigned sub = FoldingSubKey(type);
    if (!Valid(c, Key::rdmFunc2SelectFolding, 1) ||
        !Valid(c, Key::rdmFunc2SelectFoldingPunch, bits & 1) ||
        !Valid(c, Key::rdmFunc2SelectFoldingCorner, (bits >> 1) & 1) ||
        !Valid(c, Key::rdmFoldingType, type) || (sub != 0 && !Valid(c, sub, In(c, kValue2))))
        return kRefused;
    Set(c, Key::rdmFunc2SelectFolding, type != 255 ? 1 : 0);
    Set(c, Key::rdmFunc2SelectFoldingPunch, bits & 1);
    Set(c, Key::rdmFunc2SelectFoldingCorner, (bits >> 1) & 1);
    Set(c, Key::rdmFoldingType, type);
    if (sub != 0)
        Set(c, sub, In(c, kValue2));
    return 1;
}

// Quality entry 128 (the interface's own user quality) keeps the settings as they stand now,
// written to its file only once the request holds. A session without that entry's file
// stores nothing and the request still holds.
void SaveOwnQualityLater(Call& c) {
    const BYTE* settings = reinterpret_cast<const BYTE*>(c.context->devmode);
    // The copy is shared so that the queued function can be copied without copying the whole
    // settings buffer. The function refers to the call itself, so the call must still exist at the
    // same place when the commits run.
    auto now = std::make_shared<std::vector<BYTE>>(settings, settings + ModelSettingsBufferSize());
    c.commits.emplace_back([&c, now] {
        BYTE* current = reinterpret_cast<BYTE*>(c.context->devmode);
        // ListSaveQuality takes the context and not a buffer, so the kept settings are swapped in
        // for the save. The settings the request has produced are set aside and put back
        // afterwards; without that the save would undo the request.
        std::vector<BYTE> applied(current, current + now->size());
        std::memcpy(current, now->data(), now->size());
        ListSaveQuality(c.context, 128);
        std::memcpy(current, applied.data(), applied.size());
        return true;
    });
}

// Off selects the standard print and balance macros, each only if its capability is present. On
// selects a user macro, whose quality entry is its number less 32: macro 35 loads entry 3. Macro
// 160 loads nothing and saves the present settings instead.
int32_t SetMacros(Call& c) {
    SettingsContext* ctx = c.context;
    const unsigned switchKey = ApiFindSwitchKey(262, nullptr);
    if (switchKey == 0)
        return kRefused;
    const bool print = CapOn(c, 266), balance = CapOn(c, 268);
    const uint32_t on = In(c, kOnOff);
    if (on == 0) {
        if ((print && !Valid(c, Key::rdmPrintMacro, In(c, kValue))) ||
            (balance && !Valid(c, Key::rdmBalanceMacro, In(c, kValue2))))
            return kRefused;
        Set(c, Key::rdmUseUserMacro, 0);
        if (print)
            Set(c, Key::rdmPrintMacro, In(c, kValue));
        if (balance) {
            // The flag is raised only while the media type's rules run. The user macro is set to
            // 32 beforehand, giving the rules a fixed starting point, and each item with the media
            // type key is run, not just the first.
            Set(c, Key::wdmUIStart, 1);
            Set(c, Key::rdmUserPrintMacro, 32);
            if (ctx->descImage != nullptr)
                for (const DescItemNode* n = ctx->descImage->items; n != nullptr; n = n->next)
                    if (n->keyId == Key::rdmMediaType)
                        CondRunItemTransact(n, ctx);
            Set(c, Key::wdmUIStart, 0);
            Set(c, Key::rdmBalanceMacro, In(c, kValue2));
            // The macro is read back after the rules, so the entry loaded is the one they leave
            // there. If they leave 32, that is entry 0.
            if (In(c, kValue2) == 32)
                ListLoadQuality(ctx, static_cast<int>(Get(c, Key::rdmUserPrintMacro)) - 32);
        }
        return 1;
    }
    const uint32_t user = In(c, kValue3);
    if (!Valid(c, Key::rdmUserPrintMacro, user))
        return kRefused;
    if (user == 160) {
        SaveOwnQualityLater(c);
    } else {
        if (!ApiIsItemOffered(ctx, Key::rdmUserPrintMacro))
            return kRefused;
        ListLoadQuality(ctx, static_cast<int>(user) - 32);
    }
    // Stored after the quality is loaded, so the requested macro stands whatever the loaded
    // settings contain.
    Set(c, Key::rdmUseUserMacro, on);
    Set(c, Key::rdmUserPrintMacro, user);
    if (!print && balance)
        Set(c, Key::rdmBalanceMacro, 32);
    return 1;
}

// ---- VERIFY.

bool VerifyPaper(const Call& c) {
    if (!Is(c, kValue, Key::dmPaperSize))
        return false;
    if (In(c, kValue) != kUserPaper)
        return true;
    const DWORD w = LengthToMm(c.context, In(c, kValue2));
    const DWORD l = LengthToMm(c.context, In(c, kValue3));
    // The public sides are compared only while the size is not marked as over, because SetPaper
    // stores them as 0 for an over size. The dot keys below are compared in both cases.
    if (Get(c, Key::rdmFuncSelectFreeShortOver) == 0 &&
        !(Get(c, Key::dmPaperWidth) == w && Get(c, Key::dmPaperLength) == l))
        return false;
    if (MmToDots(w) != Get(c, Key::rdmPaperFreeSizeWidth) ||
        MmToDots(l) != Get(c, Key::rdmPaperFreeSizeLength))
        return false;
    return c.version < 2 || Is(c, kValue4, Key::rdmPaperFreeSizeOrient);
}

bool VerifyOutPaper(const Call& c) {
    if (!Is(c, kValue, Key::rdmOutPaperSize))
        return false;
    if (In(c, kValue) != kCustomOutPaper || c.version < 2)
        return true;
    if (In(c, kValue2) != KeyLength(c, Key::rdmPrintFreeSizeWidth) ||
        In(c, kValue3) != KeyLength(c, Key::rdmPrintFreeSizeLength))
        return false;
    return c.version < 3 || Is(c, kValue4, Key::rdmPrintFreeSizeOrient);
}

bool VerifyScale(const Call& c) {
    // A result of 0 or more is final, and 1 means the request holds. A negative result leaves the
    // decision to the field comparisons that follow.
    const int step = SwitchSteps(c);
    if (step >= 0)
        return step == 1;
    const uint32_t type = In(c, kValue);
    if (!Is(c, kValue, Key::rdmScaleType))
        return false;
    if (type != 1 && type != 3)
        return true;
    if (!Is(c, kValue2, Key::rdmScaleH) || (type == 3 && !Is(c, kValue3, Key::rdmScaleV)))
        return false;
    return c.version < 2 || Is(c, kValue4, Key::rdmScaleCentering);
}

// Follows the versions of SetRotation: fields that SET ignores for a mode or version must not be
// compared, or a request that was accepted would fail here.
bool VerifyRotation(const Call& c) {
    switch (c.version) {
    case 0:
    case 1:
        return Is(c, kValue, Key::rdmExtOutputPaperRotation);
    case 2:
        return (In(c, kValue2) != 2 || Is(c, kValue, Key::rdmExtOutputPaperRotation)) &&
               Is(c, kValue2, Key::rdmRotationMode);
    case 3:
        if (In(c, kValue2) == 2)
            return Is(c, kValue, Key::rdmExtOutputPaperRotation) &&
                   Is(c, kValue2, Key::rdmRotationMode);
        return Is(c, kValue2, Key::rdmRotationMode) &&
               (!OfferedEnabled(c, Key::rdmNupLayout) || Is(c, kValue3, Key::rdmNupLayout)) &&
               (!OfferedEnabled(c, Key::rdmBookLayout) || Is(c, kValue4, Key::rdmBookLayout));
    default:
        return true;
    }
}

bool VerifyCover(const Call& c) {
    const CoverKeys& k = CoverOf(c);
    const uint32_t value = In(c, kValue);
    if (value == 0)
        return Get(c, k.on) == 0;
    // Values without a type in the table skip this comparison; the tray is still compared.
    if (value <= 3 && k.types[value] != 0xFF && Get(c, k.type) != k.types[value])
        return false;
    if (!Is(c, kValue2, k.tray))
        return false;
    return !OfferedEnabled(c, Key::rdmExtOutput2ReverseCoverOutside) ||
           Is(c, kValue3, Key::rdmExtOutput2ReverseCoverOutside);
}

// Two offered rows may share a value (0 and 1 each have two): the request holds when the
// setting is the load share of one of them.
bool VerifyLoadShare(const Call& c) {
    for (int i = 0; i < kApiLoadShareRows; ++i)
        if (c.session.loadShareOffered[i] != 0 && kApiLoadShareTable[i].apiValue == In(c, kValue) &&
            kApiLoadShareTable[i].loadShare == Get(c, Key::rdmLoadShare))
            return true;
    return false;
}

// With the switch on only the user macro is compared. With it off, the macros whose capabilities
// exist are compared, and a matching balance macro of 32 holds without looking at the switch.
bool VerifyMacros(Call& c) {
    if (In(c, kOnOff) != 0)
        return Is(c, kValue3, Key::rdmUserPrintMacro);
    if (CapOn(c, 266) && !Is(c, kValue, Key::rdmPrintMacro))
        return false;
    if (CapOn(c, 268)) {
        if (!Is(c, kValue2, Key::rdmBalanceMacro))
            return false;
        if (In(c, kValue2) == 32)
            return true;
    }
    return Is(c, kOnOff, Key::rdmUseUserMacro);
}

bool VerifyValue(Call& c) {
    const uint32_t id = c.row.id;
    switch (id) {
    case 7:
        return VerifyPaper(c);
    case 8:
        return VerifyOutPaper(c);
    case 11:
        return VerifyScale(c);
    case 12:
    case 13: {
        const int step = SwitchSteps(c);
        if (step >= 0)
            return step == 1;
        return id == 12
                   ? Is(c, kValue, Key::rdmCoverType) && Is(c, kValue2, Key::rdmCoverInputTray)
                   : Is(c, kValue, Key::rdmMarkPaperType) && Is(c, kValue2, Key::rdmMPInputTray);
    }
    case 14: {
        const int step = SwitchSteps(c);
        return step >= 0
                   ? step == 1
                   : (c.version < 2 || In(c, kValue) > 0x8000 || Is(c, kValue2, Key::rdmNUPLine));
    }
    case 15:
    case 18:
    case 20:
    case 21:
    case 51:
        // Only 0 fails here. A negative result also holds, so these commands have no further field
        // comparison.
        return SwitchSteps(c) != 0;
    case 19: {
        const int step = SwitchSteps(c);
        if (step >= 0)
            return step == 1;
        return c.version < 2 || !CapOn(c, 76) || Is(c, kValue2, Key::rdmExtOutput2SeparationSheet);
    }
    case 28:
        return VerifyRotation(c);
    case 35:
        for (int i = 0; i < 4; ++i)
            if (!Is(c, kValue + 4 * i, kPlanes[i]))
                return false;
        return true;
    case 39:
    case 40:
    case 41:
    case 42:
    case 46:
    case 267:
    case 269:
        // Reads the key that SetQuality wrote to, which can differ from the command's main key
        // under the present settings.
        return Is16(c, 8, ResolveQualityKey(c.context, Main(c)));
    case 43:
        for (int i = 0; i < 3; ++i)
            if (!Is16(c, 8 + 2 * i, ResolveQualityKey(c.context, kBalance[i])))
                return false;
        return true;
    case 58:
        // With value 0 the second orientation does not count, because SetManualTray may have left
        // it untouched.
        return Is(c, kValue, Key::rdmExtOutput2OrientationManualTray) &&
               (In(c, kValue) == 0 || Is(c, kValue2, Key::rdmOrientationManualTray));
    case 61:
        return VerifyLoadShare(c);
    case 62:
        return VerifyPair(c, Key::rdmExtOutputIndexRotation, Key::rdmExtOutputShiftPrint);
    case 64:
    case 65:
        return VerifyCover(c);
    case 68:
        return In(c, kOnOff) == 0 ||
               (Get(c, Key::rdmFunc2SelectEdgeCorner) != 0 && Is(c, kValue, Key::rdmCornerPosi));
    case 70:
        return Is(c, kValue, Key::rdmFuncSelectCrops) &&
               (In(c, kValue) != 1 || Is(c, kValue2, Key::rdmFuncSelectCropsFirst));
    case 71:
        // Compared in user units, converting the stored dots back, so the numbers are those that
        // the GET of this command would report.
        return In(c, kValue) == DotsToUser(Get(c, Key::rdmCreepMarginInside)) &&
               In(c, kValue2) == DotsToUser(Get(c, Key::rdmCreepMarginOutside));
    case 79:
        return ApiFindSwitchKey(79, nullptr) != 0 &&
               (In(c, kValue) == 255 || Get(c, Key::rdmFunc2SelectFolding) != 0);
    case 262:
        return VerifyMacros(c);
    case 264: {
        const int step = SwitchSteps(c);
        return step >= 0
                   ? step == 1
                   : Is(c, kOnOff, Key::rdmFuncSelectTonerSave) && Is(c, kValue, Key::rdmTonerSave);
    }
    case 1:
    case 16:
    case 17:
    case 26:
    case 34:
    case 59:
    case 66:
        // These commands hold without a comparison once their SET has accepted them.
        return true;
    default:
        return Is(c, kValue, Main(c));
    }
}

// ---- GET.

// The document paper's sides as a record gives them: the device mode's sides, or, for a custom
// size too long for them, the dots of the custom size or of its slot.
std::pair<uint32_t, uint32_t> PaperSides(const Call& c, uint64_t paper) {
    // An over size has public sides of 0, so they cannot be reported. Papers 384 to 393 are the
    // ten slots, whose size is in the wdm keys; other papers fall through to the public sides.
    if (Get(c, Key::rdmFuncSelectFreeShortOver) != 0) {
        if (paper == kUserPaper)
            return {KeyLength(c, Key::rdmPaperFreeSizeWidth),
                    KeyLength(c, Key::rdmPaperFreeSizeLength)};
        if (paper >= 384 && paper <= 393)
            return {KeyLength(c, Key::wdmFreeSizeWidth), KeyLength(c, Key::wdmFreeSizeLength)};
    }
    return {MmToLength(c.context, static_cast<uint32_t>(Get(c, Key::dmPaperWidth))),
            MmToLength(c.context, static_cast<uint32_t>(Get(c, Key::dmPaperLength)))};
}

int32_t GetPaper(Call& c) {
    if (!GetLayoutAllowed(c))
        return kRefused;
    const int32_t size = LayoutOf(c).size;
    // A call without a record asks only for the size needed. It comes after the layout check, so a
    // refused command gives no size either.
    if (c.record == nullptr)
        return size;
    const uint64_t paper = Get(c, Key::dmPaperSize);
    const auto [width, length] = PaperSides(c, paper);
    Out(c, kValue, paper);
    Out(c, kValue2, width);
    Out(c, kValue3, length);
    // Cleared first, so papers without an orientation of their own report 0 and not whatever the
    // caller's record held.
    Out(c, kValue4, 0);
    if (c.version >= 2 && paper == kUserPaper)
        Out(c, kValue4, Get(c, Key::rdmPaperFreeSizeOrient));
    else if (c.version >= 2 && paper >= 384 && paper <= 393)
        Out(c, kValue4, Get(c, Key::wdmSrcFreeSizeOrient));
    return size;
}

int32_t GetOutPaper(Call& c) {
    if (!GetLayoutAllowed(c))
        return kRefused;
    const int32_t size = LayoutOf(c).size;
    if (c.record == nullptr)
        return size;
    const uint64_t out = Get(c, Key::rdmOutPaperSize);
    // A version 1 record is not filled beyond the paper number, so the custom paper could not be
    // described by it and is an error. A size query has already been answered above and does not
    // fail on this.
    if (out == kCustomOutPaper && c.version <= 1) {
        Fail(c, QORVDRV_ERROR_RECORD_VERSION);
        return kRefused;
    }
    Out(c, kValue, out);
    Out(c, kValue4, 0);
    if (c.version < 2)
        return size;
    // The sides come from four sources: the document paper, the custom output keys, the slot keys,
    // or the description's table for an ordinary paper.
    if (out == kSameAsSource) {
        const auto [width, length] = PaperSides(c, Get(c, Key::dmPaperSize));
        Out(c, kValue2, width);
        Out(c, kValue3, length);
    } else if (out == kCustomOutPaper) {
        Out(c, kValue2, KeyLength(c, Key::rdmPrintFreeSizeWidth));
        Out(c, kValue3, KeyLength(c, Key::rdmPrintFreeSizeLength));
        if (c.version >= 3)
            Out(c, kValue4, Get(c, Key::rdmPrintFreeSizeOrient));
    } else if (DmIsCustomPaperId(static_cast<LONG>(out))) {
        Out(c, kValue2, KeyLength(c, Key::wdmFreeSizeWidth));
        Out(c, kValue3, KeyLength(c, Key::wdmFreeSizeLength));
        if (c.version >= 3)
            Out(c, kValue4, Get(c, Key::wdmFreeSizeOrient));
    } else {
        DescPaperDims dims{};
        DescGetPaperSize(c.context, &dims, Key::rdmOutPaperSize);
        Out(c, kValue2, MmToLength(c.context, static_cast<uint32_t>(dims.width)));
        Out(c, kValue3, MmToLength(c.context, static_cast<uint32_t>(dims.height)));
    }
    return size;
}

int32_t GetDuplex(Call& c) {
    if (c.record == nullptr)
        return kValueRecord;
    Out(c, kValue, Get(c, Key::rdmDuplexType));
    // Both margins are given as 0 while the margin function is off, even though the keys still
    // hold their last values.
    const bool margins = Get(c, Key::rdmFuncSelectMargin) != 0;
    Out(c, kValue2, margins ? DotsToUser(Get(c, Key::rdmMarginOdd)) : 0);
    Out(c, kValue3, margins ? DotsToUser(Get(c, Key::rdmMarginEven)) : 0);
    Out(c, kOnOff, Get(c, Key::rdmFuncSelectDuplex));
    return kValueRecord;
}

int32_t GetQuality(Call& c) {
    if ((c.row.id == 267 && !CapOn(c, 278)) || (c.row.id == 269 && !CapOn(c, 281)))
        return kRefused;
    if (c.record == nullptr)
        return kValueRecord;
    if (c.row.id == 43) {
        for (int i = 0; i < 3; ++i) {
            Out16(c, 8 + 2 * i, Get(c, kBalance[i]));
            // The present values lie at offsets 8, 10 and 12, followed by three columns of three.
            // Column 2, colour 2 is at 14 + 12 + 4 = 30, so the last field ends exactly at the 32
            // bytes of the record.
            for (unsigned column = 0; column < 3; ++column)
                Out16(c, 14 + 6 * column + 2 * i, Get(c, MapQualityKey(kBalance[i], column)));
        }
        return kValueRecord;
    }
    Out16(c, 8, Get(c, Main(c)));
    for (unsigned column = 0; column < 3; ++column)
        Out16(c, 10 + 2 * column, Get(c, MapQualityKey(Main(c), column)));
    return kValueRecord;
}

// The capability a command's GET needs before it answers its size; 0 none.
uint32_t GetCapability(uint32_t id) {
    switch (id) {
    case 52:
        return 80;
    case 53:
        return 81;
    case 54:
        return 82;
    case 57:
        return 87;
    case 265:
        return 276;
    case 266:
        return 277;
    case 268:
        return 280;
    default:
        return 0;
    }
}

// The 32-byte GETs: each writes its fields into the record.
int32_t GetValue(Call& c) {
    const uint32_t id = c.row.id;
    // The refusals come before the test for a missing record, so a caller that only asks for the
    // size learns that the command is unavailable.
    if (const uint32_t capability = GetCapability(id); capability != 0 && !CapOn(c, capability))
        return kRefused;
    if (id == 73 && ApiFunc1Test(c.context, 512) == 0)
        return kRefused;
    if (id == 34 && ApiResolutionKind(c.context) == -1) {
        Fail(c, QORVDRV_ERROR_FAILED);
        return kRefused;
    }
    if ((id == 11 || id == 19 || id == 14 || id == 28) && !GetLayoutAllowed(c))
        return kRefused;
    if (c.record == nullptr)
        return kValueRecord;
    switch (id) {
    case 11:
        // The scale of type 2 is derived from the paper sizes, so it is worked out again before it
        // is read; a paper change could have made the stored one stale.
        if (Get(c, Key::rdmScaleType) == 2)
            ApiDeriveSizeKeys(c.context);
        Out(c, kValue, Get(c, Key::rdmScaleType));
        Out(c, kValue2, Get(c, Key::rdmScaleH));
        Out(c, kValue3, Get(c, Key::rdmScaleV));
        if (c.version >= 2)
            Out(c, kValue4, Get(c, Key::rdmScaleCentering));
        Out(c, kOnOff, Get(c, Key::rdmFuncSelectScale));
        break;
    case 12:
    case 13:
    case 20:
    case 21:
    case 51:
    case 68:
    case 264:
        // All these commands keep the switch in slot 0 and the value in slot 1. Only the two with
        // a tray have a slot 2 to read.
        Out(c, kValue, Get(c, Member(c, 1)));
        if (id == 12 || id == 13)
            Out(c, kValue2, Get(c, Member(c, 2)));
        Out(c, kOnOff, Get(c, Member(c, 0)));
        break;
    case 14:
        Out(c, kValue, Get(c, Key::rdmNUPType));
        Out(c, kOnOff, Get(c, Key::rdmFuncSelectNup));
        if (c.version >= 2)
            Out(c, kValue2, Get(c, Key::rdmNUPLine));
        break;
    case 17: {
        const uint64_t stamp = Get(c, Key::rdmWmID);
        // Reverses SetWatermark: stored 4 is reported as 5, and 256 stays 256.
        Out(c, kValue, stamp == 256 ? 256 : stamp + 1);
        Out(c, kOnOff, Get(c, Key::rdmFuncSelectWaterMark));
        break;
    }
    case 18: {
        const bool on = Get(c, Key::rdmFuncSelectMargin) != 0;
        Out(c, kValue, Get(c, Key::rdmShiftDir));
        Out(c, kValue2, on ? DotsToUser(Get(c, Key::rdmShiftMarginX)) : 0);
        Out(c, kValue3, on ? DotsToUser(Get(c, Key::rdmShiftMarginY)) : 0);
        break;
    }
    case 19: {
        Out(c, kValue, Get(c, Key::rdmSortType));
        if (c.version >= 2) {
            const bool sheets = CapOn(c, 76);
            Out(c, kValue2, sheets ? Get(c, Key::rdmExtOutput2SeparationSheet) : 0);
            Out(c, kValue3, sheets ? Get(c, Key::rdmSeparationSheetCycle) : 0);
        }
        Out(c, kOnOff, Get(c, Key::rdmFuncSelectSort));
        break;
    }
    case 28:
        Out(c, kVersion, c.version);
        Out(c, kValue, Get(c, Key::rdmExtOutputPaperRotation));
        if (c.version >= 2)
            Out(c, kValue2, Get(c, Key::rdmRotationMode));
        if (c.version >= 3) {
            // Here being offered is enough, while SET and VERIFY also need the layout to be
            // enabled. A disabled layout is therefore still reported with its stored value.
            if (ApiIsOptionAvailable(c.context, Key::rdmNupLayout, 0, kApiOffered))
                Out(c, kValue3, Get(c, Key::rdmNupLayout));
            if (ApiIsOptionAvailable(c.context, Key::rdmBookLayout, 0, kApiOffered))
                Out(c, kValue4, Get(c, Key::rdmBookLayout));
        }
        break;
    case 34:
        if (ApiResolutionKind(c.context) == 1) {
            Out(c, kValue, Get(c, Key::rdmDstResolutionBoth));
        } else {
            // One stored resolution serves both directions. If the table has no code for that pair
            // the record cannot express it, and the GET is refused.
            const auto r = static_cast<unsigned>(Get(c, Key::rdmDstResolutionW));
            const int code = DescFindResolutionCode(r, r);
            if (code == 0)
                return kRefused;
            Out(c, kValue, static_cast<uint32_t>(code));
        }
        break;
    case 35:
        for (int i = 0; i < 4; ++i)
            Out(c, kValue + 4 * i, Get(c, kPlanes[i]));
        break;
    case 54:
    case 59:
    case 60:
        Out(c, kValue, AuthenticationMode(c));
        break;
    case 57:
        // Loaded from the settings INI first, so the answer is the saved value and not the one the
        // device mode happens to hold.
        if (SettingItem* item = ItemFind(c.context, Key::rdmPreviewPrint))
            StoreLoadIniItem(c.context, item, PathGetSettingsIni(c.context), nullptr, nullptr);
        Out(c, kValue, Get(c, Key::rdmPreviewPrint));
        break;
    case 58:
        Out(c, kValue, Get(c, Key::rdmExtOutput2OrientationManualTray));
        Out(c, kValue2, Get(c, Key::rdmOrientationManualTray));
        break;
    case 61:
        for (int i = 0; i < kApiLoadShareRows; ++i)
            if (c.session.loadShareOffered[i] != 0 &&
                kApiLoadShareTable[i].loadShare == Get(c, Key::rdmLoadShare))
                Out(c, kValue, kApiLoadShareTable[i].apiValue);
        break;
    case 62:
        Out(c, kValue, GetPair(c, Key::rdmExtOutputIndexRotation, Key::rdmExtOutputShiftPrint));
        break;
    case 64:
    case 65: {
        const CoverKeys& k = CoverOf(c);
        if (Get(c, k.on) == 0) {
            Out(c, kValue, 0);
        } else {
            // Looks the stored type up in the cover's table and skips the entries that mean none.
            // A type that matches no entry writes no value here.
            for (uint32_t v = 1; v <= 3; ++v)
                if (k.types[v] != 0xFF && Get(c, k.type) == k.types[v])
                    Out(c, kValue, v);
        }
        Out(c, kValue2, Get(c, k.tray));
        Out(c, kValue3, Get(c, Key::rdmExtOutput2ReverseCoverOutside));
        break;
    }
    case 66:
        Out(c, kValue, Shown(c, Key::rdmMPInputMediaType));
        break;
    case 70:
        Out(c, kValue, Get(c, Key::rdmFuncSelectCrops));
        Out(c, kValue2, Get(c, Key::rdmFuncSelectCropsFirst));
        break;
    case 71: {
        const bool on = Get(c, Key::rdmFuncSelectMargin) != 0;
        Out(c, kValue, on ? DotsToUser(Get(c, Key::rdmCreepMarginInside)) : 0);
        Out(c, kValue2, on ? DotsToUser(Get(c, Key::rdmCreepMarginOutside)) : 0);
        break;
    }
    case 79: {
        const bool on = Get(c, Key::rdmFunc2SelectFolding) != 0;
        // Folding that is off is reported as 255, the same number that turns it off in SET, and
        // its sub-type is then 0.
        const uint64_t type = on ? Get(c, Key::rdmFoldingType) : 255;
        Out(c, kValue, type);
        const unsigned sub = FoldingSubKey(static_cast<uint32_t>(type));
        Out(c, kValue2, sub != 0 ? Get(c, sub) : 0);
        Out(c, kValue3,
            (Get(c, Key::rdmFunc2SelectFoldingPunch) == 1 ? 1u : 0u) |
                (Get(c, Key::rdmFunc2SelectFoldingCorner) == 1 ? 2u : 0u));
        break;
    }
    case 262: {
        const uint64_t user = Get(c, Key::rdmUserPrintMacro);
        Out(c, kValue, Get(c, Key::rdmPrintMacro));
        Out(c, kValue2, Get(c, Key::rdmBalanceMacro));
        Out(c, kValue3, user);
        Out(c, kOnOff, Get(c, Key::rdmUseUserMacro));
        // When the printer has balance macros but no print macros, a user macro other than 160 is
        // reported as switched off.
        if (!CapOn(c, 266) && CapOn(c, 268) && user != 160)
            Out(c, kOnOff, 0);
        break;
    }
    default:
        Out(c, kValue, Shown(c, Main(c)));
        break;
    }
    return kValueRecord;
}

} // namespace

int ApiResolutionKind(SettingsContext* context) {
    // Answers 0 when the resolution is picked from a list, 1 when it is a number with a value
    // other than 0, and -1 when it can be handled neither way. SetResolution and the GET of
    // command 34 both branch on this, so they agree on what the record's number means.
    const DescItemNode* node = ApiGetEffectiveItemNode(Key::rdmDstResolutionW, context);
    if (node == nullptr)
        return -1;
    // The modifier bits are masked off so that the comparisons below see the plain type.
    const uint16_t type = node->uiType & ~DESC_UI_MODIFIERS;
    if (type == DESC_UI_PICKONE && node->valueData != nullptr)
        return 0;
    if (type == DESC_UI_NUMERIC && ItemGetValue(context, Key::rdmDstResolutionW, nullptr) != 0)
        return 1;
    return -1;
}

// Ids without a case are plain values and go to SetValue. A command that needs extra checks or a
// second key must be listed here, and usually in the VERIFY and GET dispatchers as well.
int32_t ApiStatusSetHandler(ApiStatusCall& c) {
    switch (c.row.id) {
    case 1:
        return SetSettingsFile(c);
    case 7:
        return SetPaper(c);
    case 8:
        return SetOutPaper(c);
    case 10:
        return SetPrintMethod(c);
    case 11:
        return SetScale(c);
    case 12:
        return SetCover(c);
    case 13:
        return SetMark(c);
    case 14:
        return SetNup(c);
    case 15:
        return SetDuplex(c);
    case 16:
        return SetStamp(c);
    case 17:
        return SetWatermark(c);
    case 18:
        return SetShift(c);
    case 19:
        return SetSort(c);
    case 20:
    case 21:
    case 51:
        return SetSwitched(c);
    case 26:
        return SetUserId(c);
    case 28:
        return SetRotation(c);
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 76:
    case 77:
    case 78:
        return SetAction(c);
    case 34:
        return SetResolution(c);
    case 35:
        return SetPlanes(c);
    case 39:
    case 40:
    case 41:
    case 42:
    case 46:
    case 267:
    case 269:
        return SetQuality(c);
    case 43:
        return SetBalance(c);
    case 47:
        return SetHeaderFooter(c);
    case 50:
        return SetOperation(c);
    case 52:
        return SetValueIf(c, 80);
    case 53:
        return SetValueIf(c, 81);
    case 55:
        return SetCopyProtect(c);
    case 56:
        return SetPreset(c);
    case 57:
        return SetPreview(c);
    case 58:
        return SetManualTray(c);
    case 59:
        return SetLogin(c);
    case 60:
        return SetNetworkKey(c);
    case 61:
        return SetLoadShare(c);
    case 62:
        return SetIndexRotation(c);
    case 64:
    case 65:
        return SetBackCover(c);
    case 66:
        return SetInsertMedia(c);
    case 67:
        return SetChapters(c);
    case 68:
        return SetEdgeCorner(c);
    case 69:
        return SetMarginOverlap(c);
    case 70:
        return SetCrops(c);
    case 71:
        return SetCreep(c);
    case 73:
        return SetPageSeparation(c);
    case 79:
        return SetFolding(c);
    case 262:
        return SetMacros(c);
    case 264:
        return SetTonerSave(c);
    case 265:
        return SetValueIf(c, 276);
    case 266:
        // Needs colour matching to be on besides its capability, the same condition that command
        // 267 has.
        return CapOn(c, 277) && Get(c, Key::rdmColorMatching) != 0 ? SetValue(c) : kRefused;
    case 268:
        return SetValueIf(c, 280);
    default:
        return SetValue(c);
    }
}

int32_t ApiStatusVerifyHandler(ApiStatusCall& c) {
    // The listed commands return their own handler's answer unchanged. The rest give a yes or no
    // that becomes 1 or -1 at the end.
    bool holds = false;
    switch (c.row.id) {
    case 10:
        return VerifyPrintMethod(c);
    case 47:
        return VerifyHeaderFooter(c);
    case 50:
        return VerifyOperation(c);
    case 55:
        return VerifyCopyProtect(c);
    case 56:
        return VerifyPreset(c);
    case 60:
        // The two authentication keys form a pair like the index rotation keys: 0 both off, 1 the
        // first on, 2 both on.
        holds = VerifyPair(c, Key::rdmPrnFuncAuthenticationMode,
                           Key::rdmPrnFuncAuthenticationSecureMode);
        break;
    case 67:
        return VerifyChapters(c);
    default:
        holds = VerifyValue(c);
        break;
    }
    return holds ? 1 : -1;
}

// Commands with their own record layout or size are listed; the others share GetValue, which
// answers with the 32-byte record's size.
int32_t ApiStatusGetHandler(ApiStatusCall& c) {
    switch (c.row.id) {
    case 1:
        return GetSettingsFile(c);
    case 7:
        return GetPaper(c);
    case 8:
        return GetOutPaper(c);
    case 10:
        return GetPrintMethod(c);
    case 15:
        return GetDuplex(c);
    case 16:
        return GetStamp(c);
    case 26:
        return GetUserId(c);
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
    case 46:
    case 267:
    case 269:
        return GetQuality(c);
    case 47:
        return GetHeaderFooter(c);
    case 50:
        return GetOperation(c);
    case 55:
        return GetCopyProtect(c);
    case 56:
        return GetPreset(c);
    case 59:
        return GetLogin(c);
    case 60:
        return GetNetworkKey(c);
    case 63:
        return GetTrayInfo(c);
    case 67:
        return GetChapters(c);
    default:
        return GetValue(c);
    }
}
