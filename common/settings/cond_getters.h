// Cached getters of the settings the computed condition keys read again and again (paper
// source, the trays' paper, orientation and lock, staple and punch, the installed finishers),
// and the small predicates built on them: finisher groups, the model's trays and paper
// classes, the bypass tray in use, free-size papers and the effective landscape flag.
#pragma once

#include <cstdint>

struct SettingsContext;

// Paper sources (the device mode's bin numbers) the tray tests know.
enum : unsigned {
    kSourceTray1 = 1,
    kSourceTray3 = 2, // the lower bin is the third tray
    kSourceTray2 = 3,
    kSourceManual = 4,
    kSourceAuto = 7,
    kSourceLct = 11,
    kSourceTray4 = 256,
};

// Finisher option groups; a group holds when any of its option keys is set.
enum class FinGroup {
    Fin2000,
    Fin3000,
    A, // Fin2000 or Fin3000
    B,
    C,
    D,
    E,
    F,
    G, // the FIN4 keys on model code 158, else the FIN2 keys
    H,
    I,
    J,
    K,
};

// The stored value of a key, through the context's getter slot for the key when it has one
// (the slot remembers the found item, so later reads search nothing). Signed: 16-bit signed
// values come sign-extended.
int64_t CondGetCached(const SettingsContext* ctx, unsigned key);
// The stored value of any key.
int64_t CondGetKeyValue(const SettingsContext* ctx, unsigned key);
// The model code of the context's model record (0 without one).
unsigned CondModelCode(const SettingsContext* ctx);

// Whether a finisher of the group is installed: 1 when any of its option keys is set.
int CondFinGroupInstalled(const SettingsContext* ctx, FinGroup group);

// The keys of a tray: paper, orientation, lock and installed option (0: the tray has none).
struct TrayKeys {
    uint16_t paper;
    uint16_t orientation;
    uint16_t lock;
    uint16_t option;
};
// The keys of a source with tray keys; false for any other source. Source 4 has two trays:
// `multiPurpose` picks the multi-purpose tray, else the bypass tray.
bool CondTrayKeys(const SettingsContext* ctx, unsigned source, bool multiPurpose, TrayKeys* out);
// Reads the paper and tray orientation of a source into the outputs; leaves them untouched
// and returns 0 for a source without tray keys (and for source 4 when neither its bypass tray
// is served nor the multi-purpose tray installed).
int CondGetTrayPaper(const SettingsContext* ctx, unsigned source, uint16_t* paper,
                     int32_t* orientation);

// Key 819: 1 while the sheet runs through the finisher in the landscape direction.
int CondIsEffectiveLandscape(const SettingsContext* ctx);

// Whether the model offers automatic tray selection (source 7), by model code and, for two
// models, driver type.
int CondModelHasAutoTray(const SettingsContext* ctx);
struct PaperClassRow {
    int16_t paper;
    uint8_t paperClass;
};
// Paper classes by rdmMachineID: rows {paper; class} closed by paper 0, or null.
const PaperClassRow* ModelPaperClassTable(const SettingsContext* ctx);
// The model's paper sources, closed by 0, or null.
const uint16_t* ModelTrayList(const SettingsContext* ctx);
// The class of a paper in the model's class table; 0 when it has none.
int CondPaperClass(const SettingsContext* ctx, unsigned paper);
// 1 when the class of the output paper is `paperClass` (compared as bytes).
int CondPaperClassIs(const SettingsContext* ctx, unsigned paperClass);
// 1 when a tray of the model's list holds the paper (or a paper of the class) in the
// orientation.
int CondAnyTrayHoldsPaper(const SettingsContext* ctx, unsigned paper, int32_t orientation);
int CondAnyTrayHoldsClass(const SettingsContext* ctx, unsigned paperClass, int32_t orientation);
// Key::CanFeedPaperLand (a = 1) and Key::CanFeedPaperPort (a = 0): 1 when the manual tray is
// unused and a tray of the model's list holds the output paper (landscape flag a) or, for the
// higher classes, a paper of a lower class; else 0.
int CondCanFeedPaper(const SettingsContext* ctx, int a);

// 0 while some function (the main source, a cover, the mark paper, chapters) feeds from the
// manual tray (source 4), else 1.
int CondManualTrayUnused(const SettingsContext* ctx);
// 1 when a chapter tray key (wdmChapterUseTray1-7) names the manual tray (source 4).
int CondChapterUsesManualTray(const SettingsContext* ctx);
// 256, 384-393, 448 and 449 (as signed 16-bit codes).
int CondIsFreeSizePaper(unsigned paper);
// 384-393 and 449.
int CondIsUserSizePaper(unsigned paper);
// Key::UseDefaultPaperFit: the value of ItemUseDefaultPaperFit.
int CondUseDefaultPaperFit(const SettingsContext* ctx);
