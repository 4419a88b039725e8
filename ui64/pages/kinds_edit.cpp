// The edit kinds: text edits (with a password mode and multiple lines) and the numeric edit,
// which shows a value with its decimals and unit, converts lengths between 1200-dpi dots and
// the user's display unit, and commits what was typed when it loses the focus.
#include "ui64/pages/controls_state.h"

#include "common/catalogue/key_ids.h"
#include "common/description/desc_image.h"
#include "common/rules/value_fit.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/units.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "common/storage/size_controls.h"
#include "win/wintext.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace {

constexpr uint32_t kFlagLength = 0x80000000u;
// The name of the user's unit of length ("mm" or "in").
constexpr unsigned kUnitNameText = 153;
constexpr uint32_t kFlagLongText = 0x400000u;
constexpr uint32_t kFlagKeepSpaces = 0x800000u;
// The largest integer parts a length may have in the display unit (more would pass the dot
// range).
constexpr int64_t kMaxMillimetres = 45454814;
constexpr int64_t kMaxInches = 1789569;

const StringItemValue* StringRecord(const GroupMember* m) {
    const auto* node = static_cast<const DescItemNode*>(m->node);
    if (!node || (node->uiType & 0xFF) != DESC_UI_STRING)
        return nullptr;
    return static_cast<const StringItemValue*>(node->valueData);
}

bool Stored(const GroupMember* m) {
    return m->item && ItemTypeArea(m->item->typeWord) != 0;
}

bool WideText(const GroupMember* m) {
    const uint32_t code = ItemTypeCode(m->item->typeWord);
    return code == 8 || code == 11;
}

bool Multiline(const GroupMember* m) {
    return (GetWindowLongPtrW(m->window, GWL_STYLE) & ES_MULTILINE) != 0;
}

WString WindowText(HWND window, int room) {
    WString text(static_cast<size_t>(room) + 1, W('\0'));
    const int n = GetWindowTextW(window, text.data(), room + 1);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

void Replace(WString* text, const WString& from, const WString& to) {
    for (size_t at = text->find(from); at != WString::npos; at = text->find(from, at + to.size()))
        text->replace(at, from.size(), to);
}

// The text as the item can keep it: through the ANSI code page within the item's size.
WString AsStored(const GroupMember* m, const WString& text) {
    const int room = static_cast<int>(ItemTypeSize(m->item->typeWord)) - 1;
    if (room <= 0)
        return W("");
    if (WideText(m))
        return text.substr(0, std::min(text.size(), static_cast<size_t>(room / 2)));
    std::string ansi(static_cast<size_t>(room) + 2, '\0');
    int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                    ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr);
    bytes = std::clamp(bytes, 0, room);
    // Never split a double-byte character.
    int keep = 0;
    for (int i = 0; i < bytes;) {
        const int size = IsDBCSLeadByte(static_cast<BYTE>(ansi[static_cast<size_t>(i)])) ? 2 : 1;
        if (i + size > bytes)
            break;
        i += size;
        keep = i;
    }
    WString back(static_cast<size_t>(keep) + 1, W('\0'));
    const int chars = MultiByteToWideChar(CP_ACP, 0, ansi.data(), keep, back.data(),
                                          static_cast<int>(back.size()));
    back.resize(static_cast<size_t>(std::max(chars, 0)));
    return back;
}

WString ItemText(SettingsContext* ctx, const GroupMember* m) {
    WCHAR text[kTextBufferChars] = {};
    ItemGetString(ctx, m->item, text);
    return text;
}

int ScaleOf(const NumericItemValue* r) {
    return r ? r->more[0] : 0;
}

int Digits(int64_t v) {
    int n = 1;
    for (v = v < 0 ? -v : v; v >= 10; v /= 10)
        ++n;
    return n;
}

WString SuffixOf(SettingsContext* ctx, const NumericItemValue* r) {
    if (!r || r->leading <= 0)
        return W("");
    WCHAR text[17] = {};
    ResLoadString(ctx, static_cast<unsigned>(r->leading), text, 17, 1);
    return text;
}

bool IsLength(const GroupMember* m) {
    return (m->flags & kFlagLength) != 0;
}

// The number an item holds: the codes of signed numbers read back as a 32-bit pattern.
int64_t StoredNumber(SettingsContext* ctx, const SettingItem* item) {
    const uint64_t value = ItemGetOption(ctx, item);
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code >= 1 && code <= 3 ? static_cast<int32_t>(value) : static_cast<int64_t>(value);
}

int LengthScale(SettingsContext* ctx) {
    return ItemIsMetricUnit(ctx) ? 10 : 100;
}

WString Format(SettingsContext* ctx, int scale, LONG value, const WString& suffix) {
    WCHAR text[64] = {};
    ResFormatFixedPoint(text, static_cast<DWORD>(scale), value, ctx);
    return WString(text) + suffix;
}

} // namespace

int32_t CtlParseFixedPoint(const WCHAR* text, int scale, SettingsContext* ctx) {
    int decimals = 0;
    for (int s = scale; s > 1; s /= 10)
        ++decimals;
    const WCHAR separator = ctx && ItemIsEuropeanRegion(ctx) ? W(',') : W('.');
    if (!text)
        return 0;
    bool negative = false;
    const WCHAR* p = text;
    for (; *p && !(*p >= W('0') && *p <= W('9')); ++p)
        if (*p == W('-'))
            negative = true;
    if (!*p)
        return 0;
    // The magnitude grows in 64 bits and stops at the largest 32-bit value.
    int64_t magnitude = 0;
    auto add = [&](WCHAR digit) {
        magnitude = std::min<int64_t>(magnitude * 10 + (digit - W('0')), INT32_MAX);
    };
    for (; *p >= W('0') && *p <= W('9'); ++p)
        add(*p);
    int read = 0;
    if (*p == separator)
        for (++p; read < decimals && *p >= W('0') && *p <= W('9'); ++p, ++read)
            add(*p);
    for (; read < decimals; ++read)
        magnitude = std::min<int64_t>(magnitude * 10, INT32_MAX);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

namespace {
// Whether the description gives the member's setting alerts (a range check among them).
bool HasAlerts(const GroupMember* m) {
    const auto* node = static_cast<const DescItemNode*>(m->node);
    return node && node->constraint && node->constraint->alerts;
}

// The texts that tell a typed number was brought into its field's range: a custom paper size
// kept within the tray's limits, the fields with a message of their own, and any other field,
// whose text names its range.
constexpr UINT kFreeSizeRangeText = 10022;
constexpr UINT kRangeText = 7007;
struct OwnText {
    unsigned key;
    UINT text;
};
constexpr OwnText kOwnRangeTexts[] = {
    {Key::wdmImageFormNumber, 12024},
};
// The texts that tell why a typed text was not taken, for the fields that have one.
constexpr OwnText kOwnRefusedTexts[] = {
    {Key::wdmImageFormName, 12028},
};

UINT OwnTextOf(const OwnText* rows, size_t count, const GroupMember* m) {
    for (size_t i = 0; i < count; ++i)
        if (m && m->item && rows[i].key == m->item->id)
            return rows[i].text;
    return 0;
}

// Asks the member's page to show a message about its field: why the number typed was changed
// (once the field has let go of the focus), or why the text typed was not taken.
void PostFieldMessage(OptionGroup* group, const GroupMember* m, WORD kind) {
    if (group && group->window)
        PostMessageW(group->window, kMsgRuleMessage,
                     (static_cast<WPARAM>(kind) << 16) | m->controlId,
                     reinterpret_cast<LPARAM>(m));
}
void PostRangeMessage(OptionGroup* group, const GroupMember* m) {
    PostFieldMessage(group, m, kRuleMessageRange);
}
} // namespace

int CtlShowRangeMessage(SettingsContext* ctx, const GroupMember* member, HWND owner) {
    if (!member || !member->item)
        return 0;
    const NumericItemValue* r = CtlNumericRecord(member);
    const bool length = IsLength(member);
    if (!r && !length)
        return 0;
    UINT id = length ? kFreeSizeRangeText : kRangeText;
    if (const UINT own = OwnTextOf(kOwnRangeTexts, std::size(kOwnRangeTexts), member))
        id = own;
    WCHAR body[kTextBufferChars] = {};
    ResLoadString(ctx, id, body, kTextBufferChars, 1);
    if (!length) {
        // The range as the field shows its numbers; each pass fills the first %s left.
        const WString suffix = SuffixOf(ctx, r);
        for (const LONG end : {r->minimum, r->maximum}) {
            const WString format = body;
            MsgFormat(body, kTextBufferChars, format.c_str(),
                      Format(ctx, ScaleOf(r), end, suffix).c_str(), nullptr, 0);
        }
    }
    const WCHAR* caption = EnvGetPrinterName(ctx);
    if (owner)
        PostMessageW(owner, WM_PAINT, 0, 0);
    return MessageBoxW(owner, body, caption ? caption : W(""), MB_OK | MB_ICONEXCLAMATION);
}

int CtlShowRefusedTextMessage(SettingsContext* ctx, const GroupMember* member, HWND owner) {
    const UINT id = OwnTextOf(kOwnRefusedTexts, std::size(kOwnRefusedTexts), member);
    if (!id)
        return 0;
    WCHAR body[kTextBufferChars] = {};
    ResLoadString(ctx, id, body, kTextBufferChars, 1);
    const WCHAR* caption = EnvGetPrinterName(ctx);
    return MessageBoxW(owner, body, caption ? caption : W(""), MB_OK | MB_ICONEXCLAMATION);
}

const NumericItemValue* CtlNumericRecord(const GroupMember* member) {
    const auto* node = member ? static_cast<const DescItemNode*>(member->node) : nullptr;
    if (!node || (node->uiType & 0xFF) != DESC_UI_NUMERIC)
        return nullptr;
    return static_cast<const NumericItemValue*>(node->valueData);
}

void CtlNotify(SettingsContext* ctx, unsigned event, GroupMember* member, int64_t* slots,
               size_t count) {
    int64_t record[8] = {};
    std::memcpy(&record[0], &member, sizeof member);
    for (size_t i = 0; i < count && i < 7; ++i)
        record[i + 1] = slots[i];
    CtxNotifyModules(ctx, event, record);
    for (size_t i = 0; i < count && i < 7; ++i)
        slots[i] = record[i + 1];
}

bool CtlMemberFlag(SettingsContext* ctx, unsigned event, GroupMember* member) {
    ModMemberFlagEvent e{member, 0};
    CtxNotifyModules(ctx, event, &e);
    return e.flag != 0;
}

int CtlEditInit(SettingsContext*, OptionGroup*, GroupMember* m) {
    if (!m->item || !m->window)
        return 0;
    int limit = 0;
    if (const StringItemValue* r = StringRecord(m)) {
        limit = r->length;
        if (limit > 260 && (m->flags & kFlagLongText))
            limit = 260;
        if ((r->displayFlags & kDescShowPassword) &&
            SendMessageW(m->window, EM_GETPASSWORDCHAR, 0, 0) != W('*'))
            SendMessageW(m->window, EM_SETPASSWORDCHAR, W('*'), 0);
    } else {
        const int size = static_cast<int>(ItemTypeSize(m->item->typeWord));
        limit = WideText(m) ? size / 2 - 1 : size - 1;
    }
    SendMessageW(m->window, EM_LIMITTEXT, static_cast<WPARAM>(std::max(limit, 0)), 0);
    return 0;
}

void CtlEditUpdate(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (!m->window || CtlOptionListOfType(m, 4))
        return;
    WString text = Stored(m) ? ItemText(ctx, m) : WindowText(m->window, kTextBufferChars - 1);
    if (Multiline(m))
        Replace(&text, W("\\n"), W("\r\n"));
    if (WindowText(m->window, kTextBufferChars - 1) != text)
        SetWindowTextW(m->window, text.c_str());
}

int CtlEditCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* m, WPARAM wParam,
                   LPARAM) {
    if (!Stored(m) || !m->window)
        return 0;
    const WORD code = HIWORD(wParam);
    if (code == EN_CHANGE || code == EN_UPDATE) {
        WString text = WindowText(m->window, kTextBufferChars - 1);
        if (Multiline(m))
            Replace(&text, W("\r\n"), W("\\n"));
        text = AsStored(m, text);
        const WString kept = ItemText(ctx, m);
        if (text == kept)
            return 1;
        // The setting takes only a text that fits it, as every other setter decides; a field
        // whose text does not fit gets the setting's text back.
        // The caret stays where the refused characters went in, as though they had not been
        // typed; setting the text alone would put it before the first character.
        if (!ValueFitText(ctx, m->item, text).Fits()) {
            WString shown = kept;
            if (Multiline(m))
                Replace(&shown, W("\\n"), W("\r\n"));
            DWORD caret = 0;
            SendMessageW(m->window, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
            const int refused = GetWindowTextLengthW(m->window) - static_cast<int>(shown.size());
            caret = static_cast<DWORD>(std::clamp(static_cast<int>(caret) - std::max(refused, 0), 0,
                                                  static_cast<int>(shown.size())));
            SetWindowTextW(m->window, shown.c_str());
            SendMessageW(m->window, EM_SETSEL, caret, static_cast<LPARAM>(caret));
            if (OwnTextOf(kOwnRefusedTexts, std::size(kOwnRefusedTexts), m))
                PostFieldMessage(group, m, kRuleMessageText);
            return 1;
        }
        ItemSetString(ctx, m->item, text.c_str());
        return 1;
    }
    if (code == EN_KILLFOCUS) {
        const int room = static_cast<int>(ItemTypeSize(m->item->typeWord)) + 1;
        WString text = WindowText(m->window, std::min(room, kTextBufferChars - 1));
        if (Multiline(m))
            Replace(&text, W("\r\n"), W("\\n"));
        const size_t before = text.size();
        if (!(m->flags & kFlagKeepSpaces)) {
            const size_t a = text.find_first_not_of(W(' '));
            text =
                a == WString::npos ? W("") : text.substr(a, text.find_last_not_of(W(' ')) - a + 1);
        }
        if (text.size() != before) {
            ItemSetString(ctx, m->item, AsStored(m, text).c_str());
            SetWindowTextW(m->window, text.c_str());
        }
        return 0;
    }
    return 0;
}

int CtlNumericEditInit(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (!m->window)
        return 0;
    const NumericItemValue* r = CtlNumericRecord(m);
    int limit = 6;
    if (r) {
        // Room for every value of the range (sign and decimals included), however short
        // the record's own length is.
        const int scale = IsLength(m) ? LengthScale(ctx) : ScaleOf(r);
        int decimals = 0;
        for (int s = scale; s > 1; s /= 10)
            ++decimals;
        const int widest = std::max(Digits(r->minimum) + (r->minimum < 0 ? 1 : 0),
                                    Digits(r->maximum) + (r->maximum < 0 ? 1 : 0));
        limit = std::max<int>(r->first, widest + (decimals ? decimals + 1 : 0)) +
                static_cast<int>(std::min<size_t>(SuffixOf(ctx, r).size(), 16));
    }
    SendMessageW(m->window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    return 0;
}

namespace {

// Whether a number field holds no number yet: its setting lies outside the field's range (as
// the description's default does for a number the user must enter) and its text is empty.
bool NotEntered(const GroupMember* m, const NumericItemValue* r, int64_t stored,
                const WString& text) {
    return r && !IsLength(m) && text.empty() && (stored < r->minimum || stored > r->maximum);
}

// The value a numeric edit's text stands for: dots for a length, else the record's scale.
int64_t ParsedValue(SettingsContext* ctx, const GroupMember* m, const NumericItemValue* r,
                    const WString& text) {
    if (IsLength(m)) {
        const int32_t shown = CtlParseFixedPoint(text.c_str(), LengthScale(ctx), ctx);
        return static_cast<int64_t>(ItemDisplayUnitToDots(ctx, 0, shown));
    }
    return CtlParseFixedPoint(text.c_str(), ScaleOf(r), ctx);
}

// The largest value an integer setting's storage holds.
int64_t TypeCeiling(const GroupMember* m) {
    switch (ItemTypeCode(m->item->typeWord)) {
    case 1:
        return 0x7F;
    case 2:
        return 0x7FFF;
    case 3:
        return INT32_MAX;
    case 4:
        return 0xFF;
    case 5:
        return 0xFFFF;
    default:
        return UINT32_MAX;
    }
}

// A length as the field shows it: in the display unit, kept within the range that unit can
// show while the dots lie within the record's range.
LONG ShownLength(SettingsContext* ctx, const GroupMember* m, const NumericItemValue* r,
                 int64_t dots) {
    LONG display = static_cast<LONG>(ItemDotsToDisplayUnit(ctx, 0, static_cast<LONG>(dots)));
    DWORD low = 0, high = 0;
    if (r && ItemGetNodeRangeInDisplayUnit(ctx, m, &low, &high)) {
        if (dots <= r->maximum)
            display = std::min(display, static_cast<LONG>(high));
        if (dots >= r->minimum)
            display = std::max(display, static_cast<LONG>(low));
    }
    return display;
}

// The number a field shows for its setting: the stored one, unless a module answers another.
int64_t ShownNumber(SettingsContext* ctx, GroupMember* m) {
    int64_t answer[1] = {0};
    CtlNotify(ctx, kModEventInchValue, m, answer, 1);
    if (!answer[0])
        return StoredNumber(ctx, m->item);
    return IsLength(m) ? ItemDisplayUnitToDots(ctx, 0, static_cast<LONG>(answer[0])) : answer[0];
}

WString CanonicalText(SettingsContext* ctx, const GroupMember* m, const NumericItemValue* r,
                      int64_t dots) {
    const WString suffix = SuffixOf(ctx, r);
    if (IsLength(m))
        return Format(ctx, LengthScale(ctx), ShownLength(ctx, m, r, dots), suffix);
    return Format(ctx, r ? ScaleOf(r) : 0, static_cast<LONG>(dots), suffix);
}

} // namespace

WString CtlNumericEditText(SettingsContext* ctx, GroupMember* m) {
    if (!m->item)
        return W("");
    const NumericItemValue* r = CtlNumericRecord(m);
    const int64_t shown = ShownNumber(ctx, m);
    if (NotEntered(m, r, shown, W("")))
        return W("");
    WString text = CanonicalText(ctx, m, r, shown);
    if (IsLength(m)) {
        WCHAR unit[17] = {};
        ResLoadString(ctx, kUnitNameText, unit, 17, 1);
        text += W(" ") + WString(unit);
    }
    return text;
}

void CtlNumericEditUpdate(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (!m->item || !m->window)
        return;
    const NumericItemValue* r = CtlNumericRecord(m);
    const WString text = WindowText(m->window, kTextBufferChars - 1);
    bool empty = text.empty();
    const bool focused = GetFocus() == m->window;
    SettingItem* unit = nullptr;
    ItemGetValue(ctx, Key::rdmDspUnit, &unit);
    // A changed unit shows the length afresh, but never under the user's typing: a page that
    // refreshes as each character comes in would otherwise put the whole text back at once.
    if (IsLength(m) && unit && (unit->state & 3) == 1 && !focused)
        empty = true;
    const int64_t parsed = empty ? 0 : ParsedValue(ctx, m, r, text);
    int64_t shown = ShownNumber(ctx, m);
    // A number typed past the range stays as typed until the field is left, which judges it.
    bool keep = focused && UiPages(ctx)->typedPastRange == m;
    if (IsLength(m) && !ItemIsMetricUnit(ctx) && !empty) {
        const bool inch = CtlMemberFlag(ctx, kModEventSizeControl, m);
        keep = keep || (inch && CtlParseFixedPoint(text.c_str(), 100, ctx) ==
                                    static_cast<int64_t>(
                                        ItemDotsToDisplayUnit(ctx, 0, static_cast<LONG>(shown))));
    }
    // An empty field keeps its emptiness only while the user is typing there: emptied by the
    // user, not yet filled (a dialog's first field has the focus from its opening on).
    const bool typing = focused && SendMessageW(m->window, EM_GETMODIFY, 0, 0) != 0;
    if ((!empty || typing) && ((m->item->state & 3) != 1 || focused) && (parsed == shown || keep))
        return;
    if (IsLength(m) && r) {
        if (empty && !CtlExcluded(m)) {
            const int64_t clamped =
                std::max<int64_t>(std::min<int64_t>(shown, r->maximum), r->minimum);
            if (clamped != shown) {
                shown = clamped;
                ItemSetOption(ctx, m->item, static_cast<uint64_t>(shown));
            }
        }
    }
    // A number still to be entered shows as an empty field, not as the value standing for it.
    const WString out =
        NotEntered(m, r, shown, W("")) ? WString() : CanonicalText(ctx, m, r, shown);
    if (out != text)
        SetWindowTextW(m->window, out.c_str());
}

int CtlNumericEditCommand(SettingsContext* ctx, OptionGroup*, GroupMember* m, WPARAM wParam,
                          LPARAM) {
    if (!m->item || !m->window || CtlExcluded(m))
        return 0;
    const NumericItemValue* r = CtlNumericRecord(m);
    const WORD code = HIWORD(wParam);
    if (code == EN_UPDATE) {
        if (r && r->leading > 0) {
            const WString suffix = SuffixOf(ctx, r);
            const WString text = WindowText(m->window, kTextBufferChars - 1);
            const bool ends = text.size() >= suffix.size() &&
                              text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
            int limit = 0;
            CtlNumericEditInit(ctx, nullptr, m);
            limit = static_cast<int>(SendMessageW(m->window, EM_GETLIMITTEXT, 0, 0)) -
                    static_cast<int>(suffix.size());
            SendMessageW(m->window, EM_LIMITTEXT,
                         static_cast<WPARAM>(limit + (ends ? static_cast<int>(suffix.size()) : 0)),
                         0);
        }
        // Nothing is stored yet: a refresh now would put the stored value back over what the
        // user is typing before EN_CHANGE reads it.
        return 0;
    }
    if (code != EN_CHANGE)
        return 1;
    const uint32_t type = ItemTypeCode(m->item->typeWord);
    if (type < 1 || type > 6)
        return 1;
    const WString text = WindowText(m->window, kTextBufferChars - 1);
    const int64_t stored = StoredNumber(ctx, m->item);
    int64_t value = 0;
    // What the modules hear is the number as typed: a length in the display unit.
    int64_t typed[1] = {0};
    if (IsLength(m)) {
        const int scale = LengthScale(ctx);
        const int32_t shown = CtlParseFixedPoint(text.c_str(), scale, ctx);
        const int64_t whole = shown / scale;
        value = ItemDisplayUnitToDots(ctx, 0, shown);
        typed[0] = shown;
        // A length whose range the rules judge is not stored while it lies outside it, as any
        // other number: leaving the field brings it into range and says so.
        if (r && HasAlerts(m) && (value < r->minimum || value > r->maximum)) {
            UiPages(ctx)->typedPastRange = m;
            return 0;
        }
        const bool tooLong = whole > (scale == 10 ? kMaxMillimetres : kMaxInches);
        if (shown < 0 || tooLong || (type == 2 && value > 0x7FFF) ||
            (type == 5 && value > 0xFFFF)) {
            // The last typed character goes again.
            PostMessageW(m->window, WM_CHAR, VK_BACK, 0);
            return 0;
        }
        if (shown == ShownLength(ctx, m, r, stored))
            return 0;
    } else {
        value = CtlParseFixedPoint(text.c_str(), ScaleOf(r), ctx);
        typed[0] = value;
        // A number outside the range is never stored: it may be the start of a longer
        // number, and leaving the field brings it into range.
        if (r && (value < r->minimum || value > r->maximum)) {
            UiPages(ctx)->typedPastRange = m;
            return 0;
        }
    }
    UiPages(ctx)->typedPastRange = nullptr;
    if (value == stored)
        return 0;
    CtlNotify(ctx, kModEventInchSet, m, typed, 1);
    ItemSetOption(ctx, m->item, static_cast<uint64_t>(value));
    return 1;
}

int CtlNumericEditKillFocus(SettingsContext* ctx, OptionGroup* group, GroupMember* m, UINT message,
                            WPARAM, LPARAM) {
    if (message != WM_KILLFOCUS || !m->item || !m->window)
        return 0;
    const NumericItemValue* r = CtlNumericRecord(m);
    UiPages(ctx)->typedPastRange = nullptr;
    // A field left empty while its number is still to be entered stays so: its page asks for
    // the number.
    if (NotEntered(m, r, StoredNumber(ctx, m->item), WindowText(m->window, kTextBufferChars - 1)))
        return 1;
    if (r) {
        const WString text = WindowText(m->window, kTextBufferChars - 1);
        const int64_t stored = StoredNumber(ctx, m->item);
        int64_t parsed = stored;
        if (IsLength(m)) {
            WString canonical = CanonicalText(ctx, m, r, stored);
            if (canonical.size() > 32)
                canonical.resize(32);
            if (text != canonical)
                parsed = ParsedValue(ctx, m, r, text);
            // A length past what the setting can hold is judged at the most it holds, so that
            // the range rules see it above their range rather than wrapped below it.
            parsed = std::min(parsed, TypeCeiling(m));
        } else {
            parsed = CtlParseFixedPoint(text.c_str(), ScaleOf(r), ctx);
            // A field the description gives range alerts keeps the number as typed for them to
            // judge; any other is brought into its range at once, and a number the user typed
            // there is not changed without a word.
            if (!HasAlerts(m)) {
                const int64_t kept = std::clamp<int64_t>(parsed, r->minimum, r->maximum);
                if (kept != parsed && parsed != stored)
                    PostRangeMessage(group, m);
                parsed = kept;
            }
        }
        int64_t answer[1] = {0};
        CtlNotify(ctx, kModEventInchShown, m, answer, 1);
        const int64_t current =
            answer[0] ? (IsLength(m) ? ItemDisplayUnitToDots(ctx, 0, static_cast<LONG>(answer[0]))
                                     : answer[0])
                      : stored;
        if (current != parsed) {
            if (answer[0]) {
                int64_t value[1] = {parsed};
                CtlNotify(ctx, kModEventInchFromDots, m, value, 1);
            }
            ItemSetOption(ctx, m->item, static_cast<uint64_t>(parsed));
        }
    }
    PageApplyControlValue(ctx, group, m, 0, 0);
    // Whatever the rules left, no number outside the range is kept.
    if (r && !IsLength(m)) {
        const auto kept = StoredNumber(ctx, m->item);
        if (kept < r->minimum || kept > r->maximum)
            ItemSetOption(ctx, m->item,
                          static_cast<uint64_t>(std::clamp<int64_t>(kept, r->minimum, r->maximum)));
    }
    // A size on the custom paper size dialogs keeps within the tray's limits, with or without a
    // numeric record of its own (the saved sizes' fields have none).
    if (IsLength(m) && group && (group->groupId == 1017 || group->groupId == 1041)) {
        const LONG display = static_cast<LONG>(
            ItemDotsToDisplayUnit(ctx, 0, static_cast<LONG>(ItemGetOption(ctx, m->item))));
        DWORD low = 0, high = 0;
        if (ItemGetNodeRangeInDisplayUnit(ctx, m, &low, &high) &&
            (display < static_cast<LONG>(low) || display > static_cast<LONG>(high))) {
            const LONG bound =
                display < static_cast<LONG>(low) ? static_cast<LONG>(low) : static_cast<LONG>(high);
            int64_t value[1] = {static_cast<int64_t>(ItemDisplayUnitToDots(ctx, 0, bound))};
            CtlNotify(ctx, kModEventInchFromDots, m, value, 1);
            ItemSetOption(ctx, m->item, static_cast<uint64_t>(value[0]));
            PostRangeMessage(group, m);
        }
    }
    m->item->state = (m->item->state & ~uint64_t{3}) | 1;
    InvalidateRect(m->window, nullptr, TRUE);
    return 1;
}
