// The constant tables behind the status texts and pictures.
#pragma once

#include "status/stat_base.h"

#include <cstddef>
#include <iterator>

// A code pattern is a decimal code text; lower-case letters match any character.
struct StatPriorityRow {
    const char* pattern;
    WORD priority; // lower is more urgent
};
struct StatExpansionRow {
    const char* pattern;
    LONG expandedCode;
    LONG nameCode;
};
struct StatPlacementRule {
    LONG code;
    LONG first[2];  // names of the first %s, 0-ended
    LONG second[2]; // names of the second %s, 0-ended
};
struct StatNameRow {
    LONG nameCode;
    UINT stringId;
};
struct StatDeviceNameRow {
    LONG optionNumber;
    UINT stringId;
};
struct StatTextNameRow {
    const char* name;
    UINT stringId;
};

extern const StatPriorityRow kStatPriorities[];
extern const size_t kStatPriorityCount;
extern const StatExpansionRow kStatExpansionsA[]; // bit 31 of kind clear
extern const size_t kStatExpansionsACount;
extern const StatExpansionRow kStatExpansionsB[]; // bit 31 of kind set
extern const size_t kStatExpansionsBCount;
extern const StatCodeString kStatMessagesA[]; // short string ids; long ids are + 1000
extern const StatCodeString kStatMessagesB[];
extern const StatPlacementRule kStatPlacements[];
extern const size_t kStatPlacementCount;
extern const StatNameRow kStatNames[];
extern const size_t kStatNameCount;
extern const StatDeviceNameRow kStatDeviceNames[];
extern const size_t kStatDeviceNameCount;
extern const StatTextNameRow kStatTrayNames[];
extern const size_t kStatTrayNameCount;
extern const StatTextNameRow kStatBinNames[];
extern const size_t kStatBinNameCount;
constexpr UINT kStatSeparatorId = 3500;
constexpr UINT kStatLongOffset = 1000;

// Whether pattern matches the code text (same length; lower-case letters match anything).
bool StatPatternMatches(const char* pattern, const char* codeText);
