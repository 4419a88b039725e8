// Availability tests over the constraint engine, option lists, the interface INI's flags,
// device-mode snapshots, profiles and the load-share table of the single-function interface.
#include "exclude/api_support.h"

#include "exclude/api_session.h"

#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/modules/modules.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"
#include "common/rules/model_lookups.h"
#include "win/winfont.h"
#include "win/winini.h"
#include "win/winmem.h"
#include "win/wintext.h"
#include "win/winuser.h"

#include <cstring>

namespace {

// Answers which settings, options and controls are offered or enabled at the moment, and carries
// the small services the single-function interface needs around that. A key is first resolved to
// its description node, directly or through the control the model binds it to, and the condition
// engine is then asked about that node. Option listings share one walk, which either counts or
// fills a buffer. The other helpers read INI flags, copy and restore the device mode, apply
// profiles, mark the offered load-share rows, convert text and look up fonts. Nearly everything
// works on the caller's settings context, so answers follow its current values.
constexpr uint16_t kGroupActiveFlags = 0x1 | 0x20;

// A PickOne node with options, or null.
const DescItemNode* PickOneNode(SettingsContext* context, unsigned key) {
    const DescItemNode* node = ApiGetEffectiveItemNode(key, context);
    // The modifier bits are masked out first, because they can be set beside the basic type.
    if (node == nullptr || (node->uiType & ~DESC_UI_MODIFIERS) != DESC_UI_PICKONE ||
        node->valueData == nullptr)
        return nullptr;
    return node;
}

// With kApiOffered both excluded and disabled options are left out, whereas ApiIsOptionAvailable
// tests the disabled state only under kApiEnabled. Without the flag nothing is skipped.
bool OptionSkipped(const DescItemNode* node, unsigned option, unsigned flags,
                   SettingsContext* context) {
    return (flags & kApiOffered) && (CondIsOptionExcluded(node, option, context) != 0 ||
                                     CondIsOptionDisabled(node, option, context) != 0);
}

// Walks the options of a PickOne key (at most its option count); `visit` answers false to
// fail the whole walk. The count, or -1.
template <typename Visit>
int32_t WalkOptions(SettingsContext* context, unsigned key, unsigned flags, Visit visit) {
    // The position given to `visit` counts accepted options only, so output is packed: with
    // options A, B and C and B skipped, it sees A at 0 and C at 1, and the result is 2. An empty
    // result is -1, the same as a key without a PickOne node. When `visit` fails midway, entries
    // already written stay in the caller's buffer.
    const DescItemNode* node = PickOneNode(context, key);
    if (node == nullptr)
        return -1;
    const int total = DescListLength(node->valueData);
    int32_t count = 0;
    auto* option = static_cast<const DescOptionNode*>(node->valueData);
    for (int i = 0; option != nullptr && i < total; ++i, option = option->next) {
        const auto value = static_cast<unsigned>(option->value);
        if (OptionSkipped(node, value, flags, context))
            continue;
        if (!visit(value, count))
            return -1;
        ++count;
    }
    return count > 0 ? count : -1;
}

} // namespace

// Follows the key's model row to its page group, the group's control and the node with that
// control's symbol. This node wins only while the group has one of the active flags and is not
// disabled; in every other case the key's own description node is the answer, which may be null.
const DescItemNode* ApiGetEffectiveItemNode(unsigned key, SettingsContext* context) {
    if (const ModelKeyRow* row = ItemFindModelKeyRow(key);
        row != nullptr && row->pageId != 0 && row->controlId != 0) {
        const OptionGroup* group = ItemFindGroup(context, static_cast<unsigned>(row->pageId));
        const GroupMember* member =
            group != nullptr
                ? ItemFindMemberByControlId(context, group, static_cast<unsigned>(row->controlId))
                : nullptr;
        const DescItemNode* node =
            member != nullptr
                ? DescFindItemBySymbol(static_cast<uint16_t>(member->symbolId), context)
                : nullptr;
        // A node can only have come from a member of a found group, so `group` needs no null test
        // of its own here.
        if (node != nullptr && (group->flags & kGroupActiveFlags) != 0 &&
            !ItemIsDisabled(context, group->symbolId))
            return node;
    }
    return DescGetItem(key, context);
}

int ApiIsItemDefined(SettingsContext* context, unsigned key) {
    return DescIsItemDefined(context, 0, key) != 0 ? 1 : 0;
}

// The flags choose the tests: kApiOffered asks about exclusion, kApiEnabled about disabling, and
// with neither it is enough that the key is defined and has a node.
int ApiIsOptionAvailable(SettingsContext* context, unsigned key, unsigned option, unsigned flags) {
    if (!ApiIsItemDefined(context, key))
        return 0;
    const DescItemNode* node = ApiGetEffectiveItemNode(key, context);
    if (node == nullptr)
        return 0;
    if ((flags & kApiOffered) && CondIsOptionExcluded(node, option, context) != 0)
        return 0;
    if ((flags & kApiEnabled) && CondIsOptionDisabled(node, option, context) != 0)
        return 0;
    return 1;
}

int ApiIsControlAvailable(SettingsContext* context, unsigned groupId, unsigned controlId,
                          unsigned flags) {
    const OptionGroup* group = ItemFindGroup(context, groupId);
    const GroupMember* member =
        group != nullptr ? ItemFindMemberByControlId(context, group, controlId) : nullptr;
    if (member == nullptr || member->symbolId == 0)
        return 0;
    // The cast keeps the low 16 bits, so a symbol above 32767 is not sign-extended into a
    // different number. Option 0 is passed because the question concerns the control and not one
    // of its choices.
    const auto symbol = static_cast<unsigned>(static_cast<uint16_t>(member->symbolId));
    if ((flags & kApiOffered) && CondIsOptionExcludedBySymbol(symbol, 0, context) != 0)
        return 0;
    if ((flags & kApiEnabled) && CondIsOptionDisabledBySymbol(symbol, 0, context) != 0)
        return 0;
    return 1;
}

namespace {

// A control of the group (any group when null) carries the node's symbol, or the symbol of an
// Identity item of the description that mirrors the node: a control the catalogue binds to no
// key is bound to it that way.
bool HasControl(SettingsContext* context, const OptionGroup* group, const DescItemNode* node) {
    if (ItemFindMemberBySymbol(context, group, node->keySymbol) != nullptr)
        return true;
    if (context->descImage == nullptr)
        return false;
    // `variant` names the mirrored node and `keySymbol` the symbol a control may carry, so both
    // must match on the same Identity item.
    for (const DescItemNode* n = context->descImage->items; n != nullptr; n = n->next)
        if ((n->uiType & DESC_UI_IDENTITY) && n->variant == node->keySymbol &&
            ItemFindMemberBySymbol(context, group, n->keySymbol) != nullptr)
            return true;
    return false;
}

} // namespace

int ApiIsItemOfferedOnPage(SettingsContext* context, unsigned key, unsigned groupId) {
    const DescItemNode* node = DescGetItem(key, context);
    if (node == nullptr)
        return 0;
    const OptionGroup* group = nullptr;
    // Page 0 leaves the group null, which HasControl takes as any group. An unknown page has to
    // stop here, or it would be searched as if it were page 0.
    if (groupId != 0 && (group = ItemFindGroup(context, groupId)) == nullptr)
        return 0;
    if (!HasControl(context, group, node))
        return 0;
    return CondIsOptionExcluded(node, 0, context) == 0 ? 1 : 0;
}

int ApiIsItemOffered(SettingsContext* context, unsigned key) {
    return ApiIsItemOfferedOnPage(context, key, 0);
}

// With a null `out` it only counts, so a caller can size the buffer first and then call again with
// the same key and flags. One option without a numbered symbol makes the whole list fail with -1.
int32_t ApiListOptionCodes(SettingsContext* context, uint16_t* out, unsigned key, unsigned flags) {
    return WalkOptions(context, key, flags, [&](unsigned value, int32_t at) {
        const ValueSymbol* symbol = ItemFindValueDesc(key, value);
        if (symbol == nullptr || symbol->kind == VALUE_SYMBOL_FREE)
            return false;
        if (out != nullptr)
            out[at] = static_cast<uint16_t>(symbol->number);
        return true;
    });
}

int32_t ApiListOptionTexts(SettingsContext* context, WCHAR* out, int stride, unsigned key,
                           unsigned flags) {
    return WalkOptions(context, key, flags, [&](unsigned value, int32_t at) {
        if (out != nullptr) {
            // Entries lie `stride` characters apart: with a stride of 64 the third starts at
            // character 128. The product is widened before it is formed, so a long list does not
            // overflow int.
            WCHAR* entry = out + static_cast<ptrdiff_t>(at) * stride;
            // Keeps the entry an empty text if no string is loaded; the option is counted all the
            // same.
            entry[0] = 0;
            ResLoadString(context, value, entry, stride, 1);
        }
        return true;
    });
}

// The reverse of ApiListOptionCodes: it turns a code back into the option's value, taking the
// first match. It has no flags, so excluded and disabled options are found too. The answer 0 means
// that nothing matched.
uint16_t ApiFindOptionByCode(SettingsContext* context, unsigned key, uint32_t code) {
    const DescItemNode* node = PickOneNode(context, key);
    if (node == nullptr)
        return 0;
    const int total = DescListLength(node->valueData);
    auto* option = static_cast<const DescOptionNode*>(node->valueData);
    for (int i = 0; option != nullptr && i < total; ++i, option = option->next) {
        const ValueSymbol* symbol = ItemFindValueDesc(key, static_cast<unsigned>(option->value));
        if (symbol == nullptr)
            break;
        if (symbol->kind != VALUE_SYMBOL_FREE && static_cast<uint32_t>(symbol->number) == code)
            return static_cast<uint16_t>(option->value);
    }
    return 0;
}

int ApiReadApiIniInt(HANDLE printer, const WCHAR* section, const WCHAR* name) {
    WCHAR path[kPathChars] = {};
    ApiGetPrinterIniPath(printer, path);
    // No INI path gives 0, the same answer as a missing entry, so callers can't tell the two
    // apart.
    if (path[0] == 0)
        return 0;
    return static_cast<int>(GetPrivateProfileIntW(section, name, 0, path));
}

int ApiFunc1Test(SettingsContext* context, unsigned mask) {
    if (context == nullptr || context->printer == nullptr)
        return 0;
    const auto flags =
        static_cast<unsigned>(ApiReadApiIniInt(context->printer, W("QORVAPI"), W("QORVAPIFunc1")));
    // One common bit is enough: stored flags 6 and mask 3 share bit 2 and give 1. A mask of 0
    // gives 0.
    return (flags & mask) != 0 ? 1 : 0;
}

// The caller owns the copy and must pass it to ApiRestoreDevmode, whether or not the old state is
// wanted back. Null means that memory ran out.
BYTE* ApiSnapshotDevmode(SettingsContext* context) {
    const size_t size = ModelDevmodeSize();
    // Without GMEM_MOVEABLE the block is fixed, so the returned handle is itself the pointer and
    // needs no lock.
    auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_ZEROINIT, size));
    if (copy != nullptr)
        std::memcpy(copy, context->devmode, size);
    return copy;
}

void ApiRestoreDevmode(SettingsContext* context, BYTE* snapshot, int restore) {
    if (snapshot == nullptr)
        return;
    // With `restore` 0 the changes made since the snapshot stay and only the copy is freed. In
    // both cases the pointer is dead after this call.
    if (restore)
        std::memcpy(context->devmode, snapshot, ModelDevmodeSize());
    GlobalFree(snapshot);
}

int ApiIsTerminalSession(SettingsContext* context) {
    return StateGetTSE(context) != 0 ? 1 : 0;
}

bool ApiNumericRange(SettingsContext* context, unsigned key, int32_t* minimum, int32_t* maximum) {
    const DescItemNode* node = DescGetItem(key, context);
    if (node == nullptr || (node->uiType & ~DESC_UI_MODIFIERS) != DESC_UI_NUMERIC ||
        node->valueData == nullptr)
        return false;
    NumericItemValue value;
    // Copied out and not read through a cast pointer, so the description data need not be aligned.
    // On failure the outputs are left untouched, and either of them may be null.
    std::memcpy(&value, node->valueData, sizeof value);
    if (minimum != nullptr)
        *minimum = value.minimum;
    if (maximum != nullptr)
        *maximum = value.maximum;
    return true;
}

int ApiGetProfileCount(SettingsContext* context) {
    const int n = ExtCmmGetCount(context);
    return n > 0 ? n : 0;
}

int ApiApplyProfile(SettingsContext* context, int index, WCHAR* name, int chars) {
    // Applied before the name is looked up, so the text read below belongs to the new state. A
    // result of 0 only says that no name item was found; the profile call has been made by then.
    ExtCmmApplyProfile(context, index);
    const GroupMember* member = ExtCmmModeControl(context);
    SettingItem* item =
        member != nullptr
            ? ItemFindBySymbol(context,
                               static_cast<unsigned>(static_cast<uint16_t>(member->symbolId)))
            : nullptr;
    if (item == nullptr)
        return 0;
    WCHAR text[kPathChars] = {};
    ItemGetString(context, item, text);
    WideCopy(name, static_cast<size_t>(chars), text);
    return 1;
}

// A row's position is also its index in the session's offered marks, so reordering the rows
// changes what those marks mean. The first number alone does not identify a row, since 0 and 1
// both occur twice.
const ApiLoadShareRow kApiLoadShareTable[6] = {{0, 0}, {0, 16}, {1, 1}, {1, 17}, {2, 2}, {3, 18}};

void ApiRefreshLoadShareTable(ApiSession& session) {
    // The option of rdmLoadShare that each row's value stands for.
    static constexpr struct {
        uint32_t loadShare;
        unsigned option;
    } kOptions[] = {{0, 2669}, {1, 2670}, {2, 2671}, {16, 2672}, {17, 2673}, {18, 2674}};
    // Row 3, {1, 17}, is tested through option 2673 and marked when that option is not excluded.
    // Marks are only set here, so an excluded row keeps whatever the session held before.
    for (int i = 0; i < kApiLoadShareRows; ++i)
        for (const auto& o : kOptions)
            if (o.loadShare == kApiLoadShareTable[i].loadShare &&
                CondIsOptionExcludedStrict(Key::rdmLoadShare, o.option, session.context) == 0)
                session.loadShareOffered[i] = 1;
}

// Takes the same route from key to control as ApiGetEffectiveItemNode, but without looking at the
// group's state, and stores the node in the member itself. The context's catalogue data is
// therefore changed, not just read.
void ApiBindModelKeyControl(unsigned key, SettingsContext* context) {
    const ModelKeyRow* row = ItemFindModelKeyRow(key);
    if (row == nullptr || row->pageId == 0 || row->controlId == 0)
        return;
    const OptionGroup* group = ItemFindGroup(context, static_cast<unsigned>(row->pageId));
    GroupMember* member =
        group != nullptr
            ? ItemFindMemberByControlId(context, group, static_cast<unsigned>(row->controlId))
            : nullptr;
    if (member != nullptr)
        member->node = DescFindItemBySymbol(static_cast<uint16_t>(member->symbolId), context);
}

bool ApiHasStoredStamp(SettingsContext* context) {
    const WCHAR* name = ItemGetKeyName(context, Key::rdmWmID);
    if (name == nullptr)
        return false;
    WCHAR section[64] = {};
    ListFormatStampSection(section, 256, context);
    WCHAR value[16] = {};
    GetPrivateProfileStringW(section, name, W(""), value, 16, PathGetSettingsIni(context));
    // Only the first character counts, so a value cut to the buffer does no harm. A missing entry
    // reads as the empty default and gives false.
    return value[0] != 0;
}

bool ApiWideToAnsi(const WCHAR* text, char* out, int size) {
    if (size <= 0)
        return false;
    out[0] = 0;
    if (text[0] == 0)
        return true;
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, size, nullptr, nullptr);
    // The length -1 converts the terminator too, so it must also fit: with size 4, "abc" succeeds
    // and "abcd" fails. The output is emptied on failure, so no partial text is left behind.
    if (n <= 0) {
        out[0] = 0;
        return false;
    }
    out[size - 1] = 0;
    return true;
}

namespace {

constexpr int kFaceChars = 32;

// Carries the wanted face into the enumeration callback through its LPARAM and brings the result
// back.
struct FaceSearch {
    WCHAR face[kFaceChars];
    bool found;
};

int CALLBACK MatchTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
    auto* search = reinterpret_cast<FaceSearch*>(data);
    // Returning 1 goes on to the next font and 0 ends the enumeration. Faces starting with '@' are
    // the variants for vertical writing and are passed over.
    if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == W('@'))
        return 1;
    // The match is exact, including case, and ends at the common terminator. "Arial" and "Arial
    // Black" part at index 5, where one has the terminator and the other a space.
    for (int i = 0; i < kFaceChars; ++i) {
        if (font->lfFaceName[i] != search->face[i])
            return 1;
        if (font->lfFaceName[i] == 0)
            break;
    }
    search->found = true;
    return 0;
}

} // namespace

int ApiIsFontInstalled(SettingsContext*, const char* face) {
    if (face == nullptr)
        return 0;
    FaceSearch search{};
    StrAnsiToWide(search.face, face, kFaceChars);
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return 0;
    // A null family name enumerates one font of each installed family. The return value isn't
    // needed, since the callback leaves its answer in `search`, which lives until this synchronous
    // call is over.
    EnumFontFamiliesW(screen, nullptr, MatchTrueTypeFace, reinterpret_cast<LPARAM>(&search));
    ReleaseDC(nullptr, screen);
    return search.found ? 1 : 0;
}

bool ApiPrintMethodSettable(uint32_t method) {
    // Leaves 0 to 3, 5 and 7 to 10.
    return method <= 10 && method != 4 && method != 6;
}

// It differs from the core's DmNupTypeKind on purpose, as each is defined: here 32772 gives 9
// and 164 gives no kind, there 164 gives 10 and 32772 none.
uint32_t ApiNupKindOfType(uint32_t type) {
    // Only the listed values have a kind and gaps are not filled in: 33, 34, 37 and 38 give 2, but
    // 35 and 36 give 0. Callers have to take 0 as no kind.
    switch (type) {
    case 1:
    case 2:
    case 3:
        return 1;
    case 33:
    case 34:
    case 37:
    case 38:
        return 2;
    case 65:
    case 66:
    case 69:
    case 70:
        return 3;
    case 97:
    case 98:
    case 101:
    case 102:
        return 4;
    case 129:
    case 130:
        return 11;
    case 161:
    case 162:
    case 163:
        return 10;
    case 32769:
    case 32770:
    case 32771:
    case 32772:
        return 9;
    default:
        return 0;
    }
}
