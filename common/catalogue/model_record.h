// The model record of a context: 65 eight-byte slots of numbers and constant texts (device-mode
// defaults, companion file names, private magic and version, model code, version texts, custom
// paper limits) and the list of the models this build serves.
#pragma once

#include "win/wintypes.h"

// One model the build serves; found by its driver name.
struct ModelEntry {
    const WCHAR* modelName;
    uint16_t toolbarPage; // passed on unchanged by the interface library
    uint16_t toolbarMode;
    uint32_t toolbarFlags;
    uint32_t featureBits;
};

struct ModelList {
    uint16_t count;
    const ModelEntry* entries;
};

union ModelSlot {
    uint64_t number;
    const void* pointer;
};
static_assert(sizeof(ModelSlot) == 8);

constexpr int kModelSlotCount = 65;

struct ModelRecord {
    ModelSlot slots[kModelSlotCount];
};
static_assert(sizeof(ModelRecord) == 520);

// Slot numbers the core reads. Texts are wide unless marked ANSI.
enum ModelSlotId : int {
    kModelSpecVersion = 0,         // dmSpecVersion of a new device mode (0x401)
    kModelDriverVersion = 1,       // dmDriverVersion (0x400)
    kModelSettingsIni = 2,         // file name of the per-printer settings INI
    kModelOutputLibrary = 3,       // file name of the graphics driver's output library
    kModelFieldsDefault = 4,       // dmFields of a new device mode (0x7F03)
    kModelMaxCopies = 5,           // 999
    kModelLandscapeAngle = 8,      // 90
    kModelDefaultResolution = 9,   // 600 dpi
    kModelFirstPublicDefault = 11, // defaults of keys 7-20: slot = key + 4
    kModelIcmMethodDefault = 25,   // defaults of dmICMMethod, dmICMIntent, dmMediaType,
    kModelIcmIntentDefault = 26,   // dmDitherType
    kModelMediaTypeDefault = 27,
    kModelDitherTypeDefault = 28,
    kModelPrivateMagic = 33,      // 0x76697270
    kModelPrivateVersion = 35,    // 322
    kModelCode = 36,              // 172
    kModelDriverType = 37,        // 0
    kModelCdcVersion = 47,        // ANSI header version text ("01.00")
    kModelQpjlVersion = 48,       // ANSI header version text ("01.00")
    kModelDefaultName = 49,       // model name used when the spooler gives no driver name
    kModelApiIni = 51,            // file name of the model INI
    kModelStatusLibrary = 55,     // file name of the status data library
    kModelDriverVersionText = 57, // "9.00", also the description version the image cache expects
    kModelRstVersion = 58,        // settings-file version (322)
    kModelFreeWidthMin = 59,      // custom-size limits in 1,200-dpi dots
    kModelFreeWidthMax = 60,
    kModelFreeLengthMin = 61,
    kModelFreeLengthMax = 62,
    kModelInstallerIni = 63, // file name of the installer INI
    kModelList = 64,         // the ModelList of the models served
};

// A model slot read as a number, a wide text or an ANSI text.
inline uint64_t ModelSlotNumber(const ModelRecord* model, int slot) {
    return model->slots[slot].number;
}
inline const WCHAR* ModelSlotText(const ModelRecord* model, int slot) {
    return static_cast<const WCHAR*>(model->slots[slot].pointer);
}
inline const char* ModelSlotAnsi(const ModelRecord* model, int slot) {
    return static_cast<const char*>(model->slots[slot].pointer);
}

// The static model record of the template context.
const ModelRecord* ModelTemplateRecord();
