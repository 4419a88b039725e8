// The registration sheet's register (save as a new favourite) and overwrite commands: the
// page's rules first, then the name checked or asked for, the favourite stored, and the sheet
// closed through its OK button once the entry is written.
#include "ui64/modules/ui_modules.h"

#include "ui64/framework/preset_list.h"
#include "ui64/pages/controls_state.h"

#include "common/base/str_convert.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/rules/model_lookups.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/user_lists.h"

#include <vector>

namespace {

constexpr DWORD kChangeNewEntry = 0x10000000u;
constexpr unsigned kNameField = Ctl::MAINTENANCE_EDIT_PRESETNAME;
constexpr uint16_t kPageSave = 1032;
constexpr uint16_t kMsgNotWritable = 10024, kMsgEmptyName = 10031, kMsgAskOverwrite = 10032;

int64_t Selected(SettingsContext* ctx) {
    return static_cast<int64_t>(ItemGetOptionById(ctx, Key::rdmPresetNo, nullptr));
}

// The page's own rules, run as a member without window with the applied flag forced on: true
// when they refuse the page.
bool PageRulesRefuse(SettingsContext* ctx, OptionGroup* group) {
    GroupMember pageMember{};
    pageMember.node = group->symbolId ? ItemFindNode(ctx, group->symbolId) : nullptr;
    const int32_t old = ctx->work->uiApplied;
    ctx->work->uiApplied = 1;
    const int refused = PageApplyControlValue(ctx, group, &pageMember, 0, 0);
    const bool applied = ctx->work->uiApplied != 0;
    ctx->work->uiApplied = old;
    return refused == 1 || !applied;
}

// The overwrite's name check: false (after telling the user) when the name may not be stored.
bool OverwriteNameAccepted(SettingsContext* ctx, OptionGroup* group) {
    HWND owner = group->window;
    WCHAR name[kTextBufferChars] = {};
    ItemMemberGetString(ctx, kNameField, name);
    if (!name[0]) {
        MsgWarn(ctx, owner, kMsgEmptyName);
        return false;
    }
    const int selected = static_cast<int>(Selected(ctx) - kPresetFirstValue);
    const int i = ModPresetFindByName(ctx, name, selected);
    if (i == 0 || (i > 0 && !ListPresetWritable(ctx, i))) {
        MsgWarn(ctx, owner, kMsgNotWritable);
        return false;
    }
    if (i > 0 && i != selected) {
        if (MsgBox(ctx, owner, kMsgAskOverwrite, MB_ICONWARNING, MB_YESNO) != IDYES)
            return false;
        ItemSetOptionById(ctx, Key::rdmPresetNo, static_cast<uint64_t>(i + kPresetFirstValue));
    }
    return true;
}

// The favourite stored: a new entry when none is selected, else the selected one. The entry's
// index, or -1 when no file could be named for it.
int StoreFavourite(SettingsContext* ctx) {
    int n = static_cast<int>(Selected(ctx) - kPresetFirstValue);
    if (n < 0) {
        std::vector<WCHAR> name(kTextBufferChars, 0), comment(kTextBufferChars, 0),
            path(kTextBufferChars, 0);
        if (const char* text = ListPresetNameBuffer(ctx))
            StrAnsiToWide(name.data(), text, kTextBufferChars);
        if (const char* text = ListPresetCommentBuffer(ctx))
            StrAnsiToWide(comment.data(), text, kTextBufferChars);
        if (!ListNewPresetFileName(ctx, path.data()) ||
            !ExtAddPresetListEntry(ctx, path.data(), name.data(), comment.data()))
            return -1;
        n = ListGetPresetCount(ctx) - 1;
        ItemSetOptionById(ctx, Key::rdmPresetNo, static_cast<uint64_t>(n + kPresetFirstValue));
    } else if (!ListEnsurePresetFile(ctx, n)) {
        return -1;
    }
    if (n > 0 && n < kPresetEntries) {
        ListStorePresetText(ctx, n);
        PageRebindPresetCombos(ctx);
        ItemSetOptionById(ctx, Key::rdmPresetNo, static_cast<uint64_t>(n + kPresetFirstValue));
    }
    return n;
}

} // namespace

INT_PTR ModPresetRegisterCommand(SettingsContext* ctx, OptionGroup* group, WORD id) {
    if (!ctx || !group)
        return 0;
    HWND page = group->window;
    if (id == kCmdRegister)
        ItemRaiseChangeFlags(ctx, kChangeNewEntry);
    if (PageRulesRefuse(ctx, group)) {
        ItemClearChangeFlags(ctx, kChangeNewEntry);
        PageRefresh(ctx, group, 0);
        return 0;
    }
    if (id == kCmdOverwrite && !OverwriteNameAccepted(ctx, group)) {
        PageDispatchMessage(ctx, group, nullptr, kMsgRefocus, 0, 0);
        return 0;
    }
    if (id == kCmdRegister && PageOpenDialog(ctx, 4, kPageSave, page) == IDCANCEL)
        return 0;
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const int stored = StoreFavourite(ctx);
    if (stored >= 0) {
        ItemClearChangeFlags(ctx, kChangeRegistrationSheet);
        if (page)
            PostMessageW(page, WM_COMMAND, kCmdPressOk, 0);
    }
    SetCursor(previous);
    PageRefresh(ctx, group, 0);
    return 0;
}
