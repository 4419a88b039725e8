// What a compilation keeps beside its lists so that each statement costs the same however long
// the description grows: the tail of every list (appending walks nothing) and the records by
// number or symbol (a reference is one probe). The lists stay the record of file order; the
// indexes only point into them, the first record of a key winning as a walk would find it.
#pragma once

#include "common/description/desc_parse.h"
#include "common/base/name_index.h"

struct DescParseIndex {
    DescNode** itemTail = nullptr;
    DescCmdString** stringTail = nullptr;
    DescJudge** judgeTail = nullptr;
    DescRuleBlock** blockTail[6] = {};
    DescRuleRow** constraintTail = nullptr;
    DescMessage** messageTail = nullptr;
    qorv::HashIndex<qorv::NumberKey, DescNode*> nodeBySymbol;  // the first node of a key
    qorv::HashIndex<qorv::NumberKey, DescNode*> nodeByVariant; // symbol << 16 | variant
    qorv::HashIndex<qorv::NumberKey, DescJudge*> judgeByNumber;
    DescBuffer
        token{}; // the token of the rule and condition readers, reused statement after statement
    CondCell* cells = nullptr; // the condition compiler's output, reused Judge after Judge
    uint32_t cellCapacity = 0;
};

// The parse's token buffer, or `own` (released by the caller) for a parse without an index.
inline DescBuffer* DescTokenBuffer(DescParse* parse, DescBuffer* own) {
    return parse->index ? &parse->index->token : own;
}

// Appends `record` to a list through its kept tail (set to the list's end when unknown).
template <class T> void DescAppend(T** head, T*** tail, T* record) {
    if (!*tail) {
        *tail = head;
        while (**tail)
            *tail = &(**tail)->next;
    }
    **tail = record;
    *tail = &record->next;
}
