// The computed condition keys (723-914): values the rules read that no setting stores, computed
// afresh from the current settings on every read: whether the installed finisher can staple
// or punch at the chosen position with the paper the chosen tray holds, whether a tray holds
// the output paper, whether a cover tray holds the main tray's paper, whether the resolution
// must fall back for the page, and the paper classes the model's trays can feed.
#pragma once

#include <cstdint>

struct SettingsContext;

// The value of a computed key; 0 for every key of the range without a rule and any other id.
int32_t CondEvalComputedKey(SettingsContext* ctx, unsigned key);

// What the computed keys need of the storage layer above: whether the page fits the print
// resolution (Key::ResolutionOverCheck), which re-derives the paper keys. Storage plugs it in
// with CondSetStorageServices; without it the key reads 0.
struct CondStorageServices {
    uint16_t (*resolutionFit)(SettingsContext* ctx, int useKey, int atLeast);
};
// Plugs the storage layer's services in (null takes them out again).
void CondSetStorageServices(const CondStorageServices* services);

// Finishing direction of the first installed finisher: 1 portrait feed (Key::ForceFeedPort),
// 2 landscape feed (Key::ForceFeedLand), 3 either, 0 none or not possible.
int CondClassifyFinishing(SettingsContext* ctx);

// Whether a paper source holds paper `x` (with tray orientation `orientation`); automatic
// selection (7) asks every unlocked, installed tray.
int CondTrayHoldsPaper(const SettingsContext* ctx, unsigned source, unsigned x);
int CondTrayHoldsPaperOriented(const SettingsContext* ctx, unsigned source, unsigned x,
                               int32_t orientation);
// The oriented test on dmDefaultSource; the main-tray form counts automatic selection as
// tray 1 on models without an automatic tray.
int CondSelectedTrayHolds(const SettingsContext* ctx, unsigned x, int32_t orientation);
int CondMainTrayHolds(const SettingsContext* ctx, unsigned x, int32_t orientation);
// Bit 0 (P): a tray of dmDefaultSource holding `x` has tray orientation 0; bit 1 (Q): one has
// another orientation.
unsigned CondTrayFeedFlags(const SettingsContext* ctx, unsigned x);
