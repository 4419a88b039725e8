// The SET and GET cores of the status commands: refusals, the rollback copy, the handler, the
// dependent rules, the changed-command mask and the check that the request still holds.
#include "exclude/api_items.h"
#include "exclude/api_session.h"
#include "exclude/api_status.h"
#include "exclude/api_status_util.h"
#include "exclude/api_support.h"
#include "interfaces/qorvdrv.h"

#include "common/base/store_writes.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "common/modules/modules.h"
#include "common/rules/api_services.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/settings/admin_locks.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/work_area.h"
#include "common/storage/devmode_public.h"
#include "common/storage/environment.h"
#include "common/storage/paper_geometry.h"
#include "common/storage/persistence.h"
#include "common/storage/module_data.h"
#include "win/winfile.h"
#include "win/winmem.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// The failure answer of both cores. SetOpen also starts from it and takes the rollback path
// whenever the result still equals it, so no success value may be -1.
constexpr int32_t kFailed = -1;
using api_status::kOnOff;
using api_status::kValue;
using api_status::kValue2;
using api_status::kValue3;
using api_status::kVersion;
using api_status::LengthToMm;
// Stored in rdmPresetNo after an applied SET of any command but 50 and 56.
constexpr uint32_t kPresetNone = 255;

// Flag bit 1 keeps a command's members unreported while its switch is excluded or disabled. Bit 2
// keeps the cover type and mark paper type unreported while the switch is 0. MemberReports tests
// both.
struct SwitchRow {
    uint32_t id;
    unsigned key;
    uint32_t flags;
};
// Looked up by id, so the order of the rows is free. An id without a row gets key 0, and
// MemberReports then skips the switch tests.
constexpr SwitchRow kSwitches[] = {
    {11, Key::rdmFuncSelectScale, 0},
    {12, Key::rdmFuncSelectCover, 3},
    {13, Key::rdmFuncSelectMark, 2},
    {14, Key::rdmFuncSelectNup, 0},
    {15, Key::rdmFuncSelectDuplex, 0},
    {17, Key::rdmFuncSelectWaterMark, 0},
    {18, Key::rdmFuncSelectMargin, 0},
    {19, Key::rdmFuncSelectSort, 0},
    {20, Key::rdmFuncSelectStaple, 0},
    {21, Key::rdmFuncSelectPunch, 0},
    {262, Key::rdmUseUserMacro, 0},
    {264, Key::rdmFuncSelectTonerSave, 0},
    {51, Key::rdmFuncSelectFold, 0},
    {55, Key::rdmFuncSelectCopyProtect, 0},
    {58, Key::rdmExtOutput2OrientationManualTray, 0},
    {79, Key::rdmFunc2SelectFolding, 0},
};

// Copies the four bytes instead of casting the pointer, because a caller's record need not be
// aligned. Nothing checks the length here: the record must hold at least at + 4 bytes.
uint32_t U32(const uint8_t* record, size_t at) {
    uint32_t v;
    std::memcpy(&v, record + at, sizeof v);
    return v;
}

uint64_t Get(SettingsContext* c, unsigned key) {
    return ItemGetValue(c, key, nullptr);
}

// The caller's mask must have at least this many bytes, since FillMask and a refusal clear that
// whole length. 32 bytes hold ids up to 256 and 64 bytes ids up to 512, so sessions below version
// 6 never see a command from 257 on reported.
int MaskBytes(const ApiSession& s) {
    return s.version < 6 ? 32 : 64;
}

// Runs the Transact lists of every description node of a key.
void RunTransacts(SettingsContext* c, unsigned key) {
    // A command may have no main key, in which case ApplyAndDiff passes 0 here. Without a
    // description there are no rules to run either.
    if (c->descImage == nullptr || key == 0)
        return;
    for (const DescItemNode* node = c->descImage->items; node != nullptr; node = node->next)
        if (node->keyId == key)
            CondRunItemTransact(node, c);
}

// The chapter entries as they stand.
std::vector<ChapterEntry> Chapters(SettingsContext* c) {
    // The entries are copied by value, so the list stays a picture of this moment while rules and
    // merges change the live ones. The upper bound is inclusive: a wdmChapterMax of 10 reads
    // indexes 0 to 10, 11 entries at most, and the first missing entry ends the list early.
    std::vector<ChapterEntry> entries;
    for (int i = 0; i <= static_cast<int>(Get(c, Key::wdmChapterMax)); ++i) {
        const ChapterEntry* entry = ExtGetChapterEntry(c, i);
        if (entry == nullptr)
            break;
        entries.push_back(*entry);
    }
    return entries;
}

// The ids the session's version visits, in order, with an enabled descriptor.
template <typename Visit> void ForEachCommand(const ApiSession& s, Visit visit) {
    const ApiBounds bounds = ApiStatusBounds(s.version);
    // Walks two separate id ranges in one loop: 1 up to bounds.first, then a jump to
    // kApiSecondTableFirstId and on up to bounds.second. With a first bound of 60, for instance,
    // the id after 60 is the first one of the second table.
    for (uint32_t i = 1; i <= kApiStatusLastId;
         i = i == bounds.first ? kApiSecondTableFirstId : i + 1) {
        // With a first bound of 0 the jump above never matches; this test then ends the walk at
        // once instead of letting it run through the gap between the tables.
        if (i > bounds.first && i < kApiSecondTableFirstId)
            break;
        if (i >= kApiSecondTableFirstId && i > bounds.second)
            break;
        const ApiItemDescriptor* row = ApiFindStatusCommand(s.version, i);
        if (row != nullptr && row->enabled != 0)
            visit(*row);
    }
}

// Ids start at 1 and slots run from 0 to 7: command 15, slot 2 gives 14 * 8 + 2 = 114. The highest
// id, 269, with slot 7 gives 2151, the last entry of the session's table, so a larger id needs a
// larger kApiStatusCommandSlots.
int AvailabilityIndex(uint32_t id, int slot) {
    return static_cast<int>((id - 1) * 8) + slot;
}

// Records, for every member key, whether it is excluded or disabled now.
void RefreshAvailability(ApiSession& s) {
    // Cleared first, so that a member without a description node, or a command the session does
    // not visit, reads as neither excluded nor disabled.
    std::memset(s.availability, 0, sizeof s.availability);
    ForEachCommand(s, [&](const ApiItemDescriptor& row) {
        // A member list ends at its first 0 key, or after all eight slots when it is full.
        for (int j = 0; j < 8 && row.memberKeys[j] != 0; ++j) {
            const DescItemNode* node =
                ApiGetEffectiveItemNode(static_cast<unsigned>(row.memberKeys[j]), s.context);
            if (node == nullptr)
                continue;
            uint8_t* entry = s.availability[AvailabilityIndex(row.id, j)];
            entry[0] = CondIsOptionExcluded(node, 0, s.context) == 1;
            entry[1] = CondIsOptionDisabled(node, 0, s.context) == 1;
        }
    });
}

// The type codes whose items Changed compares byte by byte; items of other types are compared
// through their numeric value.
bool IsTextKey(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code == 7 || code == 10 || code == 11 || code == 13 || code == 14 || code == 15;
}

// Whether a key moved between the before-picture and now; texts by their bytes.
bool Changed(SettingsContext* c, unsigned key, bool* isText) {
    SettingItem* item = ItemFind(c, key);
    *isText = false;
    // A key the settings do not hold counts as unchanged, so it can never report its command.
    if (item == nullptr)
        return false;
    if (IsTextKey(item)) {
        *isText = true;
        const BYTE* now = ItemCurrentAddress(c, item);
        const BYTE* before = ItemSnapshotAddress(c, item);
        // The length comes from the item's type, not from the text, so a difference behind the end
        // of a shorter text also counts as a change.
        return now != nullptr && before != nullptr &&
               std::memcmp(now, before, ItemTypeSize(item->typeWord)) != 0;
    }
    return ItemGetValue(c, key, nullptr) != ItemGetSnapshotValue(c, key, nullptr);
}

bool ChangedValue(SettingsContext* c, unsigned key) {
    bool text = false;
    return Changed(c, key, &text);
}

// Each pair is the value now in force, then the value that was requested. The pair {1, 3} matches
// when 3 was asked for and the setting stands at 1 after the rules ran. No pair used here has two
// equal sides, so a request that took effect never matches.
bool InPairs(uint64_t now, uint32_t requested,
             std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
    for (const auto& p : pairs)
        if (now == p.first && requested == p.second)
            return true;
    return false;
}

// The generic rule for one member key of another command.
bool MemberReports(ApiSession& s, const ApiItemDescriptor& row, int slot, unsigned key) {
    SettingsContext* c = s.context;
    bool isText = false;
    if (!Changed(c, key, &isText))
        return false;
    // These texts report as soon as their bytes differ, whatever their switch or availability
    // says. Any other text key goes on through the tests below like a number.
    if (isText) {
        for (unsigned k :
             {Key::rdmUserID, Key::rdmJOBPassword, Key::rdmStoredPassword, Key::rdmOwnerName,
              Key::rdmDocumentName, Key::rdmMergeFileName, Key::wdmOvlPath})
            if (k == key)
                return true;
    }
    uint32_t flags = 0;
    const unsigned switchKey = ApiFindSwitchKey(row.id, &flags);
    // The switch key itself is not held back by its own state; only the other members of the
    // command are.
    if (switchKey != 0 && switchKey != key) {
        if (flags & 1) {
            const DescItemNode* node = ApiGetEffectiveItemNode(switchKey, c);
            if (node != nullptr &&
                (CondIsOptionExcluded(node, 0, c) != 0 || CondIsOptionDisabled(node, 0, c) != 0))
                return false;
        }
        if ((flags & 2) && Get(c, switchKey) == 0 &&
            (key == Key::rdmCoverType || key == Key::rdmMarkPaperType))
            return false;
    }
    // An excluded key is never reported. A disabled one is reported only if it was still enabled
    // before the SET, so the caller hears once that the request took it away. That earlier state
    // comes from RefreshAvailability, which must therefore run before the handler.
    const DescItemNode* node = ApiGetEffectiveItemNode(key, c);
    if (node != nullptr) {
        if (CondIsOptionExcluded(node, 0, c) != 0)
            return false;
        if (CondIsOptionDisabled(node, 0, c) != 0 &&
            s.availability[AvailabilityIndex(row.id, slot)][1] != 0)
            return false;
    }
    return true;
}

bool OtherCommandReports(ApiSession& s, const ApiItemDescriptor& row) {
    SettingsContext* c = s.context;
    // For these commands each member key stands for four: the key itself and the three that
    // MapQualityKey gives for columns 0 to 2.
    const bool quality = row.id == 39 || row.id == 40 || row.id == 41 || row.id == 42 ||
                         row.id == 43 || row.id == 46 || row.id == 267 || row.id == 269;
    const int kind = ApiResolutionKind(c);
    bool reported = false;
    for (int j = 0; j < 8 && row.memberKeys[j] != 0; ++j) {
        const auto key = static_cast<unsigned>(row.memberKeys[j]);
        if ((key == Key::rdmExtOutput2SeparationSheet || key == Key::rdmSeparationSheetCycle) &&
            s.version < 10)
            continue;
        // The paper sides count only when the device mode really carries a custom size: both sides
        // nonzero and both the length (0x4) and width (0x8) bits set in dmFields. The public part
        // is copied out first to read it as an aligned structure.
        if (row.id == 7 && (key == Key::dmPaperLength || key == Key::dmPaperWidth)) {
            const BYTE* dm = reinterpret_cast<const BYTE*>(c->devmode);
            DEVMODEW pub;
            std::memcpy(&pub, dm, sizeof pub);
            if (pub.dmPaperLength != 0 && pub.dmPaperWidth != 0 && (pub.dmFields & 0xC) == 0xC &&
                ChangedValue(c, key))
                reported = true;
            continue;
        }
        // The scale type decides which factor matters. With types 0 to 2 the V factor is ignored,
        // and with type 2 a moved H factor reports without the switch and availability tests. With
        // type 3 both factors take the generic rule below.
        if (row.id == 11) {
            const uint64_t type = Get(c, Key::rdmScaleType);
            if (key == Key::rdmScaleV && type <= 2)
                continue;
            if (key == Key::rdmScaleH && type == 2) {
                reported = reported || ChangedValue(c, key);
                continue;
            }
        }
        // Only the key that matches the present form of the resolution is examined: the W key for
        // a list (0), the Both key for a number (1). With neither form (-1) every member is
        // skipped and the command does not report.
        if (row.id == 34 && (kind == -1 || (kind == 1 && key == Key::rdmDstResolutionW) ||
                             (kind == 0 && key == Key::rdmDstResolutionBoth)))
            continue;
        // The margin switch acts as a gate and is not reported for itself. If it did not move, the
        // members after it are not looked at; if it did, the loop goes on and they decide. This
        // relies on the switch standing before those members in the list.
        if (row.id == 18 && key == Key::rdmFuncSelectMargin) {
            if (!ChangedValue(c, key))
                break;
            continue;
        }
        // A plain change of value is enough for these two: no switch, exclusion or disabled test
        // applies.
        if (row.id == 265 || row.id == 268) {
            reported = reported || ChangedValue(c, key);
            continue;
        }
        // A mapped quality key is examined with the slot of the member it derives from, because
        // the availability table has no entries of its own for mapped keys.
        for (unsigned column = 0; column < (quality ? 4u : 1u); ++column) {
            const unsigned examined =
                column == 0 ? key : api_status::MapQualityKey(key, column - 1);
            if (MemberReports(s, row, j, examined))
                reported = true;
        }
    }
    return reported;
}

bool CapOn(ApiSession& s, uint32_t id) {
    // -1 means the capability could not be answered and 0 that it is off; both count as off.
    const int32_t answer = ApiGetCapsCore(&s, id, nullptr);
    return answer != -1 && answer != 0;
}

// The command being set is not reported merely because its value changed, which the caller
// expects. It is reported when the rules left something other than the request, or moved a related
// setting along with it.
bool OwnCommandReports(ApiSession& s, const ApiItemDescriptor& row, const uint8_t* request) {
    SettingsContext* c = s.context;
    const uint32_t requested = U32(request, kValue);
    switch (row.id) {
    case 14:
        return InPairs(
            Get(c, Key::rdmNUPType), requested,
            {{1, 3}, {3, 1}, {3, 2}, {129, 130}, {130, 129}, {161, 163}, {163, 161}, {163, 162}});
    case 15:
        return InPairs(Get(c, Key::rdmDuplexType), requested,
                       {{18, 17}, {17, 18}, {17, 19}, {21, 20}, {20, 21}, {20, 22}});
    case 19:
        // Compares the cycle in force with the one requested, and only while separation sheets are
        // on and capability 76 answers yes; otherwise the cycle has no effect worth reporting.
        return CapOn(s, 76) && Get(c, Key::rdmExtOutput2SeparationSheet) != 0 &&
               Get(c, Key::rdmSeparationSheetCycle) != U32(request, kValue3);
    case 28:
        return s.version >= 14 && ChangedValue(c, Key::rdmRotationMode) &&
               (ChangedValue(c, Key::rdmNupLayout) || ChangedValue(c, Key::rdmBookLayout));
    case 67:
        return Get(c, Key::rdmFuncSelectChapter) != requested;
    default:
        return false;
    }
}

void FillMask(ApiSession& s, const ApiItemDescriptor& set, const uint8_t* request, uint8_t* mask,
              const std::vector<ChapterEntry>& chaptersBefore) {
    // The mask is built from nothing on each call; bits the caller left in it do not survive.
    std::memset(mask, 0, static_cast<size_t>(MaskBytes(s)));
    const uint32_t limit = static_cast<uint32_t>(MaskBytes(s)) * 8;
    ForEachCommand(s, [&](const ApiItemDescriptor& row) {
        if (row.id > limit)
            return;
        const bool reports =
            row.id == set.id ? OwnCommandReports(s, row, request) : OtherCommandReports(s, row);
        if (reports)
            ApiBitmapSet(mask, row.id);
    });
    // At most one of the two commands is reported: 64 when the back option is offered and enabled,
    // otherwise 65 when the reverse cover option is.
    if (set.id == 66 && ChangedValue(s.context, Key::rdmExtOutput2ReverseCoverOutside)) {
        if (ApiIsOptionAvailable(s.context, Key::rdmFuncSelectBack, 0, kApiOffered | kApiEnabled))
            ApiBitmapSet(mask, 64);
        else if (ApiIsOptionAvailable(s.context, Key::rdmFuncSelectReverseCover, 0,
                                      kApiOffered | kApiEnabled))
            ApiBitmapSet(mask, 65);
    }
    // Both lists are brought to the same length with at least one zeroed entry at the end of each,
    // so the comparison never reads past either. With 2 entries before and 3 now, both become 4
    // long; with 5 before and 2 now, both become 6.
    std::vector<ChapterEntry> now = Chapters(s.context);
    std::vector<ChapterEntry> before = chaptersBefore;
    now.push_back(ChapterEntry{});
    before.resize(now.size() > before.size() ? now.size() : before.size() + 1);
    now.resize(before.size());
    const bool differ = ExtChapterListsDiffer(s.context, before.data(), now.data()) != 0;
    if (differ)
        ApiBitmapSet(mask, 67);
    // Command 67 has to be named here as well. The earlier picture is taken after its handler ran,
    // so the chapters it set itself do not show up as a difference.
    if (differ || set.id == 67)
        ItemSaveWdmItems(s.context);
}

// The print method's flags as a record of its version carries them.
uint32_t MethodFlags(const ApiItemDescriptor& row, const uint8_t* request) {
    const uint32_t version = U32(request, 0), flags = U32(request, 8);
    if (row.id != 10)
        return flags;
    // An older record has no meaning for the later flag bits, so they are dropped. Flags 0x182
    // become 0x2 in a record of version 0 or 1, while version 2 keeps 0x80 and 0x100 and so passes
    // 0x182 unchanged.
    return version <= 1 ? flags & ~0x7F80u : version == 2 ? flags & ~0x7E00u : flags;
}

// The keys whose rules run after a print method was set, by method and given fields.
std::vector<unsigned> PrintMethodTransacts(uint32_t method, uint32_t flags) {
    struct Row {
        uint32_t method, flags;
        unsigned key;
    };
    // One matching bit of a row's flags is enough, and the keys come out in table order, which is
    // the order their rules run in. Method 3 with flags 0x9 gives rdmUserID and then rdmOwnerName.
    static constexpr Row kRows[] = {
        {0, 0x1, Key::rdmUserID},
        {2, 0x1, Key::rdmUserID},
        {1, 0x1, Key::rdmUserID},
        {1, 0x82, Key::rdmJOBPassword},
        {3, 0x1, Key::rdmUserID},
        {3, 0x104, Key::rdmStoredPassword},
        {3, 0x8, Key::rdmOwnerName},
        {3, 0x10, Key::rdmDocumentName},
        {5, 0x20, Key::rdmMergeFileName},
        {7, 0x40, Key::wdmOvlPath},
        {8, 0x1, Key::rdmUserID},
        {8, 0x200, Key::rdmDocumentName},
        {9, 0x1, Key::rdmUserID},
        {9, 0x400, Key::rdmDocumentName},
        {9, 0x800, Key::rdmStoredPassword},
        {9, 0x4000, Key::rdmSharedPrnData},
        {10, 0x1, Key::rdmUserID},
        {10, 0x1000, Key::rdmDocumentName},
        {10, 0x2000, Key::rdmStoredPassword},
        {10, 0x4000, Key::rdmSharedPrnData},
    };
    std::vector<unsigned> keys;
    for (const Row& r : kRows)
        if (r.method == method && (flags & r.flags) != 0)
            keys.push_back(r.key);
    return keys;
}

// The dependent rules after a SET handler applied the request, and the mask.
void ApplyAndDiff(ApiSession& s, const ApiItemDescriptor& row, HANDLE printer,
                  const uint8_t* request, uint8_t* mask) {
    SettingsContext* c = s.context;
    // rdmUIModeChange is held at 0 while the rules and the merge run and is set back to 1 on the
    // last line. An early return added in between would have to restore it too.
    const bool uiMode = Get(c, Key::rdmUIModeChange) == 1;
    if (uiMode)
        ItemSetValue(c, Key::rdmUIModeChange, 0);
    // The main key's rules come first, because they may move the type keys that the cases below
    // read and run rules for.
    RunTransacts(c, static_cast<unsigned>(row.mainKey));
    switch (row.id) {
    case 3:
        // wdmUIStart is raised only around the media type's rules and must be down again before
        // anything else runs.
        ItemSetValue(c, Key::wdmUIStart, 1);
        RunTransacts(c, Key::rdmMediaType);
        ItemSetValue(c, Key::wdmUIStart, 0);
        break;
    case 11:
        RunTransacts(c, Key::rdmScaleType);
        // The type is read again after its own rules, since they may have changed it. Type 3 runs
        // the rules of both factors, type 1 only those of the H factor.
        if (Get(c, Key::rdmScaleType) == 3)
            RunTransacts(c, Key::rdmScaleV);
        if (Get(c, Key::rdmScaleType) == 1 || Get(c, Key::rdmScaleType) == 3)
            RunTransacts(c, Key::rdmScaleH);
        break;
    case 14:
        RunTransacts(c, Key::rdmNUPPOSTKind);
        RunTransacts(c, Key::rdmNUPType);
        break;
    case 15:
        RunTransacts(c, Key::rdmDuplexType);
        break;
    case 19:
        RunTransacts(c, Key::rdmSortType);
        break;
    case 20:
        RunTransacts(c, Key::rdmStapleType);
        break;
    case 21:
        RunTransacts(c, Key::rdmPunchType);
        break;
    case 35:
        for (unsigned k :
             {Key::rdmPlaneUseCMYKMagenta, Key::rdmPlaneUseCMYKYellow, Key::rdmPlaneUseCMYKBlack})
            RunTransacts(c, k);
        break;
    case 51:
        RunTransacts(c, Key::rdmFoldType);
        break;
    case 10:
        // The record holds the method at offset 4 and its field flags at offset 8.
        for (unsigned key : PrintMethodTransacts(U32(request, 4), MethodFlags(row, request)))
            RunTransacts(c, key);
        break;
    case 79:
        // One pass over the nodes runs the rules of slots 1 to 6 in the description's order, not
        // key by key in slot order as separate RunTransacts calls would.
        if (c->descImage != nullptr)
            for (const DescItemNode* node = c->descImage->items; node != nullptr; node = node->next)
                for (int j = 1; j < 7; ++j)
                    if (node->keyId == static_cast<unsigned>(row.memberKeys[j]))
                        CondRunItemTransact(node, c);
        break;
    case 262:
        // wdmCtrlWorkPrompt is up only while these four keys' rules run, so rules outside this
        // case do not see it.
        ItemSetValue(c, Key::wdmCtrlWorkPrompt, 1);
        for (unsigned key : {Key::rdmUseUserMacro, Key::rdmPrintMacro, Key::rdmBalanceMacro,
                             Key::rdmUserPrintMacro})
            RunTransacts(c, key);
        ItemSetValue(c, Key::wdmCtrlWorkPrompt, 0);
        break;
    default:
        break;
    }
    // The print method is kept in the settings INI, which the merge below reloads: it is
    // stored first, or the merge would put the stored method back.
    if (SettingItem* method = ItemFind(c, Key::rdmPrnMethod))
        StoreSaveItem(printer, c, method, PathGetSettingsIni(c));
    // Taken after the handler and its rules but before the merge, so the comparison in FillMask
    // shows only what the steps from here on did to the chapters.
    const std::vector<ChapterEntry> chaptersBefore = Chapters(c);
    // The public fields, keeping a custom size the request or the settings hold.
    DEVMODEW pub;
    std::memcpy(&pub, c->devmode, sizeof pub);
    // The sides are saved before DmStoreToPublicFields rewrites the public fields, because a
    // custom size already in force must be put back afterwards.
    const short width = pub.dmPaperWidth, length = pub.dmPaperLength;
    const bool userSize = Get(c, Key::dmPaperSize) == 256;
    DmStoreToPublicFields(c->devmode, c, 3);
    std::memcpy(&pub, c->devmode, sizeof pub);
    if (row.id == 7 && U32(request, kValue) == 256) {
        pub.dmPaperWidth = static_cast<short>(LengthToMm(c, U32(request, kValue2)));
        pub.dmPaperLength = static_cast<short>(LengthToMm(c, U32(request, kValue3)));
    } else if (userSize) {
        pub.dmPaperWidth = width;
        pub.dmPaperLength = length;
    }
    // For a custom size the two sides are authoritative: the length and width bits (0xC) are set
    // and the paper size bit (0x2) is cleared.
    if ((row.id == 7 && U32(request, kValue) == 256) || userSize)
        pub.dmFields = (pub.dmFields | 0xC) & ~0x2u;
    // Only the public structure is written back; the bytes behind it in the buffer stay as they
    // are. This has to happen before the merge, which works from the context's own device mode.
    std::memcpy(c->devmode, &pub, sizeof pub);
    if (row.id == 35 && s.version < 6)
        ItemSetValue(c, Key::rdmUseUserMacro, 1);
    ApiApplyDevmode(c, nullptr);
    DmRevalidateExtData(c);
    if (mask != nullptr)
        FillMask(s, row, request, mask, chaptersBefore);
    else if (row.id == 67)
        // The chapter list is stored as it is with a mask; without one it was left unstored,
        // and the next call's reload from storage lost the chapters this call reported set.
        ItemSaveWdmItems(c);
    if (uiMode)
        ItemSetValue(c, Key::rdmUIModeChange, 1);
}

// A refusal before the handler runs: the code, or 0 when the command may go on.
int32_t Refusal(ApiSession& s, const ApiItemDescriptor& row, const uint8_t* request) {
    SettingsContext* c = s.context;
    const uint32_t id = row.id;
    const auto main = static_cast<unsigned>(row.mainKey);
    // These commands exist only where the printer offers their main item. The tests run from top
    // to bottom and the first that applies decides the code the caller sees.
    for (uint32_t k : {5u, 35u, 39u, 42u, 43u, 46u, 48u, 51u, 79u})
        if (id == k && !ApiIsItemOffered(c, main))
            return 2;
    if (((id >= 29 && id <= 33) || (id >= 76 && id <= 78)) && ApiIsTerminalSession(c))
        return 1002;
    const bool quality = id == 34 || id == 35 || (id >= 38 && id <= 43) || id == 46 || id == 49 ||
                         id == 257 || (id >= 265 && id <= 269);
    // While capability 270 answers yes, the quality commands are refused with 1000 unless the user
    // macro is switched on and rdmUserPrintMacro is 160.
    if (quality) {
        const int32_t userQuality = ApiGetCapsCore(&s, 270, nullptr);
        if (userQuality != -1 && userQuality != 0 &&
            !(Get(c, Key::rdmUseUserMacro) != 0 && Get(c, Key::rdmUserPrintMacro) == 160))
            return 1000;
    }
    if ((id == 70 || id == 71) && s.version < 15)
        return 2;
    const DescItemNode* node = main != 0 ? ApiGetEffectiveItemNode(main, c) : nullptr;
    // A command without a description node has no conditions that could forbid it. Commands 265 to
    // 269 skip the exclusion and disabled tests as well.
    if (node == nullptr || (id >= 265 && id <= 269))
        return 0;
    const bool excluded = CondIsOptionExcluded(node, 0, c) != 0;
    const bool disabled = CondIsOptionDisabled(node, 0, c) != 0;
    if (!excluded && !disabled)
        return 0;
    // Only a disabled item can still be let through; an excluded one always ends in 7. The
    // exceptions are command 28, switching sorting on while the sort type is available, and duplex
    // or N-up held by its lock on a model with feature 2.
    if (!excluded) {
        if (id == 28)
            return 0;
        if (id == 19 && U32(request, kOnOff) != 0 &&
            ApiIsOptionAvailable(c, Key::rdmSortType, 0, kApiOffered | kApiEnabled))
            return 0;
        if (id == 15 && ModelTestFeature(c, 2) && StoreIsDuplexLocked(c))
            return 0;
        if (id == 14 && ModelTestFeature(c, 2) && StoreIsNupKindLocked(c))
            return 0;
    }
    return 7;
}

// A file's bytes before a change, put back byte for byte when the change is refused: a file that
// did not exist is removed again.
struct KeptFile {
    // kept says whether the earlier state is known at all; existed tells a known file from a known
    // absence. When kept is false the file must not be touched, because there is nothing reliable
    // to put back.
    WString path;
    bool kept = false;
    bool existed = false;
    std::vector<BYTE> bytes;
};

KeptFile KeepFile(const WCHAR* path) {
    KeptFile kept;
    if (path == nullptr || path[0] == 0)
        return kept;
    kept.path = path;
    // Sharing both read and write lets the file be read while another process has it open for
    // writing.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only these two errors prove that there was no file. After any other failure the state is
        // unknown, and kept stays false so that PutBack does not delete a file that merely could
        // not be opened.
        kept.kept = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return kept;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // A file of 4 GiB or more is not kept. An empty file counts as kept without a read, and a read
    // that returns fewer bytes than the size does not count.
    if (size != INVALID_FILE_SIZE && high == 0) {
        kept.bytes.resize(size);
        DWORD read = 0;
        kept.kept =
            size == 0 || (ReadFile(file, kept.bytes.data(), size, &read, nullptr) && read == size);
        kept.existed = kept.kept;
    }
    CloseHandle(file);
    return kept;
}

// Puts a kept file back unless it is still as it was.
bool PutBack(const KeptFile& kept) {
    if (!kept.kept)
        return false;
    // Reading the file again avoids a needless write, and also covers a file that was absent
    // before and still is.
    if (const KeptFile now = KeepFile(kept.path.c_str());
        now.kept && now.existed == kept.existed && now.bytes == kept.bytes)
        return true;
    // Finding the file already gone is as good as deleting it.
    if (!kept.existed)
        return DeleteFileW(kept.path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    // Written beside the file and moved over it once complete, so a failed write leaves the
    // file as the change left it, never half put back.
    return WriteFileWhole(kept.path.c_str(), kept.bytes.data(),
                          static_cast<DWORD>(kept.bytes.size())) != FALSE;
}

// Runs a call with the session's printer open, closing it on every path.
template <typename Call> int32_t WithPrinter(ApiSession& s, Call call, DWORD desiredAccess = 0) {
    HANDLE printer = nullptr;
    // When the printer cannot be opened the call is not run at all, and the last error is set here
    // because no handler gets the chance.
    if (!ApiOpenPrinter(s.context, &printer, desiredAccess)) {
        ApiSetLastError(&s, QORVDRV_ERROR_FAILED);
        return kFailed;
    }
    const int32_t result = call(printer);
    ApiClosePrinter(s.context, printer);
    return result;
}

// The stores a verified request makes outside the settings buffer, in order.
bool RunCommits(ApiStatusCall& call) {
    // The first step that fails ends the run, and SetOpen then takes its refusal path.
    for (const auto& commit : call.commits)
        if (!commit())
            return false;
    return true;
}

// Answers 0 when the request was applied, the command's highest version when it was applied from a
// newer record, and -1 on a refusal. The sequence is fixed: backup, reload, handler, rules and
// mask, verification, commits.
int32_t SetOpen(ApiSession& s, const ApiItemDescriptor& row, HANDLE printer, uint8_t* request,
                uint8_t* mask, int32_t mode) {
    SettingsContext* c = s.context;
    const uint32_t version = U32(request, kVersion);
    const bool newer = version > row.maxVersion;
    // In mode 2 a record newer than the command knows is only answered with the highest version,
    // before anything is changed. In any other mode it is applied as far as that version goes.
    if (newer && mode == 2)
        return static_cast<int32_t>(row.maxVersion);
    // All or nothing: the whole settings buffer and the chapter list come back on a refusal.
    const DWORD bufferSize = ModelSettingsBufferSize();
    // Released once, at the end of the function, so a return added below this point must free it.
    auto* before = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bufferSize));
    if (before == nullptr) {
        ApiSetLastError(&s, QORVDRV_ERROR_FAILED);
        return kFailed;
    }
    // Copied before the reload from storage, so a refusal also undoes what the reload brought in.
    std::memcpy(before, c->devmode, bufferSize);
    const std::vector<ChapterEntry> chapters = Chapters(c);
    // Noted before the handler runs: if N-up or duplex then turns the margin function off, the
    // margins are reset once the request has held.
    const bool marginCase = (row.id == 14 || row.id == 15) && Get(c, Key::rdmFuncSelectMargin) != 0;
    StoreLoadSettings(printer, 1, c);
    // Read after the reload, so it is the method as stored. It can differ from the one in the
    // backup, which is why the refusal path needs it separately.
    const uint64_t storedMethod = Get(c, Key::rdmPrnMethod);
    // The apply step stores into the settings INI (the print method, the work values it
    // reached); a refusal puts the file back as it is now.
    const KeptFile settingsIni = KeepFile(PathGetSettingsIni(c));
    bool applied = false;
    CtxFreeFontTables(c);
    CtxSaveDevmodeCopy(c);
    // Only the mask reads what was unavailable before the change.
    if (mask != nullptr)
        RefreshAvailability(s);
    // The handler reads the record's own size for its version. It works on a copy (a custom
    // size's sides are put in order there, a header's parts cut to the three it knows) that
    // goes back into the caller's record only when the request was applied.
    const auto recordSize = static_cast<size_t>(ApiStatusRecordSize(row.id, version));
    std::vector<uint8_t> copy(request, request + recordSize);
    ApiStatusCall call{s, c, row, copy.data(), version, printer, {}};
    int32_t result = kFailed;
    if (const int32_t code = Refusal(s, row, request); code != 0) {
        ApiSetLastError(&s, code);
    } else {
        // The session's earlier error is put aside and 7 takes its place, so a handler that fails
        // without naming a reason leaves 7. When the handler answers 1 the earlier error returns.
        const int32_t noted = s.block != nullptr ? s.block->lastError : 0;
        ApiSetLastError(&s, 7);
        // A store of the apply or of a commit that did not happen fails the request.
        WriteWatch watch;
        if (row.setHandler(call) == 1) {
            ApiSetLastError(&s, noted);
            applied = true;
            ApplyAndDiff(s, row, printer, copy.data(), mask);
            // Has to follow ApplyAndDiff, which fills the whole mask anew. Only an answer of 0
            // clears the bit; a failed query (-1) leaves it.
            if (mask != nullptr && ApiGetCapsCore(&s, 34, nullptr) == 0)
                mask[2] &= static_cast<uint8_t>(~0x40);
            // Verification comes after the rules and the merge, since either may have moved the
            // value just set. The commits wait for it because they store outside the buffer, where
            // restoring the backup does not reach.
            if (row.verifyHandler != nullptr && row.verifyHandler(call) != 1) {
                ApiSetLastError(&s, 7);
            } else if (!RunCommits(call) || !watch.Clean()) {
                ApiSetLastError(&s, QORVDRV_ERROR_FAILED);
            } else {
                if (marginCase && Get(c, Key::rdmFuncSelectMargin) == 0)
                    ApiResetMargins(c);
                // With a highest version of 3, a record of version 5 answers 3 and one of version
                // 2 answers 0, so the caller can tell that its newer fields were not used.
                result = newer ? static_cast<int32_t>(row.maxVersion) : 0;
                if (row.id != 56 && row.id != 50)
                    ItemSetOptionById(c, Key::rdmPresetNo, kPresetNone);
            }
        }
    }
    if (result == kFailed) {
        const bool putBack = PutBack(settingsIni);
        // Without the file's bytes, the stored print method from before the request and the
        // restored work values are stored over what the apply step stored.
        if (SettingItem* method = ItemFind(c, Key::rdmPrnMethod);
            method != nullptr && applied && !putBack) {
            // The stored method goes through the live settings buffer to be saved, so this must
            // come before the backup is copied over that buffer.
            ItemSetValue(c, Key::rdmPrnMethod, storedMethod);
            StoreSaveItem(printer, c, method, PathGetSettingsIni(c));
        }
        std::memcpy(c->devmode, before, bufferSize);
        for (size_t i = 0; i < chapters.size(); ++i)
            if (ChapterEntry* entry = ExtGetChapterEntry(c, static_cast<int>(i)))
                *entry = chapters[i];
        // Runs after the buffer and the chapters are restored, so that the restored values are the
        // ones stored.
        if (applied && !putBack)
            ItemSaveWdmItems(c);
        // A refused request changed nothing, so no command may stay marked as moved.
        if (mask != nullptr)
            std::memset(mask, 0, static_cast<size_t>(MaskBytes(s)));
    }
    // The caller's record is written only where the handler adjusted it, so a record in
    // read-only memory is never written when nothing was adjusted.
    if (result != kFailed && std::memcmp(copy.data(), request, recordSize) != 0)
        std::memcpy(request, copy.data(), recordSize);
    GlobalFree(before);
    return result;
}

// 0 means the highest version, 1 an older one and 2 a newer one; version 0 asks for the highest.
// With a highest version of 3, the versions 0 and 3 give 0, 2 gives 1 and 5 gives 2. A negative
// version turns into a large unsigned number and counts as newer.
int32_t CompareVersion(uint32_t highest, int32_t version) {
    if (version == 0 || static_cast<uint32_t>(version) == highest)
        return 0;
    return static_cast<uint32_t>(version) < highest ? 1 : 2;
}

} // namespace

// flags may be null. For a command without a switch both the key and the flags come back as 0, so
// callers need not set the flags beforehand.
unsigned ApiFindSwitchKey(uint32_t id, uint32_t* flags) {
    for (const SwitchRow& row : kSwitches)
        if (row.id == id) {
            if (flags != nullptr)
                *flags = row.flags;
            return row.key;
        }
    if (flags != nullptr)
        *flags = 0;
    return 0;
}

int32_t ApiSetStatusCore(ApiSession& s, uint32_t id, void* request, uint8_t* mask, int32_t mode) {
    const ApiItemDescriptor* row = ApiFindStatusCommand(s.version, id);
    // These checks need no printer and run before one is opened. The first that applies gives the
    // code, so a disabled command answers 2 even when the request is null.
    int32_t code = 0;
    if (row == nullptr)
        code = QORVDRV_ERROR_FAILED;
    else if (row->enabled == 0)
        code = 2;
    else if (request == nullptr)
        code = QORVDRV_ERROR_NULL_POINTER;
    else if (row->setHandler == nullptr)
        code = QORVDRV_ERROR_FAILED;
    if (code != 0) {
        ApiSetLastError(&s, code);
        return kFailed;
    }
    const auto change = [&](HANDLE printer) {
        // The session lock is held for the whole change: other processes' settings changes
        // wait for it, and the reload, merge and stores inside take it again at no cost.
        const bool locked = EnvLockSessionMutex(s.context) != 0;
        const int32_t result =
            SetOpen(s, *row, printer, static_cast<uint8_t*>(request), mask, mode);
        // Only a lock that was obtained is released, and that happens before WithPrinter closes
        // the printer.
        if (locked)
            EnvUnlockSessionMutex(s.context);
        return result;
    };
    // With every right the caller holds, so that an administrator's change reaches printer
    // data; anyone else changes with the right to print.
    return WithPrinter(s, change, PRINTER_ALL_ACCESS);
}

int32_t ApiGetStatusCore(ApiSession& s, uint32_t id, void* record, int32_t version) {
    const ApiItemDescriptor* row = ApiFindStatusCommand(s.version, id);
    if (row == nullptr) {
        ApiSetLastError(&s, QORVDRV_ERROR_FAILED);
        return kFailed;
    }
    if (row->enabled == 0) {
        ApiSetLastError(&s, 2);
        return kFailed;
    }
    if (row->getHandler == nullptr)
        return kFailed;
    return WithPrinter(s, [&](HANDLE printer) {
        // As in a SET, the earlier error is put aside while the handler runs. It comes back only
        // on success; otherwise the general failure code stands unless the handler set its own.
        const int32_t saved = s.block != nullptr ? s.block->lastError : 0;
        ApiSetLastError(&s, QORVDRV_ERROR_FAILED);
        const int32_t c = CompareVersion(row->maxVersion, version);
        // Unlike a SET, a GET refuses a version newer than the command knows, with error 6.
        if (c == 2) {
            ApiSetLastError(&s, 6);
            return kFailed;
        }
        auto* bytes = static_cast<uint8_t*>(record);
        ApiStatusCall call{s, s.context, *row, bytes, static_cast<uint32_t>(version), printer, {}};
        const int32_t result = row->getHandler(call);
        // A null record only asks for the size, so there is nothing to stamp. Otherwise the
        // record's first four bytes receive the version it was filled for: the caller's own when
        // that is older, else the highest.
        if (bytes != nullptr) {
            const uint32_t stamp = c == 1 ? static_cast<uint32_t>(version) : row->maxVersion;
            std::memcpy(bytes, &stamp, sizeof stamp);
        }
        if (result != kFailed)
            ApiSetLastError(&s, saved);
        return result;
    });
}

QORV_EXPORT int QORVDrvSetStatus(unsigned handle, unsigned id, void* request, unsigned char* mask,
                                 int mode) {
    // Without a live session there is nowhere to keep an error code, so an unknown handle answers
    // just -1.
    ApiSession* session = ApiLookupSession(handle);
    if (session == nullptr)
        return -1;
    if (!ApiIsCommandSupported(*session, 1, id)) {
        ApiSetLastError(session, 2);
        return -1;
    }
    return ApiSetStatusCore(*session, id, request, mask, mode);
}

QORV_EXPORT int QORVDrvGetStatus(unsigned handle, unsigned id, void* record, int version) {
    ApiSession* session = ApiLookupSession(handle);
    if (session == nullptr)
        return -1;
    // A command this session does not serve is refused with code 2 before the core looks up its
    // descriptor.
    if (!ApiIsCommandSupported(*session, 1, id)) {
        ApiSetLastError(session, 2);
        return -1;
    }
    return ApiGetStatusCore(*session, id, record, version);
}
