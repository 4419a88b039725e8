// The model's constant data tables and the lookups over them.
#include "common/settings/model_tables.h"

namespace {

constexpr LONG kOutPaperListSeparator = 1027;
constexpr LONG kOutPaperList[] = {0};

} // namespace

BOOL ModelTestFeature(const SettingsContext* context, int feature) {
    return feature >= 0 && feature <= 5;
}

const LONG* ModelOutPaperList() {
    return kOutPaperList;
}

// With the list {5, 1027, 8, 0}, default paper 9 matches only 5 and default paper 5 matches only
// 8; the closing 0 is required.
BOOL ModelIsOutPaperListedFor(const LONG* list, LONG defaultPaper, LONG paper) {
    const bool firstPart = defaultPaper == 1 || defaultPaper == 9;
    bool inFirst = true;
    for (const LONG* p = list; *p != 0; ++p) {
        // Tested before the match, so a paper of 1027 is never reported as listed.
        if (*p == kOutPaperListSeparator) {
            inFirst = false;
        } else if (*p == paper && inFirst == firstPart) {
            return TRUE;
        }
    }
    return FALSE;
}
