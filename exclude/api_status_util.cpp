// Helpers the status handlers share (see api_status_util.h).
#include "exclude/api_status_util.h"

#include "exclude/api_support.h"
#include "interfaces/qorvdrv.h"

#include "common/base/str_convert.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "common/rules/cond_eval.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/devmode.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paper_geometry.h"
#include "common/storage/persistence.h"

namespace api_status {

namespace {

// Gives the status handlers their shared steps: how large a request record is, whether the session
// may use its version, how its fields become key values and texts, and how a switchable function
// is tried out. Sizes come from the layout table first and from the fixed sizes when the table has
// no answer. The helpers work on the call's record and settings context, and several report
// through the session's last error. A trial changes the device mode only between a snapshot and
// its restore, while INI writes are queued on the call as commits.
struct Layouts {
    uint32_t id;
    Layout rows[4];
    size_t count;
};
// The record version is the row index, so row order matters. For id 16, version 2 gives 412 bytes
// from interface version 3, and version 5 is held to the last row, 420 bytes. Each entry needs a
// count of at least 2, as the version is clamped between 1 and count - 1.
constexpr Layouts kLayouts[] = {
    {7, {{0, 0}, {32, 1}, {32, 12}}, 3},
    {8, {{0, 0}, {32, 1}, {32, 10}, {32, 12}}, 4},
    {10, {{0, 0}, {392, 1}, {408, 10}, {484, 14}}, 4},
    {11, {{0, 0}, {32, 1}, {32, 14}}, 3},
    {14, {{0, 0}, {32, 1}, {32, 10}}, 3},
    {16, {{0, 0}, {372, 1}, {412, 3}, {420, 10}}, 4},
    {19, {{0, 0}, {32, 1}, {32, 10}}, 3},
    {28, {{0, 0}, {32, 1}, {32, 12}, {32, 14}}, 4},
    {47, {{0, 0}, {104, 8}, {108, 10}}, 3},
    {56, {{0, 0}, {0, 0}, {824, 11}}, 3},
    {67, {{0, 0}, {36, 13}, {40, 15}}, 3},
};

// The record sizes of the one-layout records other than the 32-byte ones.
int32_t FixedSize(uint32_t id) {
    switch (id) {
    case 1:
    // Needed although 56 is in the table: its row 1 has size 0, which sends the size lookup here.
    case 56:
        return 824;
    case 26:
        return 392;
    case 50:
        return 300;
    case 55:
        return 172;
    case 59:
        return 524;
    case 60:
        return 44;
    case 63:
        return 56;
    default:
        return kValueRecord;
    }
}

} // namespace

bool Valid(const Call& c, unsigned key, uint64_t value) {
    return DmIsKeyValueValid(key, value, c.context) == 1;
}

bool Field(const Call& c, size_t at, size_t size, std::string* text) {
    const auto* p = reinterpret_cast<const char*>(c.record + at);
    const size_t n = strnlen(p, size);
    // No zero byte within the field means the text is unterminated; `text` then keeps its old
    // content. An 8-byte field holds at most 7 characters.
    if (n == size)
        return false;
    text->assign(p, n);
    return true;
}

std::string GetText(const Call& c, unsigned key) {
    SettingItem* item = ItemFind(c.context, key);
    if (item == nullptr)
        return {};
    WCHAR wide[kTextBufferChars] = {};
    if (ItemGetString(c.context, item, wide) == nullptr)
        return {};
    // Twice the wide length, since a character can take two bytes in a double-byte code page.
    char ansi[kTextBufferChars * 2] = {};
    if (!ApiWideToAnsi(wide, ansi, sizeof ansi))
        return {};
    return ansi;
}

void SetText(Call& c, unsigned key, const std::string& text) {
    SettingItem* item = ItemFind(c.context, key);
    if (item == nullptr)
        return;
    WCHAR wide[kTextBufferChars] = {};
    StrAnsiToWide(wide, text.c_str(), kTextBufferChars);
    ItemSetString(c.context, item, wide);
}

void OutText(Call& c, size_t at, size_t size, const std::string& text, size_t least, size_t most) {
    // Cleared before the length test, so a rejected text leaves zeros and not the request's bytes.
    // A text is never cut: in a 16-byte field 15 characters are copied, while 16 leave it empty
    // because the terminator needs a byte.
    std::memset(c.record + at, 0, size);
    if (text.size() >= least && text.size() <= most && text.size() < size)
        std::memcpy(c.record + at, text.data(), text.size());
}

bool CapOn(Call& c, uint32_t id) {
    const int32_t answer = ApiGetCapsCore(&c.session, id, nullptr);
    return answer != -1 && answer != 0;
}

bool CapList(Call& c, uint32_t id, std::vector<uint32_t>* values) {
    values->clear();
    const int32_t n = ApiGetCapsCore(&c.session, id, nullptr);
    if (n <= 0)
        return true;
    values->resize(static_cast<size_t>(n));
    // The second call must answer the same count as the first; any other answer empties the list
    // and reports failure. A first answer of 0 or -1 is an empty list and counts as success.
    if (ApiGetCapsCore(&c.session, id, values->data()) != n) {
        values->clear();
        return false;
    }
    return true;
}

const Layout* LayoutsOf(uint32_t id, size_t* count) {
    for (const Layouts& l : kLayouts)
        if (l.id == id) {
            *count = l.count;
            return l.rows;
        }
    *count = 0;
    return nullptr;
}

const Layout& LayoutOf(const Call& c) {
    // One-layout commands ask for interface version 0.
    static constexpr Layout kNone{kValueRecord, 0};
    size_t n = 0;
    const Layout* rows = LayoutsOf(c.row.id, &n);
    if (rows == nullptr)
        return kNone;
    // Version 0 answers as version 1.
    return rows[std::clamp<size_t>(c.version, 1, n - 1)];
}

bool LayoutAllowed(const Call& c) {
    // For id 47, record version 2 needs interface version 10, so a session of version 8 may use
    // only version 1.
    return c.session.version >= LayoutOf(c).api;
}

bool GetLayoutAllowed(Call& c) {
    if (LayoutAllowed(c))
        return true;
    Fail(c, QORVDRV_ERROR_RECORD_VERSION);
    return false;
}

bool SwitchedOff(Call& c, unsigned* switchKey) {
    *switchKey = ApiFindSwitchKey(c.row.id, nullptr);
    // The switch key is handed back even when the answer is false, 0 meaning that the command has
    // no switch.
    if (*switchKey == 0 || In(c, kOnOff) != 0)
        return false;
    Set(c, *switchKey, 0);
    return true;
}

// A function that is already on passes at once, without a test of the value. Otherwise the outcome
// is only a forecast: the device mode is put back either way, so the caller still has to set the
// switch and the value.
bool TrySwitchOn(Call& c, unsigned switchKey, unsigned key, uint64_t value) {
    SettingsContext* ctx = c.context;
    if (Get(c, switchKey) != 0)
        return true;
    BYTE* snapshot = ApiSnapshotDevmode(ctx);
    if (snapshot == nullptr) {
        Fail(c, QORVDRV_ERROR_FAILED);
        return false;
    }
    Set(c, switchKey, 1);
    Set(c, key, value);
    if (c.row.id == 15)
        DmSetDuplexField(ctx->devmode, ctx);
    if (ctx->descImage != nullptr)
        for (const DescItemNode* node = ctx->descImage->items; node != nullptr; node = node->next)
            if (node->keyId == switchKey)
                CondRunItemTransact(node, ctx);
    DmSetDuplexField(ctx->devmode, ctx);
    ApiMergeDevmode(ctx, nullptr);
    // Must be read before the restore, which brings back the old device mode and frees the
    // snapshot. The rules may have turned the switch off again or made the value invalid.
    const bool ok = Get(c, switchKey) != 0 && Valid(c, key, value);
    ApiRestoreDevmode(ctx, snapshot, 1);
    return ok;
}

int SwitchSteps(const Call& c) {
    const unsigned switchKey = ApiFindSwitchKey(c.row.id, nullptr);
    if (switchKey == 0)
        return 0;
    if (In(c, kOnOff) == 0)
        return 1;
    return Get(c, switchKey) == 0 ? 0 : -1;
}

unsigned MapQualityKey(unsigned key, unsigned column) {
    // Columns 0 to 2 become object columns 1 to 3; a larger one keeps the plain key.
    return column > 2 ? key : ModelObjectKey(static_cast<WORD>(key), column + 1);
}

unsigned ResolveQualityKey(SettingsContext* context, unsigned key) {
    if (ItemGetValue(context, Key::rdmAdjustMode, nullptr) != 1)
        return key;
    return MapQualityKey(
        key, static_cast<unsigned>(ItemGetValue(context, Key::rdmAdjustObject, nullptr)));
}

uint32_t LengthToMm(const SettingsContext* context, uint32_t length) {
    return ItemIsMetricUnit(context) ? length : ItemInchToMm(length);
}

uint32_t MmToLength(const SettingsContext* context, uint32_t mm) {
    return ItemIsMetricUnit(context) ? mm : ItemMmToInch(mm);
}

uint32_t MmToDots(uint32_t mm) {
    return ItemUserToDots(kUnitMetric, mm, kSettingsDpi);
}

uint32_t DotsToMm(uint32_t dots) {
    return ItemDotsToUser(kUnitMetric, dots, kSettingsDpi);
}

void StoreLater(Call& c, unsigned key) {
    // The call is captured by reference, so it must stay alive and in place until its commits have
    // run. The item is looked up at that time, and a missing one counts as success.
    c.commits.emplace_back([&c, key] {
        SettingItem* item = ItemFind(c.context, key);
        return item == nullptr ||
               StoreSaveItem(c.printer, c.context, item, PathGetSettingsIni(c.context)) != 0;
    });
}

uint32_t AuthenticationMode(const Call& c) {
    if (Get(c, Key::rdmPrnFuncAuthenticationMode) == 0)
        return 0;
    return Get(c, Key::rdmPrnFuncAuthenticationSecureMode) != 0 ? 2 : 1;
}

} // namespace api_status

int32_t ApiStatusRecordSize(uint32_t id, uint32_t version) {
    size_t n = 0;
    const api_status::Layout* rows = api_status::LayoutsOf(id, &n);
    if (rows == nullptr)
        return api_status::FixedSize(id);
    // Version 0 is read as version 1; a newer record as the highest layout.
    const int32_t size = rows[std::clamp<size_t>(version, 1, n - 1)].size;
    // Id 56 in version 1 finds size 0 and so gets the fixed 824.
    return size != 0 ? size : api_status::FixedSize(id);
}
