// The rules around settings files: section names and INI wrappers, the "condition",
// "disable" and "Readonly" rules, the file copy, version rules and the conversion of older
// device modes, the administrator default section, locale defaults and the model name.
#include "common/storage/settings_file.h"
#include "common/settings/module_seam.h"
#include "common/catalogue/key_ids.h"

#include "common/rules/cond_eval.h"
#include "common/base/str_convert.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/rules/devmode_validate.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_record.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/store_helpers.h"
#include "common/base/wide_path.h"
#include "common/base/byte_order.h"

#include <cstring>
#include <string>

namespace {

SetFileServices services{};

constexpr int kConditionChars = 260;
constexpr DWORD kCompanionSectionChars = 30720;

// The section name after the bracket transform: a name without brackets stands as it is (the
// transform leaves it so), without a copy.
class SectionName {
  public:
    explicit SectionName(const WCHAR* section) : name_(section ? section : W("")) {
        for (const WCHAR* p = name_; *p; ++p)
            if (*p == W('[') || *p == W(']')) {
                copy_ = name_;
                StoreIniSectionName(copy_.data());
                name_ = copy_.c_str();
                break;
            }
    }
    SectionName(const SectionName&) = delete;
    SectionName& operator=(const SectionName&) = delete;
    const WCHAR* c_str() const { return name_; }

  private:
    const WCHAR* name_;
    WString copy_;
};

DWORD templateVersion(int slot) {
    return static_cast<DWORD>(ModelSlotNumber(ModelTemplateRecord(), slot));
}

// Copies a companion section ("condition", "disable") of one file into another.
bool copyCompanionSection(const WCHAR* name, const WCHAR* source, const WCHAR* target) {
    auto* lines =
        static_cast<WCHAR*>(GlobalAlloc(GPTR, (kCompanionSectionChars + 2) * sizeof(WCHAR)));
    if (!lines)
        return false;
    const DWORD got = GetPrivateProfileSectionW(name, lines, kCompanionSectionChars, source);
    bool ok = true;
    // The source's section takes the place of the target's, so a copy made again over an
    // earlier one keeps its bytes; without one in the source the target's goes.
    if (got > 0)
        ok = WritePrivateProfileSectionW(name, lines, target) != 0;
    else
        WritePrivateProfileStringW(name, nullptr, nullptr, target);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, target);
    GlobalFree(lines);
    return ok;
}

struct ConditionTerm {
    const DescItemNode* node;
    SettingsContext* ctx;
};

int conditionTerm(const char* name, void* data) {
    auto* t = static_cast<ConditionTerm*>(data);
    const ValueSymbol* value = ItemFindValueDescByName(name);
    if (!value)
        return -1; // unknown
    return CondIsOptionExcluded(t->node, value->value, t->ctx) ? 1 : 0;
}

} // namespace

void SetFileSetServices(const SetFileServices* s) {
    services = s ? *s : SetFileServices{};
}

const SetFileServices* SetFileGetServices() {
    return &services;
}

int64_t ItemLoadExtData(SettingsContext* ctx) {
    ModValueEvent loaded{1}; // what stands when no module answers
    CtxNotifyModules(ctx, kModEventLoadExtData, &loaded);
    return loaded.value;
}

const WCHAR* SetFileGetPrinterSection(SettingsContext* ctx) {
    return EnvGetPrinterName(ctx);
}
const WCHAR* SetFileGetRegionSection(SettingsContext* ctx) {
    return EnvCopyRegionCode(ctx);
}
const WCHAR* SetFileGetDefaultSection(SettingsContext* ctx) {
    return SetFileGetRegionSection(ctx);
}
const WCHAR* SetFileGetCmmSection(SettingsContext* ctx) {
    return EnvCopyRegionCode(ctx);
}

int SetFileReadInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* path) {
    const SectionName s(section);
    return static_cast<int>(GetPrivateProfileIntW(s.c_str(), key, defaultValue, path));
}

int SetFileReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue,
                      WCHAR* buffer, DWORD size, const WCHAR* path) {
    const SectionName s(section);
    return static_cast<int>(GetPrivateProfileStringW(
        s.c_str(), key, defaultValue ? defaultValue : W(""), buffer, size, path));
}

int SetFileWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                       const WCHAR* path) {
    const SectionName s(section);
    BOOL ok = FALSE;
    if (value) {
        // A value is one line: CR and LF cannot add keys or sections.
        WString line(value);
        StoreIniMakeSingleLine(line.data());
        ok = WritePrivateProfileStringW(s.c_str(), key, line.c_str(), path);
    } else {
        ok = WritePrivateProfileStringW(s.c_str(), key, nullptr, path);
    }
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    return ok ? 1 : 0;
}

int SetFileHasVersion(const WCHAR* file, SettingsContext* ctx) {
    return SetFileReadInt(SetFileGetPrinterSection(ctx), W("RstVersion"), 0xFFFF, file) != 0xFFFF
               ? 1
               : 0;
}

int SetFileIsEnabled(const WCHAR* file, SettingsContext* ctx) {
    return SetFileReadInt(W("disable"), EnvGetDriverName(ctx), 0, file) == 0 ? 1 : 0;
}

int SetFileParseConditionTerm(const char* text, char* name, int nameSize, int* negate,
                              int* andFlag) {
    const char* p = text;
    *negate = 0;
    *andFlag = 0;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '!') {
        *negate = 1;
        ++p;
    }
    int n = 0;
    while (*p && *p != ' ' && *p != '\t' && *p != '|' && *p != '&') {
        if (n < nameSize - 1)
            name[n++] = *p;
        ++p;
    }
    name[n] = 0;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '|' || *p == '&') {
        *andFlag = *p == '&' ? 1 : 0;
        ++p;
    }
    return static_cast<int>(p - text);
}

int SetFileEvalCondition(const char* text, int (*term)(const char* name, void* data), void* data) {
    char name[kConditionChars] = {};
    int value = 0;
    bool first = true;
    bool orBefore = false;
    const char* p = text;
    for (;;) {
        int negate = 0, andAfter = 0;
        const char* at = p;
        p += SetFileParseConditionTerm(p, name, kConditionChars, &negate, &andAfter);
        if (!name[0])
            break;
        // Whether an operator was consumed after the name (and which).
        const char last = p > at ? p[-1] : 0;
        const bool orAfter = last == '|';
        if (first || !(value == 1 && orBefore)) {
            const int v = term(name, data);
            value = v < 0 ? 0 : (negate ? !v : v);
        }
        if (value == 0 && andAfter)
            return 0;
        orBefore = orAfter;
        first = false;
    }
    return value;
}

int SetFileTestConditionRows(const WCHAR* file, int (*term)(const char* name, void* data),
                             void* data) {
    // Rows are joined by "and", the columns of a row by "or"; a row without its first key
    // is left out.
    int result = 1;
    for (int r = 0; r < 10 && result == 1; ++r) {
        for (int c = 0; c < 10; ++c) {
            WCHAR key[32] = {};
            wsprintfW(key, W("ConditionOption%d_%d"), r, c);
            WCHAR expr[kConditionChars] = {};
            if (SetFileReadString(W("condition"), key, W(""), expr, kConditionChars, file) == 0)
                break;
            char ansi[kConditionChars] = {};
            StrWideToAnsi(ansi, expr, kConditionChars);
            result = SetFileEvalCondition(ansi, term, data);
            if (result)
                break;
        }
    }
    return result;
}

int SetFileTestConditions(const WCHAR* file, SettingsContext* ctx) {
    const KeySymbol* symbol = ItemFindSymbolByName("KMD_ConditionOption");
    const DescItemNode* node = symbol ? DescFindItemBySymbol(symbol->symbolId, ctx) : nullptr;
    if (!node)
        return 1;
    ConditionTerm t{node, ctx};
    return SetFileTestConditionRows(file, conditionTerm, &t);
}

int SetFileCheckWatermark(const WCHAR* file, SettingsContext* ctx) {
    if (ItemGetValue(ctx, Key::rdmFunc2SelectTintBlockUI, nullptr) == 0)
        return 1;
    int length = 0;
    const WCHAR* ext = PathFindExtension(file, &length);
    const WCHAR* section = nullptr;
    if (ext && lstrcmpW(ext, W("rsr")) == 0)
        section = ListGetSection(ctx);
    else if (ext && lstrcmpW(ext, W("rsd")) == 0)
        section = SetFileGetDefaultSection(ctx);
    const WCHAR* key = ItemGetKeyName(ctx, Key::rdmFuncSelectWaterMark);
    if (!section || !key)
        return 0;
    return SetFileReadInt(section, key, 0, file) == 0 ? 1 : 0;
}

int SetFileCopy(const WCHAR* target, const WCHAR* source, DWORD flags, SettingsContext* ctx) {
    if (!target || !source || !PathFileExists(source))
        return 0;
    // The copy is built beside the target and replaces it only once complete, so a failed
    // copy never loses the old file.
    WString temp = WString(target) + W(".~new");
    DeleteFileW(temp.c_str());
    if (PathFileExists(target) && !CopyFileW(target, temp.c_str(), FALSE))
        return 0;
    bool ok = copyCompanionSection(W("condition"), source, temp.c_str()) &&
              copyCompanionSection(W("disable"), source, temp.c_str());
    if (ok) {
        CtxPushUndo(ctx);
        PresetLoadSettingsFile(ctx->printer, source, flags | kSfCopy, ctx);
        ok = PresetSaveSettingsFile(ctx->printer, temp.c_str(), flags | kSfCopy, ctx) != 0;
        WCHAR readOnly[kPathChars] = {};
        if (ok && SetFileReadString(SetFileGetRegionSection(ctx), W("Readonly"), W(""), readOnly,
                                    kPathChars, source) > 0)
            ok = SetFileWriteString(SetFileGetPrinterSection(ctx), W("Readonly"), readOnly,
                                    temp.c_str()) != 0;
        CtxPopUndo(ctx, 1);
    }
    if (ok && PathFileExists(temp.c_str()))
        ok = MoveFileExW(temp.c_str(), target, MOVEFILE_REPLACE_EXISTING) != 0;
    else
        ok = false;
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok ? 1 : 0;
}

int SetFileCompareVersions(DWORD stored, DWORD current) {
    const DWORD sMajor = stored / 100, sMinor = stored % 100;
    const DWORD cMajor = current / 100, cMinor = current % 100;
    if (sMajor < 3 && cMajor < 3)
        return 2;
    if (sMajor == cMajor)
        return sMinor < cMinor ? 1 : 0;
    return sMajor > cMajor ? 0 : 2;
}

int SetFileCheckDevmodeVersion(const void* devmode) {
    if (!devmode)
        return -1;
    constexpr WORD kVersionAt = 137; // in the private part
    const auto* bytes = static_cast<const BYTE*>(devmode);
    const WORD size = LoadLe16(bytes + kDmoSize);
    // A private part too short to hold the version (an older driver's, or none) has none.
    if (LoadLe16(bytes + kDmoDriverExtra) < kVersionAt + sizeof(DWORD))
        return -1;
    const DWORD stored = LoadLe32(bytes + size + kVersionAt);
    return SetFileCompareVersions(stored, templateVersion(kModelPrivateVersion));
}

int SetFileUpgradeDevmode(const void* devmode, SettingsContext* ctx) {
    if (!devmode || !ctx || SetFileCheckDevmodeVersion(devmode) != 1)
        return 0;
    const auto* bytes = static_cast<const BYTE*>(devmode);
    const WORD size = LoadLe16(bytes + kDmoSize);
    const DWORD current = templateVersion(kModelPrivateVersion);
    SetFileRunConvertRule(LoadLe32(bytes + size + 137), current, ctx);
    if (ctx->devmode)
        StoreLe32(reinterpret_cast<BYTE*>(ctx->devmode) + kDmoPrivateVersion, current);
    return 1;
}

int SetFileRunConvertRule(DWORD stored, DWORD current, SettingsContext* ctx) {
    const KeySymbol* symbol = ItemFindSymbolByName("KMD_ConvertDevmode");
    if (!symbol || symbol->symbolId == 0)
        return 0;
    for (DWORD v = stored + 1; v <= current; ++v) {
        ItemSetValue(ctx, Key::wdmConvertVersion, v);
        CondRunTransactBySymbol(symbol->symbolId, ctx);
        if (ItemGetValue(ctx, Key::wdmConvertVersion, nullptr) >= current)
            break;
    }
    return 1;
}

namespace {

WString adminSection(SettingsContext* ctx) {
    return WString(EnvGetPrinterName(ctx)) + W(".DefaultSection");
}

// Runs a section transfer of the settings INI under the administrator default section.
int transferDefaultSection(SettingsContext* ctx, DWORD sectionFlags, DWORD rangeFlags,
                           bool requirePresent) {
    const WCHAR* ini = PathGetSettingsIni(ctx);
    if (!ini || !ini[0])
        return 0;
    const WString section = adminSection(ctx);
    if (requirePresent) {
        const WCHAR* key = ItemGetKeyName(ctx, Key::rdmMachineID);
        WCHAR value[kPrinterNameChars] = {};
        if (!key ||
            SetFileReadString(section.c_str(), key, W(""), value, kPrinterNameChars, ini) == 0)
            return 0;
    }
    WorkArea* w = ctx->work;
    WCHAR saved[kPrinterNameChars] = {};
    WideCopy(saved, kPrinterNameChars, w->printerName);
    if (WideCopy(w->printerName, kPrinterNameChars, section.c_str()))
        PresetTransferSettingsSection(ctx->printer, ini, sectionFlags, ctx);
    WideCopy(w->printerName, kPrinterNameChars, saved);
    PresetTransferKeyRange(ini, rangeFlags, ctx, section.c_str(), 10001, 10434);
    PresetTransferKeyRange(ini, rangeFlags, ctx, section.c_str(), 1453, 1543);
    return 1;
}

} // namespace

int SetFileLoadDefaultSection(SettingsContext* ctx) {
    return transferDefaultSection(ctx, kSfRead, kSfDefault | kSfRead, true);
}

int SetFileSaveDefaultSection(SettingsContext* ctx) {
    transferDefaultSection(ctx, kSfWrite, kSfDefault | kSfWrite, false);
    return 1;
}

int SetFileSyncDefaultSection(SettingsContext* ctx) {
    if (!ctx || !ctx->devmode)
        return 0;
    auto* snapshot = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
    if (!snapshot)
        return 0;
    std::memcpy(snapshot, ctx->devmode, sizeof(SettingsBuffer));
    WorkArea* w = ctx->work;
    if (!SetFileLoadDefaultSection(ctx) && w->lockCopy) {
        StoreLoadLockDefaultData(ctx->printer, ctx);
        std::memcpy(ctx->devmode, w->lockCopy, sizeof(SettingsBuffer));
        SetFileCheckKeyRange(ctx, 35, 696);
        SetFileCheckKeyRange(ctx, 10001, 10434);
        SetFileCheckKeyRange(ctx, 1453, 1543);
    }
    if (w->lockCopy) {
        std::memcpy(w->lockCopy, ctx->devmode, sizeof(SettingsBuffer));
        StoreSaveLockDefaultData(ctx->printer, ctx);
    }
    SetFileSaveDefaultSection(ctx);
    std::memcpy(ctx->devmode, snapshot, sizeof(SettingsBuffer));
    GlobalFree(snapshot);
    return 1;
}

void SetFileCheckKeyRange(SettingsContext* ctx, unsigned first, unsigned last) {
    for (unsigned id = first; id <= last && id <= 0xFFFF; ++id)
        if (SettingItem* item = ItemFind(ctx, id))
            DmValidateKey(id, ItemReadCurrent(ctx, item), ctx);
}

int EnvGetCountryGroup(SettingsContext*) {
    WCHAR country[7] = {};
    GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, country, 7);
    const WCHAR c = country[0];
    return (c == W('1') || c == W('2') || c == W('5')) ? c - W('0') : 0;
}

void EnvApplyLocaleDefaults(SettingsContext* ctx) {
    // Letter countries (groups 1, 2 and 5) use inches; the rest A4 and millimetres.
    const int group = EnvGetCountryGroup(ctx);
    if (WorkArea* w = ctx ? ctx->work : nullptr) {
        w->localeGroup = group;
        w->localeUnit = group != 0 ? 1 : 0;
        w->localePaper = group != 0 ? DMPAPER_LETTER : DMPAPER_A4;
    }
    ItemSetValue(ctx, Key::rdmLocaleID, static_cast<uint64_t>(group));
}

const WCHAR* EnvGetModelName(SettingsContext* ctx, WCHAR* buffer) {
    buffer[0] = 0;
    const WCHAR* ini = PathGetModelIni(ctx);
    if (!ini || !ini[0])
        return nullptr;
    GetPrivateProfileStringW(W("Models"), EnvGetDriverName(ctx), W(""), buffer, 33, ini);
    return buffer[0] ? buffer : nullptr;
}
