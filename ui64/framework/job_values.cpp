/*
 * Carries job values between a printer's settings, its stored printer data and the job-control
 * plug-in. The gated wrappers pass one dispatcher message each and do nothing while plug-in calls
 * are off, while two calls go straight to the interface of a plug-in that is already open. The
 * bits of a mask choose the values, and the table of job value rows ties each bit to a settings
 * key. Exchanges run in the order open, push or pull, close, on the binding kept in the context's
 * work area.
 */
#include "ui64/framework/job_values.h"

#include "ui64/framework/core_builds.h"
#include "ui64/framework/driver_facts.h"

#include "common/base/store_writes.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/device/job_control.h"
#include "common/rules/api_services.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/persistence.h"
#include "common/storage/user_code.h"

namespace {

constexpr int kAuthenticationFeature = 0;
// 6302 is 0x189E: it includes the 0x1000 bit that PluginJcExchangeDocumentValues uses for the
// password, but not bit 0, which PluginJcApplyServerUserCode pushes.
constexpr DWORD kMaskDocumentWithJob = 6302;

// The 0 given while calls are off can't be told from a 0 the dispatcher answers, so callers can't
// use it to learn whether the plug-in was reached.
DWORD Gated(SettingsContext* ctx, DWORD message, DWORD mask) {
    return PluginCallsEnabled() ? PluginJcDispatch(ctx, message, mask) : 0;
}

// Only the handle decides whether the plug-in counts as open. The interface pointer may still be
// null, so callers test it and the slot they need before calling.
const JobControlInterface* OpenInterface(SettingsContext* ctx) {
    if (!ctx || !ctx->work || !ctx->work->jobControl.handle)
        return nullptr;
    return static_cast<const JobControlInterface*>(ctx->work->jobControl.iface);
}

// Runs `step` on the key of every row of the mask that has one.
template <class Step> DWORD EachJobKey(SettingsContext* ctx, DWORD mask, Step step) {
    if (!ctx)
        return 0;
    // The authentication bits are taken out before the walk, so on a model without the feature
    // their keys are neither read, saved nor emptied, even if the caller's mask names them.
    if (!ModelTestFeature(ctx, kAuthenticationFeature))
        mask &= ~kJcAuthenticationValues;
    int count = 0;
    const JobValueMaskRow* rows = JobValueMaskTable(&count);
    for (int i = 0; i < count; ++i) {
        // A row with key 0 is a job value that no settings key holds, so there is nothing for the
        // step to work on.
        if (!(mask & rows[i].mask) || rows[i].key == 0)
            continue;
        // A key the context has no item for is passed over, and the walk goes on with the next
        // row.
        if (SettingItem* item = ItemFind(ctx, rows[i].key))
            step(item);
    }
    return 0;
}

} // namespace

DWORD PluginJcClearStateGated(SettingsContext* ctx) {
    return Gated(ctx, kJcClearUserCodeState, 0);
}

DWORD PluginJcOpenGated(SettingsContext* ctx) {
    return Gated(ctx, kJcBind, 0);
}

DWORD PluginJcCloseGated(SettingsContext* ctx) {
    return Gated(ctx, kJcUnbind, 0);
}

DWORD PluginJcPullMaskedGated(SettingsContext* ctx, DWORD mask) {
    return Gated(ctx, kJcPull, mask);
}

DWORD PluginJcPushMaskedGated(SettingsContext* ctx, DWORD mask) {
    return Gated(ctx, kJcPush, mask);
}

void PluginJcResetMaskedGated(SettingsContext* ctx, DWORD mask) {
    Gated(ctx, kJcResetPush, mask);
}

DWORD PluginJcNotifyValue(SettingsContext* ctx, DWORD id) {
    const JobControlInterface* iface = OpenInterface(ctx);
    if (!iface || !iface->notifyValue)
        return 0;
    // A value the plug-in could not forget is a store that did not happen.
    return WriteNotedError(iface->notifyValue(ctx->work->jobControl.handle, id));
}

DWORD PluginJcSendLanguage(SettingsContext* ctx, DWORD code) {
    const JobControlInterface* iface = OpenInterface(ctx);
    if (!iface || !iface->sendLanguage)
        return 0;
    // The record begins with its own size. The sub-language comes back through a pointer to a
    // local WORD, so it can be copied into the record only after the lookup has run.
    JcLanguageRecord record{sizeof(JcLanguageRecord), 0, 0};
    WORD sub = 0;
    record.primary = ItemGetRegionLanguage(
        static_cast<unsigned>(ItemGetValue(ctx, Key::rdmLanguageID, nullptr)), &sub);
    record.sub = sub;
    return iface->sendLanguage(ctx->work->jobControl.handle, code, &record);
}

DWORD PluginJcSendLanguageGated(SettingsContext* ctx) {
    return PluginCallsEnabled() ? PluginJcSendLanguage(ctx, 1) : 0;
}

DWORD StoreReloadJobKeyGroups(SettingsContext* ctx, DWORD mask) {
    return EachJobKey(ctx, mask,
                      [&](SettingItem* item) { StoreReadKeyByDefName(ctx->printer, ctx, item); });
}

DWORD StoreSaveJobKeyGroups(SettingsContext* ctx, DWORD mask) {
    return EachJobKey(ctx, mask,
                      [&](SettingItem* item) { StoreWriteKeyByDefName(ctx->printer, ctx, item); });
}

DWORD StoreClearJobKeyGroups(SettingsContext* ctx, DWORD mask) {
    return EachJobKey(ctx, mask, [&](SettingItem* item) {
        // rdmTelLine is written as a number and the other keys as text, so it needs a branch of
        // its own.
        if (item->id == Key::rdmTelLine)
            ItemWrite(ctx, item, 0);
        else
            ItemSetString(ctx, item, W(""));
    });
}

void PluginClearKeyGroupsGated(SettingsContext* ctx, DWORD mask) {
    if (PluginCallsEnabled())
        StoreClearJobKeyGroups(ctx, mask);
}

DWORD PluginJcDocumentValueMask(SettingsContext* ctx) {
    return ModelTestFeature(ctx, kAuthenticationFeature) ? kMaskDocumentWithJob : kJcDocumentValues;
}

DWORD PluginJcValueMaskOfKey(unsigned key) {
    int count = 0;
    const JobValueMaskRow* rows = JobValueMaskTable(&count);
    // The test for key 0 keeps a caller's 0 from matching the rows that have no key. The first row
    // with the key gives the mask.
    for (int i = 0; i < count; ++i)
        if (key != 0 && rows[i].key == key)
            return rows[i].mask;
    return 0;
}

// None of the three results is looked at, so the answer says nothing about the push.
int PluginJcCommitDocumentValues(SettingsContext* ctx, DWORD mask) {
    PluginJcOpen(ctx);
    PluginJcPushValuesIfEnabled(ctx, mask);
    PluginJcClose(ctx);
    return 1;
}

void PluginJcExchangeDocumentValues(SettingsContext* ctx, bool pullUserCode) {
    constexpr DWORD kPasswordValue = 0x1000, kUserNameId = 9;
    PluginJcOpenGated(ctx);
    if (ModelTestFeature(ctx, kAuthenticationFeature)) {
        PluginJcPushMaskedGated(ctx, kJcJobTexts);
        // Bit 0 of the state stands for the user name and bit 1 for the password. State 3 keeps
        // both, state 1 keeps the name and drops the password, and state 0 drops both.
        const DWORD state = UserCodeState(ctx, 3);
        if (!(state & 1)) {
            PluginJcNotifyValue(ctx, kUserNameId);
            ItemSetString(ctx, ItemFind(ctx, Key::wdmAuthenticationUserName), W(""));
        }
        // The item is changed before its bit is pushed, so that the plug-in is handed the new
        // value and not the old password.
        if (!(state & 2)) {
            ItemSetString(ctx, ItemFind(ctx, Key::wdmAuthenticationPassword), W(""));
            PluginJcPushMaskedGated(ctx, kPasswordValue);
        }
    } else {
        PluginJcPushMaskedGated(ctx, kJcDocumentValues);
    }
    // The pull has to come before the close below, while the plug-in is still bound.
    if (pullUserCode)
        PluginJcPullMaskedGated(ctx, kJcUserCodeValue);
    PluginJcCloseGated(ctx);
}

// Probes by loading, opening, closing and unloading, so that a binding which was not open is not
// left open by the question. The switch is tested first, so with calls off even a null context
// answers 1.
int PluginJcIsAvailable(SettingsContext* ctx) {
    if (!PluginCallsEnabled())
        return 1;
    if (!ctx || !ctx->work)
        return 0;
    JobControlBinding& binding = ctx->work->jobControl;
    // A binding already open for the printer stays as it is.
    if (binding.handle)
        return 1;
    if (PluginJcLoad(&binding, ctx) != 0)
        return 0;
    // An open answers 0 on success. Close and unload run after a failed open too, because the load
    // before it succeeded.
    const int available = PluginJcOpen(ctx) == 0 ? 1 : 0;
    PluginJcClose(ctx);
    PluginJcUnload(&binding, ctx);
    return available;
}

DWORD PluginJcResyncValues(SettingsContext* ctx) {
    if (!PluginJcIsAvailable(ctx)) {
        PluginJcClearStateGated(ctx);
        PluginJcApplyServerUserCode(ctx);
    }
    // The push runs whether or not the plug-in was found, and its result is the only one passed
    // on.
    return PluginJcPushValuesIfEnabled(ctx, 0x700);
}

int PluginJcApplyServerUserCode(SettingsContext* ctx) {
    if (!ctx || !UserCodeLoad(ctx))
        return 1;
    // Only the low byte counts as the switch: a value of 0x100 gives 0 here and leaves rdmUserCode
    // alone.
    if ((ItemGetValue(ctx, Key::rdmLogCodeUse, nullptr) & 0xFF) == 0)
        return 1;
    SettingItem* code = ItemFind(ctx, Key::rdmLogCode);
    SettingItem* userCode = ItemFind(ctx, Key::rdmUserCode);
    if (!code || !userCode)
        return 1;
    WCHAR text[1025] = {};
    ItemGetString(ctx, code, text);
    // A log code without text does not overwrite the user code already in rdmUserCode, and nothing
    // is pushed.
    if (text[0]) {
        ItemSetString(ctx, userCode, text);
        PluginJcPushValuesIfEnabled(ctx, 1);
    }
    return 1;
}
