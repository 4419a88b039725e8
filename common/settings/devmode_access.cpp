// Device-mode operations over the model record and the context: identity against the
// template's model, the private header of a new buffer, and the bases of the storage areas.
#include "common/catalogue/settings_context.h"
#include "common/settings/devmode.h"
#include "common/catalogue/model_record.h"
#include "common/settings/devmode_flags.h"
#include "common/settings/work_area.h"

// Ties the device-mode routines to their data: model records supply the identity, contexts supply
// the buffer. The identity tests and the header writing both go through DmIdentityOf, and the
// extended area is found through ModelGetSettingsBuffer and DmAreaBase. The area offsets must
// already be in the buffer's private header, as DmInitPrivateHeader leaves them, before an area is
// looked up.
DmIdentity DmIdentityOf(const ModelRecord* model) {
    return DmIdentity{static_cast<DWORD>(ModelSlotNumber(model, kModelPrivateMagic)),
                      static_cast<DWORD>(ModelSlotNumber(model, kModelPrivateVersion)),
                      ModelSlotNumber(model, kModelCode), ModelSlotNumber(model, kModelDriverType)};
}

// The strictest of the three tests: the private size and version must match as well as the model.
BOOL DmIsOwnDevmode(const void* devmode) {
    return DmIsOwnDevmodeFor(devmode, DmIdentityOf(ModelTemplateRecord()));
}
BOOL DmIsSameModel(const void* devmode) {
    return DmIsSameModelFor(devmode, DmIdentityOf(ModelTemplateRecord()));
}
// Differs from DmIsOwnDevmode only in ignoring the private version.
BOOL DmIsSameModelAndSize(const void* devmode) {
    return DmIsSameModelAndSizeFor(devmode, DmIdentityOf(ModelTemplateRecord()));
}

// Without a model record the buffer stays untouched, so its area offsets are not set either.
void DmInitPrivateHeader(SettingsBuffer* buffer, const SettingsContext* context) {
    if (context == nullptr || context->model == nullptr) {
        return;
    }
    DmInitPrivateHeaderFor(buffer, DmIdentityOf(context->model));
}

SettingsBuffer* ModelGetSettingsBuffer(const SettingsContext* context) {
    return context != nullptr ? context->devmode : nullptr;
}

BYTE* DmAreaBase(SettingsBuffer* buffer, int area) {
    if (buffer == nullptr) {
        return nullptr;
    }
    // Offsets count from the buffer's start: 0, 1236 and 6500 in the standard layout.
    BYTE* b = reinterpret_cast<BYTE*>(buffer);
    switch (area) {
    case 1:
        return b + LoadLe16(b + kDmoArea1Offset);
    case 2:
        return b + LoadLe16(b + kDmoArea2Offset);
    case 3:
        return b + LoadLe16(b + kDmoArea3Offset);
    default:
        return nullptr;
    }
}

BYTE* ModelGetPrivateDevmode(const SettingsContext* context) {
    SettingsBuffer* buffer = ModelGetSettingsBuffer(context);
    if (buffer == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<BYTE*>(buffer) + buffer->devmode.pub.dmSize;
}
BYTE* ModelGetExtendedArea(const SettingsContext* context) {
    return DmAreaBase(ModelGetSettingsBuffer(context), 2);
}

DWORD DmGetMergeFlags(const SettingsContext* context) {
    return context && context->work ? context->work->mergeFlags : 0;
}
