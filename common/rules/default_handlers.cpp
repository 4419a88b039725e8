// The per-key default handlers: what the validation pass does with a private key that the
// description language does not name.
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/default_handlers.h"
#include "common/rules/devmode_fields.h"
#include "common/settings/library_builds.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/units.h"

#include <array>

namespace {

// Maps a numeric key to a small rule that either leaves an item's value alone or writes a
// replacement into it. The handlers share one signature, and those that test the value pass the
// outcome to KeepOr, which decides between keeping and writing through ItemWrite. Builder lays out
// the key rows at compile time and then attaches a handler and a default to many of them.
// DmFindKeyDefault hands a row to the caller, who calls the handler with the row's default; a row
// that got no handler holds null there.
int Write(SettingsContext* ctx, SettingItem* item, DWORD value) {
    ItemWrite(ctx, item, value);
    return 0;
}

// The family: keep the value in mode 2 when the rule holds, else write the default.
int KeepOr(bool keep, int mode, SettingsContext* ctx, SettingItem* item, DWORD value) {
    // Both conditions are needed: in a mode other than 2 the replacement is written even over a
    // value that passes its rule. The result is 1 for a kept value and 0 after a write.
    if (mode == 2 && keep) {
        return 1;
    }
    return Write(ctx, item, value);
}

// Takes the low 32 bits as a signed number, so a negative setting held in the 64-bit value
// survives: 0xFFFFFFCE becomes -50.
LONG Signed(uint64_t v) {
    return static_cast<LONG>(static_cast<uint32_t>(v));
}

int WriteKeyDefault(unsigned key, uint64_t, SettingItem* item, DWORD def, int,
                    SettingsContext* ctx) {
    // Key 233 takes the model record's value, the same 16 as its row.
    return Write(ctx, item, key == 233 ? 16 : def);
}
int WriteRowDefault(unsigned, uint64_t, SettingItem* item, DWORD def, int, SettingsContext* ctx) {
    return Write(ctx, item, def);
}
int KeepAny(unsigned, uint64_t, SettingItem*, DWORD, int, SettingsContext*) {
    return 1;
}
int Ignore(unsigned, uint64_t, SettingItem*, DWORD, int, SettingsContext*) {
    return 0;
}
// The value is tested against the template record's code, but the replacement is the code of the
// context's model. Without a model both are the template's. The row's default is not read.
int MachineId(unsigned, uint64_t value, SettingItem* item, DWORD, int mode, SettingsContext* ctx) {
    const auto code = static_cast<DWORD>(ModelSlotNumber(ModelTemplateRecord(), kModelCode));
    const auto own =
        ctx->model ? static_cast<DWORD>(ModelSlotNumber(ctx->model, kModelCode)) : code;
    return KeepOr(value == code, mode, ctx, item, own);
}
int ListRule(unsigned key, uint64_t value, SettingItem* item, DWORD def, int mode,
             SettingsContext* ctx) {
    return KeepOr(ModelKeyAllowsValue(static_cast<WORD>(key), Signed(value)) != 0, mode, ctx, item,
                  def);
}
// The first test uses the whole 64-bit value, the second only its low byte: 127, 255 and 0x1FF
// pass, 200 does not.
int Preset(unsigned, uint64_t value, SettingItem* item, DWORD def, int mode, SettingsContext* ctx) {
    return KeepOr(value <= 127 || (value & 0xFF) == 0xFF, mode, ctx, item, def);
}
int Resolution(unsigned, uint64_t value, SettingItem* item, DWORD, int mode, SettingsContext* ctx) {
    // Narrowing to SHORT and widening through LONG keeps the sign, so a negative quality that
    // DmIsQualityValid accepts is written sign-extended. When the quality is refused, the template
    // record's default resolution is used, not the row's default.
    const auto quality = static_cast<SHORT>(ItemGetValue(ctx, Key::dmPrintQuality, nullptr));
    const DWORD fallback =
        DmIsQualityValid(quality, ctx)
            ? static_cast<DWORD>(static_cast<LONG>(quality))
            : static_cast<DWORD>(ModelSlotNumber(ModelTemplateRecord(), kModelDefaultResolution));
    // Each key with this handler is checked against the values allowed for rdmDstResolutionW, not
    // against a list of its own.
    return KeepOr(ModelKeyAllowsValue(Key::rdmDstResolutionW, Signed(value)) != 0, mode, ctx, item,
                  fallback);
}
int OutputPaper(unsigned, uint64_t value, SettingItem* item, DWORD def, int mode,
                SettingsContext* ctx) {
    // 1024 is accepted beside the range test, and it is also the default in this handler's row.
    return KeepOr(DmIsPaperInRange(Signed(value)) || Signed(value) == 1024, mode, ctx, item, def);
}
int OutputTray(unsigned, uint64_t value, SettingItem* item, DWORD def, int mode,
               SettingsContext* ctx) {
    ModelKeyAllowsValue(53, Signed(value)); // consulted; its answer does not decide
    return KeepOr(true, mode, ctx, item, def);
}
template <LONG Low, LONG High>
int InRange(unsigned, uint64_t value, SettingItem* item, DWORD def, int mode,
            SettingsContext* ctx) {
    // Both bounds are inclusive and the comparison is signed, which the -50 to 50 rows depend on.
    const LONG v = Signed(value);
    return KeepOr(v >= Low && v <= High, mode, ctx, item, def);
}
int Margin(unsigned, uint64_t value, SettingItem* item, DWORD def, int mode, SettingsContext* ctx) {
    // The limit depends on the resolution the context holds at the time of the call; a margin
    // accepted here is not tested again if that resolution changes later.
    const auto dpi = static_cast<DWORD>(ItemGetValue(ctx, Key::rdmDstResolutionW, nullptr));
    const DWORD limit = ItemUserToDots(kUnitMetric, 500, dpi);
    // The unsigned comparison also rejects negatives: -1 becomes 4294967295, above the limit.
    return KeepOr(static_cast<uint32_t>(value) <= limit, mode, ctx, item, def);
}
int Tray(unsigned, uint64_t value, SettingItem* item, DWORD def, int mode, SettingsContext* ctx) {
    return KeepOr(DmIsSourceInRange(Signed(value)) != 0, mode, ctx, item, def);
}
int Language(unsigned, uint64_t value, SettingItem* item, DWORD, int mode, SettingsContext* ctx) {
    return KeepOr(ItemIsKnownRegion(static_cast<unsigned>(value)) != 0, mode, ctx, item, 0);
}
int DisplayLanguage(unsigned, uint64_t value, SettingItem* item, DWORD, int mode,
                    SettingsContext* ctx) {
    // In mode 2 an unknown region becomes 0. In other modes KeepOr writes regardless, so the item
    // takes the current option of rdmLanguageID whatever it held before.
    const DWORD fallback =
        mode == 2 ? 0 : static_cast<DWORD>(ItemGetOptionById(ctx, Key::rdmLanguageID, nullptr));
    return KeepOr(ItemIsKnownRegion(static_cast<unsigned>(value)) != 0, mode, ctx, item, fallback);
}
int ModelRecordDefault(unsigned key, uint64_t value, SettingItem* item, DWORD, int mode,
                       SettingsContext* ctx) {
    return KeepOr(ModelKeyAllowsValue(static_cast<WORD>(key), Signed(value)) != 0, mode, ctx, item,
                  0);
}

struct Builder {
    std::array<KeyDefaultHandler, kKeyDefaultRows + 1> rows{};

    constexpr Builder() {
        // Rows 0 to 580 hold keys 35 to 615 without gaps, so a key's row is key - 35.
        // DmFindKeyDefault indexes by this rule.
        for (unsigned k = 35; k <= 615; ++k) {
            rows[k - 35] = {k, nullptr, 0};
        }
        constexpr unsigned kHigh[] = {647, 679, 680, 681, 682, 683, 684, 685, 686, 687,
                                      688, 689, 690, 691, 692, 693, 694, 695, 696};
        // The 19 high keys fill rows 581 to 599, just before the end row at 600. Adding a key here
        // means raising kKeyDefaultRows too.
        for (unsigned i = 0; i < sizeof kHigh / sizeof kHigh[0]; ++i) {
            rows[581 + i] = {kHigh[i], nullptr, 0};
        }
        rows[kKeyDefaultRows] = {0, nullptr, 0};

        Range(55, 69, WriteKeyDefault, 0);
        // Must follow the Range above, which has just given key 61 the default 0.
        Set(61, WriteKeyDefault, 1);
        Range(100, 107, WriteKeyDefault, 0);
        Set(144, WriteKeyDefault, 1);
        Set(145, WriteKeyDefault, 2);
        Set(146, WriteKeyDefault, 4);
        Set(147, WriteKeyDefault, 8);
        Set(183, WriteKeyDefault, 0);
        Set(184, WriteKeyDefault, 0);
        // One bit per key: 211 gets 1, 212 gets 2, and so on up to 64 for 217.
        for (unsigned k = 211, bit = 1; k <= 217; ++k, bit <<= 1) {
            Set(k, WriteKeyDefault, bit);
        }
        Set(233, WriteKeyDefault, 16);

        Set(445, WriteRowDefault, 2);
        Set(446, WriteRowDefault, 3);
        Set(512, WriteRowDefault, 0);
        Set(513, WriteRowDefault, 3);
        Range(514, 520, WriteRowDefault, 0);
        Set(522, WriteRowDefault, 0);
        Set(523, WriteRowDefault, 0);
        Set(526, WriteRowDefault, 0);
        Set(527, WriteRowDefault, 100);
        Range(528, 531, WriteRowDefault, 0);
        Set(562, WriteRowDefault, 0);
        Set(563, WriteRowDefault, 0);
        Set(600, WriteRowDefault, 0);
        Set(602, WriteRowDefault, 1);
        Set(603, WriteRowDefault, 1);
        Set(611, WriteRowDefault, 1027);
        Set(612, WriteRowDefault, 1);
        Set(647, WriteRowDefault, 0);
        Set(679, WriteRowDefault, 3);
        Set(680, WriteRowDefault, 2);
        Set(687, WriteRowDefault, 1);
        Set(688, WriteRowDefault, 1);
        Set(689, WriteRowDefault, 0);
        Set(690, WriteRowDefault, 1);
        Set(693, WriteRowDefault, 5);
        Range(694, 696, WriteRowDefault, 0);

        for (unsigned k : {172u, 202u, 207u, 231u}) {
            Set(k, KeepAny, 0);
        }
        // Ignore returns 0 like a write but leaves the item untouched, whereas KeepAny returns 1.
        Set(118, Ignore, 0);
        // MachineId works out its own replacement, so changing the 172 here does not change what
        // is written.
        Set(35, MachineId, 172);
        Set(36, ListRule, 1);
        Set(37, Preset, 0);
        Set(38, Resolution, 600);
        Set(39, Resolution, 600);
        Set(46, OutputPaper, 1024);
        Set(53, OutputTray, 0);
        Set(89, InRange<20, 400>, 100);
        Set(90, InRange<20, 400>, 100);
        Set(98, Margin, 0);
        Set(99, Margin, 0);
        Set(116, InRange<6, 100>, 10);
        for (unsigned k : {123u, 125u, 127u}) {
            Set(k, Tray, 7);
        }
        Range(138, 143, InRange<-50, 50>, 0);
        Set(169, Language, 0);
        Set(170, DisplayLanguage, 0);
        Set(171, ModelRecordDefault, 0);
        Set(173, ModelRecordDefault, 0);
        Range(399, 402, InRange<1, 9>, 5);
        Set(411, InRange<1, 99>, 1);

        constexpr struct {
            unsigned first, last;
            DWORD def;
        } kLists[] = {
            {54, 54, 1},    {87, 87, 2},     {88, 88, 0},   {91, 91, 1},     {92, 92, 1},
            {93, 93, 1},    {94, 94, 3},     {95, 95, 1},   {108, 108, 2},   {109, 109, 4},
            {110, 110, 6},  {111, 111, 0},   {112, 112, 5}, {113, 113, 0},   {117, 117, 1},
            {119, 119, 2},  {120, 122, 0},   {124, 124, 0}, {126, 126, 0},   {128, 131, 0},
            {132, 132, 1},  {133, 133, 1},   {134, 136, 0}, {137, 137, 257}, {174, 177, 0},
            {178, 178, 18}, {179, 179, 32},  {180, 180, 1}, {181, 181, 0},   {182, 182, 1},
            {199, 200, 0},  {201, 201, 255}, {209, 209, 0}, {227, 229, 0},   {232, 232, 1},
            {242, 243, 0},  {398, 398, 0},   {404, 407, 1},
        };
        // Runs last, so a key also set above would end up with ListRule; at present no key is in
        // both places. A range shares only its default: ListRule asks about each key separately.
        for (const auto& l : kLists) {
            Range(l.first, l.last, ListRule, l.def);
        }
    }

    // A key without a row is skipped silently, so a mistyped number gives no error. Key 0 must not
    // be passed, as it would match the end row.
    constexpr void Set(unsigned key, KeyDefaultHandlerFn fn, DWORD def) {
        for (auto& row : rows) {
            if (row.key == key) {
                row.handler = fn;
                row.defaultValue = def;
                return;
            }
        }
    }
    constexpr void Range(unsigned first, unsigned last, KeyDefaultHandlerFn fn, DWORD def) {
        for (unsigned k = first; k <= last; ++k) {
            Set(k, fn, def);
        }
    }
};

// Being constexpr, the table is ready before any code runs and is never modified, so lookups need
// no lock.
constexpr Builder kTable{};

} // namespace

const KeyDefaultHandler* DmKeyDefaultTable() {
    return kTable.rows.data();
}

const KeyDefaultHandler* DmFindKeyDefault(unsigned key) {
    if (key >= 35 && key <= 615) {
        // Key 233, for example, is row 198. The row is returned even when its handler is null, so
        // a found row does not mean there is a rule to call.
        return &kTable.rows[key - 35];
    }
    // Stops before the end row, so key 0 gives null, as do the keys from 616 to 646.
    for (int i = 581; i < kKeyDefaultRows; ++i) {
        if (kTable.rows[static_cast<size_t>(i)].key == key) {
            return &kTable.rows[static_cast<size_t>(i)];
        }
    }
    return nullptr;
}
