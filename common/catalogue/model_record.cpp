/*
 * Builds one constant table of model defaults at compile time and hands out a pointer to it. Slots
 * are filled by index through Num or Ptr and carry no tag saying which was used, so a reader must
 * choose the accessor that fits the slot.
 */
#include "common/catalogue/model_record.h"

namespace {

// The models this build serves, by driver name. The three toolbar numbers are passed on
// unchanged by the interface library; no model carries a feature bit.
constexpr ModelEntry kModels[] = {
    {W("ZOPRA QK7700 QORV"), 3, 5, 1, 0},
    {W("ZOPRA QK7600 QORV"), 3, 5, 1, 0},
};
// The list has no end row, so this count, here 2, is what bounds a walk over it.
constexpr ModelList kServedModels = {static_cast<uint16_t>(sizeof(kModels) / sizeof(kModels[0])),
                                     kModels};

constexpr ModelSlot Num(uint64_t n) {
    return ModelSlot{.number = n};
}
constexpr ModelSlot Ptr(const void* p) {
    return ModelSlot{.pointer = p};
}

constexpr ModelRecord MakeTemplateRecord() {
    ModelRecord r{};
    for (ModelSlot& s : r.slots) {
        // Slots not assigned below, such as 6, 7 and 10, keep this zero.
        s = Num(0);
    }
    r.slots[kModelSpecVersion] = Num(0x401);
    r.slots[kModelDriverVersion] = Num(0x400);
    r.slots[kModelSettingsIni] = Ptr(W("qorvdrv.ini"));
    r.slots[kModelOutputLibrary] = Ptr(W("qorvout.dll"));
    // The bits for length, width, scale, collate and form name are clear in 0x7F03, though those
    // fields get defaults below.
    r.slots[kModelFieldsDefault] = Num(0x7F03);
    r.slots[kModelMaxCopies] = Num(999);
    r.slots[kModelLandscapeAngle] = Num(90);
    r.slots[kModelDefaultResolution] = Num(600);
    // Public-field defaults, keys 7-20 (slot = key + 4).
    r.slots[11] = Num(1);       // dmOrientation: portrait
    r.slots[12] = Num(9);       // dmPaperSize: A4
    r.slots[13] = Num(0);       // dmPaperLength
    r.slots[14] = Num(0);       // dmPaperWidth
    r.slots[15] = Num(100);     // dmScale
    r.slots[16] = Num(1);       // dmCopies
    r.slots[17] = Num(7);       // dmDefaultSource: automatic
    r.slots[18] = Num(600);     // dmPrintQuality
    r.slots[19] = Num(2);       // dmColor: colour
    r.slots[20] = Num(1);       // dmDuplex: simplex
    r.slots[21] = Num(600);     // dmYResolution
    r.slots[22] = Num(3);       // dmTTOption
    r.slots[23] = Num(0);       // dmCollate
    r.slots[24] = Ptr(W("A4")); // dmFormName
    r.slots[kModelIcmMethodDefault] = Num(1);
    r.slots[kModelIcmIntentDefault] = Num(1);
    r.slots[kModelMediaTypeDefault] = Num(1);
    r.slots[kModelDitherTypeDefault] = Num(1);
    r.slots[kModelPrivateMagic] = Num(0x76697270);
    r.slots[kModelPrivateVersion] = Num(322);
    r.slots[kModelCode] = Num(172);
    r.slots[kModelDriverType] = Num(0);
    // Narrow text, unlike its neighbours: ModelSlotText would merge two bytes into each character.
    r.slots[kModelCdcVersion] = Ptr("01.00");
    r.slots[kModelQpjlVersion] = Ptr("01.00");
    r.slots[kModelDefaultName] = Ptr(W("ZOPRA QK7700 QORV"));
    r.slots[kModelApiIni] = Ptr(W("qorvapi.ini"));
    r.slots[kModelStatusLibrary] = Ptr(W("QK770d64.dll"));
    r.slots[kModelDriverVersionText] = Ptr(W("9.00"));
    r.slots[kModelRstVersion] = Num(322);
    // In millimetres, 4250 / 1200 * 25.4 is about 90 and 14412 about 305; lengths run from about
    // 148 to 1260.
    r.slots[kModelFreeWidthMin] = Num(4250);
    r.slots[kModelFreeWidthMax] = Num(14412);
    r.slots[kModelFreeLengthMin] = Num(6992);
    r.slots[kModelFreeLengthMax] = Num(59526);
    r.slots[kModelInstallerIni] = Ptr(W("qorvinst.ini"));
    r.slots[kModelList] = Ptr(&kServedModels);
    return r;
}

constexpr ModelRecord kTemplateRecord = MakeTemplateRecord();

} // namespace

// The record has static storage: the pointer stays valid for the whole run and must not be freed.
const ModelRecord* ModelTemplateRecord() {
    return &kTemplateRecord;
}
