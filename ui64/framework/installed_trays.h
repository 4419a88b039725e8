// The trays the installed options give a printer: what the printer properties' OK, the tray
// list and a change of the settings by name mark present, so that what the trays hold answers
// (DC_MEDIAREADY) as soon as an option is stored.
#pragma once

#include <cstdint>

struct SettingsContext;
struct DescItemNode;

// Marks the trays the description offers now (the options of `node`, else of the printer
// properties' tray list) present and the ones it excludes absent (rdmTrayField0 + tray
// index); gives the offered trays' option values, in order, into `offered` (up to `room`) and
// answers their count.
int UiMarkPresentTrays(SettingsContext* ctx, const DescItemNode* node, uint16_t* offered, int room);

// The document settings read follow what the printer offers now: a choice of an option taken
// out (a finisher's staple, a paper bank's tray) is corrected as the document sheet corrects it
// when it reads them (the public fields and every private setting checked against what the
// printer offers now, the rules of every setting run, the administrator's locks kept), and the
// public fields are filled by `mode` (as DmStoreToPublicFields).
void UiCorrectDocumentSettings(SettingsContext* ctx, int mode);
// Corrects the document settings so, after the printer's settings changed, and stores them at
// once: the user's settings and the printer's default device mode.
void UiCorrectStoredDocumentSettings(SettingsContext* ctx, int mode);
